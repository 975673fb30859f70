// The save and open commands with their questions, dialogs and messages.
#include "tests/slideshow/project/DocumentFixtures.h"
#include "tests/support/FullDisk.h"

#include <QDir>
#include <QFile>

#include <optional>

using namespace document_fixtures;

namespace {

TEST_F(DocumentCommandsTest, SaveWithDialogAddsTheExtensionAndBecomesTheCurrentDocument) {
    addPicture("a.jpg");
    dialogs.saveFileResults = {dir.file("docs/album")};
    // The typed name has no extension; the complete save adds .padx and starts the dialog in the
    // album folder.
    EXPECT_TRUE(commands->menuSaveDoc1Click(true));
    EXPECT_EQ(CurrentDocPath, dir.file("docs/album.padx"));
    EXPECT_TRUE(QFile::exists(CurrentDocPath));
    EXPECT_FALSE(ProjectModified);
    EXPECT_TRUE(prompts.shown.empty());
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_TRUE(dialogs.calls[0].folder.endsWith(LangSelectfrmMyVideoAlbum));
    EXPECT_TRUE(dialogs.calls[0].filter.contains("*.padx"));
    // The window is disabled while saving and enabled again afterwards.
    EXPECT_EQ(windowStates, (std::vector<bool>{false, true}));

    // The next dialog proposes the current document's name; cancelling it saves nothing.
    ProjectModified = true;
    EXPECT_FALSE(commands->menuSaveDocClick(true));
    // This dialog starts from the name of the document just saved.
    EXPECT_TRUE(dialogs.calls[1].folder.endsWith("album"));
    EXPECT_FALSE(SaveSucceeded);
    EXPECT_TRUE(ProjectModified);
    EXPECT_EQ(CurrentDocPath, dir.file("docs/album.padx"));
}

TEST_F(DocumentCommandsTest, FailedSaveShowsTheErrorAndTheChangesStayUnsaved) {
    struct Case {
        bool complete;
        bool modifiedAfter;
    };
    // Both kinds: a settings document that failed must not count as saved either.
    const Case cases[] = {{false, true}, {true, true}};
    addPicture("a.jpg");
    // A file named blocked stands where the document's folder would be, so the write under it
    // fails.
    dir.write("blocked", "a file where the document's folder should be");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.complete);
        prompts.shown.clear();
        ProjectModified = true;
        SaveSucceeded = true;
        // Each case picks its own command: .padx with the complete save, .pad with the settings
        // save.
        CurrentDocPath = dir.file(c.complete ? "blocked/x.padx" : "blocked/x.pad");
        const bool ok = c.complete ? commands->menuSaveDoc1Click(false) : commands->menuSaveDocClick(false);
        EXPECT_FALSE(ok);
        EXPECT_EQ(prompts.texts(), QStringList{LangSaveError});
        EXPECT_FALSE(SaveSucceeded);
        EXPECT_EQ(ProjectModified, c.modifiedAfter);
        // A failed save leaves nothing behind in the save work folder.
        EXPECT_TRUE(QDir(dir.path() + "/save").isEmpty());
    }
}

// A document with nothing in its lists would not open again, so none is
// written, least of all over the user's document; the user hears why.
TEST_F(DocumentCommandsTest, EmptyListsAreNotSavedOverADocument) {
    addPicture("a.jpg");
    const QString path = dir.file("album.padx");
    // A real document is saved first so the test can show a refused save leaves those exact bytes
    // untouched.
    ASSERT_TRUE(commands->saveTo(path, true));
    const QByteArray saved = dir.read("album.padx");
    pictures.clear();
    for (const bool complete : {false, true}) {
        SCOPED_TRACE(complete);
        prompts.shown.clear();
        ProjectModified = true;
        SaveSucceeded = true;
        CurrentDocPath = complete ? path : dir.file("album.pad");
        EXPECT_FALSE(complete ? commands->menuSaveDoc1Click(false) : commands->menuSaveDocClick(false));
        // The error names both the failed save and the reason: the lists are empty.
        EXPECT_EQ(prompts.texts(), QStringList{LangSaveError + QLatin1Char('\n') + LangDialogDocNoItems});
        EXPECT_FALSE(SaveSucceeded);
        EXPECT_TRUE(ProjectModified);
        EXPECT_EQ(dir.read("album.padx"), saved);
        EXPECT_FALSE(QFile::exists(dir.file("album.pad")));
    }
    // Calling SaveDocument directly refuses too, so the guard lives in the package layer, not only
    // in the commands.
    EXPECT_FALSE(DocumentPackage::SaveDocument(pictures, songs, nullptr, path, true, {dir.path() + "/save"}).ok);
    EXPECT_EQ(dir.read("album.padx"), saved);
}

TEST_F(DocumentCommandsTest, OpenAsksAboutUnsavedChangesFirst) {
    addPicture("a.jpg");
    const QString current = dir.file("current.pad");
    // Two documents are written: current.pad with one picture and other.pad with two.
    ASSERT_TRUE(DocumentPackage::SaveDocument(pictures, songs, nullptr, current, false, {dir.path() + "/save"}).ok);
    const QString other = dir.file("other.pad");
    addPicture("b.jpg");
    ASSERT_TRUE(DocumentPackage::SaveDocument(pictures, songs, nullptr, other, false, {dir.path() + "/save"}).ok);

    // Cancel: nothing happens.
    CurrentDocPath = current;
    ProjectModified = true;
    prompts.queue(Prompts::Answer::Cancel);
    dialogs.openFileResults = {other};
    // Cancel stops before the open dialog is shown, as the empty dialog call list confirms.
    EXPECT_FALSE(commands->menuOpenDocClick(true));
    EXPECT_EQ(prompts.texts(), QStringList{askModified(current)});
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(pictures.count(), 2);

    // Yes: the current document is saved by its extension, then the other opens.
    prompts.shown.clear();
    prompts.queue(Prompts::Answer::Yes);
    // Yes saves current.pad before other.pad opens; other.pad also has two pictures, so the reread
    // below is what proves the save.
    EXPECT_TRUE(commands->menuOpenDocClick(true));
    EXPECT_EQ(prompts.texts(), QStringList{askModified(current)});
    EXPECT_EQ(CurrentDocPath, other);
    EXPECT_FALSE(ProjectModified);
    EXPECT_EQ(pictures.count(), 2);
    {
        MyRecList reread, noSongs;
        ItemListLoadContext context;
        context.ids = &ids;
        context.prompts = &prompts;
        DocumentPackage::OpenOptions options;
        options.workFolder = dir.path() + "/check";
        // current.pad is read into separate lists, so the pictures now shown are left alone.
        DocumentPackage::OpenDocument(current, reread, noSongs, context, options);
        EXPECT_EQ(reread.count(), 2) << "the current document was saved with both pictures";
    }

    // No document yet but items listed: the save-list question; Yes saves
    // through the dialog, and the window stays disabled until the open ends.
    CurrentDocPath.clear();
    prompts.shown.clear();
    windowStates.clear();
    prompts.queue(Prompts::Answer::Yes);
    // With no current document the save goes through the dialog, which here names first.pad.
    dialogs.saveFileResults = {dir.file("first.pad")};
    dialogs.openFileResults = {other};
    EXPECT_TRUE(commands->menuOpenDocClick(true));
    EXPECT_TRUE(QFile::exists(dir.file("first.pad")));
    EXPECT_EQ(CurrentDocPath, other);
    EXPECT_EQ(windowStates, (std::vector<bool>{false, true}));

    // No document yet but items listed: the save-list question, No goes on.
    CurrentDocPath.clear();
    prompts.shown.clear();
    prompts.queue(Prompts::Answer::No);
    dialogs.openFileResults = {current};
    // No skips saving and goes straight on to opening.
    EXPECT_TRUE(commands->menuOpenDocClick(true));
    EXPECT_EQ(prompts.texts(), QStringList{LangAskSaveList});
    EXPECT_EQ(CurrentDocPath, current);
}

TEST_F(DocumentCommandsTest, OpenStopsWhenTheSaveItAskedForDidNotHappen) {
    addPicture("a.jpg");
    const QString other = dir.file("other.pad");
    ASSERT_TRUE(DocumentPackage::SaveDocument(pictures, songs, nullptr, other, false, {dir.path() + "/save"}).ok);
    dir.write("blocked", "a file where the document's folder should be");

    struct Case {
        const char* what;
        // Both cases answer Yes, but the save cannot happen: in one the folder is blocked, in the
        // other no save name is queued.
        QString current;  // empty: no document yet, the save dialog is cancelled
    };
    const Case cases[] = {
        {"saving the current document fails", dir.file("blocked/current.pad")},
        {"the save dialog is cancelled", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CurrentDocPath = c.current;
        ProjectModified = true;
        prompts.queue(Prompts::Answer::Yes);
        dialogs.openFileResults = {other};
        EXPECT_FALSE(commands->menuOpenDocClick(true));
        // Opening is abandoned, so the one unsaved picture, the modified flag and the current path
        // all stay.
        EXPECT_EQ(pictures.count(), 1) << "the unsaved list is kept";
        EXPECT_TRUE(ProjectModified);
        EXPECT_EQ(CurrentDocPath, c.current);
        // In these cases the open dialog is never reached, so its queued result is cleared before
        // the next case.
        dialogs.openFileResults.clear();
    }
}

TEST_F(DocumentCommandsTest, NamedPathsSaveAndOpenWithoutDialogs) {
    addPicture("a.jpg");
    const QString path = dir.file("named.padx");
    // The second argument asks for a complete save.
    EXPECT_TRUE(commands->saveTo(path, true));
    EXPECT_EQ(CurrentDocPath, path);
    pictures.clear();
    CurrentDocPath.clear();
    // Without a dialog and without the message flag, nothing is asked.
    ProjectModified = true;
    // openPath opens the named path and records it as both OpenDocPath and the current document.
    EXPECT_TRUE(commands->openPath(path));
    EXPECT_EQ(OpenDocPath, path);
    EXPECT_EQ(CurrentDocPath, path);
    EXPECT_EQ(pictures.count(), 1);
    EXPECT_FALSE(ProjectModified);
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(DocumentCommandsTest, ProjectSettingsOfTheirOwnerTravelWithTheDocument) {
    // The window keeps its settings elsewhere; the hooks move them in and out.
    ItemListProject owner;
    int taken = 0;
    // projectToSave copies the owner's settings into project before writing, and projectChanged
    // copies them back out after opening.
    commands->environment().projectToSave = [&] { project = owner; };
    commands->environment().projectChanged = [&] {
        owner = project;
        ++taken;
    };
    owner.Header.Enabled = true;
    owner.Header.FileName = dir.write("media/open.jpg", "picture");
    owner.Header.AddTexts = QStringLiteral("title text");
    owner.Trailer.Enabled = true;
    owner.Trailer.EdgeImage = QStringLiteral("edge.png");
    owner.FrameImageEnabled = true;
    owner.FrameImageFileName = dir.write("media/frame.png", "frame");
    owner.BackgroundEnabled = true;
    owner.BackgroundFileName = dir.write("media/back.jpg", "back");
    owner.TextLogoEnabled = true;
    owner.TextLogoStr = QStringLiteral("logo");
    addPicture("a.jpg");

    for (const char* name : {"round.pad", "round.padx"}) {
        SCOPED_TRACE(name);
        const QString path = dir.file(name);
        // A name ending in x gets a complete save; the other a plain one.
        ASSERT_TRUE(commands->saveTo(path, QString(name).endsWith("x")));
        const ItemListProject saved = owner;
        owner = ItemListProject{};
        project = ItemListProject{};
        taken = 0;
        ASSERT_TRUE(commands->openPath(path));
        // The settings reach the owner through exactly one projectChanged call per open.
        EXPECT_EQ(taken, 1);
        EXPECT_TRUE(owner.Header.Enabled);
        // Only file names are compared, because the opened document may point the media at another
        // folder.
        EXPECT_EQ(QFileInfo(owner.Header.FileName).fileName(), QStringLiteral("open.jpg"));
        EXPECT_EQ(owner.Header.AddTexts, saved.Header.AddTexts);
        EXPECT_TRUE(owner.Trailer.Enabled);
        EXPECT_EQ(owner.Trailer.EdgeImage, saved.Trailer.EdgeImage);
        EXPECT_TRUE(owner.FrameImageEnabled);
        EXPECT_EQ(QFileInfo(owner.FrameImageFileName).fileName(), QStringLiteral("frame.png"));
        EXPECT_TRUE(owner.BackgroundEnabled);
        EXPECT_EQ(QFileInfo(owner.BackgroundFileName).fileName(), QStringLiteral("back.jpg"));
        EXPECT_TRUE(owner.TextLogoEnabled);
        EXPECT_EQ(owner.TextLogoStr, saved.TextLogoStr);
        // The owner's settings and the one picture are restored for the next iteration.
        pictures.clear();
        owner = saved;
        addPicture("a.jpg");
    }
}

TEST_F(DocumentCommandsTest, DamagedDocumentShowsTheOpenErrorWithItsReason) {
    addPicture("a.jpg");
    project.BackgroundFileName = "/x/bg.jpg";
    project.BackgroundEnabled = true;
    // menuOpenDocClick without the dialog opens OpenDocPath, here a file that is not a document.
    OpenDocPath = dir.write("broken.pad", "not a compound document at all");
    EXPECT_FALSE(commands->menuOpenDocClick(false));
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].icon, Prompts::Icon::Error);
    EXPECT_TRUE(prompts.shown[0].text.startsWith(LangOpenError));
    // The error text carries the reader's reason as well as the open error heading.
    EXPECT_TRUE(prompts.shown[0].text.contains("not a compound document"));
    EXPECT_TRUE(CurrentDocPath.isEmpty());
    EXPECT_EQ(pictures.count(), 1) << "the lists stay as they were";
    EXPECT_TRUE(project.BackgroundEnabled) << "so does the project";
    EXPECT_EQ(project.BackgroundFileName, QStringLiteral("/x/bg.jpg"));
    // The window is still disabled and enabled around the failed open.
    EXPECT_EQ(windowStates, (std::vector<bool>{false, true}));
}

TEST_F(DocumentCommandsTest, AskSaveModifiedDocumentForgetsAnUnchangedDocumentAndItsProjectSettings) {
    project.Header.Enabled = true;
    project.Header.FileName = "/x/open.jpg";
    project.Header.Duration = 9000000;
    project.Header.Mute = true;
    project.Header.FrameRate = 30;
    project.Trailer.Mute = true;
    project.BackgroundFileName = "/x/bg.jpg";
    project.BackgroundEnabled = true;
    project.FrameImageFileName = "/x/frame.png";
    project.TextLogoEnabled = true;
    project.ProfileIndex = 3;

    // No current document: nothing at all.
    commands->AskSaveModifiedDocument();
    EXPECT_TRUE(project.Header.Enabled);

    CurrentDocPath = dir.file("doc.pad");
    // Modified but with empty lists, the document is closed without a question.
    ProjectModified = true;  // but the lists are empty
    commands->AskSaveModifiedDocument();
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_TRUE(CurrentDocPath.isEmpty());
    EXPECT_FALSE(project.Header.Enabled);
    EXPECT_TRUE(project.Header.FileName.isEmpty());
    // Header settings go back to their reset values, 5 for the duration, while the frame rate
    // keeps 30.
    EXPECT_EQ(project.Header.Duration, 5);
    EXPECT_FALSE(project.Header.Mute);
    EXPECT_EQ(project.Header.FrameRate, 30) << "not one of the reset values";
    EXPECT_TRUE(project.Trailer.Mute) << "the closing segment keeps its songs flag";
    EXPECT_TRUE(project.BackgroundFileName.isEmpty());
    EXPECT_FALSE(project.BackgroundEnabled);
    EXPECT_TRUE(project.FrameImageFileName.isEmpty());
    EXPECT_TRUE(project.TextLogoEnabled) << "watermarks stay";
    EXPECT_EQ(project.ProfileIndex, 3) << "the output profile stays";
}

TEST_F(DocumentCommandsTest, AskSaveModifiedDocumentSavesAChangedDocumentOnYes) {
    addPicture("a.jpg");
    CurrentDocPath = dir.file("doc.padx");
    ProjectModified = true;
    SaveSucceeded = false;
    prompts.queue(Prompts::Answer::Yes);
    // Yes saves to the current path, and its .padx extension picks the complete save.
    commands->AskSaveModifiedDocument();
    EXPECT_EQ(prompts.texts(), QStringList{askModified(CurrentDocPath)});
    EXPECT_TRUE(SaveSucceeded);
    EXPECT_TRUE(QFile::exists(dir.file("doc.padx")));
    EXPECT_FALSE(ProjectModified);
    EXPECT_EQ(CurrentDocPath, dir.file("doc.padx"));
}

}  // namespace

TEST_F(DocumentCommandsTest, TheOverwriteQuestionComesAfterTheExtensionIsAdded) {
    addPicture("a.jpg");
    const QString existing = dir.write("docs/album.padx", "the old document");
    // album.pad is another kind of document and must never be taken for album.padx.
    dir.write("docs/album.pad", "another kind of document");
    struct Case {
        const char* typed;
        Prompts::Answer answer;
        bool asked, saved;
    };
    const Case cases[] = {
        {"docs/album", Prompts::Answer::No, true, false},
        {"docs/album.padx", Prompts::Answer::No, true, false},
        {"docs/album", Prompts::Answer::Yes, true, true},
        {"docs/new", Prompts::Answer::No, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        prompts.shown.clear();
        ProjectModified = true;
        SaveSucceeded = true;
        dialogs.saveFileResults = {dir.file(c.typed)};
        prompts.queue(c.answer);
        EXPECT_EQ(commands->menuSaveDoc1Click(true), c.saved);
        EXPECT_EQ(prompts.shown.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            // The question names the file with the added extension and uses a line break.
            EXPECT_EQ(prompts.shown[0].text, DelphiFormat::format(LangDialogReplaceDocument, {"album.padx", "\n"}));
            EXPECT_EQ(prompts.shown[0].buttons, Prompts::Buttons::YesNo);
        }
        EXPECT_EQ(ProjectModified, !c.saved);
        EXPECT_EQ(SaveSucceeded, c.saved);
        if (!c.saved) {
            EXPECT_EQ(dir.read("docs/album.padx"), QByteArray("the old document"));
        }
        // An answer left unused, as in the docs/new case, is dropped so it cannot answer the next
        // question.
        prompts.answers.clear();
    }
    // Only album.padx was replaced, by the Yes case; album.pad keeps its bytes.
    EXPECT_EQ(dir.read("docs/album.pad"), QByteArray("another kind of document"));
    EXPECT_NE(dir.read("docs/album.padx"), QByteArray("the old document"));
    (void)existing;
}

TEST_F(DocumentCommandsTest, CompleteSaveListsTheItemsItCannotIncludeAndMayBeCancelled) {
    addPicture("kept.jpg");
    addPicture("gone.jpg");
    // Removing the second picture's file makes it one the complete save cannot include.
    QFile::remove(pictures.at(1)->OriginalImageFileName);
    // The kept picture's frame is gone too: the document would lack it.
    pictures.at(0)->AddEdgeImage = dir.file("media/gone-frame.png");
    pictures.at(0)->EnableEdge = true;
    const QString path = dir.file("album.padx");
    struct Case {
        Prompts::Answer answer;
        bool saved;
    };
    // No cancels the save after the list is shown; Yes saves without the missing items.
    for (const Case& c : {Case{Prompts::Answer::No, false}, Case{Prompts::Answer::Yes, true}}) {
        SCOPED_TRACE(c.saved);
        prompts.shown.clear();
        ProjectModified = true;
        SaveSucceeded = true;
        CurrentDocPath.clear();
        prompts.queue(c.answer);
        dialogs.saveFileResults = {path};
        EXPECT_EQ(commands->menuSaveDoc1Click(true), c.saved);
        ASSERT_EQ(prompts.shown.size(), 1u);
        // Only the text before the first %s in the message is compared, because the file list
        // follows it.
        EXPECT_TRUE(prompts.shown[0].text.startsWith(LangDialogDocumentLeavesOut.section("%s", 0, 0)));
        EXPECT_TRUE(prompts.shown[0].text.contains(pictures.at(1)->OriginalImageFileName));
        EXPECT_TRUE(prompts.shown[0].text.contains("gone-frame.png"));
        EXPECT_FALSE(prompts.shown[0].text.contains("kept.jpg"));
        EXPECT_EQ(ProjectModified, !c.saved);
        EXPECT_EQ(SaveSucceeded, c.saved);
        EXPECT_EQ(QFile::exists(path), c.saved);
        EXPECT_EQ(CurrentDocPath.isEmpty(), !c.saved);
    }
    ASSERT_TRUE(commands->openPath(path));
    ASSERT_EQ(pictures.count(), 1);
    // The reopened document holds only the picture whose file was still there.
    EXPECT_EQ(pictures.at(0)->Text, QStringLiteral("kept.jpg"));
}

// A medium that is there but cannot be copied (the disk is full) is no missing
// file: the save fails as a whole with the disk's reason, and the old document
// stays as it was.
TEST_F(DocumentCommandsTest, CompleteSaveThatCannotCopyAMediumFailsWithTheDisksReason) {
    // Mounting needs the process to still be single-threaded, so this happens before anything
    // else.
    testing_support::mayMount();  // while this process has one thread
    addPicture("small.jpg");
    addPicture("large.jpg");
    // large.jpg is 200 KiB, well above the 64 KiB limit and the space left on the small disk.
    dir.write("media/large.jpg", QByteArray(200 * 1024, 'p'));
    struct Case {
        const char* name;
        SafeWrite::Failure failure;
    };
    QString notRun;
    for (const Case& c : {Case{"file size limit", SafeWrite::Failure::TooLarge},
                          Case{"full disk", SafeWrite::Failure::DiskFull}}) {
        SCOPED_TRACE(c.name);
        std::optional<testing_support::SmallDisk> disk;
        std::optional<testing_support::FileSizeLimit> limit;
        QString docs = dir.file(QStringLiteral("docs-%1").arg(int(c.failure)));
        if (c.failure == SafeWrite::Failure::DiskFull) {
            disk.emplace(docs, "1m");
            if (!disk->mounted()) {
                notRun = disk->whyNot();
                // Without a mount, the reason is kept and the test is skipped after the other case
                // has run.
                continue;  // told below
            }
            // The save work folder is moved onto the small disk so that copying there runs out of
            // space.
            commands->environment().saveFolder = docs + "/save";
        }
        const QString path = dir.write(QFileInfo(docs).fileName() + "/album.padx", "the old document");
        if (disk) disk->fill(64 * 1024);
        prompts.shown.clear();
        ProjectModified = true;
        CurrentDocPath = path;
        // The file size limit applies only while the save runs and is lifted right after it, so
        // the test's own reads and writes keep working.
        if (!disk) limit.emplace(64 * 1024);
        const bool saved = commands->menuSaveDoc1Click(false);
        limit.reset();
        EXPECT_FALSE(saved);
        EXPECT_TRUE(ProjectModified);
        // The medium exists, so the failure must show the disk's reason alone, with no
        // missing-files question before it.
        ASSERT_EQ(prompts.shown.size(), 1u) << "no question about missing files";
        EXPECT_EQ(prompts.shown[0].text,
                  LangSaveError + '\n' + SafeWrite::userMessage(Language::writeFailureTexts(), path, c.failure));
        EXPECT_EQ(dir.read(path), QByteArray("the old document"));
        QStringList left = QDir(docs).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(".filler");
        // Apart from .filler, only the old document is in the folder: no partial copy or work file
        // is left.
        EXPECT_EQ(left, QStringList{"album.padx"});
        // The work folder goes back to its usual place for the next case.
        commands->environment().saveFolder = dir.path() + "/save";
    }
    if (!notRun.isEmpty()) GTEST_SKIP() << "the full disk case did not run: " << notRun.toStdString();
}

TEST_F(DocumentCommandsTest, OpeningStartsFromDefaultProjectSettingsAndTakesTheDocumentsProfile) {
    ItemListProject owner;
    commands->environment().projectToSave = [&] { project = owner; };
    commands->environment().projectChanged = [&] { owner = project; };
    int profileNow = 2;
    std::vector<int> applied;
    // profileToSave stamps the current profile choice into the settings being saved; applyProfile
    // logs each profile an open applies.
    commands->environment().profileToSave = [&](ItemListProject& p) {
        p.ProfileIndex = profileNow;
        p.Profile = QStringLiteral("profile row %1").arg(profileNow);
    };
    commands->environment().applyProfile = [&](const ItemListProject& p) { applied.push_back(p.ProfileIndex); };

    owner.Header.Enabled = true;
    owner.Header.Duration = 7000000;
    owner.Trailer.Enabled = true;
    owner.FrameImageEnabled = true;
    owner.FrameImageFileName = dir.write("media/frame.png", "frame");
    owner.BackgroundEnabled = true;
    owner.BackgroundFileName = dir.write("media/back.jpg", "back");
    owner.TextLogoEnabled = true;
    owner.TextLogoStr = QStringLiteral("logo");
    addPicture("a.jpg");
    const QString withSettings = dir.file("with.pad");
    ASSERT_TRUE(commands->saveTo(withSettings, false));
    // A document written without project sections (by the song list only, or
    // by an older program).
    MyRecList none;
    const QString without = dir.file("without.pad");
    // Saved with no project, this document carries no project sections and no profile.
    ASSERT_TRUE(DocumentPackage::SaveDocument(pictures, none, nullptr, without, false, {dir.path() + "/save"}).ok);

    ASSERT_TRUE(commands->openPath(withSettings));
    EXPECT_TRUE(owner.Header.Enabled);
    EXPECT_EQ(owner.Header.Duration, 7000000);
    // Opening with.pad applies the profile stored at save time, 2.
    EXPECT_EQ(applied, std::vector<int>{2});

    // The choice is now 1, but a document without a profile must not apply anything.
    profileNow = 1;
    ASSERT_TRUE(commands->openPath(without));
    // Settings the document does not carry come back as defaults rather than staying from the
    // previous open.
    EXPECT_EQ(owner.Header, ItemListProject().Header);
    EXPECT_EQ(owner.Trailer, ItemListProject().Trailer);
    EXPECT_FALSE(owner.FrameImageEnabled);
    EXPECT_TRUE(owner.FrameImageFileName.isEmpty());
    EXPECT_FALSE(owner.BackgroundEnabled);
    EXPECT_TRUE(owner.BackgroundFileName.isEmpty());
    EXPECT_FALSE(owner.TextLogoEnabled);
    EXPECT_TRUE(owner.TextLogoStr.isEmpty());
    EXPECT_EQ(applied, std::vector<int>{2}) << "a document without a profile keeps the one chosen";
}

TEST_F(DocumentCommandsTest, ARestoredRecoveryCopyCountsAsModified) {
    addPicture("a.jpg");
    const QString recovery = dir.file("Temp/Last.pad");
    ASSERT_TRUE(DocumentPackage::SaveDocument(pictures, songs, nullptr, recovery, false, {dir.path() + "/save"}).ok);
    // Marks recovery as the recovery document, so opening it is treated specially.
    commands->environment().recoveryDocument = recovery;
    const QString normal = dir.file("normal.pad");
    ASSERT_TRUE(DocumentPackage::SaveDocument(pictures, songs, nullptr, normal, false, {dir.path() + "/save"}).ok);
    pictures.clear();
    for (const QString& path : {recovery, normal}) {
        SCOPED_TRACE(path.toStdString());
        ProjectModified = false;
        ASSERT_TRUE(commands->openPath(path));
        // Only the recovery copy opens as modified, so its contents still count as unsaved.
        EXPECT_EQ(ProjectModified, path == recovery);
    }
}
