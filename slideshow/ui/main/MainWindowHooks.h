#pragma once
#include "platform/base/Services.h"
#include "slideshow/project/MyRec.h"

#include <QList>
#include <QString>

// The settings values that the main window's life cycle itself needs; the
// settings file keeps the rest.
struct StartupSettings {
    struct Profile {
        QString caption;  // shown in the profile list
        QString current;  // the profile string in use
    };
    int Template = 0;
    int ProfileIndex = 0;
    bool AutoSaveLoadList = true;
    QString LastFileName;
    QString OutputPath;
    QList<Profile> Profiles;
};

// What the main window calls in other parts of the program while it is
// created, activated and closed. Each call returns what the window needs to go
// on; implementations may do less than the full job while those parts grow.
class MainWindowHooks {
public:
    virtual ~MainWindowHooks() = default;

    // Creation
    virtual void LoadLanguage(const QString& path) = 0;
    // Creates the settings file when missing and reads it with the output profiles.
    virtual StartupSettings Init() = 0;
    virtual void readProxySettings() = 0;
    virtual void startAdvertisement() = 0;
    virtual void registerAssociations() = 0;

    // First activation
    virtual bool isFirstRun() = 0;
    virtual void openInstallNotice() = 0;
    // The Open document command without a sender: opens path without a file
    // dialog. False when nothing was opened.
    virtual bool openDocument(const QString& path) = 0;
    // Loads an item list file into the picture list (pictures) or the song list.
    virtual bool loadItemList(const QString& path, bool pictures) = 0;

    // Closing
    // Saves the lists to path without a dialog, as a complete document or a
    // settings document. False when it failed or was cancelled.
    virtual bool saveDocument(const QString& path, bool complete) = 0;
    // The Save document command with its save dialog. False when cancelled or failed.
    virtual bool saveDocumentWithDialog() = 0;
    // One key of [options] in the settings file; false when the file could not be written.
    virtual bool SaveOptionsToINI(const QString& key, const QString& value) = 0;
    virtual void writeProfileIndex(int index) = 0;
    // Detaches from the encoder, stops it, waits for it and frees what the
    // export holds.
    virtual void stopExport() = 0;
    // Asks whether closing may stop the running export; true on Yes.
    virtual bool askStopExport(Prompts& prompts, const QString& question) { return prompts.confirm(question); }

    // The song list's edit operation on its lyrics column.
    virtual void editSongLyrics(PMyRec song) = 0;
};
