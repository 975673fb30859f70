/*
 * Checks the TimeText formatters and parsers against tables of microsecond values and texts. Mode
 * 2 writes centiseconds rounded half to even, carrying into the next second, minute or hour. Mode
 * 3 writes milliseconds cut rather than rounded. LRC tags fold hours into minutes. Parsing accepts
 * a fixed set of forms and clamps at 99 hours. Where the Try forms give nothing, the other forms
 * throw TimeConversionError. The last test formats values around the hour and reads them back.
 */
#include <gtest/gtest.h>

#include "lyrics-timer/core/TimeText.h"

namespace {

TEST(TimeText, FormatsBothFormsAcrossCarriesAndHourBoundaries)
{
    // When tag is null, the LRC tag is expected to be the plain text in brackets.
    struct Case {
        std::uint8_t mode;
        std::int64_t us;
        const char* text;
        // LRC tags count minutes past 59 rather than hours; nullptr: "[" text "]".
        const char* tag = nullptr;
    } cases[] = {
        {2, 0, "00:00.00"},
        {2, 12345000, "00:12.34"},       // half to even
        {2, 12355000, "00:12.36"},
        {2, 12344999, "00:12.34"},
        {2, 994999, "00:00.99"},
        {2, 995000, "00:01.00"},         // carries instead of writing 100
        {2, 59996000, "01:00.00"},
        {2, 3599996000, "01:00:00.00", "[60:00.00]"},
        {2, 3599994999, "59:59.99"},
        {2, 3600000000, "01:00:00.00", "[60:00.00]"},
        {2, 4512340000, "01:15:12.34", "[75:12.34]"},
        {2, 360000000000, "100:00:00.00", "[6000:00.00]"},  // hours not wrapped
        {3, 0, "00:00.000"},
        {3, 3723004000, "01:02:03.004", "[62:03.004]"},
        {3, 3599999999, "59:59.999"},
        {3, 3600000000, "01:00:00.000", "[60:00.000]"},
        {3, 59999999, "00:59.999"},
        {3, -1500000, "-00:01.500"},
    };
    for (const auto& c : cases) {
        // Every failure message names the mode and microseconds of its case.
        SCOPED_TRACE(testing::Message() << int(c.mode) << " " << c.us);
        EXPECT_EQ(FormatTimeText(c.mode, c.us), QString::fromLatin1(c.text));
        EXPECT_EQ(FormatLrcTag(c.mode, c.us),
                  c.tag ? QString::fromLatin1(c.tag) : QStringLiteral("[%1]").arg(QString::fromLatin1(c.text)));
    }
}

TEST(TimeText, OtherFormatters)
{
    EXPECT_EQ(FormatSrtTime(1500000), "00:00:01,500");
    EXPECT_EQ(FormatSrtTime(3600000000), "01:00:00,000");
    EXPECT_EQ(FormatSrtTime(3599999999), "00:59:59,999");
    EXPECT_EQ(FormatSrtTime(360000000000 + 61001000), "100:01:01,001");
    EXPECT_EQ(FormatClock(3600000000), "01:00:00");
    EXPECT_EQ(FormatClock(59999999), "00:59");
    EXPECT_EQ(FormatClock(3723004000), "01:02:03");
    EXPECT_EQ(FormatKscTime(NoTimeValue), "N/A");
    // 3723004000 µs is 1 h 2 min 3.004 s; the hour is dropped, which leaves 02:03.004.
    EXPECT_EQ(FormatKscTime(3723004000), "02:03.004");  // wraps after one hour
}

TEST(TimeText, ParsesEveryAcceptedFormAndRefusesTheRest)
{
    struct Case {
        const char* text;
        std::optional<std::int64_t> us;
    } cases[] = {
        // The digits after the dot are a decimal fraction of the second.
        {"01:02.35", 62350000},
        {"01:02.3", 62300000},
        {"01:02.03", 62030000},
        {"01:02.345", 62345000},
        {"01:02.005", 62005000},
        {"01:02.3456", 62345000},  // at most three fraction digits
        {"01:02", 62000000},
        {"01:02:03.004", 3723004000},
        {"01:00:00.00", 3600000000},
        {"1500", 1500000},        // a bare number is milliseconds
        {"00:00", 0},
        {"1:05", std::nullopt},
        {"01:02,35", std::nullopt},  // a comma without a dot
        {"", std::nullopt},
        {"ti:Song", std::nullopt},
        {"offset:500", std::nullopt},
        {"01:02.", std::nullopt},
        {"xx", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"9223372036854775807", std::nullopt},  // overflows as milliseconds
        // Times are bounded at 99 hours either way.
        {"99:59:59.999", std::int64_t(99) * 3600000000},
        {"999999999999", std::int64_t(99) * 3600000000},
        {"-999999999999", -std::int64_t(99) * 3600000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TryParseTimeText(QString::fromLatin1(c.text)), c.us);
        // Only refused texts are checked for the throw. Accepted ones go through ParseTimeText in
        // the read-back test below.
        if (!c.us) {
            EXPECT_THROW(ParseTimeText(QString::fromLatin1(c.text)), TimeConversionError);
        }
    }
}

TEST(TimeText, ParsesSrtTimes)
{
    struct Case {
        const char* text;
        std::optional<std::int64_t> us;
    } cases[] = {
        {"00:00:01,500", 1500000},
        {"01:00:00,000", 3600000000},
        {"00:59:59,999", 3599999000},
        {"00:00:01,50", 1050000},  // never padded: 50 ms
        {"00:00:01", 1000000},
        {"00:0x:01,000", std::nullopt},
        {",500", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TryParseSrtTime(QString::fromLatin1(c.text)), c.us);
    }
    // A text the Try form refuses makes ParseSrtTime throw.
    EXPECT_THROW(ParseSrtTime(QStringLiteral("junk")), TimeConversionError);
}

TEST(TimeText, MillisecondTextsReadBackAcrossTheHour)
{
    // The values lie at and around the minute and the hour, and 999 µs is below one millisecond.
    for (std::int64_t us : {std::int64_t(0), std::int64_t(999), std::int64_t(59999000), std::int64_t(3599999000),
                            std::int64_t(3600000000), std::int64_t(3600001000), std::int64_t(35999999000)}) {
        SCOPED_TRACE(us);
        // The millisecond forms drop anything below a millisecond, so 999 µs reads back as 0 while
        // 3600001000 reads back unchanged.
        EXPECT_EQ(ParseTimeText(FormatTimeText(3, us)), us / 1000 * 1000);
        EXPECT_EQ(ParseSrtTime(FormatSrtTime(us)), us / 1000 * 1000);
        const std::int64_t cs = ParseTimeText(FormatTimeText(2, us));
        // Centiseconds are rounded, so a read-back can miss by up to half a centisecond. For
        // example, 59999000 µs is written 01:00.00 and reads back 1000 µs high.
        EXPECT_LE(std::abs(cs - us), 5000);
    }
}

}  // namespace
