/*
 * Reads and writes the per-user options file through IniFile. Init runs once and builds a
 * LyricsSettings from every key, each with a default. It checks sizes and style codes against
 * ranges and swaps uninstalled fonts for installed ones. The writers share one pattern: open the
 * file as UTF-16, write one key or a batch, and report the IniFile's lastFailure through the
 * optional pointer. saveFolder and saveOptions wrap their keys in beginBatch/commitBatch so that
 * the file changes in one write.
 */
#include "lyrics-timer/ui/LyricsSettings.h"

#include <QFileInfo>

#include "platform/base/AppPaths.h"
#include "platform/base/IniFile.h"

namespace LyricsSettingsFile {

QString path() { return AppPaths::userFile(QStringLiteral("Options.rxs")); }

// Always 5, so defaultFontForVersion picks "MS UI Gothic" by default.
int GetWindowsVersionNumber() { return 5; }

// Version table: below 60 gives MS UI Gothic, exactly 60 gives Meiryo, above 60 gives Meiryo UI.
QString defaultFontForVersion(int version) {
    if (version < 60) return QStringLiteral("MS UI Gothic");
    if (version == 60) return QStringLiteral("Meiryo");
    return QStringLiteral("Meiryo UI");
}

bool fontListed(const QStringList& installedFonts, const QString& name) {
    // This is a substring test on the joined list, not an exact match. With "Meiryo UI" installed,
    // "Meiryo" and even "UI" count as listed. Only the empty name is rejected outright.
    return !name.isEmpty() && installedFonts.join(QLatin1Char('\n')).contains(name);
}

namespace {

// Sizes and style codes outside what the options dialog offers would draw
// nothing or garbage; such a value counts as not parsing and gives the default.
int readRanged(const IniFile& ini, const QString& section, const QString& key, int def, int lo, int hi) {
    // Example: TSize1=50 with the range 10..40 gives the default 30. A key that is missing or not
    // a number gives def through readInteger.
    const int v = ini.readInteger(section, key, def);
    return v < lo || v > hi ? def : v;
}

QString withSeparator(QString dir) {
    // An empty folder stays empty rather than becoming "/".
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir;
}

}  // namespace

LyricsSettings Init(const QString& iniPath, const QString& programDir, const QStringList& installedFonts,
                    int windowsVersion, const QStringList& arguments) {
    LyricsSettings s;
    QString versionFont = defaultFontForVersion(windowsVersion);
    // The system fonts the table names are rarely installed here; the Japanese
    // fonts every installation carries stand in for them.
    if (!fontListed(installedFonts, versionFont)) {
        // The first of the two that is installed wins, checked by exact name. If neither is
        // installed, the table's font is kept as the default anyway.
        for (const QString& candidate : {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Serif CJK JP")}) {
            if (installedFonts.contains(candidate)) {
                versionFont = candidate;
                break;
            }
        }
    }
    const IniFile ini(iniPath);
    s.SplitWithSpace = ini.readBool(Optionns, QStringLiteral("SplitWithSpace"), false);
    // A DefaultFont stored in the file is used as it stands; only DefaultFont1 and DefaultFont2
    // are checked against the installed fonts below.
    s.DefaultFont = ini.readString(Main, QStringLiteral("DefaultFont"), versionFont);
    s.DefaultFont1 = ini.readString(Main, QStringLiteral("DefaultFont1"), JapaneseSerif);
    s.DefaultFont2 = ini.readString(Main, QStringLiteral("DefaultFont2"), JapaneseSerif);
    s.TextSize = readRanged(ini, Optionns, QStringLiteral("TSize1"), 30, MinTextSize, MaxTextSize);
    s.TSize2 = readRanged(ini, Optionns, QStringLiteral("TSize2"), 36, MinPreviewSize, MaxPreviewSize);
    // The fallback is DefaultFont, which may itself not be installed.
    if (!fontListed(installedFonts, s.DefaultFont1)) s.DefaultFont1 = s.DefaultFont;
    if (!fontListed(installedFonts, s.DefaultFont2)) s.DefaultFont2 = s.DefaultFont;
    // The range 0..3 matches the four style codes. The cast to uint8_t is lossless because the
    // value is already in range.
    s.DefaultType1 = std::uint8_t(readRanged(ini, Main, QStringLiteral("DefaultType1"), 1, 0, 3));
    s.DefaultType2 = std::uint8_t(readRanged(ini, Main, QStringLiteral("DefaultType2"), 1, 0, 3));
    // Every folder key falls back to the program folder with a trailing "/".
    const QString home = withSeparator(programDir);
    s.LyricsDir = ini.readString(Dir, QStringLiteral("LyricsDir"), home);
    s.SongsDir = ini.readString(Dir, QStringLiteral("SongsDir"), home);
    s.ConvertDir = ini.readString(Dir, QStringLiteral("ConvertDir"), home);
    s.SaveDir0 = ini.readString(Dir, QStringLiteral("SaveDir0"), home);
    s.SaveDir1 = ini.readString(Dir, QStringLiteral("SaveDir1"), home);
    s.SaveDir2 = ini.readString(Dir, QStringLiteral("SaveDir2"), home);
    s.LyricsDirFIndex = ini.readInteger(Dir, QStringLiteral("LyricsDirFIndex"), 1);
    s.SongsDirFIndex = ini.readInteger(Dir, QStringLiteral("SongsDirFIndex"), 1);
    // arguments.at(0) is the program, so this needs a second, non-empty argument. An empty string
    // passed as the first argument does not count.
    s.StartedByHost = arguments.size() > 1 && !arguments.at(1).isEmpty();
    return s;
}

bool SaveToIni(const QString& iniPath, const QString& section, const QString& key, const QString& value,
               SafeWrite::Failure* failure) {
    // A new file is UTF-16 so that no folder or font name is lost to a code page.
    IniFile ini(iniPath, IniFile::Encoding::Utf16Le);
    const bool ok = ini.writeString(section, key, value);
    // The failure is cleared on success, so a caller may reuse one variable across calls.
    if (failure) *failure = ok ? SafeWrite::Failure::None : ini.lastFailure();
    return ok;
}

bool saveFolder(const QString& iniPath, const QString& folderKey, const QString& folder, const QString& indexKey,
                int index, SafeWrite::Failure* failure) {
    IniFile ini(iniPath, IniFile::Encoding::Utf16Le);
    ini.beginBatch();
    bool ok = ini.writeString(Dir, folderKey, folder);
    // &= keeps the writes going after a failure, and one failed key makes the whole result false.
    ok &= ini.writeInteger(Dir, indexKey, index);
    ok &= ini.commitBatch();
    if (failure) *failure = ok ? SafeWrite::Failure::None : ini.lastFailure();
    return ok;
}

// An absolute path such as "/music/a.mp3" gives "/music/".
QString folderOf(const QString& filePath) { return withSeparator(QFileInfo(filePath).absolutePath()); }

bool saveOptions(const QString& iniPath, const LyricsSettings& s, bool storeDefaultFont, SafeWrite::Failure* failure) {
    IniFile ini(iniPath, IniFile::Encoding::Utf16Le);
    // Every key in one write of the file: a kill part-way leaves the old options or the new ones.
    ini.beginBatch();
    bool ok = true;
    // The DefaultFont key receives DefaultFont1's value, not DefaultFont.
    if (storeDefaultFont) ok &= ini.writeString(Main, QStringLiteral("DefaultFont"), s.DefaultFont1);
    ok &= ini.writeInteger(Optionns, QStringLiteral("TSize1"), s.TextSize);
    ok &= ini.writeInteger(Optionns, QStringLiteral("TSize2"), s.TSize2);
    ok &= ini.writeBool(Optionns, QStringLiteral("SplitWithSpace"), s.SplitWithSpace);
    ok &= ini.writeString(Main, QStringLiteral("DefaultFont1"), s.DefaultFont1);
    ok &= ini.writeString(Main, QStringLiteral("DefaultFont2"), s.DefaultFont2);
    ok &= ini.writeInteger(Main, QStringLiteral("DefaultType1"), s.DefaultType1);
    ok &= ini.writeInteger(Main, QStringLiteral("DefaultType2"), s.DefaultType2);
    ok &= ini.commitBatch();
    if (failure) *failure = ok ? SafeWrite::Failure::None : ini.lastFailure();
    return ok;
}

}  // namespace LyricsSettingsFile
