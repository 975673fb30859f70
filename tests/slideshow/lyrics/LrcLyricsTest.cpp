/*
 * Tests the LRC lyrics code: parsing and formatting time tags, expanding tagged lines, building
 * the time table for a song, reading a song's lyric file, parsing and writing lyric style strings,
 * and the ExportLyrics hooks. Times are whole microseconds throughout. BuildLrcTable turns raw
 * lines into sorted times and texts, closed by an empty entry. SetLRC reads a song's file into a
 * LyricState and runs it through BuildLrcTable. ExportLyrics drives that shared state, holding
 * song changes back until the frame at which each song starts.
 */
#include "slideshow/lyrics/LrcLyrics.h"

#include <gtest/gtest.h>

#include <QStringEncoder>

#include "slideshow/lyrics/LyricHooks.h"
#include "slideshow/project/MyRec.h"
#include "tests/support/FfmpegLrcTimes.h"
#include "tests/support/TempDir.h"

namespace {

// One second in the parser's time unit: a bare tag such as "1250" counts as milliseconds and gives
// 1250000, so times are microseconds.
constexpr int64_t S = 1000000;

// Puts the FF FE byte order mark in front of the UTF-16LE text, so SetLRC's reading of wide files
// can be tested beside UTF-8.
QByteArray utf16le(const QString& text) {
    QByteArray out("\xFF\xFE", 2);
    return out + QStringEncoder(QStringEncoder::Utf16LE)(text);
}

TEST(LrcTime, ParsesEveryTagForm) {
    struct Case {
        const char* text;
        int64_t expected;
    };
    // The fraction is read as a decimal fraction, not as hundredths: "12.3" is 12.3 s (12300000)
    // and "12.03" is 12.03 s. Out-of-range results are clamped to ±99 hours, not wrapped.
    const Case cases[] = {
        // After a dot, a decimal fraction of the second.
        {"00:12.34", 12340000},
        {"00:12.340", 12340000},
        {"00:12.3", 12300000},
        {"00:12.03", 12030000},
        {"00:12.003", 12003000},
        {"01:02:03.5", (3600 + 120 + 3) * S + 500000},
        {"01:02:03.500", (3600 + 120 + 3) * S + 500000},
        {"1250", 1250000},                           // bare: milliseconds
        {"80", 80000},
        {"02:05", 125 * S},
        {"00:12.3456", 12345000},                    // at most three fraction digits
        {"xx:12.50", 12500000},                      // a part that is no number is 0
        {"ti:Song", 0},
        {"", 0},
        {"-1:00.00", -60 * S},
        // Times are bounded at 99 hours, so that no sum on them can overflow.
        {"99:59:59.999", 99 * 3600 * S},
        {"9223372036854775807", 99 * 3600 * S},
        {"99999999999999999999:99999999999999:9999999999.999", 99 * 3600 * S},
        {"-9999999:00.00", -99 * 3600 * S},
    };
    // SCOPED_TRACE puts the tag text into any failure message, so the failing case can be found in
    // the table.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseLrcTime(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(LrcTime, FormatsTagsAndTimeTexts) {
    struct Case {
        int64_t time;
        const char* tag;
        const char* shortText;
        const char* longText;
    };
    // The tag is minutes:seconds.milliseconds and shows no hour field: 1 h 2 min 3 s gives
    // [01:02:03.005]. The short text drops the hours (02:03.005) and the long text always shows
    // them. Sub-millisecond digits are cut: 5999 µs gives .005. A negative time prints as zero.
    const Case cases[] = {
        {12340000, "[00:12.340]", "00:12.340", "00:00:12.340"},
        {(3600 + 120 + 3) * S + 5999, "[01:02:03.005]", "02:03.005", "01:02:03.005"},
        {59 * 60 * S + 59 * S + 999999, "[59:59.999]", "59:59.999", "00:59:59.999"},
        {-1, "[00:00.000]", "00:00.000", "00:00:00.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(FormatLrcTime(c.time), QString::fromUtf8(c.tag));
        EXPECT_EQ(FormatLyricTime(true, c.time), QString::fromUtf8(c.shortText));
        EXPECT_EQ(FormatLyricTime(false, c.time), QString::fromUtf8(c.longText));
        if (c.time >= 0) {
            // Round trip without the brackets: parsing gives the time cut to whole milliseconds,
            // e.g. 3723005999 comes back as 3723005000.
            EXPECT_EQ(ParseLrcTime(FormatLrcTime(c.time).mid(1).chopped(1)), c.time / 1000 * 1000);
        }
    }
}

TEST(LrcLine, ExpandsOneEntryPerTimeTag) {
    struct Case {
        const char* line;
        QStringList expected;
    };
    // One entry is made per leading time tag, each keeping its own tag. Here "[xx]" after a time
    // tag stays part of the text. Header tags, untagged lines, text before the first tag, and a
    // negative time add nothing.
    const Case cases[] = {
        {"[00:10.00][00:20.00]chorus", {"[00:10.00]chorus", "[00:20.00]chorus"}},
        {"[00:12.34][xx]Text", {"[00:12.34][xx]Text"}},
        {"[ti:Song]", {}},
        {"[offset:500]", {}},
        {"[00:01.00]", {"[00:01.00]"}},
        {"no tag at all", {}},
        {"text [00:01.00]", {}},
        {"[-1:00.00]skipped", {}},  // a negative time is no entry
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The list starts with "kept" to show that ExpandLrcLine appends to the list and does not
        // clear it.
        QStringList list{QStringLiteral("kept")};
        ExpandLrcLine(QString::fromUtf8(c.line), list);
        EXPECT_EQ(list, QStringList{QStringLiteral("kept")} + c.expected);
    }
}

TEST(LrcTable, TimesShiftedByOffsetAndDelay) {
    const QStringList body = {QStringLiteral("[00:10.00]one"), QStringLiteral("[00:20.00]two")};
    struct Case {
        const char* name;
        QStringList extra;
        int64_t delay;
        int64_t shift;
    };
    // The shift is the delay minus the offset in microseconds. For example, 1000000 - 500 × 1000 =
    // 500000; [offset:-500] gives +500000. Only the last offset tag counts, and an offset that is
    // no number shifts nothing.
    const Case cases[] = {
        {"none", {}, 0, 0},
        // A positive offset shows the lines sooner; the song's delay moves them later.
        {"offset and delay", {QStringLiteral("[offset:500]")}, 1 * S, 500000},
        {"negative offset", {QStringLiteral("[offset:-500]")}, 0, 500000},
        {"the last offset wins", {QStringLiteral("[offset:100]"), QStringLiteral("[offset:300]")}, 0, -300000},
        {"offset that is no number", {QStringLiteral("[offset:abc]")}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table ends with an empty entry 20 s after the last line: 20 s + 20 s = 40 s here,
        // moved by the same shift as the lines.
        const LrcLineTable t = BuildLrcTable(c.extra + body, c.delay, 200 * S);
        // The count includes the closing entry.
        ASSERT_EQ(t.LrcCount, 3);
        EXPECT_EQ(t.LrcTimes, (std::vector<int64_t>{10 * S + c.shift, 20 * S + c.shift, 40 * S + c.shift}));
        EXPECT_EQ(t.LrcTexts, (QStringList{"one", "two", ""}));
        EXPECT_EQ(t.LrcIndex, 0);
    }
}

TEST(LrcTable, SortsExpandsDropsAndCloses) {
    struct Case {
        const char* name;
        QStringList lines;
        int64_t duration;
        std::vector<int64_t> times;
        QStringList texts;
    };
    // Entries are sorted by time after expansion, and surrounding blanks are trimmed from the
    // text. The closing entry is capped at the song's last millisecond, duration − 1000 µs =
    // 199999000. A line at or after the duration (03:20 = 200 s) is dropped. With no time lines
    // there is no closing entry.
    const Case cases[] = {
        {"two tags share a text; sorted; header dropped",
         {"[ti:Song]", "[ar:Someone]", "  [00:30.00]b  ", "[00:10.00][00:50.00]a"},
         200 * S,
         {10 * S, 30 * S, 50 * S, 70 * S},
         {"a", "b", "a", ""}},
        {"last line near the end: closing in the song's last millisecond",
         {"[00:10.00]a", "[03:10.00]b"},
         200 * S,
         {10 * S, 190 * S, 199999000},
         {"a", "b", ""}},
        {"lines at or after the end are dropped",
         {"[00:10.00]a", "[03:20.00]at the end", "[03:30.00]after"},
         200 * S,
         {10 * S, 199999000},
         {"a", ""}},
        {"mixed digit layouts still come in time order",
         {"[00:09.5]late", "[00:09.10]early"},
         200 * S,
         {9100000, 9500000, 29500000},
         {"early", "late", ""}},
        {"a line in the last second shows until the song ends",
         {"[03:19.50]last"},
         200 * S,
         {199500000, 199999000},
         {"last", ""}},
        {"no time lines: empty", {"[ti:x]", "plain text"}, 200 * S, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A delay of 0 leaves the shift to offset tags, of which these cases have none.
        const LrcLineTable t = BuildLrcTable(c.lines, 0, c.duration);
        EXPECT_EQ(t.LrcTimes, c.times);
        EXPECT_EQ(t.LrcTexts, c.texts);
        EXPECT_EQ(t.LrcCount, int(c.times.size()));
    }
}

TEST(LrcTable, NegativeTimesStartAtZeroAndStayAscending) {
    const LrcLineTable t =
        BuildLrcTable({QStringLiteral("[offset:1000]"), "[00:00.20]a", "[00:00.50]b", "[00:05.00]c"}, 0, 60 * S);
    EXPECT_EQ(t.LrcTimes, (std::vector<int64_t>{0, 0, 4 * S, 24 * S}));
}

TEST(LrcTable, UntrustedSizesAreBounded) {
    QStringList lines;
    // One character past the allowed length after the tag: this line contributes no entry, since
    // the counts below hold only "y" entries and the closing one.
    lines.push_back(QStringLiteral("[00:01.00]") + QString(MaxLyricLineLength, QLatin1Char('x')));  // too long
    QString manyTags;
    for (int i = 0; i < 400; ++i) manyTags += QStringLiteral("[00:02.00]");
    // 30 × 400 tags would expand to 12000 entries; the table keeps MaxLyricLines of them.
    for (int i = 0; i < 30; ++i) lines.push_back(manyTags + QStringLiteral("y"));
    const LrcLineTable t = BuildLrcTable(lines, 0, 60 * S);
    EXPECT_EQ(t.LrcCount, MaxLyricLines + 1);  // the entries, then the closing one
    EXPECT_EQ(t.LrcTexts.count(QStringLiteral("y")), MaxLyricLines);
}

TEST(LrcFile, SetLrcReadsTheSongsFile) {
    testing_support::TempDir dir;
    const QString text = QStringLiteral("[ti:t]\r\n[00:01.00]こんにちは\r\n[00:02.00]世界\r\n");
    const QString utf8 = dir.write("a.lrc", text.toUtf8());
    const QString wide = dir.write("b.LRC", utf16le(text));
    const QString karaoke = dir.write("c.ksc", text.toUtf8());
    // UTF-8 with CRLF endings, UTF-16LE with a BOM and an upper-case .LRC name, a .ksc file, a
    // missing file and an empty name, each with a 100 s duration.
    std::vector<LyricSong> songs = {
        {utf8, 0, 100 * S}, {wide, 0, 100 * S}, {karaoke, 0, 100 * S}, {dir.file("missing.lrc"), 0, 100 * S},
        {QString(), 0, 100 * S},
    };
    struct Case {
        int index;
        int count;
    };
    // Index 5 is one past the last song and −1 is negative; both give an empty table, like the
    // .ksc file, the missing file and the empty name.
    const Case cases[] = {{0, 3}, {1, 3}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {-1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        LyricState state;
        // Stale values before the call show that SetLRC resets the count and the index whether or
        // not a table is read.
        state.lines.LrcCount = 7;
        state.lines.LrcIndex = 2;
        SetLRC(state, songs, c.index);
        EXPECT_EQ(state.lines.LrcCount, c.count);
        EXPECT_EQ(state.lines.LrcIndex, 0);
        if (c.count == 3) {
            EXPECT_EQ(state.lines.LrcTexts, (QStringList{"こんにちは", "世界", ""}));
            // Closing entry: last line at 2 s plus 20 s.
            EXPECT_EQ(state.lines.LrcTimes, (std::vector<int64_t>{1 * S, 2 * S, 22 * S}));
        }
    }
}

// A positive offset makes the lines appear sooner, as FFmpeg's own LRC reader
// reads it.
TEST(LrcFile, OffsetTagMovesLinesAsFfmpegReadsIt) {
    testing_support::TempDir dir;
    struct Case {
        const char* name;
        const char* offset;
        std::vector<int64_t> times;  // the lines, without the closing entry
    };
    const Case cases[] = {
        {"positive: sooner", "[offset:500]", {9500000, 19500000}},
        {"negative: later", "[offset:-250]", {10250000, 20250000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // c.offset[8] is the first character after "[offset:", so the sign picks a distinct file
        // name for each case.
        const QString file = dir.write(QStringLiteral("%1.lrc").arg(c.offset[8] == '-' ? "late" : "soon"),
                                       (QString::fromLatin1(c.offset) + "\n[00:10.00]one\n[00:20.00]two\n").toUtf8());
        LyricState state;
        SetLRC(state, std::vector<LyricSong>{{file, 0, 100 * S}}, 0);
        ASSERT_EQ(state.lines.LrcCount, 3);
        // Only the two lyric lines; the closing entry is left out.
        const std::vector<int64_t> ours(state.lines.LrcTimes.begin(), state.lines.LrcTimes.begin() + 2);
        EXPECT_EQ(ours, c.times);
        // FFmpeg's reader moves the lines the same way (its step differs in size).
        const std::vector<int64_t> theirs = testing_support::ffmpegLrcTimes(file);
        ASSERT_EQ(theirs.size(), 2u);
        // Only the direction of the move is compared with FFmpeg, and that neither result stays at
        // the unshifted time, because the two readers move lines by different amounts.
        for (size_t i = 0; i < 2; ++i) {
            const int64_t plain = int64_t(i + 1) * 10 * S;
            EXPECT_EQ(theirs[i] < plain, ours[i] < plain) << i;
            EXPECT_NE(theirs[i], plain) << i;
        }
    }
}

TEST(LyricsStyle, LineAndKaraokeStrings) {
    LyricStyleSettings s;
    s.Lrc.ShadowMode = 1;
    s.Lrc.ShadowColor = 0x123456;
    const LyricStyleSettings before = s;

    // Form 0 holds nine fields after the dash: name, size, style, position, shadow, fColor,
    // tColor, direction and alpha. Fields not in the string, such as ShadowMode and ShadowColor,
    // and the whole Ksc set are left untouched.
    ASSERT_TRUE(SetLrcProperty(s, QStringLiteral("0-Noto Sans|36|2|8|4|255|65280|1|80")));
    EXPECT_EQ(s.Lrc.Name, QStringLiteral("Noto Sans"));
    EXPECT_EQ(s.Lrc.Size, 36);
    EXPECT_EQ(s.Lrc.Style, 2);
    EXPECT_EQ(s.Lrc.Position, 8);
    EXPECT_EQ(s.Lrc.Shadow, 4);
    EXPECT_EQ(s.Lrc.fColor, 255);
    EXPECT_EQ(s.Lrc.tColor, 65280);
    EXPECT_EQ(s.Lrc.Direction, 1);
    EXPECT_EQ(s.Lrc.AlphaValue, 80);
    EXPECT_EQ(s.Lrc.ShadowMode, 1);  // not part of the string
    EXPECT_EQ(s.Lrc.ShadowColor, 0x123456);
    EXPECT_EQ(s.Ksc, before.Ksc);

    // The short karaoke form, and "2-" (made beside an AKS file) is karaoke too.
    s.Ksc.ShadowColor = 7;
    s.Ksc.AfterShadowColor = 7;
    s.Ksc.ShadowMode = 7;
    // The ten-field karaoke form carries no shadow fields. It sets ShadowColor to 0,
    // AfterShadowColor to 0xFFFFFF and ShadowMode to 0, whatever they held before.
    ASSERT_TRUE(SetLrcProperty(s, QStringLiteral("2-K|40|1|3|11|12|13|14|2|60")));
    EXPECT_EQ(s.Ksc.Name, QStringLiteral("K"));
    EXPECT_EQ(s.Ksc.AfterfColor, 11);
    EXPECT_EQ(s.Ksc.AftertColor, 12);
    EXPECT_EQ(s.Ksc.fColor, 13);
    EXPECT_EQ(s.Ksc.tColor, 14);
    EXPECT_EQ(s.Ksc.Direction, 2);
    EXPECT_EQ(s.Ksc.AlphaValue, 60);
    EXPECT_EQ(s.Ksc.ShadowColor, 0);
    EXPECT_EQ(s.Ksc.AfterShadowColor, 0xFFFFFF);
    EXPECT_EQ(s.Ksc.ShadowMode, 0);
    EXPECT_EQ(s.Lrc.AlphaValue, 80);  // the line lyrics keep theirs

    // The thirteen-field karaoke form also sets ShadowColor, AfterShadowColor and ShadowMode from
    // its last three fields.
    ASSERT_TRUE(SetLrcProperty(s, QStringLiteral("1-K|40|1|3|11|12|13|14|2|60|21|22|1")));
    EXPECT_EQ(s.Ksc.ShadowColor, 21);
    EXPECT_EQ(s.Ksc.AfterShadowColor, 22);
    EXPECT_EQ(s.Ksc.ShadowMode, 1);

    const LyricStyleSettings now = s;
    // An empty string is accepted and changes neither set.
    ASSERT_TRUE(SetLrcProperty(s, QString()));
    EXPECT_EQ(s.Lrc, now.Lrc);
    EXPECT_EQ(s.Ksc, now.Ksc);
}

TEST(LyricsStyle, MadeStringsReadBack) {
    LyricStyleSettings made;
    made.Lrc = {QStringLiteral("Font A"), 33, 3, 5, 2, 0, 0x00FF00, 0x0000FF, 3, 40, 0};
    made.Ksc.Name = QStringLiteral("Font B");
    made.Ksc.Size = 44;
    made.Ksc.AfterShadowColor = 0x010203;
    made.Ksc.ShadowMode = 1;
    made.Ksc.Direction = 3;
    // Colours are written in decimal, so 0x00FF00 appears as 65280 and 0x0000FF as 255.
    EXPECT_EQ(LineLyricsStyle(made.Lrc), QStringLiteral("0-Font A|33|3|5|2|65280|255|3|40"));
    LyricStyleSettings read;
    ASSERT_TRUE(SetLrcProperty(read, LineLyricsStyle(made.Lrc)));
    ASSERT_TRUE(SetLrcProperty(read, KaraokeLyricsStyle(made.Ksc)));
    // Lrc is compared field by field because the string does not carry every field. Ksc must come
    // back whole.
    EXPECT_EQ(read.Lrc.Name, made.Lrc.Name);
    EXPECT_EQ(read.Lrc.Size, made.Lrc.Size);
    EXPECT_EQ(read.Lrc.tColor, made.Lrc.tColor);
    EXPECT_EQ(read.Lrc.AlphaValue, made.Lrc.AlphaValue);
    EXPECT_EQ(read.Ksc, made.Ksc);
    // The second argument sets the form digit that goes before the dash.
    EXPECT_TRUE(KaraokeLyricsStyle(made.Ksc, QLatin1Char('2')).startsWith(QStringLiteral("2-Font B|44|")));
}

TEST(LyricsStyle, StringsThatDoNotReadChangeNothing) {
    // Each string here must make SetLrcProperty return false and leave both style sets as they
    // were. The last one has a size too large for an int.
    const char* bad[] = {
        "x-A|1|2|3|4|5|6|7|8",           // form is no number
        "0-A|1|2|3|4|5|6|7",             // a field missing
        "0-A|1|2|3|4|5|6|7|8|9",         // one left over
        "0-A|big|2|3|4|5|6|7|8",         // no number
        "0-A|1|2|3|4|5|6|7|",            // empty last field
        "1-A|1|2|3|4|5|6|7|8|9|10",      // karaoke: neither the short nor the full form
        "1-A|1|2|3|4|5|6|7|8|9|10|11|x", // full form, last field no number
        "1-A|99999999999|2|3|4|5|6|7|8|9",
    };
    for (const char* style : bad) {
        SCOPED_TRACE(style);
        LyricStyleSettings s;
        s.Lrc.Size = 17;
        s.Ksc.Size = 18;
        const LyricStyleSettings before = s;
        EXPECT_FALSE(SetLrcProperty(s, QString::fromUtf8(style)));
        EXPECT_EQ(s.Lrc, before.Lrc);
        EXPECT_EQ(s.Ksc, before.Ksc);
    }
}

TEST(LyricHooksForExport, SongChangesRebuildTheSharedTables) {
    testing_support::TempDir dir;
    // The .ksc line gives a karaoke table whose upper line is "ab", without the brackets, followed
    // by an empty closing entry.
    const QString lrc = dir.write("one.lrc", QByteArray("[00:01.00]line\n"));
    const QString ksc =
        dir.write("two.ksc", QByteArray("karaoke.add('00:01.000', '00:02.000', '[ab]', '1000');\n"));
    MyRecList list;
    for (const QString& file : {lrc, ksc}) {
        PMyRec song = list.append();
        song->LrcFileName = file;
        song->MusicDuration = 60 * S;
    }
    auto state = std::make_shared<LyricState>();
    // LyricSongs builds song entries from each record's LrcFileName and MusicDuration. The hooks
    // write into the shared state, which the test reads directly.
    ExportLyrics hooks(state, LyricSongs(list));

    hooks.LoadKscFile(0);
    hooks.SetLRC(0);
    hooks.SetLrcProperty(QStringLiteral("0-F|20|0|1|2|3|4|0|50"));
    EXPECT_EQ(state->lines.LrcCount, 2);
    EXPECT_TRUE(state->karaoke.empty());
    EXPECT_EQ(state->style.Lrc.Size, 20);

    state->lines.LrcIndex = 1;
    hooks.LoadKscFile(1);
    hooks.SetLRC(1);
    // "1-oops" fails to parse, so the size of 20 set for the first song stays.
    hooks.SetLrcProperty(QStringLiteral("1-oops"));  // keeps the current style
    // A .ksc song gives no line table, and loading it clears the line index as well.
    EXPECT_EQ(state->lines.LrcCount, 0);
    EXPECT_EQ(state->lines.LrcIndex, 0);
    EXPECT_EQ(state->karaoke.UpperLineList, (QStringList{"ab", ""}));
    EXPECT_EQ(state->style.Lrc.Size, 20);

    state->karaoke.SungTextIndex = 2;
    state->karaoke.UpperLineIndex = 1;
    state->lines.LrcIndex = 3;
    // ResetLyricPositions zeroes the karaoke and line scan positions but keeps the tables loaded.
    hooks.ResetLyricPositions();
    EXPECT_EQ(state->karaoke.SungTextIndex, 0);
    EXPECT_EQ(state->karaoke.UpperLineIndex, 0);
    EXPECT_EQ(state->lines.LrcIndex, 0);
    EXPECT_EQ(state->karaoke.SungTextList.size(), 2);
}

// The audio read announces a song before its frames are drawn: the tables and
// the clock change with the first frame at or after the song's start.
TEST(LyricHooksForExport, ASongChangeWaitsForTheFrameOfItsTime) {
    testing_support::TempDir dir;
    MyRecList list;
    for (const char* name : {"one.lrc", "two.lrc"}) {
        PMyRec song = list.append();
        song->LrcFileName = dir.write(name, QByteArray("[00:01.00]") + name + "\n");
        song->MusicDuration = 60 * S;
    }
    auto state = std::make_shared<LyricState>();
    ExportLyrics hooks(state, LyricSongs(list));
    hooks.SetLRC(0);  // nothing pending: at once
    EXPECT_EQ(state->lines.LrcTexts.value(0), "one.lrc");

    // The first argument is the frame time at which the change takes effect, and the second is the
    // clock value songStartAt returns from then on. Calls made after it are queued until that
    // frame.
    hooks.SongStarts(5 * S, 4 * S);
    hooks.SetLRC(1);
    hooks.SetLrcProperty(QStringLiteral("0-F|20|0|1|2|3|4|0|50"));
    hooks.SongStarts(9 * S, 8 * S);
    hooks.SetLRC(0);
    // A frame before 5 s applies nothing: the first song's lines and style stay.
    EXPECT_EQ(hooks.songStartAt(5 * S - 1), 0);
    EXPECT_EQ(state->lines.LrcTexts.value(0), "one.lrc");
    EXPECT_NE(state->style.Lrc.Size, 20);

    // At the frame of 5 s the first queued change runs: the second song's lines and the style
    // queued with it.
    EXPECT_EQ(hooks.songStartAt(5 * S), 4 * S);
    EXPECT_EQ(state->lines.LrcTexts.value(0), "two.lrc");
    EXPECT_EQ(state->style.Lrc.Size, 20);

    // A frame past both changes takes them in order.
    state->lines.LrcIndex = 1;
    // Both queued changes run in order, so the table is the first song's again. The index is reset
    // by that later SetLRC.
    EXPECT_EQ(hooks.songStartAt(20 * S), 8 * S);
    EXPECT_EQ(state->lines.LrcTexts.value(0), "one.lrc");
    EXPECT_EQ(state->lines.LrcIndex, 0);
    // Nothing pending any more: a call is carried out at once.
    hooks.SetLRC(1);
    EXPECT_EQ(state->lines.LrcTexts.value(0), "two.lrc");
}

}  // namespace
