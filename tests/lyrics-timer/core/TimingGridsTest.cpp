/*
 * Checks how SetLyricsToINI lays lyrics into the two grids of a TimingGrids, how grids are cleared
 * and resized, and how ComposeScript turns the stamps in LyricsTimeStr into script lines. A lyric
 * row holds the unit count in column 0, then the text up to each unit, then the marker "|#|". Rows
 * "@", "@@" and "@@@" follow the last line. ComposeFixture's stamp fills a row's time cells, and
 * the last tests check that empty or out-of-order stamps are refused.
 */
#include <gtest/gtest.h>

#include "lyrics-timer/core/KaraokeScript.h"
#include "lyrics-timer/core/TimingGrids.h"
#include "platform/base/LegacyCodePage.h"

namespace {

// The code page decides which characters count as double-byte units and which lie outside it.
constexpr int Japanese = LegacyCodePage::Japanese;

// Reads every column of the row, so a shorter row shows empty cells after its marker.
QStringList rowTexts(const StringGrid& g, int row)
{
    QStringList out;
    for (int c = 0; c < g.colCount(); ++c)
        out << g.cell(c, row);
    return out;
}

TEST(TimingGrids, CutsKaraokeLinesIntoUnits)
{
    struct Case {
        const char* name;
        QString line;
        bool splitWithSpace;
        QStringList units;  // the text of every unit alone
    } cases[] = {
        {"double-byte characters, runs and spaces", QStringLiteral("あい うABC de"), false,
         {QStringLiteral("あ"), QStringLiteral("い "), QStringLiteral("う"), QStringLiteral("ABC "), QStringLiteral("de")}},
        {"words", QStringLiteral("I love you"), true, {"I ", "love ", "you"}},
        {"a second space is a unit", QStringLiteral("a  b"), true, {"a ", " ", "b"}},
        {"one letter", QStringLiteral("x"), false, {"x"}},
        {"spaces around the line are trimmed", QStringLiteral("  ab cd \t"), false, {"ab ", "cd"}},
        // Not in the code page: kept as it was, one byte wide in the cut.
        {"character outside the code page", QStringLiteral("aé b"), false, {QStringLiteral("aé "), "b"}},
        {"letters beside a double-byte character", QStringLiteral("AB漢CD"), false,
         {"AB", QStringLiteral("漢"), "CD"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TimingGrids g;
        SetLyricsToINI(g, {c.line}, KaraokeMode, c.splitWithSpace, Japanese);
        ASSERT_EQ(g.TotalLine, 1);
        const int k = int(c.units.size());
        EXPECT_EQ(g.LyricsStr.cell(0, 0), QString::number(k));
        QStringList units;
        // UnitText gives each unit alone, although each cell holds the text up to and including
        // its unit.
        for (int col = 1; col <= k; ++col)
            units << UnitText(g.LyricsStr, col, 0);
        EXPECT_EQ(units, c.units);
        EXPECT_EQ(g.LyricsStr.cell(k, 0), c.line.trimmed());
        EXPECT_EQ(g.LyricsStr.cell(k + 1, 0), "|#|");
        EXPECT_EQ(g.LyricsStr.colCount(), k + 2);
    }
}

TEST(TimingGrids, SkipsBlankLinesAndWritesSentinelRows)
{
    for (std::uint8_t mode : {LineMode, KaraokeMode}) {
        SCOPED_TRACE(int(mode));
        TimingGrids g;
        // The blank middle line is dropped, so two lyric rows and three sentinel rows make five.
        SetLyricsToINI(g, {"ab cd", QStringLiteral("  \t "), "efg"}, mode, true, Japanese);
        EXPECT_EQ(g.TotalLine, 2);
        EXPECT_EQ(g.LyricsStr.rowCount(), 5);
        EXPECT_EQ(g.LyricsTimeStr.rowCount(), 5);
        EXPECT_EQ(g.LyricsStr.cell(0, 2), "@");
        EXPECT_EQ(g.LyricsStr.cell(1, 2), "");
        EXPECT_EQ(g.LyricsStr.cell(0, 3), "@@");
        EXPECT_EQ(g.LyricsStr.cell(0, 4), "@@@");
        EXPECT_EQ(g.LyricsTimeStr.cell(0, 2), "@");
        if (mode == LineMode) {
            EXPECT_EQ(rowTexts(g.LyricsStr, 0), QStringList({"1", "ab cd", "|#|"}));
            EXPECT_EQ(g.LyricsTimeStr.colCount(), 3);  // start and end mark
        } else {
            EXPECT_EQ(rowTexts(g.LyricsStr, 0), QStringList({"2", "ab ", "ab cd", "|#|"}));
            // The one-unit row is padded with an empty cell to the width of the two-unit row.
            EXPECT_EQ(rowTexts(g.LyricsStr, 1), QStringList({"1", "efg", "|#|", ""}));
        }
    }
    TimingGrids empty;
    // With no line left, the first sentinel takes row 0.
    SetLyricsToINI(empty, {"", " "}, KaraokeMode, false, Japanese);
    EXPECT_EQ(empty.TotalLine, 0);
    EXPECT_EQ(empty.LyricsStr.cell(0, 0), "@");
}

TEST(TimingGrids, ClearingAndResizing)
{
    TimingGrids g;
    SetLyricsToINI(g, {"a", "b"}, LineMode, false, Japanese);
    g.LyricsTimeStr.setCell(1, 0, "00:01.000");
    g.LyricsTimeStr.setCell(2, 0, "00:02.000");
    g.LyricsTimeStr.setCell(2, 1, "00:04.000");
    // Clearing from 1 keeps column 1 and empties column 2 on every row; clearing from 0 then
    // empties column 1 in both grids.
    UpdateStrs(g, 1);
    EXPECT_EQ(g.LyricsTimeStr.cell(1, 0), "00:01.000");
    EXPECT_EQ(g.LyricsTimeStr.cell(2, 0), "");
    EXPECT_EQ(g.LyricsTimeStr.cell(2, 1), "");
    UpdateStrs(g, 0);
    EXPECT_EQ(g.LyricsTimeStr.cell(1, 0), "");
    EXPECT_EQ(g.LyricsStr.cell(1, 0), "");

    StringGrid s;
    s.setSize(3, 3);
    s.setCell(1, 1, "keep");
    s.setCell(2, 2, "gone");
    // Shrinking to two columns drops column 2, so growing back does not restore "gone".
    s.setSize(2, 4);
    EXPECT_EQ(s.cell(1, 1), "keep");
    s.setSize(3, 3);
    EXPECT_EQ(s.cell(2, 2), "");
    s.setCell(9, 9, "outside");  // ignored
    EXPECT_EQ(s.cell(9, 9), "");
}

struct ComposeFixture : testing::Test {
    TimingGrids g;
    // Times go into column 1 onward; column 1 is the line's start.
    void stamp(int row, QStringList times)
    {
        for (int c = 0; c < times.size(); ++c)
            g.LyricsTimeStr.setCell(c + 1, row, times[c]);
    }
};

TEST_F(ComposeFixture, KaraokeScriptFromStamps)
{
    SetLyricsToINI(g, {"Hello world", QStringLiteral("あい")}, KaraokeMode, true, Japanese);
    stamp(0, {"00:01.200", "00:02.450", "00:03.950"});
    stamp(1, {"01:00:00.000", "01:00:00.500"});
    // Each unit's length is the gap to the next stamp: 2450 − 1200 = 1250 and 3950 − 2450 = 1500.
    // The line runs from the first stamp to the last. 'あい' has no space to split on, so it is one
    // unit and has no brackets.
    const auto script = ComposeScript(g, KaraokeMode, Japanese);
    ASSERT_TRUE(script);
    EXPECT_EQ(*script, QStringList({"karaoke.add('00:01.200', '00:03.950', '[Hello ][world]', '1250,1500');",
                                    QStringLiteral("karaoke.add('01:00:00.000', '01:00:00.500', 'あい', '500');")}));
    // A single empty stamp makes ComposeScript refuse the whole script.
    stamp(1, {"01:00:00.000", ""});
    EXPECT_FALSE(ComposeScript(g, KaraokeMode, Japanese));
}

TEST_F(ComposeFixture, LineModeScriptWithEndMarksAndOrderCheck)
{
    SetLyricsToINI(g, {"one", "two"}, LineMode, false, Japanese);
    stamp(0, {"00:01.000", "00:02.500"});
    stamp(1, {"00:03.000"});
    // The end of the last line goes in column 1 of the first sentinel row, which is row 2.
    g.LyricsTimeStr.setCell(1, 2, "00:05.000");
    auto script = ComposeScript(g, LineMode, Japanese);
    ASSERT_TRUE(script);
    // An end mark is written as a tag with no text after it.
    EXPECT_EQ(*script, QStringList({"[00:01.000]one", "[00:02.500]", "[00:03.000]two", "[00:05.000]"}));

    g.LyricsTimeStr.setCell(1, 2, "00:02.000");  // the end before the last start
    EXPECT_FALSE(ComposeScript(g, LineMode, Japanese));
    g.LyricsTimeStr.setCell(1, 2, "");
    EXPECT_FALSE(ComposeScript(g, LineMode, Japanese));
}

}  // namespace

namespace {

// Stamps that a finished timing must not hold: each is refused, and the same
// grid with the stamp put right is accepted.
TEST_F(ComposeFixture, StampsOutOfOrderOrEndMarksOutsideTheirLineAreRefused)
{
    struct Case {
        const char* name;
        std::uint8_t mode;
        int col, row;
        const char* bad;
        const char* good;
    };
    const Case cases[] = {
        {"line mode: end mark before its own line", LineMode, 2, 1, "00:02.900", "00:03.500"},
        {"line mode: end mark after the next line's start", LineMode, 2, 0, "00:03.100", "00:02.500"},
        {"line mode: last line's end mark after the end", LineMode, 2, 1, "00:05.100", "00:04.900"},
        {"karaoke: unit before the unit before it", KaraokeMode, 2, 0, "00:00.900", "00:01.500"},
        {"karaoke: line end after the next line's start", KaraokeMode, 3, 0, "00:03.100", "00:02.500"},
        {"karaoke: line start before the line above ends", KaraokeMode, 1, 1, "00:02.000", "00:03.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty grid, so no stamp from the case before remains.
        g = {};
        if (c.mode == LineMode) {
            SetLyricsToINI(g, {"one", "two"}, LineMode, false, Japanese);
            // The stamps are starts at 1.0 s and 3.0 s and a last end at 5.0 s. Each bad end mark
            // crosses one of these, and each good one lies between them.
            stamp(0, {"00:01.000"});
            stamp(1, {"00:03.000"});
            g.LyricsTimeStr.setCell(1, 2, "00:05.000");
        } else {
            SetLyricsToINI(g, {QStringLiteral("あい"), QStringLiteral("うえ")}, KaraokeMode, false, Japanese);
            // Each row holds three stamps for its two double-byte units. The first row ends at 2.5
            // s, before the second starts at 3.0 s.
            stamp(0, {"00:01.000", "00:01.500", "00:02.500"});
            stamp(1, {"00:03.000", "00:03.500", "00:04.000"});
        }
        g.LyricsTimeStr.setCell(c.col, c.row, c.bad);
        EXPECT_FALSE(ComposeScript(g, c.mode, Japanese));
        // Putting that one cell right must make the grid pass, which shows the refusal came from
        // that cell alone.
        g.LyricsTimeStr.setCell(c.col, c.row, c.good);
        EXPECT_TRUE(ComposeScript(g, c.mode, Japanese));
    }
}

}  // namespace
