/*
 * Checks how karaoke script lines become the timed tables the lyric display steps through, and how
 * AKS files are read in both their scrambled and their older deflated hex form. Helpers build the
 * inputs: add writes one karaoke.add line, aksBody and scrambledAks produce the current file form,
 * and legacyHex with legacyAks produce the older one. BuildKaraokeTables takes script lines and a
 * delay, while LoadKaraokeTables and LoadKscFile read a file first. Each result is compared as
 * parallel time and text lists through expectTable.
 */
#include "slideshow/lyrics/KaraokeScripts.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QStringEncoder>

#include "platform/base/LegacyCodePage.h"
#include "tests/support/TempDir.h"

namespace {

// Table times count a million to the second, so ParseLrcTime("00:59.000") equals 59 * S; MS is one
// thousandth of that.
constexpr int64_t S = 1000000;
constexpr int64_t MS = 1000;

// Start, end and durations pass as Latin-1 while the text stays a QString, so tests can put
// non-Latin characters in the sung text; quotes inside the text are not escaped.
QString add(const char* start, const char* end, const QString& text, const char* durations) {
    return QStringLiteral("karaoke.add('%1', '%2', '%3', '%4');")
        .arg(QLatin1String(start), QLatin1String(end), text, QLatin1String(durations));
}

// Countdown marks from five dots down to none; a full countdown uses all six, a shortened one only
// the last four (kMarks.mid(2)).
const QStringList kMarks = {"●●●●●", "●●●●", "●●●", "●●", "●", ""};

// An AKS file as the lyrics program writes it: header, seeds, scrambled body.
QByteArray scrambledAks(const QByteArray& plain, const char* version = "AKS10", uint8_t seedA = AksSeedA,
                        uint8_t seedB = AksSeedB) {
    // The version text is written as given, so AKS12 or a header cut short can be built, followed
    // by the two seed bytes.
    QByteArray out(version);
    out.push_back(char(seedA));
    out.push_back(char(seedB));
    uint8_t a = seedA;
    uint8_t b = seedB;
    // Each byte k gets n = k mod 10000 + 1; A falls and B rises by n with 8-bit wraparound, and
    // the byte is stored as plain minus A when n is odd and plain plus B when even.
    for (qsizetype k = 0; k < plain.size(); ++k) {
        // n starts again at 1 after every 10000 bytes, but A and B are never reset, so the second
        // block is not scrambled like the first.
        const int n = int(k % 10000) + 1;
        a = uint8_t(a - n);
        b = uint8_t(b + n);
        const uint8_t p = uint8_t(plain[k]);
        out.push_back(char(n % 2 ? uint8_t(p - a) : uint8_t(p + b)));
    }
    return out;
}

// Every line, the last included, ends in CRLF, and the text is encoded as UTF-16LE behind the FF
// FE byte-order mark.
QByteArray aksBody(const QStringList& lines) {
    QString text;
    for (const QString& line : lines) text += line + QStringLiteral("\r\n");
    return QByteArray("\xFF\xFE", 2) + QStringEncoder(QStringEncoder::Utf16LE)(text);
}

// The older form: text bytes (none 0) as keyed hex pairs, deflated behind a
// little-endian length.
QByteArray legacyHex(const QByteArray& text, uint8_t first) {
    static const char key[] = "Vormaxel";
    // The seed byte opens the hex text as two digits; after it each text byte is added to the
    // previous stored byte, with sums above 255 reduced by 255 rather than 256, and XORed with key
    // byte k - 1, where k runs 1 to 8 and starts over.
    QByteArray hex = QByteArray::number(first, 16).rightJustified(2, '0');
    uint8_t prev = first;
    int k = 0;
    for (char ch : text) {
        const int b = uint8_t(ch);
        k = k == 8 ? 1 : k + 1;
        const int d = prev + b <= 255 ? prev + b : prev + b - 255;
        const uint8_t c = uint8_t(d) ^ uint8_t(key[k - 1]);
        hex += QByteArray::number(c, 16).rightJustified(2, '0').toUpper();
        // The next byte chains from this encoded value, not from the plain byte, so each pair
        // depends on every one before it.
        prev = c;
    }
    return hex;
}

QByteArray legacyAks(const QByteArray& inflated) {
    // qCompress puts a four-byte big-endian size before the zlib stream; the older form wants the
    // size little-endian, so those four bytes are cut off and rebuilt by hand.
    const QByteArray compressed = qCompress(inflated).mid(4);  // drop Qt's big-endian length
    const uint32_t n = uint32_t(inflated.size());
    QByteArray out;
    // Example: 14 inflated bytes give 0E 00 00 00 in front of the stream.
    for (int i = 0; i < 4; ++i) out.push_back(char((n >> (8 * i)) & 0xFF));
    return out + compressed;
}

// One expected table: times and texts are parallel, and entry i shows texts[i] from times[i] on.
struct Expected {
    std::vector<int64_t> times;
    QStringList texts;
};

// The name labels each failure so a broken countdown can be told apart from a broken track.
void expectTable(const char* name, const std::vector<int64_t>& times, const QStringList& texts, const Expected& e) {
    SCOPED_TRACE(name);
    EXPECT_EQ(times, e.times);
    EXPECT_EQ(texts, e.texts);
}

TEST(KaraokeTables, LeadInBeforeTheFirstLine) {
    struct Case {
        const char* start;
        const char* end;
        Expected countdown;
        int64_t tracksFrom;
    };
    // A 10 s start gets the full countdown from 5.1 s and shows both tracks from 5 s; starts at 5
    // s and 4 s get only the last four marks, beginning 2.9 s before the line, with tracks shown
    // from 3 s before; a 2 s start gets no countdown and shows both tracks at its start.
    const Case cases[] = {
        {"00:10.000", "00:12.000", {{5100 * MS, 6 * S, 7 * S, 8 * S, 9 * S, 10 * S}, kMarks}, 5 * S},
        {"00:05.000", "00:07.000", {{2100 * MS, 3 * S, 4 * S, 5 * S}, kMarks.mid(2)}, 2 * S},  // not above 5 s
        {"00:04.000", "00:06.000", {{1100 * MS, 2 * S, 3 * S, 4 * S}, kMarks.mid(2)}, 1 * S},
        {"00:02.000", "00:04.000", {{}, {}}, 2 * S},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        const int64_t end = ParseLrcTime(QLatin1String(c.end));
        // The first line takes the upper track and the one starting at its end takes the lower
        // track; the delay is zero.
        const KaraokeTables t = BuildKaraokeTables(
            {add(c.start, c.end, "[la]", "2000"), add(c.end, "00:59.000", "[li]", "1000")}, 0);
        expectTable("countdown", t.CountdownTimes, t.CountdownList, c.countdown);
        // Both tracks show their first lines together; each is cleared after its last.
        expectTable("upper", t.UpperLineTimes, t.UpperLineList, {{c.tracksFrom, end}, {"la", ""}});
        expectTable("lower", t.LowerLineTimes, t.LowerLineList, {{c.tracksFrom, 59 * S}, {"li", ""}});
        // A fresh build leaves every read index at zero.
        EXPECT_EQ(t.CountdownIndex + t.UpperLineIndex + t.LowerLineIndex + t.SungTextIndex, 0);
    }
}

TEST(KaraokeTables, SungTextFollowsTheUnitDurations) {
    struct Case {
        const char* name;
        QStringList lines;
        Expected sung;
        QStringList upper;
    };
    // Each sung entry is the track digit followed by the text sung so far, and a bare digit clears
    // it. The clear comes at the start plus the summed durations, not at the line's end: in the
    // negative case 1000 + 0 + 0 + 700 ms gives 1.7 s although the line ends at 2 s. Extra
    // durations repeat the full text, and an empty duration list gives the line no sung entries.
    const Case cases[] = {
        {"bracketed units",
         {add("00:01.200", "00:03.950", "[Hello ][world]", "1250,1500")},
         {{1200 * MS, 2450 * MS, 3950 * MS}, {"0Hello ", "0Hello world", "0"}},
         {"Hello world", ""}},
        {"bare and bracketed units on both tracks",
         {add("00:01.000", "00:01.600", "[ab]cd", "100,200,300"), add("00:02.000", "00:02.500", "x[y z]", "200,300")},
         {{1000 * MS, 1100 * MS, 1300 * MS, 1600 * MS, 2000 * MS, 2200 * MS, 2500 * MS},
          {"0ab", "0abc", "0abcd", "0", "1x", "1xy z", "1"}},
         {"abcd", ""}},
        {"more durations than units, and no durations",
         {add("00:01.000", "00:01.600", "[a]", "100,200,300"), add("00:02.000", "00:03.000", "[b]", "")},
         {{1000 * MS, 1100 * MS, 1300 * MS, 1600 * MS}, {"0a", "0a", "0a", "0"}},
         {"a", ""}},
        {"negative and non-numeric durations add nothing",
         {add("00:01.000", "00:02.000", "[a][b][c]", "-500,x,700")},
         {{1000 * MS, 1000 * MS, 1000 * MS, 1700 * MS}, {"0a", "0ab", "0abc", "0"}},
         {"abc", ""}},
        {"a unit lasting for days is cut",
         {add("00:01.000", "00:02.000", "[a][b]", "99999999999999,1")},
         {{1 * S, 1 * S + MaxUnitDurationMs * MS, 1 * S + MaxUnitDurationMs * MS + 1 * MS}, {"0a", "0ab", "0"}},
         {"ab", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KaraokeTables t = BuildKaraokeTables(c.lines, 0);
        expectTable("sung", t.SungTextTimes, t.SungTextList, c.sung);
        EXPECT_EQ(t.UpperLineList, c.upper);
    }
}

TEST(KaraokeTables, LongGapShowsTheNextLineEarlyOnTheUpperTrack) {
    // 25 s after an upper-track line.
    KaraokeTables t = BuildKaraokeTables(
        {add("00:01.000", "00:03.000", "[a]", "2000"), add("00:28.000", "00:30.000", "[b]", "2000")}, 0);
    // The 25 s gap from 3 s to 28 s is over 20 s, so a full countdown ends on b's start, b moves
    // to the upper track and shows from 23 s, and the lower track gets only blank entries, two of
    // them at 23 s.
    expectTable("countdown", t.CountdownTimes, t.CountdownList,
                {{23100 * MS, 24 * S, 25 * S, 26 * S, 27 * S, 28 * S}, kMarks});
    expectTable("upper", t.UpperLineTimes, t.UpperLineList, {{1 * S, 3 * S, 23 * S, 30 * S}, {"a", "", "b", ""}});
    expectTable("lower", t.LowerLineTimes, t.LowerLineList, {{1 * S, 23 * S, 23 * S}, {"", "", ""}});
    expectTable("sung", t.SungTextTimes, t.SungTextList, {{1 * S, 3 * S, 28 * S, 30 * S}, {"0a", "0", "0b", "0"}});

    // After a lower-track line the next line still goes to the upper track.
    t = BuildKaraokeTables({add("00:01.000", "00:03.000", "[a]", "2000"), add("00:03.500", "00:05.000", "[b]", "1500"),
                            add("00:30.000", "00:32.000", "[c]", "2000")},
                           0);
    EXPECT_TRUE(t.UpperLineList.contains(QStringLiteral("c")));
    EXPECT_FALSE(t.LowerLineList.contains(QStringLiteral("c")));
    // c shows from 25 s, five seconds ahead of its start, while the gap before it is measured from
    // b's end at 5 s.
    EXPECT_EQ(t.UpperLineTimes[t.UpperLineList.indexOf(QStringLiteral("c"))], 25 * S);
    EXPECT_EQ(t.SungTextTimes[t.SungTextList.indexOf(QStringLiteral("0c"))], 30 * S);

    // Exactly 20 s: nothing is inserted.
    t = BuildKaraokeTables(
        {add("00:01.000", "00:03.000", "[a]", "2000"), add("00:23.000", "00:25.000", "[b]", "2000")}, 0);
    // The gap has to exceed 20 s; here b keeps the lower track and shows from 1 s together with a.
    EXPECT_TRUE(t.CountdownList.isEmpty());
    expectTable("upper", t.UpperLineTimes, t.UpperLineList, {{1 * S, 3 * S}, {"a", ""}});
    expectTable("lower", t.LowerLineTimes, t.LowerLineList, {{1 * S, 25 * S}, {"b", ""}});
}

TEST(KaraokeTables, TimeOffsetAndDelayShiftEveryTime) {
    const QString line = add("00:01.200", "00:03.950", "[Hello ][world]", "1250,1500");
    struct Case {
        const char* name;
        QStringList extra;
        int64_t delay;
        int64_t shift;
    };
    // The offset is in milliseconds and the delay in table units: -200 ms with a 1 s delay moves
    // every time by 800 ms. Spaces around := are optional, and an offset that is no number leaves
    // times where they were.
    const Case cases[] = {
        {"offset", {"karaoke.TimeOffset := 500;"}, 0, 500 * MS},
        {"offset and delay", {"karaoke.TimeOffset:=-200;"}, 1 * S, 800 * MS},
        {"the last offset wins", {"karaoke.TimeOffset := 100;", "karaoke.TimeOffset := 300;"}, 0, 300 * MS},
        {"offset that is no number", {"karaoke.TimeOffset := soon;"}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KaraokeTables t = BuildKaraokeTables(c.extra + QStringList{line}, c.delay);
        EXPECT_EQ(t.SungTextTimes, (std::vector<int64_t>{1200 * MS + c.shift, 2450 * MS + c.shift, 3950 * MS + c.shift}));
        EXPECT_EQ(t.UpperLineTimes, (std::vector<int64_t>{1200 * MS + c.shift, 3950 * MS + c.shift}));
    }
}

// Kanji and traditional characters are drawn as the file has them: mapping
// them to simplified forms turned 漢字 into 汉字 and Japanese 僕 into 仆.
TEST(KaraokeTables, TextKeepsTheCharactersOfTheFile) {
    testing_support::TempDir dir;
    // Unbracketed characters are one unit each, so 漢字歌詞 takes four durations and [僕は]愛國 takes
    // three.
    const QString script = add("00:01.000", "00:03.000", "漢字歌詞", "500,500,500,500") + "\r\n" +
                           add("00:03.000", "00:05.000", "[僕は]愛國", "1000,500,500") + "\r\n";
    // Written as UTF-16LE with a byte-order mark and read through LoadKaraokeTables, so decoding
    // from the file is checked as well.
    const QString ksc = dir.write("song.ksc", QByteArray("\xFF\xFE", 2) + QStringEncoder(QStringEncoder::Utf16LE)(script));
    const KaraokeTables t = LoadKaraokeTables(LyricSong{ksc, 0, 60 * S});
    EXPECT_EQ(t.UpperLineList, (QStringList{"漢字歌詞", ""}));
    EXPECT_EQ(t.LowerLineList, (QStringList{"僕は愛國", ""}));
    EXPECT_EQ(t.SungTextList, (QStringList{"0漢", "0漢字", "0漢字歌", "0漢字歌詞", "0", "1僕は", "1僕は愛", "1僕は愛國", "1"}));
}

TEST(KaraokeTables, BadLinesAreSkipped) {
    const QString good = add("00:01.000", "00:02.000", "[ok]", "1000");
    QString manyUnits;
    QStringList durations;
    // The loop runs up to MaxKaraokeUnits inclusive, one unit over the limit, with a duration for
    // each.
    for (int i = 0; i <= MaxKaraokeUnits; ++i) {
        manyUnits += QLatin1Char('x');
        durations += QStringLiteral("1");
    }
    // Each is dropped: too few fields, no closing parenthesis, no parentheses at all, a comment,
    // an offset without :=, too many units, and a text of MaxLyricLineLength characters.
    const QStringList bad = {
        "karaoke.add('00:01.000');",
        "karaoke.add('00:01.000', '00:02.000');",
        "karaoke.add('00:01.000', '00:02.000', 'no end', '1'",
        "karaoke.add 00:01.000",
        "// a comment",
        "karaoke.TimeOffset 500",
        add("00:01.000", "00:02.000", manyUnits, durations.join(',').toLatin1().constData()),
        "karaoke.add('00:01.000', '00:02.000', '" + QString(MaxLyricLineLength, 'y') + "', '1');",
    };
    const KaraokeTables alone = BuildKaraokeTables({good}, 0);
    // Bad lines on both sides of the good one must change nothing: no time moves and the good line
    // keeps the upper track.
    const KaraokeTables mixed = BuildKaraokeTables(bad + QStringList{good} + bad, 0);
    EXPECT_EQ(mixed.UpperLineList, alone.UpperLineList);
    EXPECT_EQ(mixed.UpperLineTimes, alone.UpperLineTimes);
    EXPECT_EQ(mixed.SungTextList, alone.SungTextList);
    EXPECT_EQ(mixed.SungTextTimes, alone.SungTextTimes);
    EXPECT_TRUE(mixed.LowerLineList.isEmpty());
    EXPECT_TRUE(BuildKaraokeTables(bad, 0).empty());
    EXPECT_TRUE(BuildKaraokeTables({}, 0).empty());
}

// Lines whose times cannot be placed are skipped, and the rest still plays.
TEST(KaraokeTables, LinesThatCannotBePlacedAreSkipped) {
    const QStringList good = {add("00:01.000", "00:04.000", "[one]", "3000"),
                              add("00:05.000", "00:07.000", "[tw][o]", "1000,1000"),
                              add("00:08.000", "00:09.000", "[three]", "1000")};
    // End before start, a start or end that does not parse, a start before zero, a start earlier
    // than the line before it, and times with no minutes-and-seconds form.
    const QStringList unplaceable = {
        add("09:56.000", "00:03.000", "[ends before it starts]", "500"),
        add("0x:04.000", "00:06.000", "[start is no time]", "500"),
        add("00:04.000", "0x:06.000", "[end is no time]", "500"),
        add("-00:01.000", "00:02.000", "[starts before the song]", "500"),
        add("00:00.500", "00:00.900", "[goes back in time]", "500"),
        add("4", "5", "[bare numbers]", "500"),
    };
    testing_support::TempDir dir;
    const auto load = [&](const QStringList& lines) {
        LyricSong song;
        song.LrcFileName = dir.write(QStringLiteral("song.ksc"), lines.join(QStringLiteral("\r\n")).toUtf8());
        return LoadKaraokeTables(song);
    };
    const KaraokeTables alone = load(good);
    // Baseline without bad lines: one and three share the upper track and two takes the lower.
    ASSERT_EQ(alone.UpperLineList, (QStringList{"one", "three", ""}));
    for (const QString& bad : unplaceable) {
        SCOPED_TRACE(bad.toStdString());
        // The bad line sits right after the first upper-track line, before two.
        const KaraokeTables t = load({good[0], bad, good[1], good[2]});
        expectTable("countdown", t.CountdownTimes, t.CountdownList, {alone.CountdownTimes, alone.CountdownList});
        expectTable("upper", t.UpperLineTimes, t.UpperLineList, {alone.UpperLineTimes, alone.UpperLineList});
        expectTable("lower", t.LowerLineTimes, t.LowerLineList, {alone.LowerLineTimes, alone.LowerLineList});
        expectTable("sung", t.SungTextTimes, t.SungTextList, {alone.SungTextTimes, alone.SungTextList});
    }
}

// Lines that overlap (units sung past the next line's start, a long line on
// one track) still give tables in time order, which the output hook walks forward.
TEST(KaraokeTables, EveryTableIsInTimeOrder) {
    const QStringList lines = {
        add("00:10.000", "00:30.000", "[long][line]", "1000,30000"),
        add("00:12.000", "00:13.000", "[short]", "1000"),
        add("00:12.500", "00:14.000", "[starts][early]", "5000,5000"),
        add("00:40.000", "00:41.000", "[after a gap]", "1000"),
    };
    // A delay of -11 s moves the first line to before zero; 3 s moves everything later.
    for (const int64_t delay : {int64_t(0), -11 * S, 3 * S}) {
        SCOPED_TRACE(delay);
        const KaraokeTables t = BuildKaraokeTables(lines, delay);
        // Two units plus a clear, one plus a clear, two plus a clear and one plus a clear make
        // ten; the 30 s unit runs past the following lines, and the third line starts before the
        // second ends.
        EXPECT_EQ(t.SungTextList.size(), 10);
        for (const std::vector<int64_t>* times : {&t.CountdownTimes, &t.UpperLineTimes, &t.LowerLineTimes,
                                                  &t.SungTextTimes})
            EXPECT_TRUE(std::is_sorted(times->begin(), times->end())) << ::testing::PrintToString(*times);
    }
}

TEST(AksFile, ScramblerMatchesTheByteRule) {
    // By hand: byte 0 has n = 1, A = 0x3C - 1, stored = plain - A; byte 1 has
    // n = 2, B = 0x59 + 1 + 2, stored = plain + B.
    EXPECT_EQ(scrambledAks(QByteArray("\xFF\xFE", 2)), testing_support::hexBytes("41 4B 53 31 30 3C 59 C4 5A"));

    // Stored zeros: the counter restarts at every block of 10000 while A and
    // B run on (sum 1..10000 = 8 mod 256, so A = 0x34 before byte 10000).
    const QByteArray plain = DescrambleAksBody(QByteArray(10001, '\0'));
    EXPECT_EQ(uint8_t(plain[0]), 0x3B);
    EXPECT_EQ(uint8_t(plain[1]), 0xA4);
    EXPECT_EQ(uint8_t(plain[10000]), 0x33);
}

TEST(AksFile, ReadsBothForms) {
    testing_support::TempDir dir;
    QStringList body;
    for (int i = 0; i < 300; ++i)  // more than one block of 10000 bytes
        body += QStringLiteral("'00:%1.200', '00:%1.950', '[歌 ][%2]', '250,500'")
                    .arg(i % 60, 2, 10, QLatin1Char('0'))
                    .arg(i);
    // The AKS body holds only argument lists; LoadAksFile must wrap each in karaoke.add( and ); to
    // match these lines.
    QStringList wrapped;
    for (const QString& line : body) wrapped += "karaoke.add(" + line + ");";

    const QByteArray legacyText = "'00:01.000', '00:02.000', '[ab]', '1000'\r\n'00:03.000', '00:04.000', 'c', '1000'";
    struct Case {
        const char* name;
        QByteArray file;
        QStringList lines;
    };
    // Other version digits still read, but changed seed bytes give nothing, as do a header cut to
    // four bytes, an older stream that will not inflate or decode, and an empty file.
    const Case cases[] = {
        {"AKS10", scrambledAks(aksBody(body)), wrapped},
        {"other version digits", scrambledAks(aksBody(body), "AKS12"), wrapped},
        {"other seeds", scrambledAks(aksBody(body), "AKS10", 0x3D, AksSeedB), {}},
        {"header only", QByteArray("AKS1"), {}},
        {"older form",
         legacyAks(legacyHex(legacyText, 0xA7)),
         {"karaoke.add('00:01.000', '00:02.000', '[ab]', '1000');",
          "karaoke.add('00:03.000', '00:04.000', 'c', '1000');"}},
        {"older form that does not inflate", QByteArray("\x10\0\0\0garbage!", 12), {}},
        {"older form whose text is no hex", legacyAks("00GG11"), {}},
        {"empty", QByteArray(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadAksFile(dir.write(QStringLiteral("song.aks"), c.file)), c.lines);
    }
    EXPECT_TRUE(LoadAksFile(dir.file(QStringLiteral("missing.aks"))).isEmpty());
}

TEST(AksFile, LegacyTextAndInflate) {
    struct Case {
        const char* hex;
        std::optional<QByteArray> text;
    };
    // A lone seed pair decodes to empty text, while an empty string or a pair that is not hex
    // gives no result.
    const Case cases[] = {
        {"0017", QByteArray("A")},   // 0x41 + 0 = 0x41, XOR 'V'
        {"001736", QByteArray("AB")},
        {"F047", QByteArray(" ")},   // wraps: 0x11 - 0xF0 + 255 = 0x20
        {"00", QByteArray()},
        {"0G", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(DecodeLegacyAksText(c.hex), c.text);
    }
    const QByteArray longText(100, 'k');  // the key cycles
    EXPECT_EQ(DecodeLegacyAksText(legacyHex(longText, 0x00)), longText);

    const QByteArray data("inflated bytes");
    QByteArray shortLength = legacyAks(data);
    // The little-endian length decides how much is returned: lowering it to 8 returns only the
    // first eight inflated bytes.
    shortLength[0] = 8;
    EXPECT_EQ(InflateAksStream(legacyAks(data)), data);
    EXPECT_EQ(InflateAksStream(shortLength), data.left(8));
    EXPECT_EQ(InflateAksStream(QByteArray()), QByteArray());
    QByteArray huge = legacyAks(data);
    // A top length byte of 0x7F asks for far more than the stream holds and yields nothing, as
    // does a stream missing its last ten bytes.
    huge[3] = char(0x7F);
    EXPECT_EQ(InflateAksStream(huge), std::nullopt);
    QByteArray cut = legacyAks(data);
    cut.chop(10);
    EXPECT_EQ(InflateAksStream(cut), std::nullopt);
}

TEST(KaraokeFile, LoadKscFileReadsTheSongsScript) {
    testing_support::TempDir dir;
    const QString script = add("00:01.000", "00:02.000", "[ok]", "1000") + "\r\n" + "not a script line\r\n";
    const QString wide = dir.write("a.KSC", QByteArray("\xFF\xFE", 2) + QStringEncoder(QStringEncoder::Utf16LE)(script));
    const QString aks = dir.write("b.aks", scrambledAks(aksBody({"'00:01.000', '00:02.000', '[ok]', '1000'"})));
    const QString lrc = dir.write("c.lrc", script.toUtf8());
    const std::vector<LyricSong> songs = {
        {wide, 0, 60 * S}, {aks, 0, 60 * S}, {lrc, 0, 60 * S}, {dir.file("missing.ksc"), 0, 60 * S}, {{}, 0, 60 * S}};
    struct Case {
        int index;
        bool loaded;
    };
    // Index 2 is a UTF-8 .lrc file and is not read as a script; 3 is missing, 4 has an empty path,
    // and 5 and -1 lie outside the list. The uppercase .KSC extension still loads.
    const Case cases[] = {{0, true}, {1, true}, {2, false}, {3, false}, {4, false}, {5, false}, {-1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        LyricState state;
        // Stale values go in first; every call, loaded or not, must reset the index and drop the
        // old countdown.
        state.karaoke.CountdownList = QStringList{"old"};
        state.karaoke.SungTextIndex = 4;
        LoadKscFile(state, songs, c.index);
        EXPECT_EQ(state.karaoke.SungTextIndex, 0);
        EXPECT_FALSE(state.karaoke.CountdownList.contains(QStringLiteral("old")));
        EXPECT_EQ(state.karaoke.UpperLineList, c.loaded ? QStringList({"ok", ""}) : QStringList());
    }
}

}  // namespace
