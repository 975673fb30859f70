/*
 * Exercises CompoundFile's packing of a folder into a compound document and its extraction back,
 * along with its Reader, Writer, name check and cleanup of stale temporaries, each test working
 * inside its own TempDir. Round trips compare the extracted folder byte for byte with what was
 * packed. Hostile and damaged documents are built in two ways: written straight through libgsf,
 * which skips CompoundFile's own name checks, or produced by patching header and directory-entry
 * bytes at fixed offsets of the compound file layout. Those tests expect extraction to fail with a
 * message and to leave the target folder empty.
 */
#include "platform/storage/CompoundFile.h"
#include "tests/support/TempDir.h"

#include <gsf/gsf-doc-meta-data.h>
#include <gsf/gsf-docprop-vector.h>
#include <gsf/gsf-meta-names.h>
#include <gsf/gsf-msole-utils.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <map>

using testing_support::TempDir;

namespace {

// Deterministic pseudo-random bytes from a linear congruential step, keeping the top byte of each
// state, so a test can regenerate the same content from the same seed to compare against.
QByteArray patternBytes(int size, uint32_t seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = char(seed >> 24);
    }
    return bytes;
}

// Maps each plain file directly in the folder, hidden ones included, to its contents without
// descending into subfolders; a missing folder yields an empty map, which the refusal tests rely
// on.
std::map<QString, QByteArray> filesOf(const QString& folder) {
    std::map<QString, QByteArray> files;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QFile file(info.absoluteFilePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        files[info.fileName()] = file.readAll();
    }
    return files;
}

// Writes a compound file straight through libgsf, without our name checks,
// as a crafted document would be.
void writeRawDocument(const QString& path, const std::vector<std::pair<QByteArray, QByteArray>>& streams) {
    gsf_init();
    GError* err = nullptr;
    GsfOutput* sink = gsf_output_stdio_new(QFile::encodeName(path).constData(), &err);
    // An ASSERT inside this void helper returns only from the helper, so the calling test goes on
    // with whatever was written.
    ASSERT_NE(sink, nullptr);
    GsfOutfile* root = gsf_outfile_msole_new(sink);
    for (const auto& [name, bytes] : streams) {
        GsfOutput* child = gsf_outfile_new_child(root, name.constData(), FALSE);
        ASSERT_NE(child, nullptr);
        gsf_output_write(child, size_t(bytes.size()), reinterpret_cast<const guint8*>(bytes.constData()));
        gsf_output_close(child);
        g_object_unref(child);
    }
    // Closing the root finishes the document; the sink is closed only if that did not already
    // close it, and then each reference is dropped.
    gsf_output_close(GSF_OUTPUT(root));
    g_object_unref(root);
    if (!gsf_output_is_closed(sink))
        gsf_output_close(sink);
    g_object_unref(sink);
}

// Every test gets a fresh temporary folder; source, target and the document's docs folder are only
// paths and exist only once a test or the code under test creates them.
class CompoundFileTest : public ::testing::Test {
protected:
    TempDir tmp;
    QString source() const { return tmp.path() + "/source"; }
    QString target() const { return tmp.path() + "/target"; }
    QString document() const { return tmp.path() + "/docs/project.padx"; }

    // Binary data of small-block and big-block sizes, an empty file and
    // Japanese names, next to what must not be packed.
    std::map<QString, QByteArray> makeSourceFolder() {
        // These are exactly the files expected back after a round trip, so the map doubles as the
        // expected result.
        std::map<QString, QByteArray> packed = {
            {"image.lif", patternBytes(3000, 1)},
            {"music.lif", QByteArray()},
            {QString::fromUtf8("写真_春の旅.jpg"), patternBytes(200000, 2)},
            {QString::fromUtf8("歌詞.lrc"), QByteArray("\xEF\xBB\xBF[00:01.00]\xE6\xAD\x8C\r\n")},
            {"all-bytes.bin", [] {
                 QByteArray b;
                 for (int i = 0; i < 256; ++i)
                     b.append(char(i));
                 return b;
             }()},
        };
        // The packed files go in first; the dot file and the subfolder are written afterwards and
        // are left out of the returned map, so any of them showing up after extraction fails the
        // comparison.
        for (const auto& [name, bytes] : packed)
            tmp.write("source/" + name, bytes);
        tmp.write("source/.hidden", "not packed");
        tmp.write("source/sub/inner.txt", "not packed either");
        return packed;
    }
};

TEST_F(CompoundFileTest, FolderRoundTripKeepsNamesAndBytesAndSkipsDotFilesAndFolders) {
    const auto packed = makeSourceFolder();
    QString error;
    // The trailing slash checks that a folder path ending in a separator packs like one without
    // it.
    ASSERT_TRUE(CompoundFile::packFolder(source() + "/", document(), &error)) << error.toStdString();

    CompoundFile::Reader reader;
    ASSERT_TRUE(reader.open(document())) << reader.errorString().toStdString();
    // One entry per packed file, so neither the dot file nor the subfolder was stored.
    EXPECT_EQ(reader.entries().size(), qsizetype(packed.size()));
    for (const auto& entry : reader.entries())
        EXPECT_FALSE(entry.isStorage) << entry.name.toStdString();

    std::vector<int64_t> progress;
    // The callback gets a running byte total once per extracted file, the empty one included.
    ASSERT_TRUE(CompoundFile::extractToFolder(document(), target(), &error,
                                              [&](int64_t n) { progress.push_back(n); }))
        << error.toStdString();
    EXPECT_EQ(filesOf(target()), packed);
    ASSERT_EQ(progress.size(), packed.size());
    int64_t total = 0;
    for (const auto& [name, bytes] : packed)
        total += bytes.size();
    // The final total is 3000 + 0 + 200000 + 18 + 256 = 203274 bytes, the sum of every packed
    // file's size.
    EXPECT_EQ(progress.back(), total);
}

TEST_F(CompoundFileTest, UnpackReplacesExistingFilesAndLinks) {
    tmp.write("source/a.txt", "new");
    // The error pointer is optional, so these calls pass none.
    ASSERT_TRUE(CompoundFile::packFolder(source(), document()));
    tmp.write("outside.txt", "keep me");
    QDir().mkpath(target());
    // A link planted under a stream's name must be replaced, not followed.
    ASSERT_TRUE(QFile::link(tmp.file("outside.txt"), target() + "/a.txt"));
    ASSERT_TRUE(CompoundFile::extractToFolder(document(), target()));
    EXPECT_EQ(tmp.read("target/a.txt"), QByteArray("new"));
    EXPECT_FALSE(QFileInfo(target() + "/a.txt").isSymLink());
    EXPECT_EQ(tmp.read("outside.txt"), QByteArray("keep me"));
}

TEST(CompoundFileNames, OnlyNamesThatStayInTheirFolderAreSafe) {
    struct Case {
        const char* name;
        bool safe;
    };
    // A name must stay within its folder and fit the format's 32-unit name field with its
    // terminator, which is why 31 units pass and 32 fail. Dots are allowed inside a name, but path
    // separators, a drive prefix and control characters are not.
    const Case cases[] = {
        {"image.lif", true},
        {"写真.jpg", true},
        {"a..b", true},
        {"1234567890123456789012345678901", true},    // 31 units
        {"12345678901234567890123456789012", false},  // 32 units
        {"", false},
        {".", false},
        {"..", false},
        {"../evil", false},
        {"..\\evil", false},
        {"/etc/passwd", false},
        {"sub/file", false},
        {"C:evil", false},
        {"tab\there", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CompoundFile::isSafeStreamName(QString::fromUtf8(c.name)), c.safe);
    }
}

TEST_F(CompoundFileTest, DocumentWithEscapingStreamNameIsRefusedAndWritesNothing) {
    const char* evilNames[] = {"../evil.txt", "..", "/tmp/evil.txt", "sub/evil.txt", "..\\evil.txt"};
    for (const char* evil : evilNames) {
        SCOPED_TRACE(evil);
        // A distinct document per evil name, so each case reads a file of its own.
        const QString doc = tmp.file(QStringLiteral("evil%1.pad").arg(qHash(QByteArray(evil))));
        // The evil stream sits between two good ones, so an empty target proves every name is
        // checked before the first file is written.
        writeRawDocument(doc, {{"a-good.txt", "fine"}, {evil, "owned"}, {"z-good.txt", "fine"}});
        QString error;
        EXPECT_FALSE(CompoundFile::extractToFolder(doc, target(), &error));
        EXPECT_TRUE(error.contains("not allowed")) << error.toStdString();
        EXPECT_TRUE(filesOf(target()).empty());
        // The target's parent is the temporary folder, where an escaping name such as ../evil.txt
        // would have landed.
        EXPECT_FALSE(QFile::exists(tmp.file("evil.txt")));
    }
}

TEST_F(CompoundFileTest, StreamsSharingSectorsAreRefused) {
    // Five small streams patched to claim the sectors of the large one: each
    // would unpack another copy of it.
    const QString doc = tmp.file("shared.pad");
    writeRawDocument(doc, {{"big", patternBytes(20000, 3)}, {"x1", "1"}, {"x2", "2"}, {"x3", "3"}, {"x4", "4"}, {"x5", "5"}});
    QByteArray bytes = tmp.read("shared.pad");
    // A directory entry starts with its name in UTF-16 followed by a zero terminator, so this
    // finds the entry of "big".
    const qsizetype big = bytes.indexOf(QByteArray("b\0i\0g\0\0\0", 8));
    ASSERT_GT(big, 0);
    for (const char* name : {"x1", "x2", "x3", "x4", "x5"}) {
        // The UTF-16 form of a two-letter name plus its terminator, e.g. "x1" becomes x, 0, 1, 0,
        // 0, 0.
        const QByteArray utf16 = QByteArray(1, name[0]) + '\0' + QByteArray(1, name[1]) + QByteArray(3, '\0');
        const qsizetype at = bytes.indexOf(utf16);
        ASSERT_GT(at, 0) << name;
        // Copies "big"'s 4-byte start sector and the 4 bytes after it, which hold the low half of
        // its size. With 20000 bytes it lies outside the small-stream area, so all five small
        // streams now point into the same chain.
        bytes.replace(at + 0x74, 8, bytes.mid(big + 0x74, 8));  // start sector and size
    }
    tmp.write("shared.pad", bytes);

    CompoundFile::Reader reader;
    ASSERT_TRUE(reader.open(doc)) << reader.errorString().toStdString();
    // The Reader alone still lists and reads all six streams; it is extraction that must notice
    // that the sectors are shared.
    ASSERT_EQ(reader.entries().size(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(reader.entries()[i].name.toStdString());
        QByteArray copy;
        ASSERT_TRUE(reader.readStream(i, &copy));
        EXPECT_EQ(copy, patternBytes(20000, 3)) << "every stream reads the shared sectors";
    }

    QString error;
    EXPECT_FALSE(CompoundFile::extractToFolder(doc, target(), &error));
    EXPECT_TRUE(error.contains("damaged")) << error.toStdString();
    // The refusal happens before any file is written.
    EXPECT_TRUE(filesOf(target()).empty());
}

TEST_F(CompoundFileTest, WriterRefusesUnsafeAndOverlongNames) {
    CompoundFile::Writer writer(document());
    QDir().mkpath(tmp.path() + "/docs");
    ASSERT_TRUE(writer.open());
    EXPECT_FALSE(writer.addStream("../x", "bytes"));
    EXPECT_FALSE(writer.errorString().isEmpty());
    CompoundFile::Writer longName(tmp.file("long.pad"));
    ASSERT_TRUE(longName.open());
    // 32 units is one past the format's limit, the same boundary that isSafeStreamName enforces.
    EXPECT_FALSE(longName.addStream(QString(32, u'x'), "bytes"));
    // A refused stream never lets a partial file reach its place.
    EXPECT_FALSE(longName.commit());
    EXPECT_FALSE(QFile::exists(tmp.file("long.pad")));
}

TEST_F(CompoundFileTest, FailedSaveLeavesTheOldDocumentAndNoTemporaryFile) {
    tmp.write("source/a.txt", "first version");
    ASSERT_TRUE(CompoundFile::packFolder(source(), document()));
    const QByteArray before = tmp.read("docs/project.padx");

    // A file too large to be stored fails the second save half-way (sparse, so
    // it takes no room).
    tmp.write("source/b.txt", "second");
    QFile huge(tmp.file("source/c.bin"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // Resizing creates a sparse file exactly kMaxStreamBytes long, and the test expects that size
    // to be refused, so the limit is exclusive.
    ASSERT_TRUE(huge.resize(CompoundFile::kMaxStreamBytes));
    huge.close();
    QString error;
    EXPECT_FALSE(CompoundFile::packFolder(source(), document(), &error));
    EXPECT_TRUE(error.contains("c.bin")) << error.toStdString();
    // The earlier document is byte-for-byte intact, and it is the only file in docs, so the failed
    // save also left no temporary behind.
    EXPECT_EQ(tmp.read("docs/project.padx"), before);
    EXPECT_EQ(QDir(tmp.path() + "/docs").entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(CompoundFileTest, MissingFolderOrDocumentFailsWithAMessage) {
    QString error;
    EXPECT_FALSE(CompoundFile::packFolder(tmp.file("nowhere"), document(), &error));
    EXPECT_FALSE(error.isEmpty());
    // A missing source folder must not leave an empty or partial document behind.
    EXPECT_FALSE(QFile::exists(document()));
    error.clear();
    EXPECT_FALSE(CompoundFile::extractToFolder(tmp.file("none.pad"), target(), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(CompoundFileTest, DamagedDocumentsGiveAnErrorNotACrash) {
    tmp.write("source/big.bin", patternBytes(300000, 7));
    tmp.write("source/small.txt", patternBytes(1000, 8));
    ASSERT_TRUE(CompoundFile::packFolder(source(), document()));
    const QByteArray whole = tmp.read("docs/project.padx");
    ASSERT_GT(whole.size(), 300000);

    struct Case {
        const char* what;
        QByteArray bytes;
    };
    QByteArray badSector = whole;
    // In the header, offset 0x4C holds the first allocation-table sector; 0x7FFFFFFF points far
    // past the end of the file.
    badSector.replace(0x4C, 4, QByteArray("\xFF\xFF\xFF\x7F", 4));  // first allocation-table sector far away
    const Case cases[] = {
        {"empty", QByteArray()},
        {"not a compound file", QByteArray("plain text, not a document")},
        {"header only", whole.left(512)},
        {"cut in the middle", whole.left(whole.size() / 2)},
        {"last sector missing", whole.left(whole.size() - 512)},
        {"allocation table beyond the end", badSector},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the same file, so no earlier case's bytes linger.
        const QString doc = tmp.write("damaged.pad", c.bytes);
        QString error;
        const bool ok = CompoundFile::extractToFolder(doc, target(), &error);
        EXPECT_FALSE(ok);
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST_F(CompoundFileTest, WrittenDocumentIsReadByAnIndependentTool) {
    const QString tool = QStandardPaths::findExecutable("olecfinfo");
    // A missing tool fails the test instead of skipping it.
    ASSERT_FALSE(tool.isEmpty()) << "olecfinfo is not installed (scripts/install-deps installs libolecf-utils)";
    const auto packed = makeSourceFolder();
    ASSERT_TRUE(CompoundFile::packFolder(source(), document()));
    QProcess process;
    process.start(tool, {document()});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QByteArray output = process.readAllStandardOutput();
    ASSERT_EQ(process.exitCode(), 0) << output.toStdString() << process.readAllStandardError().toStdString();
    // The tool lists "  <name> (<size> bytes)" with bytes outside ASCII as \xNN
    // of their UTF-8: the names must have been stored as proper UTF-16.
    for (const auto& [name, bytes] : packed) {
        QByteArray shown;
        // Matches the tool's output by escaping every UTF-8 byte of 0x80 or above as two lowercase
        // hex digits, e.g. 0xE5 becomes \xe5, while ASCII is kept as is.
        for (char ch : name.toUtf8()) {
            if (uchar(ch) < 0x80)
                shown.append(ch);
            else
                shown.append("\\x" + QByteArray::number(uchar(ch), 16).rightJustified(2, '0'));
        }
        const QByteArray line = "  " + shown + " (" + QByteArray::number(bytes.size()) + " bytes)";
        EXPECT_TRUE(output.contains(line)) << line.toStdString() << "\n" << output.toStdString();
    }
    // The dot file was not stored, so the tool must not list it.
    EXPECT_FALSE(output.contains(".hidden"));
}

// A document as other programs write it with libgsf: a storage before the
// streams (with a stream of its own inside), the summary property stream and a
// "\x01CompObj" stream between our files.
void writeForeignDocument(const QString& path, const std::vector<std::pair<QByteArray, QByteArray>>& files) {
    gsf_init();
    GError* err = nullptr;
    GsfOutput* sink = gsf_output_stdio_new(QFile::encodeName(path).constData(), &err);
    ASSERT_NE(sink, nullptr);
    GsfOutfile* root = gsf_outfile_msole_new(sink);
    // A storage placed first, holding a stream of its own, as a foreign element that sits next to
    // the files.
    GsfOutput* storage = gsf_outfile_new_child(root, "ObjectPool", TRUE);
    ASSERT_NE(storage, nullptr);
    GsfOutput* inner = gsf_outfile_new_child(GSF_OUTFILE(storage), "inner.txt", FALSE);
    gsf_output_write(inner, 5, reinterpret_cast<const guint8*>("inner"));
    gsf_output_close(inner);
    g_object_unref(inner);
    gsf_output_close(storage);
    g_object_unref(storage);

    GsfDocMetaData* meta = gsf_doc_meta_data_new();
    GValue* title = g_new0(GValue, 1);  // the metadata takes the value and its name
    g_value_init(title, G_TYPE_STRING);
    g_value_set_string(title, "Holiday");
    // The metadata takes ownership of both the duplicated name and the value.
    gsf_doc_meta_data_insert(meta, g_strdup(GSF_META_NAME_TITLE), title);
    GsfOutput* summary = gsf_outfile_new_child(root, "\x05SummaryInformation", FALSE);
    // The property stream is written in the format's own property-set layout, not as raw bytes.
    EXPECT_TRUE(gsf_doc_meta_data_write_to_msole(meta, summary, FALSE));
    gsf_output_close(summary);
    g_object_unref(summary);
    g_object_unref(meta);

    bool first = true;
    for (const auto& [name, bytes] : files) {
        GsfOutput* child = gsf_outfile_new_child(root, name.constData(), FALSE);
        ASSERT_NE(child, nullptr);
        gsf_output_write(child, size_t(bytes.size()), reinterpret_cast<const guint8*>(bytes.constData()));
        gsf_output_close(child);
        g_object_unref(child);
        // CompObj is added once, right after the first file, so it sits between that file and the
        // rest.
        if (first) {
            GsfOutput* compObj = gsf_outfile_new_child(root, "\x01CompObj", FALSE);
            gsf_output_write(compObj, 4, reinterpret_cast<const guint8*>("\x01\x00\xFE\xFF"));
            gsf_output_close(compObj);
            g_object_unref(compObj);
            first = false;
        }
    }
    gsf_output_close(GSF_OUTPUT(root));
    g_object_unref(root);
    if (!gsf_output_is_closed(sink))
        gsf_output_close(sink);
    g_object_unref(sink);
}

}  // namespace

TEST_F(CompoundFileTest, DocumentOfAnotherWriterUnpacksEveryFileAndSkipsItsOwnElements) {
    const std::vector<std::pair<QByteArray, QByteArray>> files = {
        {"image.lif", patternBytes(700, 11)}, {"a.jpg", patternBytes(70000, 12)}, {"music.lif", patternBytes(90, 13)}};
    const QString doc = tmp.file("foreign.pad");
    writeForeignDocument(doc, files);

    CompoundFile::Reader reader;
    ASSERT_TRUE(reader.open(doc)) << reader.errorString().toStdString();
    int foreign = 0;
    for (const auto& entry : reader.entries())
        foreign += CompoundFile::isForeignElement(entry) ? 1 : 0;
    EXPECT_EQ(foreign, 3);  // the storage and the two property streams

    QString error;
    ASSERT_TRUE(CompoundFile::extractToFolder(doc, target(), &error)) << error.toStdString();
    std::map<QString, QByteArray> expected;
    for (const auto& [name, bytes] : files)
        expected[QString::fromUtf8(name)] = bytes;
    // Exactly the three files come out: none of the foreign elements, and not the stream inside
    // the storage either.
    EXPECT_EQ(filesOf(target()), expected);
}

TEST_F(CompoundFileTest, SavingLeavesNoTemporaryAndRemovesThoseOfAnInterruptedSave) {
    tmp.write("source/a.txt", "content");
    QDir().mkpath(tmp.path() + "/docs");
    // What a killed save leaves: our own temporary, and libgsf's of older
    // versions; a fresh libgsf temporary may belong to another program at work.
    const QString ownLeft = tmp.write("docs/.project.padx.0badf00d.tmp", QByteArray(4096, 'x'));
    const QString gsfOld = tmp.write("docs/.gsf-save-OLD123", QByteArray(4096, 'y'));
    const QString gsfFresh = tmp.write("docs/.gsf-save-NEW456", QByteArray(4096, 'z'));
    {
        QFile old(gsfOld);
        ASSERT_TRUE(old.open(QIODevice::ReadWrite));
        // Only the backdated libgsf temporary counts as stale; the fresh one must survive.
        ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(CompoundFile::packFolder(source(), document()));
    const QStringList left = QDir(tmp.path() + "/docs").entryList(QDir::Files | QDir::Hidden);
    // With ownLeft and gsfOld removed, docs holds just the fresh libgsf temporary and the
    // document, listed in name order.
    EXPECT_EQ(left, (QStringList{".gsf-save-NEW456", "project.padx"}));
}

// Only a document's own temporaries go, also when its name holds wildcard
// characters; files that merely look alike stay.
TEST_F(CompoundFileTest, StaleTemporariesAreOnlyThoseOfTheDocumentsOwnName) {
    // Brackets and the asterisk would act as wildcards if the name were used as a pattern, so the
    // test checks that it is matched literally.
    const QString doc = tmp.file("docs/album [1]*.pad");
    const QStringList own = {".album [1]*.pad.0badf00d.tmp", ".album [1]*.pad.12345678.tmp"};
    // Each of these misses the own pattern in exactly one way: a non-hex or uppercase or
    // nine-digit suffix, another base name, no leading dot, an extra suffix, another extension, or
    // another document.
    const QStringList others = {".album [1]*.pad.notes.tmp", ".album [1]*.pad.0BADF00D.tmp",
                                ".album [1]*.pad.0badf00d1.tmp", ".album 1.pad.0badf00d.tmp",
                                "album [1]*.pad.0badf00d.tmp", ".album [1]*.pad.0badf00d.tmp.bak",
                                ".album [1]*.padx.0badf00d.tmp", ".x.pad.0badf00d.tmp"};
    for (const QString& name : own + others)
        tmp.write("docs/" + name, "left");
    // The return value is the number of files removed, here the two own temporaries.
    EXPECT_EQ(CompoundFile::removeStaleTemporaries(doc), 2);
    QStringList left = QDir(tmp.file("docs")).entryList(QDir::Files | QDir::Hidden);
    QStringList expected = others;
    left.sort();
    expected.sort();
    EXPECT_EQ(left, expected);
}

TEST_F(CompoundFileTest, DirectoriesThatAreNoTreeAreRefusedBeforeLibgsfReadsThem) {
    tmp.write("source/a.txt", patternBytes(100, 1));
    tmp.write("source/b.txt", patternBytes(5000, 2));
    tmp.write("source/c.txt", patternBytes(70000, 3));
    ASSERT_TRUE(CompoundFile::packFolder(source(), document()));
    const QByteArray whole = tmp.read("docs/project.padx");
    // The root entry is entry 0, and entries are 128 bytes apart, so an entry's index is its
    // distance from the root divided by 128.
    const qsizetype root = whole.indexOf(QByteArray("R\0o\0o\0t\0", 8));
    ASSERT_GT(root, 0);
    auto entryOf = [&](const char* name) {
        QByteArray utf16;
        for (const char* c = name; *c; ++c)
            utf16 += QByteArray(1, *c) + '\0';
        // Adding the UTF-16 terminator keeps a name from matching inside a longer one.
        const qsizetype at = whole.indexOf(utf16 + QByteArray(2, '\0'));
        EXPECT_GT(at, root) << name;
        return uint32_t((at - root) / 128);
    };
    // Returns a copy of the document with the bytes at a field offset of one directory entry
    // replaced.
    auto patched = [&](uint32_t entry, int field, QByteArray value) {
        QByteArray bytes = whole;
        bytes.replace(root + qsizetype(entry) * 128 + field, value.size(), value);
        return bytes;
    };
    // Little-endian encoding, e.g. 1000 becomes E8 03 00 00.
    auto le32 = [](uint32_t v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = char((v >> (8 * i)) & 0xFF);
        return b;
    };
    const uint32_t a = entryOf("a.txt"), b = entryOf("b.txt"), c = entryOf("c.txt");
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // In a directory entry, 0x44, 0x48 and 0x4C are the left-sibling, right-sibling and child
    // links, 0x42 is the object type and 0x40 the name length in bytes, where 0x50 = 80 exceeds
    // the 64 bytes that 32 UTF-16 units allow.
    const Case cases[] = {
        {"an entry linked to itself", patched(b, 0x44, le32(b))},
        {"an entry linked back to the root", patched(c, 0x48, le32(0))},
        {"a link beyond the directory", patched(0, 0x4C, le32(1000))},
        {"a stream with children", patched(a, 0x4C, le32(b))},
        {"an entry of no known type", patched(c, 0x42, QByteArray(1, '\x07'))},
        {"a name longer than the format allows", patched(a, 0x40, QByteArray("\x50\x00", 2))},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const QString doc = tmp.write("bad-tree.pad", k.bytes);
        QString error;
        EXPECT_FALSE(CompoundFile::extractToFolder(doc, target(), &error));
        EXPECT_TRUE(error.contains("damaged")) << error.toStdString();
        // Each malformed tree is rejected as damaged before a single file is written.
        EXPECT_TRUE(filesOf(target()).empty());
    }
}
