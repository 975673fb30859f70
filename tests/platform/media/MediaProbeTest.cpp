/*
 * Tests MediaProbe in two layers. parseNumber and values turn the text fields of a MediaInfoTexts
 * record into typed numbers, and read produces the same MediaInfoValues from a real file.
 * Table-driven cases cover empty, malformed, zero, negative and rotated inputs. File cases compare
 * against MediaFixture media with a tolerance on durations. The last test switches both the Qt
 * default locale and the C numeric locale, to show that decimal points are read the same way under
 * either.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include <clocale>
#include <iostream>
#include <cmath>
#include <optional>
#include <string>

#include "platform/media/MediaProbe.h"
#include "tests/platform/media/MediaFixtures.h"

namespace {

// Prints an optional for failure messages, so a missing value reads as "none" instead of being
// dereferenced.
std::string show(const std::optional<double>& v) { return v ? std::to_string(*v) : std::string("none"); }

}  // namespace

TEST(MediaProbeNumbers, ParsesOnlyPlainDecimals) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    // Spaces around the digits are allowed, as in " 1001 ", and a leading minus is kept. A decimal
    // comma, a trailing unit, an exponent, hex, inf and nan each give no value.
    const Case cases[] = {
        {"29.970", 29.97},   {" 1001 ", 1001},    {"917.588889", 917.588889},
        {"0", 0},            {"-1", -1},          {"", std::nullopt},
        {"   ", std::nullopt}, {"abc", std::nullopt}, {"29,970", std::nullopt},
        {"29.970 fps", std::nullopt}, {"1e3", std::nullopt}, {"inf", std::nullopt},
        {"nan", std::nullopt}, {"0x10", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<double> got = MediaProbe::parseNumber(QString::fromUtf8(c.text));
        // ASSERT and not EXPECT, so the dereference below runs only when both sides hold a value.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << show(got);
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.expected);
        }
    }
}

TEST(MediaProbeNumbers, TextsBecomeValues) {
    struct Case {
        const char* name;
        // Eight text fields in the order the cases use. Judging by them, the first is a duration
        // in milliseconds, the second the audio stream count, the fourth the frame rate, the fifth
        // the aspect, the sixth and seventh width and height, and the eighth a rotation in
        // degrees.
        MediaInfoTexts texts;
        std::optional<int64_t> durationUs;
        std::optional<double> frameRate;
        int audioCount;
        std::optional<double> aspect;
    };
    // Worked numbers: 917.588889 ms becomes 917589 µs, rounded to the nearest microsecond. An
    // aspect of 0 or "n/a" falls back to width over height, so 200/100 gives 2.0. Sizes of 0 give
    // no aspect at all. A negative duration, rate or aspect gives no value, and a count of "-1" or
    // "x" gives 0.
    const Case cases[] = {
        {"clip", {"1001", "1", "1001", "29.970", "1.333", "160", "120", ""}, 1001000, 29.97, 1, 1.333},
        {"fractional duration", {"917.588889", "", "1001", "59.940", "1.778", "", "", ""}, 917589, 59.94, 0, 1.778},
        {"song", {"1000", "1", "", "", "", "", "", ""}, 1000000, std::nullopt, 1, std::nullopt},
        {"zero aspect falls back to the size", {"", "2", "", "25.000", "0", "200", "100", ""}, std::nullopt, 25.0, 2, 2.0},
        {"bad aspect falls back to the size", {"", "x", "", "25", "n/a", "160", "120", ""}, std::nullopt, 25.0, 0, 160.0 / 120},
        {"no aspect and no size", {"", "", "", "", "", "0", "0", ""}, std::nullopt, std::nullopt, 0, std::nullopt},
        {"negative values", {"-5", "-1", "", "-25", "-1.5", "", "", ""}, std::nullopt, std::nullopt, 0, std::nullopt},
        // A phone held upright: the sides swap for a quarter turn either way, not for a half.
        {"turned a quarter", {"", "", "", "30", "1.778", "1920", "1080", "90.000"}, std::nullopt, 30.0, 0, 1 / 1.778},
        {"turned back a quarter", {"", "", "", "30", "", "1920", "1080", "-90"}, std::nullopt, 30.0, 0, 1080.0 / 1920},
        {"turned a half", {"", "", "", "30", "1.778", "1920", "1080", "180.000"}, std::nullopt, 30.0, 0, 1.778},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MediaInfoValues v = MediaProbe::values(c.texts);
        EXPECT_EQ(v.durationUs, c.durationUs);
        ASSERT_EQ(v.frameRate.has_value(), c.frameRate.has_value()) << show(v.frameRate);
        if (v.frameRate) {
            EXPECT_DOUBLE_EQ(*v.frameRate, *c.frameRate);
        }
        EXPECT_EQ(v.audioCount, c.audioCount);
        ASSERT_EQ(v.displayAspectRatio.has_value(), c.aspect.has_value()) << show(v.displayAspectRatio);
        if (v.displayAspectRatio) {
            // EXPECT_NEAR because some expected aspects come from division, such as 160.0/120 and
            // 1/1.778, not from parsing.
            EXPECT_NEAR(*v.displayAspectRatio, *c.aspect, 1e-9);
        }
    }
}

using MediaProbeFiles = MediaFixture;

TEST_F(MediaProbeFiles, ReadsClipsAndSongs) {
    struct Case {
        const char* file;
        std::optional<double> frameRate;
        int audioCount;
        std::optional<double> aspect;
        int64_t durationUs;
        // The default allowance on the total duration is 60 ms either way.
        int64_t slackUs = 60000;
    };
    const Case cases[] = {
        {Clip2997WithSound, 29.970, 1, 1.333, 1000000},
        {Clip23976Silent, 23.976, 0, 1.333, 1000000},
        // MediaInfo's overall length of a transport stream is rough.
        {Clip5994Ts, 59.940, 1, 1.333, 1000000, 120000},
        {ClipWideSar, 25.0, 0, 2.667, 200000},
        {NonAscii, 29.970, 1, 1.333, 1000000},
        {SongWav, std::nullopt, 1, std::nullopt, 1000000},
        {SongMp3, std::nullopt, 1, std::nullopt, 1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::optional<MediaInfoValues> v = MediaProbe::read(media(c.file));
        ASSERT_TRUE(v.has_value());
        ASSERT_EQ(v->frameRate.has_value(), c.frameRate.has_value()) << show(v->frameRate);
        // The presence check above has already passed, so the expected value alone decides whether
        // to compare.
        if (c.frameRate) {
            EXPECT_NEAR(*v->frameRate, *c.frameRate, 1e-9);
        }
        EXPECT_EQ(v->audioCount, c.audioCount);
        ASSERT_EQ(v->displayAspectRatio.has_value(), c.aspect.has_value());
        if (c.aspect) {
            EXPECT_NEAR(*v->displayAspectRatio, *c.aspect, 1e-9);
        }
        // Every case, song or clip, must report a total duration. A separate video duration is
        // required only of clips with a frame rate, and keeps the fixed 60 ms allowance even for
        // the transport stream.
        ASSERT_TRUE(v->durationUs.has_value());
        EXPECT_NEAR(static_cast<double>(*v->durationUs), static_cast<double>(c.durationUs), double(c.slackUs));
        if (c.frameRate) {
            ASSERT_TRUE(v->videoDurationUs.has_value());
            EXPECT_NEAR(static_cast<double>(*v->videoDurationUs), static_cast<double>(c.durationUs), 60000.0);
        }
    }
}

TEST_F(MediaProbeFiles, UnreadableFilesGiveNoNumbers) {
    // A path that does not exist gives no record at all, unlike the garbage and empty files below.
    EXPECT_FALSE(MediaProbe::read(missing()).has_value());
    for (const char* name : {Garbage, Empty}) {
        SCOPED_TRACE(name);
        // Readable bytes but no usable media: present, with nothing in it.
        const std::optional<MediaInfoValues> v = MediaProbe::read(media(name));
        ASSERT_TRUE(v.has_value());
        EXPECT_FALSE(v->frameRate.has_value());
        EXPECT_EQ(v->audioCount, 0);
    }
    // Half a file: the index at its front still tells what it is.
    const std::optional<MediaInfoValues> cut = MediaProbe::read(media(Truncated));
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->frameRate, std::optional<double>(25.0));
}

// A German user writes 29,97; MediaInfo still says 29.970, and so must we.
TEST_F(MediaProbeFiles, NumbersDoNotFollowTheUserLocale) {
    const QString clip = media(Clip2997WithSound);
    const QLocale savedDefault;
    // Passing a null name only queries the locale. The result is copied into a std::string because
    // the pointer setlocale returns may be overwritten by the next setlocale call.
    const std::string savedNumeric = std::setlocale(LC_NUMERIC, nullptr);

    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    bool commaLocale = false;
    // Locales with a decimal comma are tried by several names, since which ones are installed
    // differs between systems. The first that both loads and really uses ',' is kept. If none
    // does, the test goes on with only the Qt locale changed.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point[0] == ',') {
            commaLocale = true;
            break;
        }
    }
    // The file read and the parse both run while the foreign locales are in force.
    const std::optional<MediaInfoValues> v = MediaProbe::read(clip);
    const std::optional<double> parsed = MediaProbe::parseNumber(QStringLiteral("23.976"));

    // Both locales are restored before any ASSERT, so a failing assertion cannot return early and
    // leave later tests in a comma locale.
    std::setlocale(LC_NUMERIC, savedNumeric.c_str());
    QLocale::setDefault(savedDefault);

    ASSERT_TRUE(v.has_value());
    ASSERT_TRUE(v->frameRate.has_value());
    EXPECT_NEAR(*v->frameRate, 29.970, 1e-9);
    EXPECT_NEAR(*v->displayAspectRatio, 1.333, 1e-9);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_DOUBLE_EQ(*parsed, 23.976);
    // Reported as a note, not a failure, because the machine may simply lack such a locale.
    if (!commaLocale) std::cout << "[ NOTE ] no comma-decimal C locale installed; checked with the Qt default locale only\n";
}
