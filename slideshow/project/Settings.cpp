/*
 * Loads the per-user settings file into SlideshowSettings once at start and writes each later
 * change straight back to it. Every setter goes through withSettingsFile. Outside a batch it opens
 * the file, writes one key and reports the outcome through noteWrite. Inside a SettingsBatch it
 * writes into the batch's shared in-memory IniFile, and only the outermost batch's commit saves
 * the file and reports. noteWrite records the last outcome for lastWriteFailure and passes any
 * failure to the registered SettingsWriteNotice, which tells the user at most once. The file-scope
 * state is plain globals, so all of this expects one thread.
 */
#include "slideshow/project/Settings.h"

#include "platform/base/AppPaths.h"
#include "platform/base/IniFile.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/Services.h"
#include "slideshow/project/Language.h"

#include <QDir>
#include <QStandardPaths>
#include <algorithm>

namespace {

// Section names used when Init reads the file and when the setters write it.
const QString kOptions = QStringLiteral("options");
const QString kLrc = QStringLiteral("LRC");
const QString kKsc = QStringLiteral("KSC");
const QString kShare = QStringLiteral("Share");

// Fonts the interface can draw Japanese with, in order of preference, for a
// machine that has neither the stored font nor the fallback.
// They stand in for Tahoma, a sans face: sans first, so lyrics are not drawn in a Mincho style.
const char* const kPreferredFonts[] = {"Noto Sans CJK JP", "Noto Sans CJK", "Noto Serif CJK JP", "Noto Serif CJK"};

// The open batch's copy of the settings file (GUI thread only), or null.
IniFile* g_batch = nullptr;
// Number of live SettingsBatch objects. g_batch is created when this rises from 0, and it is
// committed and deleted when the outermost commit brings it back to 0.
int g_batchDepth = 0;
// Outcome of the most recent write that reached the disk: single writes, outermost commits and
// file creation. Writes into an open batch leave it unchanged.
SafeWrite::Failure g_lastFailure = SafeWrite::Failure::None;
// Set by the most recently constructed SettingsWriteNotice and cleared by its destructor. While it
// is null, failures are only recorded.
SettingsWriteNotice* g_notice = nullptr;

// Every write of the file ends here.
void noteWrite(SafeWrite::Failure failure) {
    g_lastFailure = failure;
    // Success only updates g_lastFailure. The notice hears only of failures and decides for itself
    // whether it has already told the user.
    if (failure != SafeWrite::Failure::None && g_notice) g_notice->failed(failure);
}

// Runs write on the open batch's copy, or on the file itself (one write each).
template <typename Write>
bool withSettingsFile(Write write) {
    // Inside a batch the write only changes the shared copy, so there is no disk outcome to report
    // yet; noteWrite runs later, in SettingsBatch::commit.
    if (g_batch) return write(*g_batch);
    // Opened as UTF-16LE to match the encoding createSettingsFile gives a new file.
    IniFile ini(SlideshowSettings::settingsFile(), IniFile::Encoding::Utf16Le);
    const bool written = write(ini);
    // The IniFile's failure reason is used only when write returned false. A true result clears
    // any earlier failure.
    noteWrite(written ? SafeWrite::Failure::None : ini.lastFailure());
    return written;
}

// Appends '/' only when it is missing, so "/home/u" and "/home/u/" both become "/home/u/".
QString withSeparator(QString dir) {
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir;
}

QString programSubfolder(const QString& relative) { return withSeparator(AppPaths::programDir()) + relative; }

// Gives the default start folder for each file dialog: a folder under the program directory for
// some, the home folder for the four cases that break out of the switch. Any value not listed also
// reaches the home-folder return.
QString startFolderDefault(StartFolder folder) {
    switch (folder) {
        case StartFolder::AOD:
        case StartFolder::LOD:
            return programSubfolder(QStringLiteral("Music"));
        case StartFolder::EOD:
            return programSubfolder(QStringLiteral("pictures/rim"));
        case StartFolder::DOD:
            return programSubfolder(QStringLiteral("pictures/adorn"));
        case StartFolder::HOD:
        case StartFolder::TOD:
        case StartFolder::BOD:
            return programSubfolder(QStringLiteral("pictures"));
        case StartFolder::IOD:
        case StartFolder::VOD:
        case StartFolder::ODD:
        case StartFolder::SDD:
            break;
    }
    // The root of the user's own drive.
    return withSeparator(QDir::homePath());
}

// A new settings file holds the byte-order mark and "[Options]" on one line, so
// that every later write keeps it in UTF-16.
bool createSettingsFile(const QString& path) {
    // The text is encoded by hand, one UTF-16 code unit at a time, low byte first, so "[" (0x005B)
    // is written as 0x5B then 0x00.
    const QString text = QStringLiteral("[Options]\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        bytes.append(static_cast<char>(u & 0xFF));
        bytes.append(static_cast<char>(u >> 8));
    }
    // Init ignores the returned bool, but the outcome still reaches g_lastFailure and the notice
    // through noteWrite.
    const SafeWrite::Result written = SafeWrite::writeFile(path, bytes);
    noteWrite(written.failure);
    return written.ok();
}

// The file's value in 0..max; the stored number is untrusted.
uint8_t readClamped(const IniFile& ini, const QString& section, const QString& key, int def, int max) {
    // Clamping happens before the cast so an out-of-range number cannot wrap in the uint8_t. A
    // stored Direction of 7 becomes 3 and -5 becomes 0; with max at most 255 the result always
    // fits.
    return static_cast<uint8_t>(std::clamp(ini.readInteger(section, key, def), 0, max));
}

}  // namespace

QString SlideshowSettings::settingsFile() { return AppPaths::userFile(QStringLiteral("Settings.kvi")); }

QString SlideshowSettings::keyOf(StartFolder folder) {
    // Indexed by the enum's underlying value, so this order must match the StartFolder declaration
    // and hold kStartFolderCount names. Each key equals its enumerator's name.
    static const char* const kKeys[kStartFolderCount] = {"IOD", "VOD", "AOD", "LOD", "EOD", "DOD",
                                                         "HOD", "TOD", "BOD", "ODD", "SDD"};
    return QLatin1String(kKeys[static_cast<int>(folder)]);
}

QString SlideshowSettings::defaultOutputPath(const QString& documentsDir) {
    // withSeparator puts a '/' between documentsDir and the fixed subpath when documentsDir lacks
    // one. The result always ends with '/', as OutputPath expects.
    return withSeparator(documentsDir) + QStringLiteral("Tavorin/TavorinFelvora/") + LangMainOutput +
           QLatin1Char('/');
}

QString SlideshowSettings::resolveFontName(const QString& name, FontCatalog* fonts) {
    // A null catalog behaves like an empty font list, and then the function returns "Tahoma"
    // whatever name was asked for.
    const QStringList families = fonts ? fonts->families() : QStringList();
    // Joining with newlines lets one contains() search every name. A match may also fall in the
    // middle of a longer name: "Sans" is accepted when "Noto Sans CJK JP" is installed.
    const QString installed = families.join(QLatin1Char('\n'));
    // A family name that only begins an installed name is accepted too, as the
    // list is searched as one text.
    if (!name.isEmpty() && installed.contains(name, Qt::CaseSensitive)) return name;
    const QString fallback = QStringLiteral("Tahoma");
    // Tahoma is returned when it is installed, or when nothing is known about the installed fonts.
    if (families.isEmpty() || installed.contains(fallback, Qt::CaseSensitive)) return fallback;
    // The order of kPreferredFonts wins over the catalog's order: every family is checked against
    // one preferred prefix before the next prefix is tried.
    for (const char* preferred : kPreferredFonts) {
        for (const QString& family : families)
            if (family.startsWith(QLatin1String(preferred))) return family;
    }
    // As a last resort, the first family in the catalog's order is used; families is non-empty
    // here because the empty case returned above.
    return families.first();
}

void SlideshowSettings::Init(const SettingsEnvironment& env) {
    const QString path = settingsFile();
    // The file is created before it is opened, so on a first run later writes find a UTF-16LE file
    // and keep that encoding.
    if (!QFileInfo::exists(path)) createSettingsFile(path);
    IniFile ini(path, IniFile::Encoding::Utf16Le);

    // The Documents folder is taken from the environment first, then from the platform's writable
    // Documents location, then as ~/Documents.
    QString documents = env.documentsDir;
    if (documents.isEmpty()) documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty()) documents = QDir::homePath() + QStringLiteral("/Documents");
    const QString defaultOutput = defaultOutputPath(documents);
    // The default output folder is created even when OPP names another folder, because it is made
    // before the key is read.
    QDir().mkpath(defaultOutput);

    OutputPath = ini.readString(kOptions, QStringLiteral("OPP"), defaultOutput);
    ProfileIndex = ini.readInteger(kOptions, QStringLiteral("ProfileIndex"), 0);
    Template = ini.readInteger(kOptions, QStringLiteral("Template"), 0);

    // The shipped table is loaded first. ApplyUserProfiles then lays the user's rows from the file
    // over it and returns a version. A changed version means the table's version was written, so
    // that write's outcome is passed to noteWrite.
    Profiles = ReadShippedProfiles(ShippedProfileTableFile());
    ProfileVersion = ini.readInteger(kOptions, QStringLiteral("ProfileVersion"), 0);
    const int storedVersion = ProfileVersion;
    ProfileVersion = ApplyUserProfiles(ini, ProfileVersion, Profiles);
    if (ProfileVersion != storedVersion) noteWrite(ini.lastFailure());  // the table's version was written
    // A hand-edited index past the table would select a row that does not exist.
    if (!Profiles.isEmpty() && (ProfileIndex < 0 || ProfileIndex >= Profiles.size())) ProfileIndex = 0;

    // These defaults match the member initialisers in the header, so a missing key leaves the
    // value a fresh object would hold.
    AfterDoneIndex = ini.readInteger(kOptions, QStringLiteral("AfterDone"), 1);
    PicFirstIndex = ini.readInteger(kOptions, QStringLiteral("PicFirst"), 0);
    MusicFirstIndex = ini.readInteger(kOptions, QStringLiteral("MusicFirst"), 1);
    // Each start folder is read under its keyOf name, with startFolderDefault as the fallback.
    for (int i = 0; i < kStartFolderCount; ++i) {
        const auto folder = static_cast<StartFolder>(i);
        StartFolders[i] = ini.readString(kOptions, keyOf(folder), startFolderDefault(folder));
    }
    AutoUpdateChecked = ini.readBool(kOptions, QStringLiteral("AutoUpdate"), true);
    AutoSaveLoadList = ini.readBool(kOptions, QStringLiteral("AutoSaveLoadList"), true);
    NonNormalExit = ini.readBool(kOptions, QStringLiteral("NonNormalExit"), false);
    LastFileName = ini.readString(kOptions, QStringLiteral("LastFileName"));
    Tensile = ini.readBool(kOptions, QStringLiteral("Tensile"), false);
    AutoAddLRC = ini.readBool(kOptions, QStringLiteral("AutoAddLRC"), true);

    // A default-constructed style supplies every fallback, so the header's initialisers are the
    // only place these defaults are defined.
    const LrcStyle lrcDefault;
    // The name read from the file is checked against the installed fonts. On a machine without
    // that font, Lrc.Name holds a substitute while the file keeps the stored name until
    // setLrcStyle writes.
    Lrc.Name = resolveFontName(ini.readString(kLrc, QStringLiteral("Name"), lrcDefault.Name), env.fonts);
    Lrc.Size = ini.readInteger(kLrc, QStringLiteral("Size"), lrcDefault.Size);
    Lrc.Style = ini.readInteger(kLrc, QStringLiteral("Style"), lrcDefault.Style);
    Lrc.Position = ini.readInteger(kLrc, QStringLiteral("Position"), lrcDefault.Position);
    Lrc.Shadow = ini.readInteger(kLrc, QStringLiteral("Shadow"), lrcDefault.Shadow);
    Lrc.ShadowMode = ini.readInteger(QStringLiteral("Lrc"), QStringLiteral("ShadowMode"), lrcDefault.ShadowMode);
    Lrc.fColor = ini.readInteger(kLrc, QStringLiteral("fColor"), lrcDefault.fColor);
    Lrc.tColor = ini.readInteger(kLrc, QStringLiteral("tColor"), lrcDefault.tColor);
    // Direction and AlphaValue go through readClamped because they are stored in uint8_t; the
    // other numbers are used exactly as read.
    Lrc.Direction = readClamped(ini, kLrc, QStringLiteral("Direction"), lrcDefault.Direction, 3);
    Lrc.AlphaValue = readClamped(ini, kLrc, QStringLiteral("AlphaValue"), lrcDefault.AlphaValue, 100);
    Lrc.ShadowColor = ini.readInteger(kLrc, QStringLiteral("ShadowColor"), lrcDefault.ShadowColor);

    const KscStyle kscDefault;
    // The font name is resolved the same way as for Lrc.
    Ksc.Name = resolveFontName(ini.readString(kKsc, QStringLiteral("Name"), kscDefault.Name), env.fonts);
    Ksc.Size = ini.readInteger(kKsc, QStringLiteral("Size"), kscDefault.Size);
    Ksc.Style = ini.readInteger(kKsc, QStringLiteral("Style"), kscDefault.Style);
    Ksc.Shadow = ini.readInteger(kKsc, QStringLiteral("Shadow"), kscDefault.Shadow);
    Ksc.ShadowMode = ini.readInteger(kKsc, QStringLiteral("ShadowMode"), kscDefault.ShadowMode);
    Ksc.AfterfColor = ini.readInteger(kKsc, QStringLiteral("AfterfColor"), kscDefault.AfterfColor);
    Ksc.AftertColor = ini.readInteger(kKsc, QStringLiteral("AftertColor"), kscDefault.AftertColor);
    Ksc.fColor = ini.readInteger(kKsc, QStringLiteral("fColor"), kscDefault.fColor);
    Ksc.tColor = ini.readInteger(kKsc, QStringLiteral("tColor"), kscDefault.tColor);
    Ksc.Direction = readClamped(ini, kKsc, QStringLiteral("Direction"), kscDefault.Direction, 3);
    Ksc.AlphaValue = readClamped(ini, kKsc, QStringLiteral("AlphaValue"), kscDefault.AlphaValue, 100);
    Ksc.ShadowColor = ini.readInteger(kKsc, QStringLiteral("ShadowColor"), kscDefault.ShadowColor);
    Ksc.AfterShadowColor = ini.readInteger(kKsc, QStringLiteral("AfterShadowColor"), kscDefault.AfterShadowColor);
}

// Only the outermost batch creates the shared copy and starts IniFile's batch. Nested batches only
// raise the depth, and their writes go into the same copy.
SettingsBatch::SettingsBatch() {
    if (g_batchDepth++ == 0) {
        g_batch = new IniFile(SlideshowSettings::settingsFile(), IniFile::Encoding::Utf16Le);
        g_batch->beginBatch();
    }
}

SettingsBatch::~SettingsBatch() {
    // Commits whether or not the caller did, so a batch left early, for example by a return, still
    // writes and reports.
    if (!committed_) commit();
}

bool SettingsBatch::commit() {
    // A second commit returns the first result without changing the depth again, so an explicit
    // commit followed by the destructor counts only once.
    if (committed_) return ok_;
    committed_ = true;
    // An inner batch reports true because its changes are only in memory. Going from depth 2 to 1
    // returns here, and the outermost commit decides whether the file is written.
    if (--g_batchDepth > 0) return true;
    ok_ = g_batch->commitBatch();
    // The reason is read before the IniFile is deleted below.
    const SafeWrite::Failure failure = ok_ ? SafeWrite::Failure::None : g_batch->lastFailure();
    // g_batch is cleared before noteWrite. So if a notice callback writes a setting, that write
    // goes straight to the file and not into the finished batch.
    delete g_batch;
    g_batch = nullptr;
    noteWrite(failure);
    return ok_;
}

SettingsWriteNotice::SettingsWriteNotice(std::function<void(const QString&)> tell) : tell_(std::move(tell)) {
    // Registers this object as the notice. Constructing a second one replaces the first, and the
    // first one's destructor then leaves g_notice alone.
    g_notice = this;
}

SettingsWriteNotice::~SettingsWriteNotice() {
    // The pointer is cleared only if it still points here, so destroying a replaced notice does
    // not drop the newer one.
    if (g_notice == this) g_notice = nullptr;
}

// Told earlier in this run counts too: the user already knows the file keeps
// its old values, and a message per command would repeat it.
bool SettingsWriteNotice::lastFailureTold() {
    return g_lastFailure != SafeWrite::Failure::None && g_notice && g_notice->told_;
}

void SettingsWriteNotice::failed(SafeWrite::Failure failure) {
    // told_ is set once and never reset, so only the first failure in the notice's life produces a
    // message. When there is no callback, nothing is marked as told.
    if (told_ || !tell_) return;
    told_ = true;
    tell_(SafeWrite::userMessage(Language::writeFailureTexts(), SlideshowSettings::settingsFile(), failure));
}

SafeWrite::Failure SlideshowSettings::lastWriteFailure() { return g_lastFailure; }

bool SlideshowSettings::SaveOptionsToINI(const QString& key, const QString& value) {
    return withSettingsFile([&](IniFile& ini) { return ini.writeString(kOptions, key, value); });
}

bool SlideshowSettings::writeOptionInt(const QString& key, int value) {
    return withSettingsFile([&](IniFile& ini) { return ini.writeInteger(kOptions, key, value); });
}

bool SlideshowSettings::writeOptionBool(const QString& key, bool value) {
    return withSettingsFile([&](IniFile& ini) { return ini.writeBool(kOptions, key, value); });
}

bool SlideshowSettings::setOutputPath(const QString& folder) {
    // Each setter updates the member before writing, so memory holds the new value even when the
    // write fails and false is returned.
    OutputPath = folder;
    return SaveOptionsToINI(QStringLiteral("OPP"), folder);
}

bool SlideshowSettings::setProfileIndex(int index) {
    ProfileIndex = index;
    return writeOptionInt(QStringLiteral("ProfileIndex"), index);
}

bool SlideshowSettings::setTemplate(int number) {
    Template = number;
    return writeOptionInt(QStringLiteral("Template"), number);
}

bool SlideshowSettings::setAfterDoneIndex(int index) {
    AfterDoneIndex = index;
    return writeOptionInt(QStringLiteral("AfterDone"), index);
}

bool SlideshowSettings::setPicFirstIndex(int index) {
    PicFirstIndex = index;
    return writeOptionInt(QStringLiteral("PicFirst"), index);
}

bool SlideshowSettings::setMusicFirstIndex(int index) {
    MusicFirstIndex = index;
    return writeOptionInt(QStringLiteral("MusicFirst"), index);
}

bool SlideshowSettings::setStartFolder(StartFolder folder, const QString& path) {
    StartFolders[static_cast<int>(folder)] = path;
    return SaveOptionsToINI(keyOf(folder), path);
}

bool SlideshowSettings::setAutoUpdate(bool on) {
    AutoUpdateChecked = on;
    return writeOptionBool(QStringLiteral("AutoUpdate"), on);
}

bool SlideshowSettings::setAutoSaveLoadList(bool on) {
    AutoSaveLoadList = on;
    return writeOptionBool(QStringLiteral("AutoSaveLoadList"), on);
}

bool SlideshowSettings::setNonNormalExit(bool on) {
    NonNormalExit = on;
    return writeOptionBool(QStringLiteral("NonNormalExit"), on);
}

bool SlideshowSettings::setLastFileName(const QString& path) {
    LastFileName = path;
    return SaveOptionsToINI(QStringLiteral("LastFileName"), path);
}

bool SlideshowSettings::setTensile(bool on) {
    Tensile = on;
    return writeOptionBool(QStringLiteral("Tensile"), on);
}

bool SlideshowSettings::setAutoAddLRC(bool on) {
    AutoAddLRC = on;
    return writeOptionBool(QStringLiteral("AutoAddLRC"), on);
}

bool SlideshowSettings::setShareShowed() {
    // Init does not read the [Share] section.
    return withSettingsFile([&](IniFile& ini) { return ini.writeBool(kShare, QStringLiteral("Showed"), true); });
}

bool SlideshowSettings::setLrcStyle(const LrcStyle& style) {
    // Lrc takes the new style before the write is attempted.
    Lrc = style;
    // One write for the whole group: a kill part-way leaves the old style or the new one.
    SettingsBatch batch;
    // Inside the batch this lambda only edits the shared copy. The && chain stops at the first key
    // that fails, and the keys after it keep their old values in the copy.
    const bool written = withSettingsFile([&](IniFile& ini) {
        return ini.writeString(kLrc, QStringLiteral("Name"), style.Name) &&
           ini.writeInteger(kLrc, QStringLiteral("Size"), style.Size) &&
           ini.writeInteger(kLrc, QStringLiteral("Style"), style.Style) &&
           ini.writeInteger(kLrc, QStringLiteral("Position"), style.Position) &&
           ini.writeInteger(kLrc, QStringLiteral("Shadow"), style.Shadow) &&
           ini.writeInteger(kLrc, QStringLiteral("ShadowMode"), style.ShadowMode) &&
           ini.writeInteger(kLrc, QStringLiteral("fColor"), style.fColor) &&
           ini.writeInteger(kLrc, QStringLiteral("tColor"), style.tColor) &&
           ini.writeInteger(kLrc, QStringLiteral("Direction"), style.Direction) &&
           ini.writeInteger(kLrc, QStringLiteral("AlphaValue"), style.AlphaValue) &&
           ini.writeInteger(kLrc, QStringLiteral("ShadowColor"), style.ShadowColor);
    });
    // commit() is called first, so the batch is committed even when written is false. The result
    // is true only when the edits and the commit both succeed; inside an outer batch, commit
    // returns true and the outer batch does the writing.
    return batch.commit() && written;
}

bool SlideshowSettings::setKscStyle(const KscStyle& style) {
    Ksc = style;
    // One write for the whole group: a kill part-way leaves the old style or the new one.
    SettingsBatch batch;
    // Same single-batch write as setLrcStyle, over the [KSC] keys.
    const bool written = withSettingsFile([&](IniFile& ini) {
        return ini.writeString(kKsc, QStringLiteral("Name"), style.Name) &&
           ini.writeInteger(kKsc, QStringLiteral("Size"), style.Size) &&
           ini.writeInteger(kKsc, QStringLiteral("Style"), style.Style) &&
           ini.writeInteger(kKsc, QStringLiteral("Shadow"), style.Shadow) &&
           ini.writeInteger(kKsc, QStringLiteral("ShadowMode"), style.ShadowMode) &&
           ini.writeInteger(kKsc, QStringLiteral("AfterfColor"), style.AfterfColor) &&
           ini.writeInteger(kKsc, QStringLiteral("AftertColor"), style.AftertColor) &&
           ini.writeInteger(kKsc, QStringLiteral("fColor"), style.fColor) &&
           ini.writeInteger(kKsc, QStringLiteral("tColor"), style.tColor) &&
           ini.writeInteger(kKsc, QStringLiteral("Direction"), style.Direction) &&
           ini.writeInteger(kKsc, QStringLiteral("AlphaValue"), style.AlphaValue) &&
           ini.writeInteger(kKsc, QStringLiteral("ShadowColor"), style.ShadowColor) &&
           ini.writeInteger(kKsc, QStringLiteral("AfterShadowColor"), style.AfterShadowColor);
    });
    return batch.commit() && written;
}

bool SlideshowSettings::setUserProfile(int row, const QString& profile) {
    // Rows outside the loaded table are rejected before Profiles is touched: with 5 rows, row 5
    // returns false and nothing is written.
    if (row < 0 || row >= Profiles.size()) return false;
    Profiles[row].current = profile;
    // Only this row is written. On the next start, Init's ApplyUserProfiles lays it over the
    // shipped table.
    return withSettingsFile([&](IniFile& ini) { return WriteUserProfile(ini, row, profile); });
}
