/*
 * Tests IniFile, which reads and writes INI files in UTF-16LE, UTF-8 with a byte-order mark, or
 * the system's legacy code page. It matches section and key names without regard to case and
 * rewrites only the lines a change touches. The helpers build exact file bytes from a list of
 * lines, an encoding and a line end, so expectations compare whole files byte for byte. The
 * fixture sets the Japanese system code page before each test and gives it a fresh TempDir, and
 * most tests loop over all three encodings. Later tests cover number parsing, refused input,
 * failed and oversized writes, leftover temporaries, batches, two objects on one file, and random
 * malformed files.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <random>
#include <sys/resource.h>

#include "platform/base/IniFile.h"
#include "platform/base/LegacyCodePage.h"
#include "tests/support/TempDir.h"

using testing_support::hexBytes;
using testing_support::TempDir;
using Encoding = IniFile::Encoding;

namespace {

// Used only for trace labels.
const char* encodingName(Encoding e) {
    switch (e) {
    case Encoding::Utf16Le: return "UTF-16LE";
    case Encoding::Utf8Bom: return "UTF-8 with mark";
    case Encoding::Legacy: return "code page 932";
    }
    return "?";
}

// Bytes of a text in an encoding, without byte-order mark.
QByteArray encodeBody(const QString& text, Encoding e) {
    // Writes each UTF-16 code unit low byte first, so あ (U+3042) becomes 42 30. A surrogate pair
    // goes out as its two units.
    switch (e) {
    case Encoding::Utf16Le: {
        QByteArray out;
        for (QChar c : text) {
            out.append(char(c.unicode() & 0xFF));
            out.append(char(c.unicode() >> 8));
        }
        return out;
    }
    case Encoding::Utf8Bom: return text.toUtf8();
    // Code page 932 matches the Japanese system page that SetUp sets, so legacy files written here
    // read back as the same text.
    case Encoding::Legacy: return LegacyCodePage::encode(text, 932);
    }
    return {};
}

// Only the two Unicode encodings get a mark; legacy files have none.
QByteArray mark(Encoding e) {
    if (e == Encoding::Utf16Le) return QByteArray("\xFF\xFE", 2);
    if (e == Encoding::Utf8Bom) return QByteArray("\xEF\xBB\xBF", 3);
    return {};
}

// The line end follows every line, and after the last only when finalEol holds. The mark is
// prefixed once, before the encoded body.
QByteArray fileBytes(const QStringList& lines, Encoding e, const QString& eol, bool finalEol = true) {
    QString text = lines.join(eol);
    if (finalEol) text += eol;
    return mark(e) + encodeBody(text, e);
}

// An unreadable or missing file reads as an empty array, so a file that was never created compares
// equal to an empty one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class IniFileTest : public ::testing::Test {
protected:
    // The system code page is process-wide, so a test that changes it sets it back before its
    // checks.
    void SetUp() override { LegacyCodePage::setSystem(LegacyCodePage::Japanese); }
    TempDir dir;
};

constexpr Encoding kEncodings[] = {Encoding::Utf16Le, Encoding::Utf8Bom, Encoding::Legacy};

}  // namespace

// Per the expectations, lines before any section and comment lines are ignored. Names and values
// are trimmed of spaces and tabs but not of the full-width blank U+3000. The first of duplicate
// keys or same-named sections wins, and a line without "=" or with an empty name is no key.
// "[broken" starts no section, so the lines after it still belong to Options, as Lead shows.
TEST_F(IniFileTest, ReadsEachEncodingWithProfileRules) {
    const QStringList lines = {
        QStringLiteral("stray=before any section"),
        QStringLiteral("; a comment=not a key"),
        QStringLiteral("[Options]"),
        QStringLiteral("  OPP = C:\\Out\\あい漢字  "),
        QStringLiteral("Template=3"),
        QStringLiteral("template=9"),
        QStringLiteral("line without equals"),
        QStringLiteral("[broken"),
        QStringLiteral("=no name"),
        QStringLiteral("Lead=\u3000full-width blank kept"),
        QStringLiteral("[LRC]"),
        QStringLiteral("Name=MS 明朝"),
        QStringLiteral("Size=30"),
        QStringLiteral("[lrc]"),
        QStringLiteral("Size=99"),
        QStringLiteral("Extra=1"),
        QStringLiteral("[Empty]"),
        QString(),
        QStringLiteral("\t[ Spaced ]"),
        QStringLiteral(" Key With Spaces =  value with  inner  spaces\t"),
    };
    for (Encoding e : kEncodings) {
        SCOPED_TRACE(encodingName(e));
        const QString path = dir.write(QStringLiteral("read.ini"), fileBytes(lines, e, QStringLiteral("\r\n")));
        const IniFile ini(path);
        // The encoding is told from the byte-order mark; a file without one is taken as legacy.
        EXPECT_EQ(ini.encoding(), e);
        EXPECT_EQ(ini.sections(),
                  QStringList({QStringLiteral("Options"), QStringLiteral("LRC"), QStringLiteral("Empty"),
                               QStringLiteral("Spaced")}));
        // Keys come in file order with the file's spelling, and the second Template is not listed
        // again.
        EXPECT_EQ(ini.keys(QStringLiteral("OPTIONS")),
                  QStringList({QStringLiteral("OPP"), QStringLiteral("Template"), QStringLiteral("Lead")}));
        EXPECT_EQ(ini.readString(QStringLiteral("options"), QStringLiteral("opp")),
                  QStringLiteral("C:\\Out\\あい漢字"));
        // The first of the duplicates, 3, is read, not the later 9.
        EXPECT_EQ(ini.readInteger(QStringLiteral("Options"), QStringLiteral("TEMPLATE")), 3);
        EXPECT_EQ(ini.readString(QStringLiteral("Options"), QStringLiteral("Lead")),
                  QStringLiteral("\u3000full-width blank kept"));
        EXPECT_FALSE(ini.hasKey(QStringLiteral("Options"), QStringLiteral("line without equals")));
        EXPECT_FALSE(ini.hasKey(QStringLiteral("Options"), QStringLiteral("stray")));
        EXPECT_FALSE(ini.hasSection(QStringLiteral("broken")));
        // The first of two sections with one name is the one read.
        EXPECT_EQ(ini.keys(QStringLiteral("Lrc")), QStringList({QStringLiteral("Name"), QStringLiteral("Size")}));
        EXPECT_EQ(ini.readString(QStringLiteral("LRC"), QStringLiteral("name")), QStringLiteral("MS 明朝"));
        EXPECT_EQ(ini.readInteger(QStringLiteral("lrc"), QStringLiteral("size")), 30);
        EXPECT_FALSE(ini.hasKey(QStringLiteral("LRC"), QStringLiteral("Extra")));
        EXPECT_TRUE(ini.hasSection(QStringLiteral("EMPTY")));
        EXPECT_TRUE(ini.keys(QStringLiteral("Empty")).isEmpty());
        EXPECT_EQ(ini.readString(QStringLiteral("spaced"), QStringLiteral("key with spaces")),
                  QStringLiteral("value with  inner  spaces"));
        EXPECT_EQ(ini.readString(QStringLiteral("Options"), QStringLiteral("missing"), QStringLiteral("def")),
                  QStringLiteral("def"));
        EXPECT_EQ(ini.readString(QStringLiteral("Nowhere"), QStringLiteral("OPP"), QStringLiteral("def")),
                  QStringLiteral("def"));
    }
}

TEST_F(IniFileTest, LegacyFileUsesTheSystemCodePage) {
    // "[Main]" / "Output=出力" written in code page 936 is read as such when the
    // system code page is 936.
    const QByteArray bytes = QByteArray("[Main]\r\nOutput=") + hexBytes("B3 F6 C1 A6") + QByteArray("\r\n");
    const QString path = dir.write(QStringLiteral("zh.ini"), bytes);
    LegacyCodePage::setSystem(LegacyCodePage::SimplifiedChinese);
    const IniFile ini(path);
    LegacyCodePage::setSystem(LegacyCodePage::Japanese);
    EXPECT_EQ(ini.readString(QStringLiteral("main"), QStringLiteral("output")), QStringLiteral("出力"));
}

// Per the rows, integers take $, 0x or x hex prefixes, read as 32 bits ($FFFFFFFF is -1). Anything
// past 32 bits, or with trailing text or decimals, gives the default. Floats take decimals and
// exponents but not hex or a comma, and an out-of-range 1e999 gives the default.
TEST_F(IniFileTest, NumbersAreReadLikeTheOriginal) {
    struct Case {
        const char* value;
        int integer;  // with default -77
        double real;  // with default -0.5
    };
    const Case cases[] = {
        {"12", 12, 12.0},
        {"-5", -5, -5.0},
        {"+7", 7, 7.0},
        {"$FF", 255, -0.5},
        {"0x10", 16, -0.5},
        {"x1f", 31, -0.5},
        {"$FFFFFFFF", -1, -0.5},
        {"$100000000", -77, -0.5},
        {"2147483647", 2147483647, 2147483647.0},
        {"2147483648", -77, 2147483648.0},
        {"-2147483648", -2147483647 - 1, -2147483648.0},
        {"12abc", -77, -0.5},
        {"1.5", -77, 1.5},
        {".5", -77, 0.5},
        {"1e3", -77, 1000.0},
        {"1,5", -77, -0.5},
        {"$", -77, -0.5},
        {"-", -77, -0.5},
        {"", -77, -0.5},
        {"1e999", -77, -0.5},
    };
    // One section N holding keys k0, k1, … in row order, so each row's value is read back under
    // its own key.
    QByteArray text = "[N]\r\n";
    for (int i = 0; i < int(std::size(cases)); ++i) text += "k" + QByteArray::number(i) + "=" + cases[i].value + "\r\n";
    const IniFile ini(dir.write(QStringLiteral("n.ini"), text));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].value);
        const QString key = QStringLiteral("k%1").arg(i);
        EXPECT_EQ(ini.readInteger(QStringLiteral("N"), key, -77), cases[i].integer);
        EXPECT_DOUBLE_EQ(ini.readFloat(QStringLiteral("N"), key, -0.5), cases[i].real);
    }
}

// Booleans are written as 1 and 0, and floats as fifteen significant digits. readBool is true for
// any non-zero integer and returns the default when the value is not an integer.
TEST_F(IniFileTest, BooleansAndFloatsRoundTrip) {
    const QString path = dir.file(QStringLiteral("b.ini"));
    IniFile ini(path);
    ASSERT_TRUE(ini.writeBool(QStringLiteral("S"), QStringLiteral("on"), true));
    ASSERT_TRUE(ini.writeBool(QStringLiteral("S"), QStringLiteral("off"), false));
    ASSERT_TRUE(ini.writeFloat(QStringLiteral("S"), QStringLiteral("ratio"), 16.0 / 9.0));
    ASSERT_TRUE(ini.writeString(QStringLiteral("S"), QStringLiteral("two"), QStringLiteral("2")));
    ASSERT_TRUE(ini.writeString(QStringLiteral("S"), QStringLiteral("word"), QStringLiteral("yes")));
    const IniFile again(path);
    EXPECT_EQ(again.readString(QStringLiteral("S"), QStringLiteral("on")), QStringLiteral("1"));
    EXPECT_EQ(again.readString(QStringLiteral("S"), QStringLiteral("off")), QStringLiteral("0"));
    EXPECT_EQ(again.readString(QStringLiteral("S"), QStringLiteral("ratio")), QStringLiteral("1.77777777777778"));
    // The fifteen-digit text drops the double's last bits, so only closeness is checked.
    EXPECT_NEAR(again.readFloat(QStringLiteral("S"), QStringLiteral("ratio")), 16.0 / 9.0, 1e-13);
    EXPECT_TRUE(again.readBool(QStringLiteral("S"), QStringLiteral("on")));
    EXPECT_FALSE(again.readBool(QStringLiteral("S"), QStringLiteral("off"), true));
    EXPECT_TRUE(again.readBool(QStringLiteral("S"), QStringLiteral("two")));  // non-zero
    EXPECT_TRUE(again.readBool(QStringLiteral("S"), QStringLiteral("word"), true));  // not a number: default
    EXPECT_FALSE(again.readBool(QStringLiteral("S"), QStringLiteral("word"), false));
}

// The base lines are rewritten before every case, in every encoding and with both line ends.
// replaced and inserted build the expected line lists from them. The rows show the following. An
// existing key is rewritten at its first occurrence with the file's spelling and no padding; "
// Template = 3" at index 3 becomes "Template=5", and the duplicate stays. A new key goes after the
// section's last non-blank line, index 9 here, so the blank line before [Other] stays. A new
// section goes at the end. An unchanged value leaves the bytes identical.
TEST_F(IniFileTest, WritingKeepsEveryOtherByte) {
    const QStringList base = {
        QStringLiteral("; settings"),    QStringLiteral("[Options]"),     QStringLiteral("OPP=C:\\Out"),
        QStringLiteral("  Template = 3"), QStringLiteral("Template=9"),    QString(),
        QStringLiteral("[LRC]"),         QStringLiteral("Name=MS 明朝"), QStringLiteral("junk line"),
        QString(),                       QStringLiteral("[Other]"),       QStringLiteral("A=1"),
    };
    auto replaced = [&](int index, const QString& line) {
        QStringList l = base;
        l[index] = line;
        return l;
    };
    auto inserted = [&](int index, const QString& line) {
        QStringList l = base;
        l.insert(index, line);
        return l;
    };
    struct Case {
        const char* name;
        QString section, key, value;
        QStringList expected;
    };
    const Case cases[] = {
        {"existing key keeps the file's spelling", QStringLiteral("options"), QStringLiteral("TEMPLATE"),
         QStringLiteral("5"), replaced(3, QStringLiteral("Template=5"))},
        {"Japanese value", QStringLiteral("LRC"), QStringLiteral("name"), QStringLiteral("ＭＳ ゴシック"),
         replaced(7, QStringLiteral("Name=ＭＳ ゴシック"))},
        {"new key after the section's last line", QStringLiteral("Lrc"), QStringLiteral("Size"),
         QStringLiteral("40"), inserted(9, QStringLiteral("Size=40"))},
        {"new key in the last section", QStringLiteral("other"), QStringLiteral("B"), QStringLiteral("2"),
         base + QStringList{QStringLiteral("B=2")}},
        {"new section at the end", QStringLiteral("Share"), QStringLiteral("Showed"), QStringLiteral("1"),
         base + QStringList{QStringLiteral("[Share]"), QStringLiteral("Showed=1")}},
        {"same value: nothing changes", QStringLiteral("Options"), QStringLiteral("OPP"), QStringLiteral("C:\\Out"),
         base},
    };
    for (Encoding e : kEncodings) {
        for (const QString& eol : {QStringLiteral("\r\n"), QStringLiteral("\n")}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(QStringLiteral("%1, %2, %3")
                                 .arg(QLatin1String(encodingName(e)), QLatin1String(eol.size() == 2 ? "CR LF" : "LF"),
                                      QLatin1String(c.name))
                                 .toStdString());
                const QString path = dir.write(QStringLiteral("w.ini"), fileBytes(base, e, eol));
                IniFile ini(path);
                ASSERT_TRUE(ini.writeString(c.section, c.key, c.value)) << ini.lastError().toStdString();
                EXPECT_TRUE(ini.lastError().isEmpty());
                // Comparing whole files checks that the mark, the encoding, the line end and every
                // untouched line are kept.
                EXPECT_EQ(readAll(path), fileBytes(c.expected, e, eol));
                EXPECT_EQ(ini.readString(c.section, c.key), c.value);
                // Read once from the writing object's own view, and once from a fresh object, to
                // check what reached the disk.
                EXPECT_EQ(IniFile(path).readString(c.section, c.key), c.value);
            }
        }
    }
}

TEST_F(IniFileTest, LinesThatDoNotDecodeStayByteForByte) {
    // A comment with a broken double-byte character and a byte no code page 932
    // character uses; re-encoding the decoded text would change them.
    const QByteArray odd = QByteArray("; \x81\x20 \xFF \x82") + QByteArray("\r\n");
    const QByteArray before = QByteArray("[A]\r\n") + odd + QByteArray("x=1\r\n[B]\r\ny=2\r\n");
    const QString path = dir.write(QStringLiteral("odd.ini"), before);
    IniFile ini(path);
    ASSERT_TRUE(ini.writeString(QStringLiteral("B"), QStringLiteral("y"), QStringLiteral("3")));
    // Only the changed line differs. The undecodable comment bytes pass through even though the
    // write re-encodes the file.
    EXPECT_EQ(readAll(path), QByteArray("[A]\r\n") + odd + QByteArray("x=1\r\n[B]\r\ny=3\r\n"));
}

// Per the rows, a file's last line without a line end gets one before anything is appended. New
// lines use the file's own line end, or CR LF when the file has none at all. Changing that last
// line in place keeps it without an end.
TEST_F(IniFileTest, LastLineWithoutLineEnd) {
    struct Case {
        const char* name;
        QByteArray before;
        QString section, key;
        QByteArray after;
    };
    const Case cases[] = {
        {"new section", "[A]\r\nx=1", QStringLiteral("B"), QStringLiteral("y"), "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
        {"new key", "[A]\r\nx=1", QStringLiteral("A"), QStringLiteral("y"), "[A]\r\nx=1\r\ny=2\r\n"},
        {"changed key", "[A]\r\nx=1", QStringLiteral("A"), QStringLiteral("x"), "[A]\r\nx=2"},
        {"no line end at all", "[A]", QStringLiteral("A"), QStringLiteral("y"), "[A]\r\ny=2\r\n"},
        {"LF file", "[A]\nx=1", QStringLiteral("A"), QStringLiteral("y"), "[A]\nx=1\ny=2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write(QStringLiteral("end.ini"), c.before);
        IniFile ini(path);
        ASSERT_TRUE(ini.writeString(c.section, c.key, QStringLiteral("2")));
        EXPECT_EQ(readAll(path), c.after);
    }
}

TEST_F(IniFileTest, KeyOrderEraseAndDelete) {
    const QStringList base = {
        QStringLiteral("[A]"), QStringLiteral("z=1"), QStringLiteral("b=2"), QStringLiteral("B=3"),
        QStringLiteral("m=4"), QStringLiteral("[Keep]"), QStringLiteral("k=1"), QString(),
        QStringLiteral("[a]"), QStringLiteral("late=1"), QStringLiteral("[End]"), QStringLiteral("e=1"),
    };
    for (Encoding e : kEncodings) {
        SCOPED_TRACE(encodingName(e));
        const QString eol = QStringLiteral("\r\n");
        const QString path = dir.write(QStringLiteral("order.ini"), fileBytes(base, e, eol));
        IniFile ini(path);
        // Sections A and a are one name and only the first is read, so B=3 (a duplicate of b) and
        // late do not show.
        EXPECT_EQ(ini.keys(QStringLiteral("a")),
                  QStringList({QStringLiteral("z"), QStringLiteral("b"), QStringLiteral("m")}));
        // The new key goes after m=4, the last line of the first A, not into the later [a].
        ASSERT_TRUE(ini.writeString(QStringLiteral("A"), QStringLiteral("c"), QStringLiteral("5")));
        EXPECT_EQ(ini.keys(QStringLiteral("A")),
                  QStringList({QStringLiteral("z"), QStringLiteral("b"), QStringLiteral("m"), QStringLiteral("c")}));

        // Deleting a key removes its duplicates too, or the second would show through.
        ASSERT_TRUE(ini.deleteKey(QStringLiteral("a"), QStringLiteral("B")));
        EXPECT_FALSE(ini.hasKey(QStringLiteral("A"), QStringLiteral("b")));
        // Both b=2 and B=3 are gone from the bytes, while late=1 in the second [a] stays.
        EXPECT_EQ(readAll(path), fileBytes({QStringLiteral("[A]"), QStringLiteral("z=1"), QStringLiteral("m=4"),
                                            QStringLiteral("c=5"), QStringLiteral("[Keep]"), QStringLiteral("k=1"),
                                            QString(), QStringLiteral("[a]"), QStringLiteral("late=1"),
                                            QStringLiteral("[End]"), QStringLiteral("e=1")},
                                           e, eol));

        // Erasing a section removes every section of that name with its lines.
        ASSERT_TRUE(ini.eraseSection(QStringLiteral("A")));
        // Both [A] and [a] went. The blank line after k=1 belongs to Keep and stays.
        EXPECT_EQ(ini.sections(), QStringList({QStringLiteral("Keep"), QStringLiteral("End")}));
        EXPECT_EQ(readAll(path), fileBytes({QStringLiteral("[Keep]"), QStringLiteral("k=1"), QString(),
                                            QStringLiteral("[End]"), QStringLiteral("e=1")},
                                           e, eol));

        // Nothing to erase or delete: success, file untouched.
        const QByteArray unchanged = readAll(path);
        EXPECT_TRUE(ini.eraseSection(QStringLiteral("Missing")));
        EXPECT_TRUE(ini.deleteKey(QStringLiteral("Keep"), QStringLiteral("missing")));
        EXPECT_EQ(readAll(path), unchanged);
    }
}

// Per the rows, a missing file, or an existing empty one, takes the requested encoding on its
// first write. The file then holds only the new section and key, with CR LF. exists reports the
// file on disk, empty or not, and a missing key reads as 0 when no default is given.
TEST_F(IniFileTest, NewFileIsCreatedInTheRequestedEncoding) {
    struct Case {
        const char* name;
        Encoding encoding;
        bool existsEmpty;
        QByteArray expected;
    };
    const QByteArray utf16 = QByteArray("\xFF\xFE", 2) +
                             encodeBody(QStringLiteral("[Options]\r\nProfileVersion=100\r\n"), Encoding::Utf16Le);
    const Case cases[] = {
        {"UTF-16LE", Encoding::Utf16Le, false, utf16},
        {"UTF-16LE over an empty file", Encoding::Utf16Le, true, utf16},
        {"UTF-8 with mark", Encoding::Utf8Bom, false, "\xEF\xBB\xBF[Options]\r\nProfileVersion=100\r\n"},
        {"code page", Encoding::Legacy, false, "[Options]\r\nProfileVersion=100\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir fresh;
        const QString path = fresh.file(QStringLiteral("Settings.kvi"));
        if (c.existsEmpty) fresh.write(QStringLiteral("Settings.kvi"), QByteArray());
        IniFile ini(path, c.encoding);
        EXPECT_EQ(ini.exists(), c.existsEmpty);
        EXPECT_EQ(ini.readInteger(QStringLiteral("Options"), QStringLiteral("ProfileVersion")), 0);
        ASSERT_TRUE(ini.writeInteger(QStringLiteral("Options"), QStringLiteral("ProfileVersion"), 100));
        EXPECT_TRUE(ini.exists());
        EXPECT_EQ(ini.encoding(), c.encoding);
        EXPECT_EQ(readAll(path), c.expected);
    }

    // Japanese text in a new code-page file.
    IniFile legacy(dir.file(QStringLiteral("legacy.lif")));
    ASSERT_TRUE(legacy.writeString(QStringLiteral("LRC"), QStringLiteral("Name"), QStringLiteral("MS 明朝")));
    EXPECT_EQ(readAll(legacy.path()), QByteArray("[LRC]\r\nName=MS ") + hexBytes("96 BE 92 A9") + "\r\n");
}

// Each row is refused: a CR or LF in the value or the section, "=" in the key, a key that is empty
// after trimming, a key starting with ";" or "[", and an empty section. Written through, the first
// row's value would add a [Profile] section to the file. Each refusal returns false, sets
// lastError and leaves the bytes as they were.
TEST_F(IniFileTest, RefusedNamesAndValuesLeaveTheFileAlone) {
    const QByteArray before = "[A]\r\nx=1\r\n";
    const QString path = dir.write(QStringLiteral("refuse.ini"), before);
    struct Case {
        const char* name;
        QString section, key, value;
    };
    const Case cases[] = {
        {"line break in value", QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1\r\n[Profile]\r\n0=evil")},
        {"LF in value", QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("a\nb")},
        {"'=' in key", QStringLiteral("A"), QStringLiteral("a=b"), QStringLiteral("1")},
        {"empty key", QStringLiteral("A"), QStringLiteral("  "), QStringLiteral("1")},
        {"comment key", QStringLiteral("A"), QStringLiteral(";x"), QStringLiteral("1")},
        {"section key", QStringLiteral("A"), QStringLiteral("[x"), QStringLiteral("1")},
        {"empty section", QString(), QStringLiteral("x"), QStringLiteral("1")},
        {"line break in section", QStringLiteral("A]\r\n[B"), QStringLiteral("x"), QStringLiteral("1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IniFile ini(path);
        EXPECT_FALSE(ini.writeString(c.section, c.key, c.value));
        EXPECT_FALSE(ini.lastError().isEmpty());
        EXPECT_EQ(readAll(path), before);
    }
}

TEST_F(IniFileTest, FailedWriteReportsAndKeepsTheOldFile) {
    // The folder cannot exist: its "parent" is a regular file (the tests run as root,
    // so permissions would not stop the write).
    const QString blocker = dir.write(QStringLiteral("plain-file"), "x");
    IniFile impossible(blocker + QStringLiteral("/Settings.kvi"));
    EXPECT_FALSE(impossible.writeString(QStringLiteral("Options"), QStringLiteral("OPP"), QStringLiteral("/tmp")));
    EXPECT_FALSE(impossible.lastError().isEmpty());
    // A failed write leaves the object's own view without the key too.
    EXPECT_FALSE(impossible.hasKey(QStringLiteral("Options"), QStringLiteral("OPP")));

    // An existing file whose new contents cannot be written (the file size limit
    // stops the temporary file half-way): the old file stays as it was.
    const QByteArray before = "[Options]\r\nOPP=C:\\Old\r\n";
    const QString path = dir.write(QStringLiteral("Settings.kvi"), before);
    IniFile ini(path);
    bool ok;
    {
        // The file size limit is lowered to the old file's size, so the longer rewrite cannot be
        // completed. SIGXFSZ is ignored so that going over the limit fails the write instead of
        // ending the test process. Both settings are restored right after the write.
        struct rlimit old {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        auto* const previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = rlim_t(before.size());
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        ok = ini.writeString(QStringLiteral("Options"), QStringLiteral("OPP"),
                             QStringLiteral("C:\\A much longer folder name than before"));
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
    }
    EXPECT_FALSE(ok);
    EXPECT_FALSE(ini.lastError().isEmpty());
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(ini.readString(QStringLiteral("Options"), QStringLiteral("OPP")), QStringLiteral("C:\\Old"));
    // Two files are left, plain-file and Settings.kvi, so the half-written temporary was removed.
    EXPECT_EQ(QFileInfo(path).dir().entryList(QDir::Files | QDir::Hidden).size(), 2)  // no temporary left
        << QFileInfo(path).dir().entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(' ')).toStdString();

    // The next write that can succeed clears the error.
    ASSERT_TRUE(ini.writeString(QStringLiteral("Options"), QStringLiteral("OPP"), QStringLiteral("C:\\New")));
    EXPECT_TRUE(ini.lastError().isEmpty());
}

// Per the rows, a write removes files named as the settings file plus a dot and six characters
// once they are an hour old. It keeps fresh ones, other suffixes, seven characters, and
// temporaries of other files.
TEST_F(IniFileTest, AWriteRemovesTemporariesThatAKilledWriteLeft) {
    const QString path = dir.write(QStringLiteral("Settings.kvi"), "[Options]\r\n");
    struct Case {
        const char* name;
        int ageMinutes;
        bool stays;
    } cases[] = {
        {"Settings.kvi.AbC123", 60, false},  // a save killed an hour ago
        {"Settings.kvi.xYz789", 0, true},    // perhaps another process saving now
        {"Settings.kvi.bak", 60, true},      // not a temporary of ours
        {"Settings.kvi.AbC1234", 60, true},
        {"Other.kvi.AbC123", 60, true},
    };
    // Each leftover holds "half" and has its modification time moved back by its age.
    for (const Case& c : cases) {
        const QString file = dir.write(QString::fromLatin1(c.name), "half");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-60 * c.ageMinutes),
                                  QFileDevice::FileModificationTime));
    }
    IniFile ini(path);
    ASSERT_TRUE(ini.writeString(QStringLiteral("Options"), QStringLiteral("OPP"), QStringLiteral("/tmp")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QFileInfo::exists(dir.file(QString::fromLatin1(c.name))), c.stays);
    }
}

// One byte over 64 MiB. Such a file is neither read (the default comes back) nor rewritten (the
// write fails and the size stays).
TEST_F(IniFileTest, OversizedFileIsNeitherReadNorOverwritten) {
    const QString path = dir.write(QStringLiteral("huge.ini"), "[Options]\r\nOPP=x\r\n");
    const qint64 size = 64ll * 1024 * 1024 + 1;
    {
        QFile f(path);
        ASSERT_TRUE(f.resize(size));  // sparse: costs no disk
    }
    IniFile ini(path);
    EXPECT_EQ(ini.readString(QStringLiteral("Options"), QStringLiteral("OPP"), QStringLiteral("def")),
              QStringLiteral("def"));
    EXPECT_FALSE(ini.writeString(QStringLiteral("Options"), QStringLiteral("OPP"), QStringLiteral("y")));
    EXPECT_FALSE(ini.lastError().isEmpty());
    EXPECT_EQ(QFileInfo(path).size(), size);
}

// The second object learns of the first's write, and the first of the second's, so each write
// starts from the file on disk rather than from the object's earlier copy. The last check shows
// that a write also refreshes the writer's view of keys other objects wrote.
TEST_F(IniFileTest, TwoObjectsOnOneFileKeepEachOthersWrites) {
    const QString path = dir.file(QStringLiteral("shared.ini"));
    IniFile first(path, Encoding::Utf16Le);
    IniFile second(path, Encoding::Utf16Le);
    ASSERT_TRUE(first.writeString(QStringLiteral("Options"), QStringLiteral("OPP"), QStringLiteral("a")));
    ASSERT_TRUE(second.writeString(QStringLiteral("Options"), QStringLiteral("Template"), QStringLiteral("3")));
    ASSERT_TRUE(first.writeString(QStringLiteral("LRC"), QStringLiteral("Size"), QStringLiteral("30")));
    const IniFile check(path);
    EXPECT_EQ(check.readString(QStringLiteral("Options"), QStringLiteral("OPP")), QStringLiteral("a"));
    EXPECT_EQ(check.readInteger(QStringLiteral("Options"), QStringLiteral("Template")), 3);
    EXPECT_EQ(check.readInteger(QStringLiteral("LRC"), QStringLiteral("Size")), 30);
    // The writer's own view follows the file too.
    EXPECT_EQ(first.readInteger(QStringLiteral("Options"), QStringLiteral("Template")), 3);
}

TEST_F(IniFileTest, BatchWritesTheFileOnce) {
    // 121 writes, 40 items of three keys each plus one that changes item 5's key 5 at the end, so
    // a batch must keep the later value.
    auto fill = [](IniFile& ini) {
        for (int item = 0; item < 40; ++item) {
            const QString section = QString::number(item);
            ini.writeString(section, QStringLiteral("3"), QStringLiteral("Pictrues%1").arg(item));
            ini.writeString(section, QStringLiteral("5"), QStringLiteral("/pics/写真%1.jpg").arg(item));
            ini.writeInteger(section, QStringLiteral("10"), 640);
        }
        ini.writeString(QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("/pics/changed.jpg"));
    };
    const QString direct = dir.file(QStringLiteral("direct.lif"));
    {
        IniFile ini(direct);
        fill(ini);
    }
    const QString batched = dir.file(QStringLiteral("batched.lif"));
    IniFile ini(batched);
    ini.beginBatch();
    fill(ini);
    // Inside a batch, writes stay in memory yet are readable, as the next check shows.
    EXPECT_FALSE(QFileInfo::exists(batched));  // nothing written yet
    EXPECT_EQ(ini.readString(QStringLiteral("5"), QStringLiteral("5")), QStringLiteral("/pics/changed.jpg"));
    // A batch writes bytes equal to those of the 121 separate writes.
    ASSERT_TRUE(ini.commitBatch());
    EXPECT_EQ(readAll(batched), readAll(direct));

    // A batch left open is written when the object goes.
    const QString dropped = dir.file(QStringLiteral("dropped.lif"));
    {
        IniFile open(dropped);
        open.beginBatch();
        fill(open);
    }
    // The destructor writes a batch that was never committed.
    EXPECT_EQ(readAll(dropped), readAll(direct));
}

TEST_F(IniFileTest, MalformedFilesNeverBreakReadingOrWriting) {
    // Pieces that make up broken lines; whole files are drawn from them at random
    // with a fixed seed, in every encoding, plus a few raw byte files.
    const QStringList pieces = {
        QStringLiteral("["),   QStringLiteral("]"),    QStringLiteral("="),  QStringLiteral(";"),
        QStringLiteral(" "),   QStringLiteral("\t"),   QStringLiteral("\r"), QStringLiteral("\n"),
        QStringLiteral("\r\n"), QStringLiteral("key"), QStringLiteral("Key"), QStringLiteral("fuzz"),
        QStringLiteral("あ"),  QStringLiteral("漢"),   QStringLiteral("0"),  QStringLiteral("Sec"),
    };
    // A fixed seed makes every run draw the same files, so a failure repeats.
    std::mt19937 random(20240601);
    auto checkFile = [&](const QByteArray& bytes) {
        const QString path = dir.write(QStringLiteral("fuzz.ini"), bytes);
        IniFile ini(path);
        // Every pair readable before the write, with its value, to compare after it.
        QList<std::pair<QString, QString>> before;  // (section, key) = value, all of them
        QStringList values;
        for (const QString& s : ini.sections())
            for (const QString& k : ini.keys(s)) {
                before.append({s, k});
                values.append(ini.readString(s, k));
            }
        // The write must succeed whatever the file holds.
        ASSERT_TRUE(ini.writeString(QStringLiteral("Fuzz"), QStringLiteral("Written"), QStringLiteral("value")))
            << ini.lastError().toStdString();
        const IniFile after(path);
        EXPECT_EQ(after.readString(QStringLiteral("fuzz"), QStringLiteral("written")), QStringLiteral("value"));
        // Each value read before is read the same afterwards, so adding Fuzz changed the meaning
        // of no other line.
        for (int i = 0; i < before.size(); ++i)
            EXPECT_EQ(after.readString(before[i].first, before[i].second), values[i])
                << before[i].first.toStdString() << "/" << before[i].second.toStdString();
        // The section list must stay as it was, with Fuzz added at the end unless a section of
        // that name, in any case, was already there.
        QStringList sections = ini.sections();
        if (!sections.contains(QStringLiteral("Fuzz"), Qt::CaseInsensitive)) sections.append(QStringLiteral("Fuzz"));
        EXPECT_EQ(after.sections(), sections);
    };
    for (int round = 0; round < 60; ++round) {
        QString text;
        // Between 0 and 39 pieces, so empty files are drawn too.
        const int count = int(random() % 40);
        for (int i = 0; i < count; ++i) text += pieces[int(random() % pieces.size())];
        const Encoding e = kEncodings[random() % 3];
        SCOPED_TRACE(QStringLiteral("%1: %2").arg(QLatin1String(encodingName(e)), text).toStdString());
        QByteArray bytes = mark(e) + encodeBody(text, e);
        // A stray byte gives UTF-16 text an odd length, in about one round of four.
        if (e == Encoding::Utf16Le && random() % 4 == 0) bytes.append('\x41');  // odd length
        checkFile(bytes);
    }
    // Raw files: a mark alone, NUL bytes, a broken double-byte character before a line end, UTF-16
    // with its last unit cut short, and bare CRs mixed with LFs.
    const QByteArray raw[] = {
        QByteArray("\xFF\xFE", 2),
        QByteArray("\xEF\xBB\xBF"),
        QByteArray("\x00\x00\x00[A]\x00=\x00\n", 10),
        QByteArray("[A]\r\nx=\x82\r\n\x82\x0D\x0A[B]"),
        QByteArray("\xFF\xFE[\0A\0]\0", 8),
        QByteArray("\r\r\r\n\n\n"),
    };
    for (const QByteArray& bytes : raw) {
        SCOPED_TRACE(bytes.toHex(' ').toStdString());
        checkFile(bytes);
    }
}
