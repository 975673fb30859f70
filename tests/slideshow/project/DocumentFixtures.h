/*
 * Shared fixtures for the document tests. Each one fixes the legacy code page to Japanese, points
 * the app's home at a fresh temporary folder, installs one fake font before every test and resets
 * the app paths afterwards. DocumentPackageTest wires an item-list load context and open options
 * to its own counters, fake prompts and a free-space figure the test can change, and offers
 * helpers that append a picture or song record. DocumentCommandsTest points a document state at
 * its own fields and builds the commands over that state, so a test reads a command's effects
 * straight from those fields.
 */
#pragma once
// Documents over item lists in a temporary home, and the document commands
// over a main window's state, with fake prompts, dialogs and fonts.
#include "platform/base/AppPaths.h"
#include "platform/base/DelphiFormat.h"
#include "platform/base/LegacyCodePage.h"
#include "platform/storage/CompoundFile.h"
#include "slideshow/project/DocumentPackage.h"
#include "slideshow/project/Language.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace document_fixtures {

using testing_support::FakeFileDialogs;
using testing_support::FakeFonts;
using testing_support::FakePrompts;
using testing_support::TempDir;

// Opens a compound document and returns its entry names, sorted so a test can compare them with a
// fixed list. A failed open is only a non-fatal expectation, so the test goes on with whatever
// names the reader gives.
inline QStringList streamNames(const QString& document) {
    CompoundFile::Reader reader;
    EXPECT_TRUE(reader.open(document)) << reader.errorString().toStdString();
    QStringList names;
    for (const auto& entry : reader.entries())
        names << entry.name;
    names.sort();
    return names;
}

class DocumentPackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        LegacyCodePage::setSystem(LegacyCodePage::Japanese);
        AppPaths::setRoot(dir.path() + "/home");
        fonts.installed = {QStringLiteral("Tahoma")};
        context.ids = &ids;
        context.prompts = &prompts;
        context.fonts = &fonts;
        options.workFolder = dir.path() + "/open";
        // The lambda reads freeMB each time it runs, so a test can lower or raise the free space
        // between opens.
        options.freeSpaceMB = [this](const QString&) { return freeMB; };
        // Counts every clearing and empties both lists, so a test can tell whether an open
        // replaced the lists or left them untouched.
        options.clearLists = [this] {
            ++clears;
            pictures.clear();
            songs.clear();
        };
    }
    void TearDown() override { AppPaths::reset(); }

    // Appends a picture record whose Id takes the next picture number from ids. Both file-name
    // fields get the same path, and the record gets fixed delays, transition 1 and a 640 by 480
    // size.
    PMyRec addPicture(MyRecList& list, const QString& path) {
        PMyRec r = list.append();
        r->Text = QFileInfo(path).fileName();
        r->ImageIndex = 4;
        r->Id = QStringLiteral("Pictrues%1").arg(ids.nextPicture());
        r->OriginalImageFileName = r->ImageFileName = path;
        r->PictureDelay = 3000000;
        r->TransitionDelay = 1000000;
        r->TransitionID = 1;
        r->ImageSizeW = 640;
        r->ImageSizeH = 480;
        return r;
    }
    // Appends a song record whose Id takes the next music number from ids, with the same path in
    // both file-name fields and a fixed duration.
    PMyRec addSong(MyRecList& list, const QString& path) {
        PMyRec r = list.append();
        r->Text = QFileInfo(path).fileName();
        r->ImageIndex = 1;
        r->Id = QStringLiteral("Musics%1").arg(ids.nextMusic());
        r->OriginalImageFileName = r->ImageFileName = path;
        r->MusicDuration = 61000000;
        return r;
    }

    TempDir dir;
    FakeFonts fonts;
    FakePrompts prompts;
    ItemIdCounters ids;
    ItemListLoadContext context;
    DocumentPackage::OpenOptions options;
    // Large by default, so a complete document's space check passes unless a test lowers it.
    int64_t freeMB = 100000;
    int clears = 0;
    MyRecList pictures, songs;
};

// The commands over a main window's state, with fake prompts and dialogs.
class DocumentCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        LegacyCodePage::setSystem(LegacyCodePage::Japanese);
        AppPaths::setRoot(dir.path() + "/home");
        fonts.installed = {QStringLiteral("Tahoma")};
        state.pictures = &pictures;
        state.songs = &songs;
        state.ids = &ids;
        // These pointers aim at the fixture's own fields, so whatever a command sets shows up in
        // ProjectModified, CurrentDocPath and the rest.
        state.ProjectModified = &ProjectModified;
        state.CurrentDocPath = &CurrentDocPath;
        state.OpenDocPath = &OpenDocPath;
        state.SaveSucceeded = &SaveSucceeded;
        state.OpenByMessage = &OpenByMessage;
        DocumentPackage::DocumentCommands::Environment env;
        env.prompts = &prompts;
        env.dialogs = &dialogs;
        env.project = &project;
        env.loadContext.fonts = &fonts;
        env.saveFolder = dir.path() + "/save";
        env.openFolder = dir.path() + "/open";
        // Records each enable or disable call in order, so a test can check the sequence.
        env.setWindowEnabled = [this](bool on) { windowStates.push_back(on); };
        // Built last, once both state and env are filled in, since the commands are given both.
        commands = std::make_unique<DocumentPackage::DocumentCommands>(state, env);
    }
    void TearDown() override { AppPaths::reset(); }

    void addPicture(const QString& name) {
        PMyRec r = pictures.append();
        r->Text = name;
        r->ImageIndex = 4;
        r->Id = QStringLiteral("Pictrues%1").arg(ids.nextPicture());
        // Writes a real file under media/ so the record's path exists on disk.
        r->OriginalImageFileName = r->ImageFileName = dir.write("media/" + name, "picture");
        r->PictureDelay = 3000000;
        r->TransitionDelay = 1000000;
        r->TransitionID = 1;
        r->ImageSizeW = r->ImageSizeH = 1;
    }
    // The prompt text a test expects: the language text formatted with the document's file name
    // only, not its full path.
    QString askModified(const QString& path) {
        return DelphiFormat::format(LangAskSaveModifiedDocument, {QFileInfo(path).fileName()});
    }

    TempDir dir;
    FakeFonts fonts;
    FakePrompts prompts;
    FakeFileDialogs dialogs;
    ItemIdCounters ids;
    ItemListProject project;
    MyRecList pictures, songs;
    bool ProjectModified = true;
    QString CurrentDocPath, OpenDocPath;
    bool SaveSucceeded = true;
    bool OpenByMessage = false;
    std::vector<bool> windowStates;
    DocumentPackage::DocumentState state;
    std::unique_ptr<DocumentPackage::DocumentCommands> commands;
};

}  // namespace document_fixtures
