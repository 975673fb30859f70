#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>

#include "platform/base/SafeWrite.h"

// Corvisk's settings ("Options.rxs" in the per-user folder). Read once at start;
// folder keys are written the moment a file dialog is confirmed, the font keys
// only by the options dialog's OK. Note the section name "Optionns": the file's
// own spelling, kept for files written before.
struct LyricsSettings {
    bool SplitWithSpace = false;
    int TextSize = 30;  // key TSize1: the timing view
    int TSize2 = 36;    // the preview
    QString DefaultFont;
    QString DefaultFont1;
    QString DefaultFont2;
    std::uint8_t DefaultType1 = 1;  // 0 regular, 1 bold, 2 italic, 3 bold italic
    std::uint8_t DefaultType2 = 1;
    QString LyricsDir;
    QString SongsDir;
    QString ConvertDir;
    QString SaveDir0;
    QString SaveDir1;
    QString SaveDir2;
    int LyricsDirFIndex = 1;
    int SongsDirFIndex = 1;
    // A non-empty first argument: started by Zandrel, so no home page and
    // update check items and no automatic update check.
    bool StartedByHost = false;
};

namespace LyricsSettingsFile {

inline const QString Optionns = QStringLiteral("Optionns");
inline const QString Main = QStringLiteral("Main");
inline const QString Dir = QStringLiteral("Dir");

inline constexpr int MinTextSize = 10, MaxTextSize = 40;
inline constexpr int MinPreviewSize = 10, MaxPreviewSize = 60;
inline const QString JapaneseSerif = QStringLiteral("MS 明朝");

// The settings file in the per-user folder.
QString path();

// Major × 10 + minor of the running system's version as the settings expect
// it; this system has no such number and answers 5, "unreadable".
int GetWindowsVersionNumber();
QString defaultFontForVersion(int version);

// The font test of the settings: name occurs in the installed names joined one
// per line; an empty name never does.
bool fontListed(const QStringList& installedFonts, const QString& name);

// Init: reads every key with its default (DefaultFont's by the version table,
// or an installed Japanese font when the table's is not installed), applies the font fallback and the
// command-line switch (arguments as QCoreApplication::arguments(): program first).
LyricsSettings Init(const QString& iniPath, const QString& programDir, const QStringList& installedFonts,
                    int windowsVersion, const QStringList& arguments);

// Writes one key; false when the file cannot be written, and failure (optional) says why.
bool SaveToIni(const QString& iniPath, const QString& section, const QString& key, const QString& value,
               SafeWrite::Failure* failure = nullptr);
// A chosen file's folder and filter index into [Dir], in one write of the file.
bool saveFolder(const QString& iniPath, const QString& folderKey, const QString& folder, const QString& indexKey,
                int index, SafeWrite::Failure* failure = nullptr);

// A folder key's value for a chosen file: its folder with a trailing separator.
QString folderOf(const QString& filePath);

// What the options dialog's OK writes: the sizes and splitting to [Optionns], the
// fonts and styles to [Main], and DefaultFont too when the dialog was opened
// after a missing-font message. False when a write failed; failure (optional)
// then says why.
bool saveOptions(const QString& iniPath, const LyricsSettings& settings, bool storeDefaultFont,
                 SafeWrite::Failure* failure = nullptr);

}  // namespace LyricsSettingsFile
