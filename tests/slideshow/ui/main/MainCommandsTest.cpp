/*
 * Tests the main window's commands in three ways. ListCommands removes and clears items against
 * the real DocumentCommands, with fake prompts answering its questions and lambdas recording the
 * callbacks it makes. Pure helpers (the output folder choice, the file location, File menu
 * enabling and progress mapping) are fed tables of cases, and PreviewPictures writes edited
 * pictures to disk. A fully built window is then driven through menus, buttons and template
 * actions. Each table case resets the shared fixture state before it runs, so no result carries
 * into the next case.
 */
#include "slideshow/ui/main/MainCommands.h"

#include "platform/base/AppPaths.h"
#include "slideshow/project/DocumentPackage.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/PicPram.h"
#include "slideshow/ui/main/ImageListUnit.h"
#include "slideshow/ui/main/SongListView.h"
#include "slideshow/ui/main/SorvelFrm.h"
#include "tests/slideshow/ui/main/ProgramWindow.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

using Answer = Prompts::Answer;

// ---- removing and clearing ----

class ListCommandsTest : public testing::Test {
protected:
    // Replaces both lists with fresh ones whose items are named p0, p1, … and s0, s1, …, so
    // texts() can show which items survived by their names.
    void fill(int pictures, int songs) {
        vsttree = MyRecList();
        vsttree1 = MyRecList();
        for (int i = 0; i < pictures; ++i) vsttree.append()->Text = QStringLiteral("p%1").arg(i);
        for (int i = 0; i < songs; ++i) vsttree1.append()->Text = QStringLiteral("s%1").arg(i);
    }
    // Collects the Text of every item in list order; a test compares the items left against
    // expected names, e.g. {"p1", "p3"}.
    static QStringList texts(const MyRecList& list) {
        QStringList t;
        for (int i = 0; i < list.count(); ++i) t << list.at(i)->Text;
        return t;
    }
    // The real document commands decide what happens to the open document.
    std::unique_ptr<DocumentPackage::DocumentCommands> documents() {
        // Every state field points at a member of this fixture. Whatever the document commands
        // change, such as clearing CurrentDocPath when a list empties, is therefore read back
        // directly by the checks. The fixture must outlive the returned commands.
        DocumentPackage::DocumentState state;
        state.pictures = &vsttree;
        state.songs = &vsttree1;
        state.ids = &ids;
        state.ProjectModified = &modified;
        state.CurrentDocPath = &CurrentDocPath;
        state.OpenDocPath = &OpenDocPath;
        state.SaveSucceeded = &saveSucceeded;
        state.OpenByMessage = &openByMessage;
        // Only prompts are set in the environment; the document commands answer through the same
        // FakePrompts the list commands use.
        DocumentPackage::DocumentCommands::Environment env;
        env.prompts = &prompts;
        return std::make_unique<DocumentPackage::DocumentCommands>(state, std::move(env));
    }

    MyRecList vsttree;
    MyRecList vsttree1;
    ItemIdCounters ids;
    bool modified = false;
    QString CurrentDocPath;
    QString OpenDocPath;
    bool saveSucceeded = false;
    bool openByMessage = false;
    // Row 0 of this table is checked for PicPram::EndMarker in columns 0 and 8 after each command.
    PicPram table;
    // Records every message shown (text, icon, buttons) and answers questions from the values
    // queued with queue().
    testing_support::FakePrompts prompts;
};

// One table drives all six commands and checks the prompt, both lists, the modified flag, the open
// document, thumbnail removals, status updates and end markers for each case.
TEST_F(ListCommandsTest, EachCommandChangesTheListsFlagsAndDocumentAsItShould) {
    // ClearAllMenu and ClearAllOpen both run ClearAll, with true and false respectively; only the
    // menu form asks for confirmation.
    enum Command { RemoveImages, RemoveSongs, ClearImages, ClearSongs, ClearAllMenu, ClearAllOpen };
    struct Case {
        const char* name;
        Command command;
        int pictures;
        int songs;
        std::vector<int> selected;
        Answer answer;
        QString question;  // empty: none asked
        QStringList picturesLeft;
        QStringList songsLeft;
        bool modified;
        bool documentKept;
        // Indices passed to removeThumbnail, in call order. Selecting {0, 2} expects {2, 0}: the
        // higher index goes first, so the lower one still names the same thumbnail.
        std::vector<int> thumbnailsRemoved;
        // Arguments passed to UpdateStatus; only the clear for opening expects mode 1, every other
        // change expects mode 0.
        std::vector<int> statusModes;
        std::vector<int> endColumns;  // columns with "END" in row 0
    };
    // The informational OK message shown when the selection holds nothing removable, as opposed to
    // the Yes/No confirmations.
    const QString removedFiles = LangDialogRemovedFiles;
    // Trace of the first case: 4 pictures, rows 0 and 2 selected, answered Yes. That leaves p1 and
    // p3, sets modified, removes thumbnails 2 then 0 and updates the status twice with mode 0.
    // Cases that empty every list expect documentKept false.
    const std::vector<Case> cases = {
        {"remove two pictures, last first", RemoveImages, 4, 1, {0, 2}, Answer::Yes, LangConfirmRemoveSelectedImages,
         {"p1", "p3"}, {"s0"}, true, true, {2, 0}, {0, 0}, {}},
        {"remove pictures, nothing selected", RemoveImages, 2, 0, {}, Answer::Yes, removedFiles, {"p0", "p1"}, {},
         false, true, {}, {}, {}},
        {"remove pictures, selection outside the list", RemoveImages, 2, 0, {5}, Answer::Yes, removedFiles,
         {"p0", "p1"}, {}, false, true, {}, {}, {}},
        {"remove pictures, answered no", RemoveImages, 2, 0, {1}, Answer::No, LangConfirmRemoveSelectedImages,
         {"p0", "p1"}, {}, false, true, {}, {}, {}},
        {"remove the last pictures", RemoveImages, 2, 0, {1, 0}, Answer::Yes, LangConfirmRemoveSelectedImages, {}, {},
         true, false, {1, 0}, {0, 0}, {}},
        {"remove a song", RemoveSongs, 1, 3, {1}, Answer::Yes, LangConfirmRemoveSelectedAudios, {"p0"},
         {"s0", "s2"}, true, true, {}, {0}, {}},
        {"remove songs, nothing selected", RemoveSongs, 1, 3, {}, Answer::Yes, removedFiles, {"p0"},
         {"s0", "s1", "s2"}, false, true, {}, {}, {}},
        {"remove the last song", RemoveSongs, 0, 1, {0}, Answer::Yes, LangConfirmRemoveSelectedAudios, {}, {}, true,
         false, {}, {0}, {}},
        {"clear pictures, songs remain", ClearImages, 3, 1, {}, Answer::Yes, LangConfirmClearAllImages, {}, {"s0"},
         true, true, {}, {0}, {0}},
        {"clear songs, pictures remain", ClearSongs, 2, 2, {}, Answer::Yes, LangConfirmClearAllAudios, {"p0", "p1"},
         {}, true, true, {}, {0}, {8}},
        {"clear songs, answered no", ClearSongs, 0, 2, {}, Answer::No, LangConfirmClearAllAudios, {}, {"s0", "s1"},
         false, true, {}, {}, {}},
        {"clear the last songs", ClearSongs, 0, 2, {}, Answer::Yes, LangConfirmClearAllAudios, {}, {}, true, false,
         {}, {0}, {8}},
        {"clear all from the menu", ClearAllMenu, 2, 2, {}, Answer::Yes, LangConfirmClearAll, {}, {}, true, false, {},
         {0}, {0, 8}},
        {"clear all, answered no", ClearAllMenu, 2, 2, {}, Answer::No, LangConfirmClearAll, {"p0", "p1"},
         {"s0", "s1"}, false, true, {}, {}, {}},
        {"clear all for the open command", ClearAllOpen, 2, 2, {}, Answer::Yes, QString(), {}, {}, true, false, {},
         {1}, {0, 8}},
    };
    // Every case refills the lists, resets the flag, document path, table and prompts, and builds
    // new document commands, so nothing from the previous case leaks in.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(c.pictures, c.songs);
        modified = false;
        // A non-empty path is needed so documentKept can detect whether the document commands
        // dropped the open document.
        CurrentDocPath = QStringLiteral("/docs/show.pad");
        table = PicPram();
        prompts = testing_support::FakePrompts();
        prompts.queue(c.answer);
        auto docs = documents();

        // Positional fields: pictures, songs, modified flag, table. The converting flag is left
        // out here and supplied in the export test below.
        ListCommandState state{&vsttree, &vsttree1, &modified, &table};
        ListCommands commands(state, prompts);
        std::vector<int> removed, modes;
        std::optional<bool> startEnabled;
        int thumbnailsCleared = 0;
        // The hooks only record their calls, so the command logic runs without a window or
        // thumbnail view.
        commands.removeThumbnail = [&](int k) { removed.push_back(k); };
        commands.clearThumbnails = [&] { ++thumbnailsCleared; };
        commands.setStartEnabled = [&](bool on) { startEnabled = on; };
        commands.UpdateStatus = [&](int mode) { modes.push_back(mode); };
        // Forwarded to the real document commands, which decide whether the open document path
        // survives the change.
        commands.AskSaveModifiedDocument = [&] { docs->AskSaveModifiedDocument(); };

        // removeSelectedImages takes a QList<int> while removeSelectedSongs takes the std::vector
        // directly.
        const QList<int> selectedPictures(c.selected.begin(), c.selected.end());
        switch (c.command) {
        case RemoveImages: commands.removeSelectedImages(selectedPictures); break;
        case RemoveSongs: commands.removeSelectedSongs(c.selected); break;
        case ClearImages: commands.clearAllImages(); break;
        case ClearSongs: commands.clearAllAudios(); break;
        case ClearAllMenu: commands.ClearAll(true); break;
        case ClearAllOpen: commands.ClearAll(false); break;
        }

        // An empty question means no message at all; only ClearAll(false) runs silently.
        if (c.question.isEmpty()) {
            EXPECT_TRUE(prompts.shown.empty());
        } else {
            ASSERT_EQ(prompts.shown.size(), 1u) << prompts.texts().join('|').toStdString();
            EXPECT_EQ(prompts.shown[0].text, c.question);
            // The removedFiles message is informational with an OK button; every other expected
            // text is a Yes/No confirmation.
            const bool info = c.question == removedFiles;
            EXPECT_EQ(prompts.shown[0].icon, info ? Prompts::Icon::Information : Prompts::Icon::Confirmation);
            EXPECT_EQ(prompts.shown[0].buttons, info ? Prompts::Buttons::Ok : Prompts::Buttons::YesNo);
        }
        EXPECT_EQ(texts(vsttree), c.picturesLeft);
        EXPECT_EQ(texts(vsttree1), c.songsLeft);
        EXPECT_EQ(modified, c.modified);
        EXPECT_EQ(!CurrentDocPath.isEmpty(), c.documentKept);
        EXPECT_EQ(removed, c.thumbnailsRemoved);
        EXPECT_EQ(modes, c.statusModes);
        // Only columns 0 and 8 are checked. Clearing pictures marks column 0, clearing songs marks
        // column 8, and clearing everything marks both.
        for (int column : {0, 8}) {
            const bool ended = std::find(c.endColumns.begin(), c.endColumns.end(), column) != c.endColumns.end();
            EXPECT_EQ(table.cell(column, 0) == PicPram::EndMarker, ended) << "column " << column;
        }
        // Whenever the start command was touched, it follows the pictures left.
        if (startEnabled) {
            EXPECT_EQ(*startEnabled, !vsttree.isEmpty());
        }
        // clearThumbnails must run exactly once when pictures were actually cleared, i.e. a
        // picture-clearing command that was not refused. A No answer leaves modified false and
        // expects no call.
        const bool picturesCleared = c.modified && (c.command == ClearImages || c.command == ClearAllMenu ||
                                                    c.command == ClearAllOpen);
        EXPECT_EQ(thumbnailsCleared, picturesCleared ? 1 : 0);
        // Every accepted change except clearing only songs must have set the start command's
        // enabling.
        if (c.modified && c.command != ClearSongs) {
            EXPECT_TRUE(startEnabled.has_value());
        }
    }
}

// With the converting flag set, every command returns false, leaves both lists and the flag alone,
// and shows no message.
TEST_F(ListCommandsTest, NothingChangesWhileAnExportRuns) {
    const bool converting = true;
    // The fifth field points at the flag that marks a running export; it is a local const, because
    // no command may change it.
    ListCommandState state{&vsttree, &vsttree1, &modified, &table, &converting};
    ListCommands commands(state, prompts);
    const std::vector<std::pair<const char*, std::function<bool()>>> cases = {
        {"remove pictures", [&] { return commands.removeSelectedImages({0}); }},
        {"remove songs", [&] { return commands.removeSelectedSongs({0}); }},
        {"clear pictures", [&] { return commands.clearAllImages(); }},
        {"clear songs", [&] { return commands.clearAllAudios(); }},
        {"clear all", [&] { return commands.ClearAll(true); }},
        {"clear all for opening", [&] { return commands.ClearAll(false); }},
        {"remove by position", [&] { return commands.RemoveImageFromList(0); }},
    };
    // The lists are refilled per case; prompts are not reset, since no case may show anything.
    for (const auto& [name, run] : cases) {
        SCOPED_TRACE(name);
        fill(2, 2);
        EXPECT_FALSE(run());
        EXPECT_EQ(vsttree.count(), 2);
        EXPECT_EQ(vsttree1.count(), 2);
        EXPECT_FALSE(modified);
        EXPECT_TRUE(prompts.shown.empty());
    }
}

// Removal by position has no confirmation and no table, so the table pointer is null here.
TEST_F(ListCommandsTest, RemovingAPictureByPositionMarksTheProjectModified) {
    fill(3, 0);
    ListCommandState state{&vsttree, &vsttree1, &modified, nullptr};
    ListCommands commands(state, prompts);
    int updates = 0;
    commands.UpdateStatus = [&](int) { ++updates; };
    // Index 3 lies past the end of three items: the call returns false and leaves the flag
    // untouched. Index 1 then removes p1, marks the project and updates the status once.
    EXPECT_FALSE(commands.RemoveImageFromList(3));
    EXPECT_FALSE(modified);
    EXPECT_TRUE(commands.RemoveImageFromList(1));
    EXPECT_EQ(texts(vsttree), (QStringList{"p0", "p2"}));
    EXPECT_TRUE(modified);
    EXPECT_EQ(updates, 1);
}

// ---- output folder, file location, menus ----

TEST(OutputFolderChoice, RefusesMissingAndOpticalFoldersAndAddsTheSeparator) {
    testing_support::TempDir dir;
    // A real folder, so the existence check passes; the "gone" folder of another case is never
    // created.
    const QString existing = dir.path() + QStringLiteral("/out");
    ASSERT_TRUE(QDir().mkpath(existing));
    struct Case {
        const char* name;
        QString picked;  // empty: cancelled
        bool optical;
        QString expected;
        QString error;
    };
    // The result always ends in one separator: it is added when missing and not doubled when
    // already present. A missing or optical folder yields an empty result plus an error message.
    const std::vector<Case> cases = {
        {"cancelled", QString(), false, QString(), QString()},
        {"existing folder", existing, false, existing + "/", QString()},
        {"existing folder with separator", existing + "/", false, existing + "/", QString()},
        {"missing folder", dir.path() + "/gone", false, QString(), LangOptionsfrmReSelect},
        {"optical disc", existing, true, QString(), LangOptionsfrmSelCDROM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::FakeFileDialogs dialogs;
        testing_support::FakePrompts prompts;
        if (!c.picked.isEmpty()) dialogs.folderResults.push_back(c.picked);
        // The last argument decides whether a path is on an optical disc; the stub returns the
        // case's flag for any path.
        const QString result = ChooseOutputFolder(dialogs, prompts, dir.path(), [&](const QString&) { return c.optical; });
        EXPECT_EQ(result, c.expected);
        ASSERT_EQ(dialogs.calls.size(), 1u);
        EXPECT_EQ(dialogs.calls[0].title, LangOptionsfrmSelOutPutDir);
        // The dialog starts in the given folder with a trailing separator added.
        EXPECT_EQ(dialogs.calls[0].folder, dir.path() + "/");
        if (c.error.isEmpty()) {
            EXPECT_TRUE(prompts.shown.empty());
        } else {
            ASSERT_EQ(prompts.shown.size(), 1u);
            EXPECT_EQ(prompts.shown[0].text, c.error);
            EXPECT_EQ(prompts.shown[0].icon, Prompts::Icon::Error);
        }
    }
}

// In these cases the thumbnail under the pointer wins, then the first highlighted thumbnail, then
// the focused song's original file. A position outside the three files gives an empty result
// instead of falling back to the song.
TEST(FileLocation, ThumbnailFirstThenTheFocusedSong) {
    TMyRec song;
    song.OriginalImageFileName = QStringLiteral("/music/a.mp3");
    const QStringList files{"/pics/0.jpg", "/pics/1.jpg", "/pics/2.jpg"};
    struct Case {
        const char* name;
        int selectedId;
        QList<int> highlighted;
        bool songFocused;
        const TMyRec* song;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"thumbnail under the pointer", 1, {2}, true, &song, "/pics/1.jpg"},
        {"highlighted thumbnail", -1, {2, 0}, true, &song, "/pics/2.jpg"},
        {"focused song", -1, {}, true, &song, "/music/a.mp3"},
        {"song list without focus", -1, {}, false, &song, QString()},
        {"focus without a song", -1, {}, true, nullptr, QString()},
        {"stale thumbnail position", 7, {}, true, &song, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileLocationTarget(c.selectedId, c.highlighted, files, c.songFocused, c.song), c.expected);
    }
}

// In these cases, saving the document needs at least one item and a document that is not .padx (in
// any letter case). The location item follows only the selection, and saving everything needs at
// least one item.
TEST(FileMenu, SaveItemsFollowTheListsAndTheOpenDocument) {
    struct Case {
        int pictures;
        int songs;
        QString doc;
        bool selection;
        bool saveDoc, location, saveAll;
    };
    const std::vector<Case> cases = {
        {0, 0, QString(), false, false, false, false},
        {1, 0, QString(), false, true, false, true},
        {0, 2, "/d/a.pad", true, true, true, true},
        {3, 1, "/d/a.PADX", true, false, true, true},
        {0, 0, "/d/a.padx", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.pictures).arg(c.songs).arg(c.doc).toStdString());
        const FileMenuState s = FileMenuEnabling(c.pictures, c.songs, c.doc, c.selection);
        EXPECT_EQ(s.menuSaveDoc, c.saveDoc);
        EXPECT_EQ(s.menuOpenFileLocation, c.location);
        EXPECT_EQ(s.menuSaveDoc1, c.saveAll);
    }
}

// Ids 0 to 4 map to 0, 1, 2, 4 and 8; any higher id, such as 5 or 255, maps to 0.
TEST(ProgressState, MapsToTheTaskbarValues) {
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 8}, {5, 0}, {255, 0}};
    for (auto [id, expected] : cases) {
        SCOPED_TRACE(id);
        EXPECT_EQ(SetProgressState(uint8_t(id)), expected);
    }
}

// ---- edited pictures ----

class PreviewPicturesTest : public testing::Test {
protected:
    // The two coloured halves let the test tell flips and rotations apart by sampling single
    // pixels.
    void SetUp() override {
        // Left half red, right half blue, 40 x 20.
        QImage img(40, 20, QImage::Format_RGB32);
        img.fill(Qt::red);
        for (int y = 0; y < 20; ++y)
            for (int x = 20; x < 40; ++x) img.setPixel(x, y, qRgb(0, 0, 255));
        original = dir.file(QStringLiteral("pic.png"));
        ASSERT_TRUE(img.save(original));
        // The Id names the result file: this item's edits land in Temp/Pictrues7.jpg.
        rec.Id = QStringLiteral("Pictrues7");
        rec.OriginalImageFileName = original;
        rec.ImageFileName = original;
    }

    testing_support::TempDir dir;
    QString original;
    TMyRec rec;
};

// With rotation and flip set, the result goes into the temporary folder under the item's Id. The
// size is swapped from 40 x 20 to 20 x 40, and the thumbnail at index 3 is reloaded from the
// result.
TEST_F(PreviewPicturesTest, EditsGoIntoTheResultFileAndNoEditsPointBackAtTheOriginal) {
    PreviewPictures previews(dir.file(QStringLiteral("Temp")));
    std::vector<std::pair<QString, int>> reloads;
    previews.reloadThumbnail = [&](const QString& file, int index) { reloads.emplace_back(file, index); };

    rec.Rotate = 90;
    rec.FlipHorizontal = true;
    ASSERT_TRUE(previews.showPreviewPic(&rec, true, 3, false));
    const QString result = dir.file(QStringLiteral("Temp/Pictrues7.jpg"));
    EXPECT_EQ(rec.ImageFileName, result);
    EXPECT_TRUE(rec.beEdited);
    // Turned by 90 degrees: width and height exchanged.
    EXPECT_EQ(rec.ImageSizeW, 20);
    EXPECT_EQ(rec.ImageSizeH, 40);
    const QImage written(result);
    ASSERT_EQ(written.size(), QSize(20, 40));
    // Mirrored (blue left) and then turned clockwise: blue ends at the top.
    EXPECT_GT(qBlue(written.pixel(10, 5)), 200);
    EXPECT_GT(qRed(written.pixel(10, 35)), 200);
    ASSERT_EQ(reloads.size(), 1u);
    EXPECT_EQ(reloads[0], std::make_pair(result, 3));

    // With both edits cleared, the item points back at its original file, its size returns to 40 x
    // 20, and the earlier result file is deleted.
    rec.Rotate = 0;
    rec.FlipHorizontal = false;
    ASSERT_TRUE(previews.showPreviewPic(&rec, false, 3, false));
    EXPECT_EQ(rec.ImageFileName, original);
    EXPECT_FALSE(rec.beEdited);
    EXPECT_FALSE(QFile::exists(result)) << "the old edit result is deleted";
    EXPECT_EQ(rec.ImageSizeW, 40);
    EXPECT_EQ(rec.ImageSizeH, 20);
    EXPECT_EQ(reloads.back().first, original);
}

// Both failures return false: a temporary folder that cannot be created below a file, and a source
// picture that does not exist.
TEST_F(PreviewPicturesTest, AResultThatCannotBeWrittenLeavesTheItemOnItsOriginal) {
    // The temporary folder would lie below a file.
    const QString blocker = dir.write(QStringLiteral("blocker"), "x");
    PreviewPictures previews(blocker + QStringLiteral("/Temp"));
    rec.FlipVertical = true;
    EXPECT_FALSE(previews.showPreviewPic(&rec, true, 0, false));
    EXPECT_EQ(rec.ImageFileName, original);

    PreviewPictures missing(dir.file(QStringLiteral("Temp")));
    rec.OriginalImageFileName = dir.file(QStringLiteral("gone.png"));
    EXPECT_FALSE(missing.showPreviewPic(&rec, true, 0, false)) << "nothing to render";
}

// ---- the window ----

class MainCommandsWiring : public testing::Test {
protected:
    // Builds the whole window with fake services, shows it and pumps events five times so work
    // queued at start-up runs before the checks.
    void SetUp() override {
        testing_support::prepareProgramFolders(dir);
        parts = buildMainWindow(fakes.services(), {});
        w = parts.window.get();
        w->show();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        ASSERT_NE(w->mainCommands, nullptr);
        fakes.opener.urls.clear();  // the first run's notice
    }
    void TearDown() override {
        parts = MainWindowParts();
        AppPaths::reset();
    }

    testing_support::TempDir dir;
    testing_support::FakeServiceSet fakes;
    MainWindowParts parts;
    TfrmSorvel* w = nullptr;
};

// Each step goes through the real window's menu, button or action rather than calling the commands
// directly.
TEST_F(MainCommandsWiring, MenusButtonsAndTemplatesReachTheCommands) {
    // Songs removed through the Edit menu.
    for (int i = 0; i < 3; ++i) w->project().vsttree1.append()->Text = QStringLiteral("s%1").arg(i);
    w->UpdateStatus(0);
    // The Edit menu items are refreshed for the selection of rows 0 and 2 before the remove action
    // is triggered.
    w->vsttree1View->selectRows({0, 2});
    w->UpdatePopupMenu();
    fakes.prompts.queue(Answer::Yes);
    w->menuRemoveSelectedAudio->trigger();
    // Rows 0 and 2 (s0 and s2) are gone after the Yes answer, so only s1 remains.
    ASSERT_EQ(w->project().vsttree1.count(), 1);
    EXPECT_EQ(w->project().vsttree1.at(0)->Text, QStringLiteral("s1"));
    EXPECT_TRUE(w->project().ProjectModified);

    // The remove button opens its popup with the enabling of the Edit menu.
    w->btnRemoveSelected->click();
    MainCommands& c = *w->mainCommands;
    // One song and no pictures are left, so clearing songs is enabled and clearing pictures is
    // not.
    EXPECT_TRUE(c.spSkinPopupMenuRemove->isVisible());
    EXPECT_TRUE(c.popupmenuClearAllAudios->isEnabled());
    EXPECT_FALSE(c.popupmenuClearAllImages->isEnabled());
    c.spSkinPopupMenuRemove->hide();
    fakes.prompts.queue(Answer::Yes);
    c.popupmenuClearAll->trigger();
    EXPECT_TRUE(w->project().vsttree1.isEmpty());

    // Output folder: chosen, shown, kept; then opened.
    const QString out = dir.path() + QStringLiteral("/videos");
    ASSERT_TRUE(QDir().mkpath(out));
    // The queued folder answers the next folder dialog. It is then shown and stored with a
    // trailing separator, as ChooseOutputFolder returns it.
    fakes.fileDialogs.folderResults.push_back(out);
    w->edtOutputButton->trigger();
    EXPECT_EQ(QDir::fromNativeSeparators(w->edtOutput->text()), out + "/");
    EXPECT_EQ(w->project().Settings.OutputPath, out + "/");
    w->btnOpen->click();
    w->menuOpenOutputFolder->trigger();
    // The button and the menu item open the same stored folder, so it is recorded twice.
    EXPECT_EQ(fakes.opener.folders, (QStringList{out + "/", out + "/"}));

    // Template 3 after Yes; the check mark stays on it after a No elsewhere.
    w->project().vsttree.append()->TransitionID = 1;
    QAction* tide = nullptr;
    QAction* clockwise = nullptr;
    for (QAction* item : w->templateItems) {
        if (item->data().toInt() == 3) tide = item;
        if (item->data().toInt() == 9) clockwise = item;
    }
    ASSERT_TRUE(tide && clockwise);
    fakes.prompts.queue(Answer::Yes);
    tide->trigger();
    EXPECT_EQ(w->project().Template(), 3);
    // A freshly initialised settings object reads template 3, so the choice was stored beyond the
    // window.
    SlideshowSettings stored;
    stored.Init();
    EXPECT_EQ(stored.Template, 3);
    EXPECT_TRUE(tide->isChecked());
    const int transition = w->project().vsttree.at(0)->TransitionID;
    // Template 3 gives the picture a transition id in the range 124–127.
    EXPECT_TRUE(transition >= 124 && transition <= 127) << transition;
    // After a No the template stays 3 and the check mark stays on its action rather than moving to
    // the one triggered.
    fakes.prompts.queue(Answer::No);
    clockwise->trigger();
    EXPECT_EQ(w->project().Template(), 3);
    EXPECT_TRUE(tide->isChecked());
    EXPECT_FALSE(clockwise->isChecked());

    // No template is applied while an export runs.
    w->project().Converting = true;
    const size_t asked = fakes.prompts.shown.size();
    clockwise->trigger();
    EXPECT_EQ(fakes.prompts.shown.size(), asked);
    EXPECT_TRUE(tide->isChecked());
    EXPECT_FALSE(clockwise->isChecked());
    w->project().Converting = false;

    // The File menu follows the lists.
    w->menuFile->popup(QPoint(0, 0));
    EXPECT_TRUE(w->menuSaveDoc1->isEnabled());
    w->menuFile->hide();
}

TEST_F(MainCommandsWiring, TheListPopupRemovesSongsBeforeTheEditMenuWasEverOpened) {
    for (int i = 0; i < 2; ++i) w->project().vsttree1.append()->Text = QStringLiteral("s%1").arg(i);
    w->UpdateStatus(0);
    w->vsttree1View->selectRows({1});
    // The list popup is prepared for the song list alone, without the Edit menu ever being opened.
    w->UpdatePopupMenuInList(PopupSender::SongList);
    w->listPopup->menu->popup(QPoint(0, 0));
    fakes.prompts.queue(Answer::Yes);
    w->listPopup->popupRemoveSelectedAudio->trigger();
    w->listPopup->menu->hide();
    ASSERT_EQ(w->project().vsttree1.count(), 1);
    EXPECT_EQ(w->project().vsttree1.at(0)->Text, QStringLiteral("s0"));
    // Exactly one message was shown: the confirmation for removing the selected songs.
    EXPECT_EQ(fakes.prompts.texts(), QStringList{LangConfirmRemoveSelectedAudios});
}

}  // namespace
