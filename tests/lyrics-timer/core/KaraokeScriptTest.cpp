/*
 * Checks the karaoke script layer: composing a karaoke.add line from text units and millisecond
 * boundary times, splitting such a line back into its four quoted fields, stripping unit brackets,
 * and moving each line's start and end into the gaps between lines. Every test is table-driven,
 * and SCOPED_TRACE names the case that fails.
 */
#include <gtest/gtest.h>

#include "lyrics-timer/core/KaraokeScript.h"
#include "lyrics-timer/core/TimeText.h"
#include "platform/base/LegacyCodePage.h"
#include "tests/lyrics-timer/core/LyricsFixtures.h"

namespace {

using lyrics_fixtures::scriptLine;

TEST(KaraokeScript, ComposesLinesWithTheBracketRule)
{
    // Boundary times in ms hold one more entry than units, since unit i runs from ms[i] to
    // ms[i+1]: {1200, 2450, 3950} gives durations 1250 and 1500, and the line spans 00:01.200 to
    // 00:03.950.
    struct Case {
        const char* name;
        QStringList units;
        std::vector<std::int64_t> ms;
        QString line;
    } cases[] = {
        {"words with spaces", {"Hello ", "world"}, {1200, 2450, 3950},
         "karaoke.add('00:01.200', '00:03.950', '[Hello ][world]', '1250,1500');"},
        {"one word has brackets and one duration", {"Hello"}, {0, 999}, "karaoke.add('00:00.000', '00:00.999', '[Hello]', '999');"},
        {"double-byte units stay bare unless they hold a space",
         {QStringLiteral("あ"), QStringLiteral("い "), QStringLiteral("A")}, {10000, 10100, 10250, 10400},
         QStringLiteral("karaoke.add('00:10.000', '00:10.400', 'あ[い ][A]', '100,150,150');")},
        {"apostrophes are written unchanged", {"it's"}, {3599500, 3600500},
         "karaoke.add('59:59.500', '01:00:00.500', '[it's]', '1000');"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Times switch to the hour form only from one hour on, so 3599500 ms is written 59:59.500
        // while 3600500 ms is written 01:00:00.500.
        EXPECT_EQ(scriptLine(c.units, c.ms), c.line);
    }
    // Two units need three boundary times; with only two, composing throws TimeConversionError.
    EXPECT_THROW(ComposeKscLine({"a", "b"}, {0, 1000}, LegacyCodePage::Japanese), TimeConversionError);
}

TEST(KaraokeScript, SplitsScriptLinesOfBothTimeForms)
{
    struct Case {
        const char* line;
        // nullopt marks a line that is not a complete karaoke.add call. Otherwise the four fields
        // are start, end, text and durations, without their quotes.
        std::optional<std::array<const char*, 4>> fields;
    } cases[] = {
        {"karaoke.add('00:01.200', '00:03.950', '[Hello ][world]', '1250,1500');",
         std::array{"00:01.200", "00:03.950", "[Hello ][world]", "1250,1500"}},
        {"karaoke.add('59:59.000', '01:00:01.000', '[late]', '2000');",
         std::array{"59:59.000", "01:00:01.000", "[late]", "2000"}},
        // A text holding "'," runs to the last separator.
        {"karaoke.add('00:01.000', '00:02.000', '[rock',][roll]', '500,500');",
         std::array{"00:01.000", "00:02.000", "[rock',][roll]", "500,500"}},
        {"  karaoke.add('00:01.000', '00:02.000', '', '');", std::array{"00:01.000", "00:02.000", "", ""}},
        {"karaoke.add('00:01.000', '00:02.000', 'no durations');", std::array{"00:01.000", "00:02.000", "no durations", ""}},
        {"karaoke.add('00:01.000');", std::nullopt},
        {"karaoke.TimeOffset := 100;", std::nullopt},
        {"[00:01.00]lrc", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto f = SplitScriptLine(QString::fromLatin1(c.line));
        ASSERT_EQ(f.has_value(), c.fields.has_value());
        // A shape mismatch has already failed the ASSERT above; rejected lines have no fields to
        // compare.
        if (!f)
            continue;
        EXPECT_EQ(f->start, (*c.fields)[0]);
        EXPECT_EQ(f->end, (*c.fields)[1]);
        EXPECT_EQ(f->text, (*c.fields)[2]);
        EXPECT_EQ(f->durations, (*c.fields)[3]);
    }
    // Brackets go but the spaces inside them stay, so the units read as plain text.
    EXPECT_EQ(RemoveBrackets("[Hello ][world]x"), "Hello worldx");
}

TEST(KaraokeScript, MovesLineTimesIntoTheGaps)
{
    // In these cases 500000 is half a second. A start moves half a second earlier and an end half
    // a second later. Where the gap is smaller, both meet at its middle (12.0 s and 12.4 s meet at
    // 12.2 s). The first start stops at 0, and the last end moves three seconds later (14 s to 17
    // s).
    struct Case {
        const char* name;
        std::vector<TimeSpan> script;
        std::vector<TimeSpan> moved;
    } cases[] = {
        {"small gap: end in its middle, start not before it",
         {{10000000, 12000000}, {12400000, 14000000}},
         {{9500000, 12200000}, {12200000, 17000000}}},
        {"first start not below 0", {{300000, 1000000}}, {{0, 4000000}}},
        {"wide gap: half a second",
         {{1000000, 2000000}, {5000000, 6000000}},
         {{500000, 2500000}, {4500000, 9000000}}},
        {"overlap: negative gap halves toward zero",
         {{1000000, 3000000}, {2999999, 4000000}},
         {{500000, 3000000}, {3000000, 7000000}}},
        {"gap of exactly one second", {{0, 1000000}, {2000000, 2500000}}, {{0, 1500000}, {1500000, 5500000}}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In the overlap case the gap is -1, which halves toward zero to 0, so both times meet at
        // 3000000. At a gap of exactly one second, the middle and the half-second rule give the
        // same 1.5 s.
        const auto moved = MoveScriptTimes(c.script);
        ASSERT_EQ(moved.size(), c.moved.size());
        for (std::size_t i = 0; i < moved.size(); ++i) {
            EXPECT_EQ(moved[i].start, c.moved[i].start) << i;
            EXPECT_EQ(moved[i].end, c.moved[i].end) << i;
        }
    }
}

}  // namespace
