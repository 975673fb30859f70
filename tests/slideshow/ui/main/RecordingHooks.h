#pragma once
#include "slideshow/ui/main/MainWindowHooks.h"

#include <QMap>
#include <QPair>
#include <QStringList>
#include <functional>

// Records what the window's life cycle asks of the rest of the program and answers
// from values the test sets.
struct RecordingHooks : MainWindowHooks {
    QStringList calls;  // names in call order
    // One profile row, as the shipped table gives at least one (without any the
    // window says so and keeps the start command off).
    StartupSettings settings = [] {
        StartupSettings s;
        s.Profiles = {{QStringLiteral("MP4"), QStringLiteral("MP4||mp4&mp4@&mpeg4&25&aac+640*480&mpeg4&25&aac")}};
        return s;
    }();
    bool firstRun = false;
    bool openResult = true;
    bool saveResult = true;
    bool dialogSaveResult = true;
    QStringList opened;
    QList<QPair<QString, bool>> loadedLists;
    QList<QPair<QString, bool>> saved;  // path, complete; "<dialog>" for the save dialog
    QMap<QString, QString> options;
    int profileIndexWritten = -999;
    QList<PMyRec> lyricsEdited;
    std::function<void()> duringSave;  // runs inside a save

    void LoadLanguage(const QString& path) override { calls << QStringLiteral("LoadLanguage:") + path; }
    StartupSettings Init() override {
        calls << QStringLiteral("Init");
        return settings;
    }
    void readProxySettings() override { calls << QStringLiteral("readProxySettings"); }
    void startAdvertisement() override { calls << QStringLiteral("startAdvertisement"); }
    void registerAssociations() override { calls << QStringLiteral("registerAssociations"); }
    bool isFirstRun() override {
        calls << QStringLiteral("isFirstRun");
        return firstRun;
    }
    void openInstallNotice() override { calls << QStringLiteral("openInstallNotice"); }
    bool openDocument(const QString& path) override {
        calls << QStringLiteral("openDocument");
        opened << path;
        return openResult;
    }
    bool loadItemList(const QString& path, bool pictures) override {
        calls << QStringLiteral("loadItemList");
        loadedLists.append({path, pictures});
        return true;
    }
    bool saveDocument(const QString& path, bool complete) override {
        calls << QStringLiteral("saveDocument");
        saved.append({path, complete});
        if (duringSave) duringSave();
        return saveResult;
    }
    bool saveDocumentWithDialog() override {
        calls << QStringLiteral("saveDocumentWithDialog");
        saved.append({QStringLiteral("<dialog>"), false});
        if (duringSave) duringSave();
        return dialogSaveResult;
    }
    bool SaveOptionsToINI(const QString& key, const QString& value) override {
        calls << QStringLiteral("SaveOptionsToINI:") + key;
        options.insert(key, value);
        return true;
    }
    void writeProfileIndex(int index) override {
        calls << QStringLiteral("writeProfileIndex");
        profileIndexWritten = index;
    }
    void stopExport() override { calls << QStringLiteral("stopExport"); }
    void editSongLyrics(PMyRec song) override {
        calls << QStringLiteral("editSongLyrics");
        lyricsEdited << song;
    }
};
