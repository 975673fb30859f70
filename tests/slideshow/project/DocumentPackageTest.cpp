// Documents packed, opened and cleaned up, by this program and by others.
#include "tests/slideshow/project/DocumentFixtures.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <QDir>
#include <QFile>

using namespace document_fixtures;

namespace {

TEST_F(DocumentPackageTest, SettingsDocumentHoldsOnlyTheListsThatHaveItemsAndOpensAgain) {
    const QString photo = dir.write(QStringLiteral("media/写真.jpg"), "jpeg bytes");
    const QString song = dir.write(QStringLiteral("media/歌.mp3"), "mp3 bytes");
    addPicture(pictures, photo);
    const QString pad = dir.file("docs/project.pad");

    // false asks for a settings document; the last argument names the save work folder.
    const auto saved = DocumentPackage::SaveDocument(pictures, songs, nullptr, pad, false, {dir.path() + "/save"});
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    EXPECT_EQ(streamNames(pad), QStringList{"image.lif"});
    EXPECT_TRUE(QDir(dir.path() + "/save").isEmpty()) << "the save folder is emptied after packing";

    // Adding a song makes the song list non-empty, so the next save must add music.lif.
    addSong(songs, song);
    ASSERT_TRUE(DocumentPackage::SaveDocument(pictures, songs, nullptr, pad, false, {dir.path() + "/save"}).ok);
    EXPECT_EQ(streamNames(pad), (QStringList{"image.lif", "music.lif"}));

    // Opening replaces what the lists hold; paths stay as they were (mode 0).
    const auto opened = DocumentPackage::OpenDocument(pad, pictures, songs, context, options);
    ASSERT_EQ(opened.status, DocumentPackage::OpenStatus::Opened) << opened.error.toStdString();
    // A .pad is not a complete document, so complete stays false.
    EXPECT_FALSE(opened.complete);
    // Both lists held items before the open, so they are cleared exactly once.
    EXPECT_EQ(clears, 1);
    ASSERT_EQ(pictures.count(), 1);
    ASSERT_EQ(songs.count(), 1);
    EXPECT_EQ(pictures.at(0)->OriginalImageFileName, photo);
    EXPECT_EQ(songs.at(0)->OriginalImageFileName, song);
}

TEST_F(DocumentPackageTest, CompleteDocumentCarriesItsMediaAndOpensAfterTheOriginalsAreGone) {
    // The bytes hold a zero, so the length is taken as sizeof minus the terminating NUL rather
    // than stopping at the first zero.
    static const char raw[] = "\xFF\xD8\xFF\xE0 binary \x00\x01\x02 picture";
    const QByteArray photoBytes(raw, sizeof raw - 1);
    const QString photo = dir.write(QStringLiteral("media/夏の海.jpg"), photoBytes);
    const QString song = dir.write(QStringLiteral("media/歌.mp3"), "mp3 bytes");
    addPicture(pictures, photo);
    addSong(songs, song);
    const QString padx = dir.file("docs/project.padx");
    const auto saved = DocumentPackage::SaveDocument(pictures, songs, nullptr, padx, true, {dir.path() + "/save"});
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    // With two lists and two media saved complete, the document holds at least four streams.
    EXPECT_GE(streamNames(padx).size(), 4);

    // Removing the source media shows that the reopened items can only come from the document
    // itself.
    ASSERT_TRUE(QDir(dir.path() + "/media").removeRecursively());
    pictures.clear();
    songs.clear();
    const auto opened = DocumentPackage::OpenDocument(padx, pictures, songs, context, options);
    ASSERT_EQ(opened.status, DocumentPackage::OpenStatus::Opened) << opened.error.toStdString();
    EXPECT_TRUE(opened.complete);
    // The lists were emptied by hand just before, so the open does not clear them.
    EXPECT_EQ(clears, 0) << "empty lists need no clearing";
    ASSERT_EQ(pictures.count(), 1);
    ASSERT_EQ(songs.count(), 1);
    const QString unpackedPhoto = pictures.at(0)->OriginalImageFileName;
    // Each unpacked medium lies directly in the open work folder.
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
    // 100 * 1048576 bytes is 100 MiB; only the size matters, since the contents are never read
    // before the check.
    ASSERT_TRUE(big.resize(100 * 1048576));
    big.close();
    addPicture(pictures, dir.write("a.jpg", "x"));

    struct Case {
        int64_t freeMB;
        DocumentPackage::OpenStatus status;
    };
    // Needed room is 100 + 50 = 150 MB. At 149 the open is refused, at 0 as well, and at exactly
    // 150 it passes the check, so the bound is inclusive.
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
            // A refusal names the volume that lacks room.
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
    // Only a document at this exact path counts as the recovery copy.
    options.recoveryDocument = recovery;

    struct Case {
        QString document;
        bool kept;
    };
    const Case cases[] = {{recovery, true}, {other, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document.toStdString());
        // Written afresh each round, because the non-recovery case is expected to delete it.
        const QString leftOver = dir.write("open/Pictrues9.jpg", "from the last session");
        const auto opened = DocumentPackage::OpenDocument(c.document, pictures, songs, context, options);
        EXPECT_EQ(opened.status, DocumentPackage::OpenStatus::Opened) << opened.error.toStdString();
        // The recovery copy keeps the leftover file in the open folder; the other document clears
        // it.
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
    // The stream name "image" in UTF-16LE: five characters, ten bytes.
    const QByteArray name = QByteArray("i\0m\0a\0g\0e\0", 10);
    const qsizetype at = hostile.indexOf(name);
    ASSERT_GT(at, 0);
    // Overwrites "im" (four bytes) with "..".
    hostile.replace(at, 4, QByteArray(".\0.\0", 4));
    // Overwrites "a" with "/", giving "../ge.lif". It is the same nine characters as "image.lif",
    // so no offset in the file shifts.
    hostile.replace(at + 4, 2, QByteArray("/\0", 2));

    struct Case {
        const char* what;
        QByteArray bytes;
        const char* errorPart;
        QString reason;  // the user's words, from the language texts; empty: any
    };
    const QString bad = dir.file("bad.pad");
    // The cut-short case sets no fixed reason, so any non-empty reason passes it.
    const Case cases[] = {
        {"cut short", whole.left(whole.size() / 2), "damaged", QString()},
        {"not a document", QByteArray("[0]\r\n3=Pictrues1\r\n"), "not a compound document",
         DelphiFormat::format(LangDialogDocNotReadable, {bad, LangDialogDocNotCompound})},
        {"name leaving the folder", hostile, "not allowed",
         DelphiFormat::format(LangDialogDocStreamNameRefused, {QStringLiteral("../ge.lif")})},
    };
    // A medium of the complete document opened before, which the list may name.
    const QString unpacked = dir.write("open/Pictrues1.jpg", "media of the open document");
    // The same bad.pad path is rewritten with each case's bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("bad.pad", c.bytes);
        const auto opened = DocumentPackage::OpenDocument(bad, pictures, songs, context, options);
        EXPECT_EQ(opened.status, DocumentPackage::OpenStatus::Failed);
        EXPECT_TRUE(opened.error.contains(c.errorPart)) << opened.error.toStdString();
        EXPECT_FALSE(opened.reason.isEmpty());
        if (!c.reason.isEmpty()) {
            EXPECT_EQ(opened.reason, c.reason);
        }
        EXPECT_EQ(clears, 0);
        ASSERT_EQ(pictures.count(), 1);
        EXPECT_EQ(pictures.at(0)->OriginalImageFileName, dir.file("a.jpg"));
        // The earlier open's medium must survive byte for byte.
        EXPECT_EQ(dir.read("open/Pictrues1.jpg"), QByteArray("media of the open document")) << qPrintable(unpacked);
        // The renamed stream must not land outside the folder.
        EXPECT_FALSE(QFile::exists(dir.file("mage.lif")));
        // A failed open leaves no .unpacking folder beside the work folder.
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
    // The save folder lies under a plain file, so it cannot be created and the save must fail.
    const auto saved = DocumentPackage::SaveDocument(pictures, songs, nullptr, pad, false, {dir.file("blocked/save")});
    EXPECT_FALSE(saved.ok);
    EXPECT_FALSE(saved.error.isEmpty());
    // The old document is untouched byte for byte.
    EXPECT_EQ(dir.read("docs/project.pad"), before);
}

TEST_F(DocumentPackageTest, ASaveCancelledAtAnyPointKeepsTheOldDocumentAndLeavesNoFiles) {
    addPicture(pictures, dir.write("media/a.jpg", "picture a"));
    addPicture(pictures, dir.write("media/b.jpg", "picture b"));
    addSong(songs, dir.write("media/s.mp3", "song"));
    // Passing a project makes the save also write the project sections.
    ItemListProject project;
    for (const bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "complete" : "settings");
        const QString name = complete ? "docs/album.padx" : "docs/album.pad";
        const QString document = dir.file(name);
        DocumentPackage::SaveOptions save{dir.path() + "/save"};
        ASSERT_TRUE(DocumentPackage::SaveDocument(pictures, songs, &project, document, complete, save).ok);
        const QByteArray before = dir.read(name);
        // The settings round leaves album.pad behind, so the complete round expects both files in
        // docs.
        const QStringList documents = complete ? QStringList{"album.pad", "album.padx"} : QStringList{"album.pad"};
        addPicture(pictures, dir.write("media/c.jpg", "picture c"));

        // Every point where the save asks, counted on a save that goes through.
        int asks = 0;
        int gaugeEnd = 0, gaugeMaximum = 0;
        // The counting pass never cancels; it only counts how often the save asks.
        save.cancelled = [&] { ++asks; return false; };
        save.progress = [&](int position, int maximum) {
            gaugeEnd = position;
            gaugeMaximum = maximum;
        };
        ASSERT_TRUE(DocumentPackage::SaveDocument(pictures, songs, &project, dir.file("docs/count.pad"), complete, save).ok);
        // A save that goes through ends with the gauge full.
        EXPECT_EQ(gaugeEnd, gaugeMaximum);
        // Items, the project sections and at least the lists' files.
        ASSERT_GE(asks, pictures.count() + songs.count() + 2 + 1);
        QFile::remove(dir.file("docs/count.pad"));
        save.progress = {};

        // Cancels once at each asking point in turn.
        for (int stopAt = 0; stopAt < asks; ++stopAt) {
            SCOPED_TRACE(stopAt);
            int asked = 0;
            // Answers false for the first stopAt asks and true at the next one. For example, with
            // stopAt 2 the answers are false, false, true.
            save.cancelled = [&] { return asked++ >= stopAt; };
            const auto saved = DocumentPackage::SaveDocument(pictures, songs, &project, document, complete, save);
            EXPECT_FALSE(saved.ok);
            EXPECT_TRUE(saved.cancelled) << saved.error.toStdString();
            // Exactly stopAt + 1 asks show the save stopped at the first true answer.
            EXPECT_EQ(asked, stopAt + 1) << "nothing goes on after the cancel";
            EXPECT_EQ(dir.read(name), before);
            // No temporary of the document, nor of its lists or media.
            EXPECT_EQ(QDir(dir.file("docs")).entryList(QDir::Files | QDir::Hidden, QDir::Name), documents);
            EXPECT_TRUE(QDir(dir.path() + "/save").entryList(QDir::Files | QDir::Hidden).isEmpty());
        }
        // Drops c.jpg again, so the next round starts from the same lists.
        pictures.remove(pictures.count() - 1);
    }
}

TEST_F(DocumentPackageTest, WorkFoldersLieInTheUserCache) {
    // Both folders come from the cache under the root set in SetUp.
    EXPECT_EQ(DocumentPackage::OpenFolder(), AppPaths::cacheFile("RXTmp1"));
    EXPECT_EQ(DocumentPackage::SaveFolder(), AppPaths::cacheFile("RXTmp2"));
    EXPECT_TRUE(DocumentPackage::OpenFolder().startsWith(dir.path()));

    struct Case {
        const char* path;
        bool complete;
    };
    // The check ignores case and looks only at the ending, so "padx.pad" is not complete and a
    // name without an extension is not either.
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
    // "*.*" also matches a name without a dot (noext), and true descends into sub.
    DocumentPackage::FindFiles(all, dir.path() + "/f", "*.*", true);
    all.sort();
    const QString f = dir.path() + "/f/";
    EXPECT_EQ(all, (QStringList{f + "a.lif", f + "noext", f + "sub/b.lif", f + "sub/c.jpg"}));

    QStringList lifs;
    // A trailing slash on the folder works the same, and false stays at the top level.
    DocumentPackage::FindFiles(lifs, dir.path() + "/f/", "*.lif", false);
    EXPECT_EQ(lifs, QStringList{f + "a.lif"});

    // The list is emptied first, even when the folder is missing.
    QStringList cleared{"stale"};
    DocumentPackage::FindFiles(cleared, dir.path() + "/missing", "*.*", false);
    EXPECT_TRUE(cleared.isEmpty());

    // DeleteFiles does not descend, as the file kept in sub shows.
    EXPECT_TRUE(DocumentPackage::DeleteFiles(dir.path() + "/f", "*.*"));
    EXPECT_FALSE(QFile::exists(f + "a.lif"));
    EXPECT_FALSE(QFile::exists(f + "noext"));
    EXPECT_TRUE(QFile::exists(f + "sub/b.lif")) << "only the folder's own files go";
}

TEST(DocumentPackageSpace, FreeSpaceOfAnExistingAndAMissingFolder) {
    TempDir dir;
    EXPECT_GT(DocumentPackage::FreeSpaceMB(dir.path()), 0);
    // Other programs write to the same disk between the two readings, so the
    // missing folder's figure (that of its nearest existing parent) is compared
    // within a margin rather than to the megabyte.
    const int64_t made = DocumentPackage::FreeSpaceMB(dir.path());
    EXPECT_NEAR(double(DocumentPackage::FreeSpaceMB(dir.path() + "/not/yet/made")), double(made), 256);
    // An empty path yields 0.
    EXPECT_EQ(DocumentPackage::FreeSpaceMB(QString()), 0);
}

}  // namespace

namespace {

// Packs the files of a folder with libgsf's own writer, as another program
// would: a storage first, then the files in reverse order with property
// streams between them.
void packWithLibgsf(const QString& folder, const QString& document) {
    // libgsf must be initialised before any of its objects are made.
    gsf_init();
    GError* err = nullptr;
    GsfOutput* sink = gsf_output_stdio_new(QFile::encodeName(document).constData(), &err);
    ASSERT_NE(sink, nullptr);
    // An OLE compound writer over the stdio sink; each child made below becomes a stream or
    // storage of the root.
    GsfOutfile* root = gsf_outfile_msole_new(sink);
    // TRUE makes a storage rather than a stream; its inner stream "note" must be ignored by the
    // reader.
    GsfOutput* storage = gsf_outfile_new_child(root, "Extra", TRUE);
    GsfOutput* inner = gsf_outfile_new_child(GSF_OUTFILE(storage), "note", FALSE);
    gsf_output_write(inner, 2, reinterpret_cast<const guint8*>("hi"));
    gsf_output_close(inner);
    g_object_unref(inner);
    gsf_output_close(storage);
    g_object_unref(storage);
    // Reversed name order writes music.lif before image.lif, unlike this program's own writer.
    QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name | QDir::Reversed);
    for (const QFileInfo& file : files) {
        // The two property streams, with fixed 8-byte contents, are written only just before
        // image.lif; the break skips them for every other file.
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
    // Closing the root writes the compound directory; the sink is then closed only if that has not
    // already happened.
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
    // The lists are written with SaveMode 1, the mode this test pairs with a complete document.
    complete.SaveMode = 1;
    ASSERT_TRUE(AutoSaveLastImageAudio(pictures, ItemListKind::Pictures, folder + "/image.lif", complete).ok);
    ASSERT_TRUE(AutoSaveLastImageAudio(songs, ItemListKind::Songs, folder + "/music.lif", complete).ok);
    // With the media folder gone, the png bytes read back below can only come from the packed
    // folder.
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
    // The storage's inner stream is not unpacked into the work folder.
    EXPECT_FALSE(QFileInfo::exists(options.workFolder + "/note"));
}

TEST_F(DocumentPackageTest, DocumentWithoutAnyListIsRefusedNotOpenedEmpty) {
    // Only a storage of someone else's, or a stray stream: no list of ours.
    dir.write("stray/readme.txt", "not a list");
    // The stray folder holds only readme.txt, so the document has the Extra storage and that
    // stream but no list.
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
    // Neither refusal touched the lists.
    EXPECT_EQ(clears, 0) << "the lists are kept";
    EXPECT_EQ(pictures.count(), 1);
}

TEST_F(DocumentPackageTest, RecoveryCopyNeverReadsBackAnOlderListLeftInTheOpenFolder) {
    // The open folder still holds the song list of the document opened before.
    addSong(songs, dir.write("old.mp3", "x"));
    // Leaves a music.lif from an earlier document in the open folder.
    ASSERT_TRUE(AutoSaveLastImageAudio(songs, ItemListKind::Songs, options.workFolder + "/music.lif").ok);
    songs.clear();
    const QString media = dir.write("open/unpacked.jpg", "media of the opened document");
    addPicture(pictures, media);
    const QString recovery = dir.file("Temp/Last.pad");
    // The recovery copy is saved with an empty song list, so it holds no music.lif stream.
    ASSERT_TRUE(DocumentPackage::SaveDocument(pictures, songs, nullptr, recovery, false, {dir.path() + "/save"}).ok);
    options.recoveryDocument = recovery;

    MyRecList readPictures, readSongs;
    const auto opened = DocumentPackage::OpenDocument(recovery, readPictures, readSongs, context, options);
    ASSERT_EQ(opened.status, DocumentPackage::OpenStatus::Opened) << opened.error.toStdString();
    EXPECT_EQ(readPictures.count(), 1);
    // The open must read only the lists in the document, never the stale music.lif beside it.
    EXPECT_EQ(readSongs.count(), 0) << "the song list of the earlier document came back";
    // The recovery open keeps the unpacked media the picture points at.
    EXPECT_TRUE(QFile::exists(media));
}
