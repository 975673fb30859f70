#pragma once
#include "platform/base/SafeWrite.h"
#include "slideshow/project/Profile.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

class FontCatalog;
class IniFile;

// Style of line lyrics, [LRC] of the settings file.
struct LrcStyle {
    QString Name = QStringLiteral("MS 明朝");
    int Size = 30;
    int Style = 1;
    int Position = 0;
    int Shadow = 3;
    int ShadowMode = 0;
    int fColor = 255;
    int tColor = 128;
    uint8_t Direction = 0;     // 0..3
    uint8_t AlphaValue = 100;  // percent
    int ShadowColor = 0xFFFFFF;
    bool operator==(const LrcStyle&) const = default;
};

// Style of karaoke lyrics, [KSC] of the settings file.
struct KscStyle {
    QString Name = QStringLiteral("MS 明朝");
    int Size = 40;
    int Style = 1;
    int Shadow = 3;
    int ShadowMode = 0;
    int AfterfColor = 255;
    int AftertColor = 128;
    int fColor = 0xFFFFFF;
    int tColor = 0xFFFFFF;
    uint8_t Direction = 0;
    uint8_t AlphaValue = 100;
    int ShadowColor = 0;
    int AfterShadowColor = 0xFFFFFF;
    bool operator==(const KscStyle&) const = default;
};

// Start folders of the file dialogs, one [options] key each.
enum class StartFolder { IOD, VOD, AOD, LOD, EOD, DOD, HOD, TOD, BOD, ODD, SDD };
constexpr int kStartFolderCount = 11;

// What reading the settings needs from the machine; tests pass their own.
struct SettingsEnvironment {
    QString documentsDir;          // empty: the user's Documents folder
    FontCatalog* fonts = nullptr;  // installed fonts; null: none known
};

// Gathers the setters called while it lives into one write of the whole settings
// file (temporary file, then rename), so that a dialog's save is all or nothing
// and costs one write. Batches nest; the outermost one writes. commit() says
// whether the file was written; the destructor commits an uncommitted batch.
// GUI thread only.
class SettingsBatch {
public:
    SettingsBatch();
    ~SettingsBatch();
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;
    bool commit();

private:
    bool committed_ = false;
    bool ok_ = true;
};

// Tells the user of a failed write of the settings file, once a run: most
// writes happen in passing (a dialog's start folder, the crash marker when an
// export starts, the keys written at exit) and nothing else would say that the
// file keeps its old values. The message names the file and the reason. One
// lives as long as the main window's settings; GUI thread only.
class SettingsWriteNotice {
public:
    explicit SettingsWriteNotice(std::function<void(const QString& message)> tell);
    ~SettingsWriteNotice();
    SettingsWriteNotice(const SettingsWriteNotice&) = delete;
    SettingsWriteNotice& operator=(const SettingsWriteNotice&) = delete;

    // True when the last write failed and the living notice has told the user
    // of a failed write in this run, so that a dialog telling of its own failed
    // write does not say it again.
    static bool lastFailureTold();

    void failed(SafeWrite::Failure failure);

private:
    std::function<void(const QString&)> tell_;
    bool told_ = false;
};

// Zandrel's settings file "Settings.kvi" in the per-user folder. Init reads it
// once at start; afterwards every change is written at once, one key at a time,
// by the setter of that value. Colours are 0x00BBGGRR.
class SlideshowSettings {
public:
    // [options]
    QString OutputPath;          // OPP, with a trailing separator
    int ProfileIndex = 0;
    int Template = 0;
    int ProfileVersion = 0;
    int AfterDoneIndex = 1;      // AfterDone
    int PicFirstIndex = 0;       // PicFirst
    int MusicFirstIndex = 1;     // MusicFirst
    QString StartFolders[kStartFolderCount];
    bool AutoUpdateChecked = true;  // AutoUpdate
    bool AutoSaveLoadList = true;
    bool NonNormalExit = false;
    QString LastFileName;
    bool Tensile = false;
    bool AutoAddLRC = true;
    LrcStyle Lrc;
    KscStyle Ksc;

    // The output profiles: shipped table with the user's changes applied.
    QList<ProfileRow> Profiles;

    static QString settingsFile();  // AppPaths::userFile("Settings.kvi")
    static QString keyOf(StartFolder folder);

    // Creates the file when it is missing (UTF-16LE, "[Options]"), creates the
    // default output folder, reads every key with its default and loads the
    // profile table. The default output folder name comes from LangMainOutput.
    void Init(const SettingsEnvironment& env = {});

    // Documents/Tavorin/TavorinFelvora/<LangMainOutput>/ for the given Documents folder.
    static QString defaultOutputPath(const QString& documentsDir);
    // The name if it is found in the installed font list (as a substring, case
    // matters), else "Tahoma", else an installed font so that text is always drawn.
    static QString resolveFontName(const QString& name, FontCatalog* fonts);

    // Why the last write of the file (a setter outside a batch, or a batch's
    // commit) failed; None after one that succeeded.
    static SafeWrite::Failure lastWriteFailure();

    // Writes one string into [options]; false when the file could not be written.
    bool SaveOptionsToINI(const QString& key, const QString& value);

    bool setOutputPath(const QString& folder);
    bool setProfileIndex(int index);
    bool setTemplate(int number);
    bool setAfterDoneIndex(int index);
    bool setPicFirstIndex(int index);
    bool setMusicFirstIndex(int index);
    QString startFolder(StartFolder folder) const { return StartFolders[static_cast<int>(folder)]; }
    bool setStartFolder(StartFolder folder, const QString& path);
    bool setAutoUpdate(bool on);
    bool setAutoSaveLoadList(bool on);
    bool setNonNormalExit(bool on);
    bool setLastFileName(const QString& path);
    bool setTensile(bool on);
    bool setAutoAddLRC(bool on);
    // [Share] Showed = 1: the share dialog's "do not show again" box was ticked.
    bool setShareShowed();
    bool setLrcStyle(const LrcStyle& style);
    bool setKscStyle(const KscStyle& style);
    // Makes profile the row's current string and stores it as the user's row.
    bool setUserProfile(int row, const QString& profile);

private:
    bool writeOptionInt(const QString& key, int value);
    bool writeOptionBool(const QString& key, bool value);
};
