/*
 * Tests the text loader: byte-order-mark detection, the checks that tell UTF-8, UTF-16 and the
 * code pages 932, 936 and 950 apart, the GB/Big5 round-trip guess, and the conversion to a marked
 * UTF-16LE stream, a string or lines. Fixtures derived from CodePageTest may change the
 * process-wide system code page and the replaceable GB/Big5 converters, and TearDown restores
 * both. Files are written into a TempDir owned by the fixture or the test. Expected output is
 * built with the helpers below rather than typed as bytes.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <string>
#include <vector>

#include "common/GB2BigUni.h"
#include "common/MyloadFile.h"
#include "platform/base/LegacyCodePage.h"
#include "tests/support/TempDir.h"

using testing_support::hexBytes;
using testing_support::TempDir;

namespace {

QString u(const char16_t* text) { return QString::fromUtf16(text); }
// Encodes text in the given code page, so a case holds the bytes a file in that encoding would
// hold.
QByteArray encoded(const char16_t* text, int codePage) { return LegacyCodePage::encode(u(text), codePage); }

// Writes each UTF-16 code unit low byte first, with no mark; a character outside the BMP comes out
// as its two surrogate units, because QString iterates code units.
QByteArray utf16le(const QString& text) {
    QByteArray out;
    for (const QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}
// What the loader delivers for a text: the mark, then UTF-16LE.
QByteArray marked(const QString& text) { return QByteArray("\xFF\xFE") + utf16le(text); }
// Lets a case give its expected text as a UTF-16 literal.
QByteArray marked(const char16_t* text) { return marked(u(text)); }

// Every test chooses the system code page; the previous one comes back afterwards.
class CodePageTest : public testing::Test {
protected:
    // The converters are reset because the RoundTrip tests replace them with recording ones or
    // with nullptr.
    void TearDown() override {
        LegacyCodePage::setSystem(saved_);
        GbToBig5Converter = GbToBig5;
        Big5ToGbConverter = Big5ToGb;
    }
    // Initialised when the fixture is built, before the test body calls setSystem, so it holds the
    // code page in force before the test.
    const int saved_ = LegacyCodePage::system();
    TempDir dir_;
};

using LoadTextFile = CodePageTest;

TEST_F(LoadTextFile, ClassifiesAndConvertsEachKindOfFile) {
    // 100 ASCII bytes with one zero at an even position, and the same with one
    // more control byte.
    QByteArray oneZero(100, 'a');
    // Index 9 is byte 10 counting from one, which makes it an even position.
    oneZero[9] = '\0';  // position 10
    QByteArray oneZeroOneControl = oneZero;
    // With this second odd byte, the case below expects the loader to take the file as UTF-16LE
    // and give it a FF FE mark.
    oneZeroOneControl[49] = '\x01';

    const QByteArray sjis = encoded(u"カタカナです。テスト", 932);
    const QByteArray gbLyric = encoded(u"中文歌词", 936);
    const QByteArray gbText = encoded(u"汉字简体中文", 936);
    const QByteArray gbWithKana = encoded(u"汉字简体中文の", 936);
    const QByteArray big5Text = encoded(u"國語歌詞", 950);

    struct Case {
        const char* name;
        int system;
        QByteArray file;
        TextEncoding code;
        QByteArray dest;
        // detect false turns off content guessing, so only a mark is followed, as the last two
        // cases show; roundTrip false turns off the GB/Big5 round trip.
        bool detect = true;
        bool roundTrip = true;
    };
    // For text, dest is expected to be FF FE followed by UTF-16LE. Files found not to be text, and
    // unmarked files loaded without detection, are copied unchanged. A marked UTF-16LE file is
    // copied as it is, and a lone last UTF-16 byte becomes U+FFFD (FD FF).
    const std::vector<Case> cases = {
        {"empty file: no mark", 932, {}, TextEncoding::Ansi, {}},
        {"only the UTF-8 mark", 932, hexBytes("EF BB BF"), TextEncoding::Utf8, hexBytes("FF FE")},
        {"UTF-8 with mark", 932, hexBytes("EF BB BF 41 E4 B8 AD"), TextEncoding::Utf8, marked(u"A中")},
        {"UTF-16LE with mark copied byte for byte", 932, hexBytes("FF FE 41 00 2D 4E 42"), TextEncoding::Utf16LE,
         hexBytes("FF FE 41 00 2D 4E 42")},
        {"UTF-16LE without mark", 932, hexBytes("41 00 42 00 43 00"), TextEncoding::Utf16LE,
         hexBytes("FF FE 41 00 42 00 43 00")},
        {"UTF-16BE with mark", 932, hexBytes("FE FF 00 41 4E 2D"), TextEncoding::Utf16BE, marked(u"A中")},
        {"UTF-16BE of odd length: lone byte shows as U+FFFD", 932, hexBytes("FE FF 00 41 42"),
         TextEncoding::Utf16BE, hexBytes("FF FE 41 00 FD FF")},
        {"two form feeds: not text, unchanged", 932, QByteArray("ab\fcd\fef"), TextEncoding::NotText,
         QByteArray("ab\fcd\fef")},
        {"one control byte in 8: not text", 932, QByteArray("abc\x01" "defg"), TextEncoding::NotText,
         QByteArray("abc\x01" "defg")},
        {"one control byte in 9: text", 932, QByteArray("abc\x01" "defgh"), TextEncoding::Ansi,
         marked(u"abc\u0001defgh")},
        {"one zero at an even position stays text", 932, oneZero, TextEncoding::Ansi,
         marked(QString::fromLatin1(oneZero))},
        {"one zero and one control byte: UTF-16LE", 932, oneZeroOneControl, TextEncoding::Utf16LE,
         QByteArray("\xFF\xFE") + oneZeroOneControl},
        {"7-bit ASCII", 932, QByteArray("[00:01.00]Hello\r\n"), TextEncoding::Ansi, marked(u"[00:01.00]Hello\r\n")},
        {"UTF-8 Chinese without mark", 936, u(u"中文歌词\r\n第二行").toUtf8(), TextEncoding::Utf8,
         marked(u"中文歌词\r\n第二行")},
        {"UTF-8 with four-byte characters between Chinese ones", 936, u(u"😀中😀文").toUtf8(), TextEncoding::Utf8,
         marked(u"😀中😀文")},
        {"UTF-8 Japanese without mark", 932, u(u"こんにちは世界").toUtf8(), TextEncoding::Utf8, marked(u"こんにちは世界")},
        {"Shift-JIS with lead bytes 81-9F, Japanese system", 932, sjis, TextEncoding::ShiftJis,
         marked(u"カタカナです。テスト")},
        {"Shift-JIS on a simplified system is still read as Shift-JIS", 936, sjis, TextEncoding::ShiftJis,
         marked(u"カタカナです。テスト")},
        {"GB text on a Japanese system is read as GB", 932, gbLyric, TextEncoding::Gb, marked(u"中文歌词")},
        {"GB text on a simplified system", 936, gbText, TextEncoding::Gb, marked(u"汉字简体中文")},
        {"GB text without the round trip", 936, gbLyric, TextEncoding::Gb, marked(u"中文歌词"), true, false},
        {"Big5 text on a simplified system becomes simplified", 936, big5Text, TextEncoding::Big5,
         marked(u"国语歌词")},
        {"GB text on a traditional system becomes traditional, kana kept", 950, gbWithKana, TextEncoding::Gb,
         marked(u"漢字簡體中文の")},
        {"Big5 text on a traditional system", 950, big5Text, TextEncoding::Big5, marked(u"國語歌詞")},
        {"one-byte file", 932, QByteArray("A"), TextEncoding::Ansi, marked(u"A")},
        {"one zero byte", 932, QByteArray(1, '\0'), TextEncoding::Utf16BE, hexBytes("FF FE FD FF")},
        {"without detection: copied unchanged", 936, gbText, TextEncoding::Ansi, gbText, false},
        {"without detection a mark still counts", 932, hexBytes("FE FF 00 41"), TextEncoding::Utf16BE,
         marked(u"A"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LegacyCodePage::setSystem(c.system);
        // The same file name is rewritten for each case, so no file is left over from the previous
        // case.
        const QString path = dir_.write(QStringLiteral("lyrics.lrc"), c.file);
        QByteArray dest;
        // The last two arguments are detection and the round trip, taken from the case.
        const TextLoadResult result = LoadTextFileUtf16(path, dest, c.detect, c.roundTrip);
        EXPECT_TRUE(result.ok());
        EXPECT_EQ(int(result.encoding), int(c.code));
        // Hex strings make a mismatch readable in the failure message.
        EXPECT_EQ(dest.toHex(' ').toStdString(), c.dest.toHex(' ').toStdString());
    }
}

// Lyrics files as people have them, each read under a Japanese, a simplified-
// and a traditional-Chinese system. Only GB and Big5 text change on the system
// of the other script, where their characters are mapped to its script.
TEST_F(LoadTextFile, ReadsEveryEncodingUnderEveryLocale) {
    // The texts cover Latin, Cyrillic, kana and CJK in UTF-8, plus text that only Shift-JIS, GBK
    // or Big5 can encode.
    const QString latin = u(u"[00:01.00]Für Elise\r\n[00:04.00]plain words, then déjà vu\r\n");
    const QString quotes = u(u"[00:01.00]“Don’t stop” she said\r\n[00:03.00]and then we’re gone\r\n");
    const QString cyrillic = u(u"[00:01.00]Калинка, калинка моя\r\n");
    const QString kana = u(u"[00:01.00]あ\r\n[00:02.00]い\r\n[00:03.00]う\r\n");
    const QString cjk = u(u"[00:01.00]春の歌 中文歌词 國語\r\n");
    const QString japanese = u(u"[00:01.00]さくら さくら\r\n[00:05.00]やよいの空は 見わたす限り\r\n");
    const QString simplified = u(u"[00:01.00]月亮代表我的心\r\n[00:05.00]你问我爱你有多深\r\n");
    const QString simplifiedAsTraditional = u(u"[00:01.00]月亮代表我的心\r\n[00:05.00]你問我愛你有多深\r\n");
    const QString traditional = u(u"[00:01.00]甜蜜蜜 你笑得甜蜜蜜\r\n[00:05.00]好像花兒開在春風裡\r\n");
    const QString traditionalAsSimplified = u(u"[00:01.00]甜蜜蜜 你笑得甜蜜蜜\r\n[00:05.00]好像花儿开在春风里\r\n");
    // Builds a marked UTF-16 stream in either byte order, for the two cases below that carry a
    // mark.
    const auto utf16 = [](const QString& text, bool bigEndian) {
        QByteArray out(bigEndian ? "\xFE\xFF" : "\xFF\xFE");
        for (const QChar c : text) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            out.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
        }
        return out;
    };

    struct Case {
        const char* name;
        QByteArray file;
        TextEncoding code;
        QString ja, zhCN, zhTW;  // the text under each system
    };
    // Only the GBK and Big5 rows differ between systems. GB read under 950 comes out traditional,
    // Big5 read under 936 comes out simplified, and under 932 both keep their own script.
    const Case cases[] = {
        {"UTF-8, sparse accented Latin", latin.toUtf8(), TextEncoding::Utf8, latin, latin, latin},
        {"UTF-8, curly quotes", quotes.toUtf8(), TextEncoding::Utf8, quotes, quotes, quotes},
        {"UTF-8, Cyrillic", cyrillic.toUtf8(), TextEncoding::Utf8, cyrillic, cyrillic, cyrillic},
        {"UTF-8, one kana per line", kana.toUtf8(), TextEncoding::Utf8, kana, kana, kana},
        {"UTF-8, CJK words", cjk.toUtf8(), TextEncoding::Utf8, cjk, cjk, cjk},
        {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF") + cjk.toUtf8(), TextEncoding::Utf8, cjk, cjk, cjk},
        {"UTF-16LE with mark", utf16(cjk, false), TextEncoding::Utf16LE, cjk, cjk, cjk},
        {"UTF-16BE with mark", utf16(cjk, true), TextEncoding::Utf16BE, cjk, cjk, cjk},
        {"Shift-JIS", LegacyCodePage::encode(japanese, 932), TextEncoding::ShiftJis, japanese, japanese, japanese},
        {"GBK", LegacyCodePage::encode(simplified, 936), TextEncoding::Gb, simplified, simplified,
         simplifiedAsTraditional},
        {"Big5", LegacyCodePage::encode(traditional, 950), TextEncoding::Big5, traditional,
         traditionalAsSimplified, traditional},
    };
    for (const Case& c : cases) {
        const QString path = dir_.write(QStringLiteral("song.lrc"), c.file);
        // Every file is read under the three systems. The decoded stream and LoadTextFileToString
        // must both give that system's text, so the two paths have to agree.
        for (const auto& [system, text] : {std::pair{932, c.ja}, {936, c.zhCN}, {950, c.zhTW}}) {
            SCOPED_TRACE(std::string(c.name) + " on code page " + std::to_string(system));
            LegacyCodePage::setSystem(system);
            QByteArray dest;
            EXPECT_EQ(LoadTextFileUtf16(path, dest).encoding, c.code);
            EXPECT_EQ(DecodeTextStream(dest), text);
            EXPECT_EQ(LoadTextFileToString(path), text);
        }
    }
}

TEST_F(LoadTextFile, UTF8IsJudgedOnTheWholeFileNotJustTheSample) {
    // One byte short of the sample, so the two-byte é starts on the sample's last byte and its
    // second byte lies past it.
    const QByteArray ascii(TextSampleSize - 1, 'a');
    struct Case {
        const char* name;
        QByteArray file;
        TextEncoding code;
        QString text;
    };
    const Case cases[] = {
        {"an accent only past the sample", QByteArray(5000, 'a') + u(u"é").toUtf8(), TextEncoding::Utf8,
         QString(5000, QLatin1Char('a')) + u(u"é")},
        {"a character cut by the sample's end", ascii + u(u"é").toUtf8(), TextEncoding::Utf8,
         QString(ascii) + u(u"é")},
        // Tied between GB and Big5 by the sample, so the system's GB wins.
        {"valid in the sample, GB past it", u(u"Für").toUtf8() + QByteArray(5000, 'a') + encoded(u"爱", 936),
         TextEncoding::Gb, LegacyCodePage::decode(u(u"Für").toUtf8(), 936) + QString(5000, QLatin1Char('a')) + u(u"爱")},
    };
    // System 936 is the code page that decides the GB/Big5 tie in the third case.
    LegacyCodePage::setSystem(936);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray dest;
        EXPECT_EQ(LoadTextFileUtf16(dir_.write(QStringLiteral("t.lrc"), c.file), dest).encoding, c.code);
        EXPECT_EQ(DecodeTextStream(dest), c.text);
    }
}

// whole is the result for complete input. cut is the result when a sequence unfinished at the very
// end is allowed: only "unfinished at the end" differs. Pure ASCII fails both ways, as do overlong
// forms, surrogates, values above U+10FFFF and stray continuation bytes.
TEST(IsUtf8Text, NeedsValidSequencesAndSomethingBeyondAscii) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool whole;
        bool cut;
    };
    const Case cases[] = {
        {"ASCII only", QByteArray("abc"), false, false},
        {"two-byte letter", hexBytes("46 C3 BC 72"), true, true},
        {"four-byte character", hexBytes("F0 9F 98 80"), true, true},
        {"overlong slash", hexBytes("C0 AF"), false, false},
        {"overlong three-byte", hexBytes("E0 80 AF"), false, false},
        {"surrogate", hexBytes("ED A0 80"), false, false},
        {"beyond U+10FFFF", hexBytes("F4 90 80 80"), false, false},
        {"lone continuation", hexBytes("41 80"), false, false},
        {"Shift-JIS kana", hexBytes("82 A0"), false, false},
        {"unfinished at the end", hexBytes("41 E3 81"), false, true},
        {"unfinished in the middle", hexBytes("E3 81 41"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsUtf8Text(c.bytes), c.whole);
        EXPECT_EQ(IsUtf8Text(c.bytes, true), c.cut);
    }
}

using ChooseLegacy = CodePageTest;

// Evidence such as kana or code ranges decides first. The last three cases feed the same tied
// sample under 932 and 950, with and without the round trip, to pin down which rule breaks the
// tie.
TEST_F(ChooseLegacy, EvidenceFirstThenTheLocale) {
    // Valid in all three code pages and scored the same in GB and Big5: only
    // the locale can tell (A4 A1 is a kana in GB, a common character in Big5;
    // B0 A1 a common character in both).
    const QByteArray even = hexBytes("B0 A1 B0 A1");
    struct Case {
        const char* name;
        QByteArray sample;
        int system;
        bool roundTrip;
        TextEncoding expected;
    };
    const Case cases[] = {
        {"kana decide for Shift-JIS on a Chinese system", encoded(u"ひらがなとカタカナ", 932), 950, true,
         TextEncoding::ShiftJis},
        {"GB punctuation and common characters", encoded(u"我爱你，中国。", 936), 932, true, TextEncoding::Gb},
        {"Big5 trail bytes below A1", encoded(u"我愛你，台灣。", 950), 932, true, TextEncoding::Big5},
        {"a tie goes to the system code page", even, 932, true, TextEncoding::Gb},
        {"a tie on a Chinese system: the round trip", even, 950, true, TextEncoding::Big5},
        {"a tie without the round trip: the system code page", even, 950, false, TextEncoding::Big5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LegacyCodePage::setSystem(c.system);
        EXPECT_EQ(ChooseLegacyEncoding(c.sample, c.roundTrip), c.expected);
    }
}

// On each failure dest must keep its old bytes. LoadTextFileToMemo must return no value and report
// the same error through its out parameter.
TEST_F(LoadTextFile, FailuresAreReportedAndLeaveDestAlone) {
    const QString tooLarge = dir_.file(QStringLiteral("huge.lrc"));
    {
        QFile f(tooLarge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Resizing to one byte over the cap gives a file just too large without writing its
        // contents.
        ASSERT_TRUE(f.resize(MaxTextFileSize + 1));  // sparse: nothing is written
    }
    struct Case {
        const char* name;
        QString path;
        TextFileError error;
    };
    const Case cases[] = {
        {"missing file", dir_.file(QStringLiteral("missing.lrc")), TextFileError::CannotOpen},
        {"a folder", dir_.path(), TextFileError::CannotOpen},
        {"larger than the cap", tooLarge, TextFileError::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray dest("keep");
        const TextLoadResult result = LoadTextFileUtf16(c.path, dest);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(dest, QByteArray("keep"));

        TextFileError error = TextFileError::None;
        EXPECT_FALSE(LoadTextFileToMemo(c.path, &error).has_value());
        EXPECT_EQ(error, c.error);
    }
}

// The boundary case: a file of exactly MaxTextFileSize bytes is accepted. Its zero bytes are
// classed as not text and copied at full size.
TEST_F(LoadTextFile, AFileOfExactlyTheCapIsRead) {
    const QString path = dir_.file(QStringLiteral("big.lrc"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(MaxTextFileSize));
    }
    QByteArray dest;
    const TextLoadResult result = LoadTextFileUtf16(path, dest);
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.encoding, TextEncoding::NotText);
    EXPECT_EQ(dest.size(), MaxTextFileSize);
}

// The sizes sit on both sides of multiples of 4096, including 0 and odd sizes. In the expected
// stream each pair is swapped, no mark is added, and an odd last byte is replaced by FD FF.
TEST(SwapUtf16Stream, SwapsEveryPairAcrossBlocks) {
    for (const qsizetype size : {qsizetype(0), qsizetype(4095), qsizetype(4096), qsizetype(4097), qsizetype(8192),
                                 qsizetype(8194)}) {
        SCOPED_TRACE(size);
        QByteArray data(size, Qt::Uninitialized);
        // k * 7 + 1 makes neighbouring bytes differ, so a missed or doubled swap changes the
        // output.
        for (qsizetype k = 0; k < size; ++k) data[k] = char(k * 7 + 1);
        QBuffer source(&data);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QByteArray dest;
        SwapUtf16Stream(source, dest);

        QByteArray expected;
        for (qsizetype k = 0; k + 1 < size; k += 2) expected.append(data[k + 1]).append(data[k]);
        if (size % 2) expected.append("\xFD\xFF", 2);
        EXPECT_EQ(dest, expected);
    }
}

// An empty sample carries no evidence, so the guess is Ansi.
TEST(GuessTextEncoding, EmptySampleFallsBackToAnsi) {
    EXPECT_EQ(GuessTextEncoding({}, true), TextEncoding::Ansi);
}

// Lyrics in UTF-8 stay UTF-8 when a byte or two are damaged; the legacy code
// pages are told apart.
TEST(GuessTextEncoding, UtfEightWithDamageAgainstTheLegacyCodePages) {
    const QByteArray utf8 =
        QStringLiteral("[00:12.34]夜空に光る星を数えて\r\n[00:15.00]君の名前を呼んだ\r\n").toUtf8();
    QByteArray damaged = utf8;
    // The time tag takes bytes 0 to 9, and each kana or kanji here is three bytes, so 夜 is bytes
    // 10 to 12 and 空 is bytes 13 to 15.
    damaged[14] = char(0xFF);  // inside the second character
    QByteArray twice = utf8 + utf8;
    twice[14] = char(0xFF);
    // In the second copy, 光 is bytes 19 to 21, so byte 20 is one of its continuation bytes and is
    // turned into a space.
    twice[utf8.size() + 20] = char(0x20);  // a continuation byte lost
    const struct Case {
        const char* name;
        QByteArray sample;
        TextEncoding expected;
    } cases[] = {
        {"clean UTF-8", utf8, TextEncoding::Utf8},
        {"UTF-8 with one byte set to FF", damaged, TextEncoding::Utf8},
        {"UTF-8 with two damaged bytes", twice, TextEncoding::Utf8},
        {"Shift-JIS", hexBytes("5b 30 30 3a 31 32 2e 33 34 5d 96 e9 8b f3 82 c9 8c f5 82 e9 90 af 82 f0 90 94 82 a6 82 c4 0d 0a"
                               "5b 30 30 3a 31 35 2e 30 30 5d 8c 4e 82 cc 96 bc 91 4f 82 f0 8c c4 82 f1 82 be 0d 0a"),
         TextEncoding::ShiftJis},
        {"GBK", hexBytes("5b 30 30 3a 31 32 2e 33 34 5d ce d2 c3 c7 d2 bb c6 f0 b3 aa d5 e2 ca d7 b8 e8 0d 0a"
                         "5b 30 30 3a 31 35 2e 30 30 5d d4 c2 c1 c1 b4 fa b1 ed ce d2 b5 c4 d0 c4 0d 0a"),
         TextEncoding::Gb},
        {"Big5", hexBytes("5b 30 30 3a 31 32 2e 33 34 5d a7 da ad cc a4 40 b0 5f b0 db b3 6f ad ba ba 71 0d 0a"
                          "5b 30 30 3a 31 35 2e 30 30 5d a4 eb ab 47 a5 4e aa ed a7 da aa ba a4 df 0d 0a"),
         TextEncoding::Big5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The enums are compared as int so a failure prints numbers.
        EXPECT_EQ(int(GuessTextEncoding(c.sample, true)), int(c.expected));
    }
}

// Position 2 gives true for the lead E4 at index 1, so positions count from one. Position 5 points
// at E6, which has only one byte after it, and positions 6 and 7 fall outside the sample.
TEST(IsUtf8TripleAt, NeedsALeadAndTwoContinuationsInsideTheSample) {
    const QByteArray sample = hexBytes("41 E4 B8 AD E6 96");
    struct Case {
        qsizetype position;
        bool expected;
    };
    const Case cases[] = {{0, false}, {1, false}, {2, true}, {3, false}, {5, false}, {6, false}, {7, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(IsUtf8TripleAt(sample, c.position), c.expected);
    }
}

// The limit is 6 differing bytes of 100: 6 passes and 7 fails. A text cut by 6 passes, and one cut
// by 7 (left(93)) fails. One dropped or inserted byte is tolerated, and two empty texts count as
// equal.
TEST(TextsNearlyEqual, AllowsSixPercentAndShiftedBytes) {
    // 100 bytes in which no byte equals its neighbour, so a changed byte can
    // only count as a mismatch.
    QByteArray base;
    for (int k = 0; k < 100; ++k) base.append(char('A' + k % 26));
    const auto changed = [&](int count) {
        QByteArray t = base;
        // The changed bytes lie at 5, 20, 35 and so on; 7 changes reach index 95, still inside the
        // 100 bytes.
        for (int k = 0; k < count; ++k) t[5 + k * 15] = '#';
        return t;
    };
    const auto without = [&](int from, int count) { return QByteArray(base).remove(from, count); };
    const auto inserted = [&](int at) { return QByteArray(base).insert(at, '#'); };

    struct Case {
        const char* name;
        QByteArray s;
        QByteArray t;
        bool expected;
    };
    const Case cases[] = {
        {"identical", base, base, true},
        {"6 of 100 differ", base, changed(6), true},
        {"7 of 100 differ", base, changed(7), false},
        {"a byte dropped", base, without(40, 1), true},
        {"a byte inserted", base, inserted(40), true},
        {"both empty", {}, {}, true},
        {"compared with nothing", base, {}, false},
        {"other cut short", base, base.left(93), false},
        {"other cut by 6", base, base.left(94), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextsNearlyEqual(c.s, c.t), c.expected);
    }
}

using RoundTrip = CodePageTest;

// Under 936 the order is gb2big5 then big52gb, and under 950 it is big52gb then gb2big5. When
// garbling only the gb2big5 output, the surviving text means Gb on 936 and Big5 on 950, and lost
// text gives the other encoding. Under 932 no converter is called and the result is Ansi.
TEST_F(RoundTrip, UsesTheConvertersInTheLocalesOrder) {
    const QByteArray sample = encoded(u"汉字简体中文", 936);
    std::vector<std::string> calls;
    const auto recording = [&](const char* name, bool garble) {
        // calls is captured by reference. name and garble are captured by value, and name points
        // to a string literal, so both stay valid after recording returns.
        return [&calls, name, garble](const QByteArray& bytes) {
            calls.push_back(name);
            // Garbling keeps the length but turns every byte into '?'.
            return garble ? QByteArray(bytes.size(), '?') : bytes;
        };
    };
    struct Case {
        const char* name;
        int system;
        bool garble;
        TextEncoding expected;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"simplified, text survives", 936, false, TextEncoding::Gb, {"gb2big5", "big52gb"}},
        {"simplified, text lost", 936, true, TextEncoding::Big5, {"gb2big5", "big52gb"}},
        {"traditional, text survives", 950, false, TextEncoding::Big5, {"big52gb", "gb2big5"}},
        {"traditional, text lost", 950, true, TextEncoding::Gb, {"big52gb", "gb2big5"}},
        {"Japanese: no round trip", 932, false, TextEncoding::Ansi, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LegacyCodePage::setSystem(c.system);
        calls.clear();
        GbToBig5Converter = recording("gb2big5", c.garble);
        Big5ToGbConverter = recording("big52gb", false);
        EXPECT_EQ(GuessChineseByRoundTrip(sample), c.expected);
        EXPECT_EQ(calls, c.calls);
    }
}

// Null converters stand for the built-in GbToBig5 and Big5ToGb, so real GB and Big5 samples are
// told apart.
TEST_F(RoundTrip, EmptyConvertersMeanTheDefaults) {
    LegacyCodePage::setSystem(936);
    GbToBig5Converter = nullptr;
    Big5ToGbConverter = nullptr;
    EXPECT_EQ(GuessChineseByRoundTrip(encoded(u"汉字简体中文", 936)), TextEncoding::Gb);
    EXPECT_EQ(GuessChineseByRoundTrip(encoded(u"國語歌詞", 950)), TextEncoding::Big5);
}

// Only the first bytes are read. After a FF FE mark, three whole UTF-16LE question marks are
// reported as Utf8, while two and a half are not. Short, empty, unmarked or missing files give
// Unknown.
TEST(DetectTextEncoding, ReadsTheFirstBytes) {
    TempDir dir;
    struct Case {
        const char* name;
        QByteArray file;
        ByteOrderCode expected;
    };
    const Case cases[] = {
        {"UTF-16LE mark", hexBytes("FF FE 41 00"), ByteOrderCode::Utf16LE},
        {"UTF-16BE mark", hexBytes("FE FF 00 41"), ByteOrderCode::Utf16BE},
        {"UTF-8 mark", hexBytes("EF BB BF 41"), ByteOrderCode::Utf8},
        {"question marks in UTF-16LE after the mark", hexBytes("FF FE 3F 00 3F 00 3F 00"), ByteOrderCode::Utf8},
        {"too few question marks", hexBytes("FF FE 3F 00 3F 00 3F"), ByteOrderCode::Utf16LE},
        {"plain text", QByteArray("[ti:x]"), ByteOrderCode::Unknown},
        {"one byte", hexBytes("FF"), ByteOrderCode::Unknown},
        {"empty", {}, ByteOrderCode::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DetectTextEncoding(dir.write(QStringLiteral("t.lrc"), c.file)), c.expected);
    }
    EXPECT_EQ(DetectTextEncoding(dir.file(QStringLiteral("missing.lrc"))), ByteOrderCode::Unknown);
}

// \r\n, \n and \r each end a line. A final line end adds no empty line, while "\n\r" counts as two
// ends, leaving an empty line between them.
TEST(SplitTextLines, BreaksAtEachKindOfLineEnd) {
    struct Case {
        const char* text;
        QStringList lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\n", {"a", ""}},
        {"\n", {""}},
        {"\r\r\n", {"", ""}},
        {"a\n\rb", {"a", "", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitTextLines(QString::fromLatin1(c.text)), c.lines);
    }
}

using DecodeTextStreamTest = CodePageTest;

// Only the mark decides the decoding; an unmarked stream is read in the system code page, here
// 932.
TEST_F(DecodeTextStreamTest, FollowsTheMarkElseTheSystemCodePage) {
    LegacyCodePage::setSystem(932);
    struct Case {
        const char* name;
        QByteArray stream;
        QString text;
    };
    const Case cases[] = {
        {"UTF-16LE", hexBytes("FF FE 41 00 2D 4E"), u(u"A中")},
        {"UTF-16LE with a lone last byte", hexBytes("FF FE 41 00 42"), u(u"A\uFFFD")},
        {"UTF-16BE", hexBytes("FE FF 00 41 4E 2D"), u(u"A中")},
        {"UTF-8", hexBytes("EF BB BF 41 E4 B8 AD"), u(u"A中")},
        {"no mark: system code page", encoded(u"あい", 932), u(u"あい")},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeTextStream(c.stream), c.text);
    }
}

using LoadTextFileToMemoTest = CodePageTest;

// Under 950, GB text comes out traditional. A file that is not text is still read in the system
// code page, with its form feeds kept and a lone \r splitting lines. LoadTextFileToString keeps
// the line ends that the lines drop.
TEST_F(LoadTextFileToMemoTest, GivesTheLinesOfEachKindOfFile) {
    LegacyCodePage::setSystem(950);
    struct Case {
        const char* name;
        QByteArray file;
        QStringList lines;
        QString text;
    };
    const Case cases[] = {
        {"empty", {}, {}, {}},
        {"UTF-16BE", hexBytes("FE FF 00 61 00 0D 00 0A 00 62 00 0A"), {"a", "b"}, "a\r\nb\n"},
        {"GB on a traditional system", encoded(u"[00:01]汉字简体中文\r\n", 936), {u(u"[00:01]漢字簡體中文")},
         u(u"[00:01]漢字簡體中文\r\n")},
        {"not text: read in the system code page", QByteArray("x\fy\fz\rw"), {"x\fy\fz", "w"}, "x\fy\fz\rw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir_.write(QStringLiteral("song.lrc"), c.file);
        // Preset to ReadFailed so the check below shows the call really sets None on success.
        TextFileError error = TextFileError::ReadFailed;
        const std::optional<QStringList> lines = LoadTextFileToMemo(path, &error);
        ASSERT_TRUE(lines.has_value());
        EXPECT_EQ(error, TextFileError::None);
        EXPECT_EQ(*lines, c.lines);
        EXPECT_EQ(LoadTextFileToString(path), c.text);
    }
}

}  // namespace
