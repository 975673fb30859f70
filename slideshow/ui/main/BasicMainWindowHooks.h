#pragma once
#include <functional>
#include "platform/base/Services.h"
#include "slideshow/project/DocumentPackage.h"
#include "slideshow/project/ListNodes.h"
#include "slideshow/project/Settings.h"
#include "slideshow/ui/main/MainWindowHooks.h"
#include "slideshow/ui/main/WebShellCommands.h"

#include <memory>

// The main window's calls as far as the program has them: language texts and
// the settings file, documents, item lists, web and shell parts are real.
class BasicMainWindowHooks : public MainWindowHooks {
public:
    explicit BasicMainWindowHooks(const Services& services)
        : services_(services),
          notice_([this](const QString& message) {
              if (services_.prompts) services_.prompts->error(message);
          }),
          web_(std::make_unique<WebShellCommands>(services, &settings_)) {}

    SlideshowSettings& settings() { return settings_; }
    // Update check, advertisement, web pages and desktop integration.
    WebShellCommands& web() { return *web_; }
    // The lists that item list files are read into; set by the main window.
    void attachLists(MyRecList* pictures, MyRecList* songs, ItemIdCounters* ids) {
        pictures_ = pictures;
        songs_ = songs;
        ids_ = ids;
    }
    // The document commands over the main window's state; null detaches them
    // (the window goes before the hooks).
    void attachDocuments(std::unique_ptr<DocumentPackage::DocumentCommands> commands) {
        documents_ = std::move(commands);
    }
    DocumentPackage::DocumentCommands* documents() { return documents_.get(); }

    void LoadLanguage(const QString& path) override;
    StartupSettings Init() override;
    void readProxySettings() override { web_->readProxySettings(); }
    void startAdvertisement() override { web_->startAdvertisement(); }
    void registerAssociations() override { web_->registerAssociations(); }

    bool isFirstRun() override { return web_->isFirstRun(); }
    void openInstallNotice() override { web_->openInstallNotice(); }
    bool openDocument(const QString& path) override { return documents_ && documents_->openPath(path); }
    bool loadItemList(const QString& path, bool pictures) override;

    bool saveDocument(const QString& path, bool complete) override {
        return documents_ && documents_->saveTo(path, complete);
    }
    bool saveDocumentWithDialog() override { return documents_ && documents_->menuSaveDocClick(true); }
    bool SaveOptionsToINI(const QString& key, const QString& value) override;
    void writeProfileIndex(int index) override;
    void stopExport() override {
        if (exportStopper) exportStopper();
    }
    // Stops a running export and waits for the encoder; set by the main window.
    std::function<void()> exportStopper;
    bool askStopExport(Prompts& prompts, const QString& question) override {
        return exportStopQuestion ? exportStopQuestion() : MainWindowHooks::askStopExport(prompts, question);
    }
    // The export's own stop question, which the end of the export closes; set by the main window.
    std::function<bool()> exportStopQuestion;

    void editSongLyrics(PMyRec song) override {
        if (lyricsEditor) lyricsEditor(song);
    }
    // The window shows lists read behind its back; set by the main window.
    std::function<void()> listsLoaded;
    // The lyrics dialog, set by the main window.
    std::function<void(PMyRec)> lyricsEditor;

private:
    Services services_;
    // Before the settings are read: a failed write at start is told too.
    SettingsWriteNotice notice_;
    SlideshowSettings settings_;
    MyRecList* pictures_ = nullptr;
    MyRecList* songs_ = nullptr;
    ItemIdCounters* ids_ = nullptr;
    std::unique_ptr<DocumentPackage::DocumentCommands> documents_;
    std::unique_ptr<WebShellCommands> web_;
};
