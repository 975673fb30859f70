#include <gtest/gtest.h>

#include "platform/base/AppPaths.h"
#include "platform/base/DelphiFormat.h"
#include "platform/base/LegacyCodePage.h"
#include "platform/storage/CompoundFile.h"
#include "slideshow/project/DocumentPackage.h"
#include "slideshow/project/Language.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using testing_support::FakeFileDialogs;
using testing_support::FakeFonts;
using testing_support::FakePrompts;
using testing_support::TempDir;

namespace {

QStringList streamNames(const QString& document) {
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
        options.freeSpaceMB = [this](const QString&) { return freeMB; };
        options.clearLists = [this] {
            ++clears;
            pictures.clear();
            songs.clear();
        };
    }
    void TearDown() override { AppPaths::reset(); }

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
    int64_t freeMB = 100000;
    int clears = 0;
    MyRecList pictures, songs;
};

TEST_F(DocumentPackageTest, SettingsDocumentHoldsOnlyTheListsThatHaveItemsAndOpensAgain) {
    const QString photo = dir.write(QStringLiteral("media/写真.jpg"), "jpeg bytes");
    const QString song = dir.write(QStringLiteral("media/歌.mp3"), "mp3 bytes");
    addPicture(pictures, photo);
    const QString pad = dir.file("docs/project.pad");

    const auto saved = DocumentPackage::SaveDocument(pictures, songs, nullptr, pad, false, {dir.path() + "/save"});
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    EXPECT_EQ(streamNames(pad), QStringList{"image.lif"});
    EXPECT_TRUE(QDir(dir.path() + "/save").isEmpty()) << "the save folder is emptied after packing";

    addSong(songs, song);
    ASSERT_TRUE(DocumentPackage::SaveDocument(pictures, songs, nullptr, pad, false, {dir.path() + "/save"}).ok);
    EXPECT_EQ(streamNames(pad), (QStringList{"image.lif", "music.lif"}));

    // Opening replaces what the lists hold; paths stay as they were (mode 0).
    const auto opened = DocumentPackage::OpenDocument(pad, pictures, songs, context, options);
    ASSERT_EQ(opened.status, DocumentPackage::OpenStatus::Opened) << opened.error.toStdString();
    EXPECT_FALSE(opened.complete);
    EXPECT_EQ(clears, 1);
    ASSERT_EQ(pictures.count(), 1);
    ASSERT_EQ(songs.count(), 1);
    EXPECT_EQ(pictures.at(0)->OriginalImageFileName, photo);
    EXPECT_EQ(songs.at(0)->OriginalImageFileName, song);
}

TEST_F(DocumentPackageTest, CompleteDocumentCarriesItsMediaAndOpensAfterTheOriginalsAreGone) {
    static const char raw[] = "\xFF\xD8\xFF\xE0 binary \x00\x01\x02 picture";
    const QByteArray photoBytes(raw, sizeof raw - 1);
    const QString photo = dir.write(QStringLiteral("media/夏の海.jpg"), photoBytes);
    const QString song = dir.write(QStringLiteral("media/歌.mp3"), "mp3 bytes");
    addPicture(pictures, photo);
    addSong(songs, song);
    const QString padx = dir.file("docs/project.padx");
    const auto saved = DocumentPackage::SaveDocument(pictures, songs, nullptr, padx, true, {dir.path() + "/save"});
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    EXPECT_GE(streamNames(padx).size(), 4);

    ASSERT_TRUE(QDir(dir.path() + "/media").removeRecursively());
    pictures.clear();
    songs.clear();
    const auto opened = DocumentPackage::OpenDocument(padx, pictures, songs, context, options);
    ASSERT_EQ(opened.status, DocumentPackage::OpenStatus::Opened) << opened.error.toStdString();
    EXPECT_TRUE(opened.complete);
    EXPECT_EQ(clears, 0) << "empty lists need no clearing";
    ASSERT_EQ(pictures.count(), 1);
    ASSERT_EQ(songs.count(), 1);
    const QString unpackedPhoto = pictures.at(0)->OriginalImageFileName;
    EXPECT_EQ(QFileInfo(unpackedPhoto).absolutePath(), QFileInfo(options.workFolder).absoluteFilePath());
    QFile file(unpackedPhoto);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), photoBytes);
}

TEST_F(DocumentPackageTest, CompleteDocumentNeedsItsSizePlusFiftyMiBFree) {
    // A sparse 100 MiB file: the free-space check reads only its size.
    const QString padx = dir.file("big.padx");
    QFile big(padx);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(100 * 1048576));
    big.close();
    addPicture(pictures, dir.write("a.jpg", "x"));

    struct Case {
        int64_t freeMB;
        DocumentPackage::OpenStatus status;
    };
    const Case cases[] = {
        {149, DocumentPackage::OpenStatus::NotEnoughSpace},
        {0, DocumentPackage::OpenStatus::NotEnoughSpace},
        // Enough room: it gets as far as unpacking, which fails on these zero bytes.
        {150, DocumentPackage::OpenStatus::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.freeMB);
        freeMB = c.freeMB;
        const auto opened = DocumentPackage::OpenDocument(padx, pictures, songs, context, options);
        EXPECT_EQ(opened.status, c.status);
        if (c.status == DocumentPackage::OpenStatus::NotEnoughSpace) {
            EXPECT_FALSE(opened.volume.isEmpty());
            EXPECT_EQ(pictures.count(), 1) << "nothing changes without room";
        }
    }
    EXPECT_EQ(clears, 0) << "a document that cannot be unpacked changes nothing either";
    EXPECT_EQ(pictures.count(), 1);
}

TEST_F(DocumentPackageTest, OpeningTheRecoveryCopyKeepsTheUnpackedFilesAnyOtherDocumentClearsThem) {
    addPicture(pictures, dir.write("a.jpg", "x"));
    const QString recovery = dir.file("Temp/Last.pad");
    const QString other = dir.file("other.pad");
    ASSERT_TRUE(DocumentPackage::SaveDocument(pictures, songs, nullptr, recovery, false, {dir.path() + "/save"}).ok);
    ASSERT_TRUE(DocumentPackage::SaveDocument(pictures, songs, nullptr, other, false, {dir.path() + "/save"}).ok);
    options.recoveryDocument = recovery;

    struct Case {
        QString document;
        bool kept;
    };
    const Case cases[] = {{recovery, true}, {other, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document.toStdString());
        const QString leftOver = dir.write("open/Pictrues9.jpg", "from the last session");
        const auto opened = DocumentPackage::OpenDocument(c.document, pictures, songs, context, options);
        EXPECT_EQ(opened.status, DocumentPackage::OpenStatus::Opened) << opened.error.toStdString();
        EXPECT_EQ(QFile::exists(leftOver), c.kept);
        EXPECT_EQ(pictures.count(), 1);
    }
}

// Read first: a document that cannot be read changes neither the lists nor
// the unpacked files they may point at.
TEST_F(DocumentPackageTest, DamagedOrHostileDocumentFailsWithAMessageAndKeepsTheLists) {
    addPicture(pictures, dir.write("a.jpg", "x"));
    const QString good = dir.file("good.pad");
    ASSERT_TRUE(DocumentPackage::SaveDocument(pictures, songs, nullptr, good, false, {dir.path() + "/save"}).ok);
    const QByteArray whole = dir.read("good.pad");

    // A stream named to leave the work folder, made through the writer's own
    // format: rename "image.lif" in the directory entry (UTF-16LE) to "../mage.lif".
    QByteArray hostile = whole;
    const QByteArray name = QByteArray("i\0m\0a\0g\0e\0", 10);
    const qsizetype at = hostile.indexOf(name);
    ASSERT_GT(at, 0);
    hostile.replace(at, 4, QByteArray(".\0.\0", 4));
    hostile.replace(at + 4, 2, QByteArray("/\0", 2));

    struct Case {
        const char* what;
        QByteArray bytes;
        const char* errorPart;
    };
    const Case cases[] = {
        {"cut short", whole.left(whole.size() / 2), "damaged"},
        {"not a document", QByteArray("[0]\r\n3=Pictrues1\r\n"), "not a compound document"},
        {"name leaving the folder", hostile, "not allowed"},
    };
    // A medium of the complete document opened before, which the list may name.
    const QString unpacked = dir.write("open/Pictrues1.jpg", "media of the open document");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString bad = dir.write("bad.pad", c.bytes);
        const auto opened = DocumentPackage::OpenDocument(bad, pictures, songs, context, options);
        EXPECT_EQ(opened.status, DocumentPackage::OpenStatus::Failed);
        EXPECT_TRUE(opened.error.contains(c.errorPart)) << opened.error.toStdString();
        EXPECT_EQ(clears, 0);
        ASSERT_EQ(pictures.count(), 1);
        EXPECT_EQ(pictures.at(0)->OriginalImageFileName, dir.file("a.jpg"));
        EXPECT_EQ(dir.read("open/Pictrues1.jpg"), QByteArray("media of the open document")) << qPrintable(unpacked);
        EXPECT_FALSE(QFile::exists(dir.file("mage.lif")));
        EXPECT_FALSE(QFileInfo::exists(options.workFolder + ".unpacking"));
    }
}

TEST_F(DocumentPackageTest, FailedSaveKeepsTheOldDocument) {
    addPicture(pictures, dir.write("a.jpg", "x"));
    const QString pad = dir.file("docs/project.pad");
    ASSERT_TRUE(DocumentPackage::SaveDocument(pictures, songs, nullptr, pad, false, {dir.path() + "/save"}).ok);
    const QByteArray before = dir.read("docs/project.pad");

    // The work folder cannot be made: a file stands where it should be.
    dir.write("blocked", "a file, not a folder");
    addPicture(pictures, dir.write("b.jpg", "y"));
    const auto saved = DocumentPackage::SaveDocument(pictures, songs, nullptr, pad, false, {dir.file("blocked/save")});
    EXPECT_FALSE(saved.ok);
    EXPECT_FALSE(saved.error.isEmpty());
    EXPECT_EQ(dir.read("docs/project.pad"), before);
}

TEST_F(DocumentPackageTest, ASaveCancelledAtAnyPointKeepsTheOldDocumentAndLeavesNoFiles) {
    addPicture(pictures, dir.write("media/a.jpg", "picture a"));
    addPicture(pictures, dir.write("media/b.jpg", "picture b"));
    addSong(songs, dir.write("media/s.mp3", "song"));
    ItemListProject project;
    for (const bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "complete" : "settings");
        const QString name = complete ? "docs/album.padx" : "docs/album.pad";
        const QString document = dir.file(name);
        DocumentPackage::SaveOptions save{dir.path() + "/save"};
        ASSERT_TRUE(DocumentPackage::SaveDocument(pictures, songs, &project, document, complete, save).ok);
        const QByteArray before = dir.read(name);
        const QStringList documents = complete ? QStringList{"album.pad", "album.padx"} : QStringList{"album.pad"};
        addPicture(pictures, dir.write("media/c.jpg", "picture c"));

        // Every point where the save asks, counted on a save that goes through.
        int asks = 0;
        int gaugeEnd = 0, gaugeMaximum = 0;
        save.cancelled = [&] { ++asks; return false; };
        save.progress = [&](int position, int maximum) {
            gaugeEnd = position;
            gaugeMaximum = maximum;
        };
        ASSERT_TRUE(DocumentPackage::SaveDocument(pictures, songs, &project, dir.file("docs/count.pad"), complete, save).ok);
        EXPECT_EQ(gaugeEnd, gaugeMaximum);
        // Items, the project sections and at least the lists' files.
        ASSERT_GE(asks, pictures.count() + songs.count() + 2 + 1);
        QFile::remove(dir.file("docs/count.pad"));
        save.progress = {};

        for (int stopAt = 0; stopAt < asks; ++stopAt) {
            SCOPED_TRACE(stopAt);
            int asked = 0;
            save.cancelled = [&] { return asked++ >= stopAt; };
            const auto saved = DocumentPackage::SaveDocument(pictures, songs, &project, document, complete, save);
            EXPECT_FALSE(saved.ok);
            EXPECT_TRUE(saved.cancelled) << saved.error.toStdString();
            EXPECT_EQ(asked, stopAt + 1) << "nothing goes on after the cancel";
            EXPECT_EQ(dir.read(name), before);
            // No temporary of the document, nor of its lists or media.
            EXPECT_EQ(QDir(dir.file("docs")).entryList(QDir::Files | QDir::Hidden, QDir::Name), documents);
            EXPECT_TRUE(QDir(dir.path() + "/save").entryList(QDir::Files | QDir::Hidden).isEmpty());
        }
        pictures.remove(pictures.count() - 1);
    }
}

TEST_F(DocumentPackageTest, WorkFoldersLieInTheUserCache) {
    EXPECT_EQ(DocumentPackage::OpenFolder(), AppPaths::cacheFile("RXTmp1"));
    EXPECT_EQ(DocumentPackage::SaveFolder(), AppPaths::cacheFile("RXTmp2"));
    EXPECT_TRUE(DocumentPackage::OpenFolder().startsWith(dir.path()));

    struct Case {
        const char* path;
        bool complete;
    };
    const Case cases[] = {{"a.padx", true}, {"a.PADX", true}, {"a.pad", false}, {"padx.pad", false}, {"a", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(DocumentPackage::IsCompleteDocument(c.path), c.complete);
    }
}

TEST_F(DocumentPackageTest, FindAndDeleteFilesByMask) {
    dir.write("f/a.lif", "1");
    dir.write("f/noext", "2");
    dir.write("f/sub/b.lif", "3");
    dir.write("f/sub/c.jpg", "4");

    QStringList all;
    DocumentPackage::FindFiles(all, dir.path() + "/f", "*.*", true);
    all.sort();
    const QString f = dir.path() + "/f/";
    EXPECT_EQ(all, (QStringList{f + "a.lif", f + "noext", f + "sub/b.lif", f + "sub/c.jpg"}));

    QStringList lifs;
    DocumentPackage::FindFiles(lifs, dir.path() + "/f/", "*.lif", false);
    EXPECT_EQ(lifs, QStringList{f + "a.lif"});

    QStringList cleared{"stale"};
    DocumentPackage::FindFiles(cleared, dir.path() + "/missing", "*.*", false);
    EXPECT_TRUE(cleared.isEmpty());

    EXPECT_TRUE(DocumentPackage::DeleteFiles(dir.path() + "/f", "*.*"));
    EXPECT_FALSE(QFile::exists(f + "a.lif"));
    EXPECT_FALSE(QFile::exists(f + "noext"));
    EXPECT_TRUE(QFile::exists(f + "sub/b.lif")) << "only the folder's own files go";
}

TEST(DocumentPackageSpace, FreeSpaceOfAnExistingAndAMissingFolder) {
    TempDir dir;
    EXPECT_GT(DocumentPackage::FreeSpaceMB(dir.path()), 0);
    EXPECT_EQ(DocumentPackage::FreeSpaceMB(dir.path() + "/not/yet/made"), DocumentPackage::FreeSpaceMB(dir.path()));
    EXPECT_EQ(DocumentPackage::FreeSpaceMB(QString()), 0);
}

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
        env.setWindowEnabled = [this](bool on) { windowStates.push_back(on); };
        commands = std::make_unique<DocumentPackage::DocumentCommands>(state, env);
    }
    void TearDown() override { AppPaths::reset(); }

    void addPicture(const QString& name) {
        PMyRec r = pictures.append();
        r->Text = name;
        r->ImageIndex = 4;
        r->Id = QStringLiteral("Pictrues%1").arg(ids.nextPicture());
        r->OriginalImageFileName = r->ImageFileName = dir.write("media/" + name, "picture");
        r->PictureDelay = 3000000;
        r->TransitionDelay = 1000000;
        r->TransitionID = 1;
        r->ImageSizeW = r->ImageSizeH = 1;
    }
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

TEST_F(DocumentCommandsTest, SaveWithDialogAddsTheExtensionAndBecomesTheCurrentDocument) {
    addPicture("a.jpg");
    dialogs.saveFileResults = {dir.file("docs/album")};
    EXPECT_TRUE(commands->menuSaveDoc1Click(true));
    EXPECT_EQ(CurrentDocPath, dir.file("docs/album.padx"));
    EXPECT_TRUE(QFile::exists(CurrentDocPath));
    EXPECT_FALSE(ProjectModified);
    EXPECT_TRUE(prompts.shown.empty());
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_TRUE(dialogs.calls[0].folder.endsWith(LangSelectfrmMyVideoAlbum));
    EXPECT_TRUE(dialogs.calls[0].filter.contains("*.padx"));
    EXPECT_EQ(windowStates, (std::vector<bool>{false, true}));

    // The next dialog proposes the current document's name; cancelling it saves nothing.
    ProjectModified = true;
    EXPECT_FALSE(commands->menuSaveDocClick(true));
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
    dir.write("blocked", "a file where the document's folder should be");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.complete);
        prompts.shown.clear();
        ProjectModified = true;
        SaveSucceeded = true;
        CurrentDocPath = dir.file(c.complete ? "blocked/x.padx" : "blocked/x.pad");
        const bool ok = c.complete ? commands->menuSaveDoc1Click(false) : commands->menuSaveDocClick(false);
        EXPECT_FALSE(ok);
        EXPECT_EQ(prompts.texts(), QStringList{LangSaveError});
        EXPECT_FALSE(SaveSucceeded);
        EXPECT_EQ(ProjectModified, c.modifiedAfter);
        EXPECT_TRUE(QDir(dir.path() + "/save").isEmpty());
    }
}

TEST_F(DocumentCommandsTest, OpenAsksAboutUnsavedChangesFirst) {
    addPicture("a.jpg");
    const QString current = dir.file("current.pad");
    ASSERT_TRUE(DocumentPackage::SaveDocument(pictures, songs, nullptr, current, false, {dir.path() + "/save"}).ok);
    const QString other = dir.file("other.pad");
    addPicture("b.jpg");
    ASSERT_TRUE(DocumentPackage::SaveDocument(pictures, songs, nullptr, other, false, {dir.path() + "/save"}).ok);

    // Cancel: nothing happens.
    CurrentDocPath = current;
    ProjectModified = true;
    prompts.queue(Prompts::Answer::Cancel);
    dialogs.openFileResults = {other};
    EXPECT_FALSE(commands->menuOpenDocClick(true));
    EXPECT_EQ(prompts.texts(), QStringList{askModified(current)});
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(pictures.count(), 2);

    // Yes: the current document is saved by its extension, then the other opens.
    prompts.shown.clear();
    prompts.queue(Prompts::Answer::Yes);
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
        DocumentPackage::OpenDocument(current, reread, noSongs, context, options);
        EXPECT_EQ(reread.count(), 2) << "the current document was saved with both pictures";
    }

    // No document yet but items listed: the save-list question; Yes saves
    // through the dialog, and the window stays disabled until the open ends.
    CurrentDocPath.clear();
    prompts.shown.clear();
    windowStates.clear();
    prompts.queue(Prompts::Answer::Yes);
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
        EXPECT_EQ(pictures.count(), 1) << "the unsaved list is kept";
        EXPECT_TRUE(ProjectModified);
        EXPECT_EQ(CurrentDocPath, c.current);
        dialogs.openFileResults.clear();
    }
}

TEST_F(DocumentCommandsTest, NamedPathsSaveAndOpenWithoutDialogs) {
    addPicture("a.jpg");
    const QString path = dir.file("named.padx");
    EXPECT_TRUE(commands->saveTo(path, true));
    EXPECT_EQ(CurrentDocPath, path);
    pictures.clear();
    CurrentDocPath.clear();
    // Without a dialog and without the message flag, nothing is asked.
    ProjectModified = true;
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
        ASSERT_TRUE(commands->saveTo(path, QString(name).endsWith("x")));
        const ItemListProject saved = owner;
        owner = ItemListProject{};
        project = ItemListProject{};
        taken = 0;
        ASSERT_TRUE(commands->openPath(path));
        EXPECT_EQ(taken, 1);
        EXPECT_TRUE(owner.Header.Enabled);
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
        pictures.clear();
        owner = saved;
        addPicture("a.jpg");
    }
}

TEST_F(DocumentCommandsTest, DamagedDocumentShowsTheOpenErrorWithItsReason) {
    addPicture("a.jpg");
    project.BackgroundFileName = "/x/bg.jpg";
    project.BackgroundEnabled = true;
    OpenDocPath = dir.write("broken.pad", "not a compound document at all");
    EXPECT_FALSE(commands->menuOpenDocClick(false));
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].icon, Prompts::Icon::Error);
    EXPECT_TRUE(prompts.shown[0].text.startsWith(LangOpenError));
    EXPECT_TRUE(prompts.shown[0].text.contains("not a compound document"));
    EXPECT_TRUE(CurrentDocPath.isEmpty());
    EXPECT_EQ(pictures.count(), 1) << "the lists stay as they were";
    EXPECT_TRUE(project.BackgroundEnabled) << "so does the project";
    EXPECT_EQ(project.BackgroundFileName, QStringLiteral("/x/bg.jpg"));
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
    ProjectModified = true;  // but the lists are empty
    commands->AskSaveModifiedDocument();
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_TRUE(CurrentDocPath.isEmpty());
    EXPECT_FALSE(project.Header.Enabled);
    EXPECT_TRUE(project.Header.FileName.isEmpty());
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
    commands->AskSaveModifiedDocument();
    EXPECT_EQ(prompts.texts(), QStringList{askModified(CurrentDocPath)});
    EXPECT_TRUE(SaveSucceeded);
    EXPECT_TRUE(QFile::exists(dir.file("doc.padx")));
    EXPECT_FALSE(ProjectModified);
    EXPECT_EQ(CurrentDocPath, dir.file("doc.padx"));
}

}  // namespace

namespace {

// Packs the files of a folder with libgsf's own writer, as another program
// would: a storage first, then the files in reverse order with property
// streams between them.
void packWithLibgsf(const QString& folder, const QString& document) {
    gsf_init();
    GError* err = nullptr;
    GsfOutput* sink = gsf_output_stdio_new(QFile::encodeName(document).constData(), &err);
    ASSERT_NE(sink, nullptr);
    GsfOutfile* root = gsf_outfile_msole_new(sink);
    GsfOutput* storage = gsf_outfile_new_child(root, "Extra", TRUE);
    GsfOutput* inner = gsf_outfile_new_child(GSF_OUTFILE(storage), "note", FALSE);
    gsf_output_write(inner, 2, reinterpret_cast<const guint8*>("hi"));
    gsf_output_close(inner);
    g_object_unref(inner);
    gsf_output_close(storage);
    g_object_unref(storage);
    QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name | QDir::Reversed);
    for (const QFileInfo& file : files) {
        for (const char* property : {"\x05SummaryInformation", "\x01CompObj"}) {
            if (file.fileName() != QLatin1String("image.lif"))
                break;
            GsfOutput* p = gsf_outfile_new_child(root, property, FALSE);
            gsf_output_write(p, 8, reinterpret_cast<const guint8*>("\xFE\xFF\x00\x00\x05\x01\x02\x00"));
            gsf_output_close(p);
            g_object_unref(p);
        }
        QFile in(file.absoluteFilePath());
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        GsfOutput* child = gsf_outfile_new_child(root, file.fileName().toUtf8().constData(), FALSE);
        gsf_output_write(child, size_t(bytes.size()), reinterpret_cast<const guint8*>(bytes.constData()));
        gsf_output_close(child);
        g_object_unref(child);
    }
    gsf_output_close(GSF_OUTPUT(root));
    g_object_unref(root);
    if (!gsf_output_is_closed(sink))
        gsf_output_close(sink);
    g_object_unref(sink);
}

}  // namespace

TEST_F(DocumentPackageTest, DocumentsPackedByAnotherWriterOpenWithAllItems) {
    addPicture(pictures, dir.write("media/a.jpg", "jpeg a"));
    addPicture(pictures, dir.write("media/b.png", "png b"));
    addSong(songs, dir.write("media/s.mp3", "mp3"));
    // The lists and media as a complete document holds them, packed by libgsf.
    const QString folder = dir.file("lists");
    ItemListSaveOptions complete;
    complete.SaveMode = 1;
    ASSERT_TRUE(AutoSaveLastImageAudio(pictures, ItemListKind::Pictures, folder + "/image.lif", complete).ok);
    ASSERT_TRUE(AutoSaveLastImageAudio(songs, ItemListKind::Songs, folder + "/music.lif", complete).ok);
    QDir(dir.file("media")).removeRecursively();
    const QString padx = dir.file("foreign.padx");
    packWithLibgsf(folder, padx);

    MyRecList readPictures, readSongs;
    const auto opened = DocumentPackage::OpenDocument(padx, readPictures, readSongs, context, options);
    ASSERT_EQ(opened.status, DocumentPackage::OpenStatus::Opened) << opened.error.toStdString();
    ASSERT_EQ(readPictures.count(), 2);
    ASSERT_EQ(readSongs.count(), 1);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(readPictures.at(i)->Text, pictures.at(i)->Text);
    QFile b(readPictures.at(1)->OriginalImageFileName);
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), QByteArray("png b"));
    EXPECT_FALSE(QFileInfo::exists(options.workFolder + "/note"));
}

TEST_F(DocumentPackageTest, DocumentWithoutAnyListIsRefusedNotOpenedEmpty) {
    // Only a storage of someone else's, or a stray stream: no list of ours.
    dir.write("stray/readme.txt", "not a list");
    packWithLibgsf(dir.file("stray"), dir.file("stray.pad"));
    addPicture(pictures, dir.write("a.jpg", "x"));
    const auto opened = DocumentPackage::OpenDocument(dir.file("stray.pad"), pictures, songs, context, options);
    EXPECT_EQ(opened.status, DocumentPackage::OpenStatus::Failed);
    EXPECT_TRUE(opened.error.contains("no item list")) << opened.error.toStdString();

    // Lists that are there but hold nothing readable.
    dir.write("garbage/image.lif", QByteArray("\x00\x01binary\xff\xfe", 10));
    packWithLibgsf(dir.file("garbage"), dir.file("garbage.pad"));
    const auto empty = DocumentPackage::OpenDocument(dir.file("garbage.pad"), pictures, songs, context, options);
    EXPECT_EQ(empty.status, DocumentPackage::OpenStatus::Failed);
    EXPECT_TRUE(empty.error.contains("no items")) << empty.error.toStdString();
    EXPECT_EQ(clears, 0) << "the lists are kept";
    EXPECT_EQ(pictures.count(), 1);
}

TEST_F(DocumentPackageTest, RecoveryCopyNeverReadsBackAnOlderListLeftInTheOpenFolder) {
    // The open folder still holds the song list of the document opened before.
    addSong(songs, dir.write("old.mp3", "x"));
    ASSERT_TRUE(AutoSaveLastImageAudio(songs, ItemListKind::Songs, options.workFolder + "/music.lif").ok);
    songs.clear();
    const QString media = dir.write("open/unpacked.jpg", "media of the opened document");
    addPicture(pictures, media);
    const QString recovery = dir.file("Temp/Last.pad");
    ASSERT_TRUE(DocumentPackage::SaveDocument(pictures, songs, nullptr, recovery, false, {dir.path() + "/save"}).ok);
    options.recoveryDocument = recovery;

    MyRecList readPictures, readSongs;
    const auto opened = DocumentPackage::OpenDocument(recovery, readPictures, readSongs, context, options);
    ASSERT_EQ(opened.status, DocumentPackage::OpenStatus::Opened) << opened.error.toStdString();
    EXPECT_EQ(readPictures.count(), 1);
    EXPECT_EQ(readSongs.count(), 0) << "the song list of the earlier document came back";
    EXPECT_TRUE(QFile::exists(media));
}

TEST_F(DocumentCommandsTest, TheOverwriteQuestionComesAfterTheExtensionIsAdded) {
    addPicture("a.jpg");
    const QString existing = dir.write("docs/album.padx", "the old document");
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
            EXPECT_EQ(prompts.shown[0].text, DelphiFormat::format(LangDialogReplaceDocument, {"album.padx", "\n"}));
            EXPECT_EQ(prompts.shown[0].buttons, Prompts::Buttons::YesNo);
        }
        EXPECT_EQ(ProjectModified, !c.saved);
        EXPECT_EQ(SaveSucceeded, c.saved);
        if (!c.saved)
            EXPECT_EQ(dir.read("docs/album.padx"), QByteArray("the old document"));
        prompts.answers.clear();
    }
    EXPECT_EQ(dir.read("docs/album.pad"), QByteArray("another kind of document"));
    EXPECT_NE(dir.read("docs/album.padx"), QByteArray("the old document"));
    (void)existing;
}

TEST_F(DocumentCommandsTest, CompleteSaveListsTheItemsItCannotIncludeAndMayBeCancelled) {
    addPicture("kept.jpg");
    addPicture("gone.jpg");
    QFile::remove(pictures.at(1)->OriginalImageFileName);
    // The kept picture's frame is gone too: the document would lack it.
    pictures.at(0)->AddEdgeImage = dir.file("media/gone-frame.png");
    pictures.at(0)->EnableEdge = true;
    const QString path = dir.file("album.padx");
    struct Case {
        Prompts::Answer answer;
        bool saved;
    };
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
    EXPECT_EQ(pictures.at(0)->Text, QStringLiteral("kept.jpg"));
}

TEST_F(DocumentCommandsTest, OpeningStartsFromDefaultProjectSettingsAndTakesTheDocumentsProfile) {
    ItemListProject owner;
    commands->environment().projectToSave = [&] { project = owner; };
    commands->environment().projectChanged = [&] { owner = project; };
    int profileNow = 2;
    std::vector<int> applied;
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
    ASSERT_TRUE(DocumentPackage::SaveDocument(pictures, none, nullptr, without, false, {dir.path() + "/save"}).ok);

    ASSERT_TRUE(commands->openPath(withSettings));
    EXPECT_TRUE(owner.Header.Enabled);
    EXPECT_EQ(owner.Header.Duration, 7000000);
    EXPECT_EQ(applied, std::vector<int>{2});

    profileNow = 1;
    ASSERT_TRUE(commands->openPath(without));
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
    commands->environment().recoveryDocument = recovery;
    const QString normal = dir.file("normal.pad");
    ASSERT_TRUE(DocumentPackage::SaveDocument(pictures, songs, nullptr, normal, false, {dir.path() + "/save"}).ok);
    pictures.clear();
    for (const QString& path : {recovery, normal}) {
        SCOPED_TRACE(path.toStdString());
        ProjectModified = false;
        ASSERT_TRUE(commands->openPath(path));
        EXPECT_EQ(ProjectModified, path == recovery);
    }
}
