/*
 * Tests the parsers that turn ffmpeg-style option strings into encoder settings. tokenizeOptions
 * splits a string into words, and parseBitRate reads a rate with an optional suffix.
 * parseInputOptions fills InputSettings for the frame and wave inputs, and parseOutputOptions
 * fills OutputSettings: codecs, per-stream codec option maps, scaling, aspect, duration and
 * -target presets. Every parser returns a bool and reports failure through an error string passed
 * by reference, so the tests check the result and, for bad input, that the message names the
 * offending word. Most tests run a table of strings through one parser and compare fields.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/encoder/EncoderOptions.h"

using namespace encoder;
using Options = std::map<std::string, std::string>;

// The cases show that spaces, tabs, CR and LF all separate words, and a run of them counts as one.
// Single or double quotes join blanks into one word and are themselves dropped. A quoted empty
// pair still yields an empty token, while bare blanks yield none.
TEST(EncoderOptions, TokenizerHonoursQuotesAndRunsOfBlanks) {
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {" -q:v 0", {"-q:v", "0"}},
        {"-f  waveinput -ar 44100  -ac 2", {"-f", "waveinput", "-ar", "44100", "-ac", "2"}},
        {"-vf \"scale=640:480\" -c:a aac", {"-vf", "scale=640:480", "-c:a", "aac"}},
        {"-metadata 'a b'  \"c  d\"", {"-metadata", "a b", "c  d"}},
        {"-x \"\" -y", {"-x", "", "-y"}},
        {"\t-a\tb\r\n", {"-a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> tokens;
        std::string error;
        // ASSERT ends the whole test on the first string that fails to tokenize, so no later case
        // is compared against a partial vector.
        ASSERT_TRUE(tokenizeOptions(c.text, tokens, error)) << error;
        EXPECT_EQ(tokens, c.tokens);
    }
    std::vector<std::string> tokens;
    std::string error;
    // An unclosed quote is the failing input here: the call must return false and leave a
    // non-empty message.
    EXPECT_FALSE(tokenizeOptions("-vf \"scale=1:2", tokens, error));
    EXPECT_FALSE(error.empty());
}

// k or K multiplies by 1000 and M by 1000000, applied to a decimal value: "12.2k" gives 12200 and
// "1.5M" gives 1500000. Rejected are an unknown suffix, a suffix with no digits, the empty string,
// a negative value and "1e99", which does not fit in int64_t.
TEST(EncoderOptions, BitRatesTakeSuffixesAndDecimals) {
    struct Case {
        const char* text;
        bool ok;
        int64_t bits;
    };
    const Case cases[] = {
        {"128k", true, 128000}, {"12.2k", true, 12200},  {"1.5M", true, 1500000}, {"1150000", true, 1150000},
        {"64K", true, 64000},   {"0", true, 0},          {"12.2x", false, 0},     {"k", false, 0},
        {"", false, 0},         {"-5k", false, 0},       {"1e99", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // bits starts at -1 so a successful parse that left it untouched would show; failing cases
        // do not look at it.
        int64_t bits = -1;
        EXPECT_EQ(parseBitRate(c.text, bits), c.ok);
        if (c.ok) {
            EXPECT_EQ(bits, c.bits);
        }
    }
}

TEST(EncoderOptions, InputOptionsOfFrameAndWaveInputs) {
    // One InputSettings and one error string are reused for both kinds and for the failure table;
    // each block checks only the fields its own string sets.
    InputSettings s;
    std::string error;
    // For inputs, -s takes width*height with an asterisk and -r takes a ratio; -re sets realtime.
    ASSERT_TRUE(parseInputOptions("-f frameinput -re -input_type canvas -pix_fmt bgra -r 30/1 -s 1280*720", s, error))
        << error;
    EXPECT_EQ(s.kind, InputKind::Frame);
    EXPECT_TRUE(s.realtime);
    EXPECT_EQ(s.frameRate, (Rational{30, 1}));
    EXPECT_EQ(s.width, 1280);
    EXPECT_EQ(s.height, 720);

    ASSERT_TRUE(parseInputOptions("-f waveinput -ar 44100  -ac 2 -sample_fmt s16", s, error)) << error;
    EXPECT_EQ(s.kind, InputKind::Wave);
    EXPECT_EQ(s.sampleRate, 44100);
    EXPECT_EQ(s.channels, 2);
    EXPECT_EQ(s.sampleFormat, "s16");

    struct Bad {
        const char* text;
        const char* mentions;
    };
    // Each bad string names a word its message must contain: a format the input does not know, a
    // pixel format it rejects, an unreadable size, a zero frame rate, a planar sample format, an
    // option inputs do not take, an option with no value, and a bare word with no dash.
    const Bad bad[] = {
        {"-f rawvideo", "rawvideo"},        {"-pix_fmt yuv420p", "pix_fmt"}, {"-s big", "big"},
        {"-r 0/1", "r"},                    {"-sample_fmt s16p", "s16p"},    {"-vcodec mpeg4", "vcodec"},
        {"-ar", "ar"},                      {"frameinput", "frameinput"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.text);
        EXPECT_FALSE(parseInputOptions(b.text, s, error));
        EXPECT_NE(error.find(b.mentions), std::string::npos) << error;
    }
}

// The string matches what the export passes. -q:v sets hasVideoQuality, and -vf scale fills
// scaleWidth and scaleHeight but leaves width at 0. -b:a and -astrict land in audioCodecOptions as
// "b" (expanded to digits) and "strict". -t 00:01:23.456 becomes 83456000 microseconds.
TEST(EncoderOptions, OutputOptionsAsTheExportWritesThem) {
    OutputSettings s;
    std::string error;
    ASSERT_TRUE(parseOutputOptions(" -q:v 0 -f mp4 -c:v mpeg4 -r 25/1 -vf \"scale=640:480\" -c:a aac -astrict "
                                   "experimental -b:a 128k -ac 2 -ar 44100 -t 00:01:23.456 -aspect 4:3",
                                   s, error))
        << error;
    EXPECT_EQ(s.format, "mp4");
    EXPECT_EQ(s.videoCodec, "mpeg4");
    EXPECT_EQ(s.audioCodec, "aac");
    EXPECT_TRUE(s.hasVideoQuality);
    EXPECT_EQ(s.videoQuality, 0.0);
    EXPECT_EQ(s.frameRate, (Rational{25, 1}));
    EXPECT_EQ(s.width, 0);
    EXPECT_EQ(s.scaleWidth, 640);
    EXPECT_EQ(s.scaleHeight, 480);
    EXPECT_EQ(s.audioCodecOptions, (Options{{"b", "128000"}, {"strict", "experimental"}}));
    EXPECT_EQ(s.channels, 2);
    EXPECT_EQ(s.sampleRate, 44100);
    EXPECT_EQ(s.durationUs, 83456000);
    EXPECT_EQ(s.aspect, (Rational{4, 3}));
    EXPECT_TRUE(s.videoCodecOptions.empty());
}

// Each row pairs a string with a lambda that checks only the fields that string affects, on a
// fresh OutputSettings.
TEST(EncoderOptions, OutputOptionsTable) {
    struct Case {
        const char* text;
        std::function<void(const OutputSettings&)> check;
    };
    const Case cases[] = {
        {"-f  mp4   -vcodec  libx264  -acodec libmp3lame",
         [](const OutputSettings& s) {
             EXPECT_EQ(s.format, "mp4");
             EXPECT_EQ(s.videoCodec, "libx264");
             EXPECT_EQ(s.audioCodec, "libmp3lame");
         }},
        {"-c:a libopencore_amrnb -b:a 12.2k -ac 1 -ar 8000",
         [](const OutputSettings& s) {
             EXPECT_EQ(s.audioCodecOptions.at("b"), "12200");
             EXPECT_EQ(s.channels, 1);
             EXPECT_EQ(s.sampleRate, 8000);
         }},
        {"-b 1.5M -ab 96k",
         [](const OutputSettings& s) {
             EXPECT_EQ(s.videoCodecOptions.at("b"), "1500000");
             EXPECT_EQ(s.audioCodecOptions.at("b"), "96000");
         }},
        {"-vprofile baseline -preset:v fast -threads 8",
         [](const OutputSettings& s) {
             EXPECT_EQ(s.videoCodecOptions,
                       (Options{{"preset", "fast"}, {"profile", "baseline"}, {"threads", "8"}}));
             EXPECT_EQ(s.audioCodecOptions, (Options{{"threads", "8"}}));
         }},
        {"-s 320*240", [](const OutputSettings& s) { EXPECT_EQ(s.width * 10000 + s.height, 3200240); }},
        {"-s 320x240", [](const OutputSettings& s) { EXPECT_EQ(s.width * 10000 + s.height, 3200240); }},
        {"-r 30000/1001", [](const OutputSettings& s) { EXPECT_EQ(s.frameRate, (Rational{30000, 1001})); }},
        {"-aspect 1.7778", [](const OutputSettings& s) { EXPECT_EQ(s.aspect, (Rational{16, 9})); }},
        {"-aspect 3:4", [](const OutputSettings& s) { EXPECT_EQ(s.aspect, (Rational{3, 4})); }},
        {"-t 2", [](const OutputSettings& s) { EXPECT_EQ(s.durationUs, 2000000); }},
        {"-pix_fmt yuv422p", [](const OutputSettings& s) { EXPECT_EQ(s.pixelFormat, "yuv422p"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        OutputSettings s;
        std::string error;
        ASSERT_TRUE(parseOutputOptions(c.text, s, error)) << error;
        c.check(s);
    }
}

// -target fills the format, both codecs, size, rate, sample rate, a video bit rate and a "muxrate"
// format option. Options after it replace single fields: in the sixth row, -b:v 2M replaces
// 6000000 and -r 30 gives 30/1. Options before it are overwritten, as the last row shows.
TEST(EncoderOptions, TargetPresetsAndLaterOptionsOverrideThem) {
    struct Case {
        const char* text;
        const char* format;
        const char* videoCodec;
        const char* audioCodec;
        int width, height;
        Rational rate;
        int sampleRate;
        const char* videoBitRate;
    };
    const Case cases[] = {
        {"-target pal-dvd", "dvd", "mpeg2video", "ac3", 720, 576, {25, 1}, 48000, "6000000"},
        {"-target ntsc-dvd", "dvd", "mpeg2video", "ac3", 720, 480, {30000, 1001}, 48000, "6000000"},
        {"-target pal-vcd", "vcd", "mpeg1video", "mp2", 352, 288, {25, 1}, 44100, "1150000"},
        {"-target ntsc-vcd -r 30000/1001", "vcd", "mpeg1video", "mp2", 352, 240, {30000, 1001}, 44100, "1150000"},
        // What the export appends after the target wins.
        {"-target ntsc-dvd -r 30000/1001 -q:v 0 -c:v mpeg2video -vf \"scale=720:480\" -c:a mp2 -b:a 128k -ar "
         "44100",
         "dvd", "mpeg2video", "mp2", 720, 480, {30000, 1001}, 44100, "6000000"},
        {"-target pal-dvd -f mpeg -s 640x480 -b:v 2M -r 30", "mpeg", "mpeg2video", "ac3", 640, 480, {30, 1}, 48000,
         "2000000"},
        // And the target wins over what came before it.
        {"-f mp4 -c:v libx264 -target pal-vcd", "vcd", "mpeg1video", "mp2", 352, 288, {25, 1}, 44100, "1150000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        OutputSettings s;
        std::string error;
        ASSERT_TRUE(parseOutputOptions(c.text, s, error)) << error;
        EXPECT_EQ(s.format, c.format);
        EXPECT_EQ(s.videoCodec, c.videoCodec);
        EXPECT_EQ(s.audioCodec, c.audioCodec);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
        EXPECT_EQ(s.frameRate, c.rate);
        EXPECT_EQ(s.sampleRate, c.sampleRate);
        // at() throws when "b" is absent, so a preset that set no video bit rate would fail the
        // test here.
        EXPECT_EQ(s.videoCodecOptions.at("b"), c.videoBitRate);
        EXPECT_EQ(s.formatOptions.count("muxrate"), 1u);
    }
}

// -vf must hold a scale with both sizes, so crop and a lone width fail. A ratio with a zero part
// is refused with a message naming the option. An unclosed quote reports "quote".
TEST(EncoderOptions, BadOutputOptionsFailWithAMessage) {
    struct Case {
        const char* text;
        const char* mentions;
    };
    const Case cases[] = {
        {"-q:v 0 -foo 1", "foo"},
        {"-c:v mpeg4 -f", "f"},
        {"-b:a 12.2x", "12.2x"},
        {"-vf \"crop=10:10\"", "crop"},
        {"-vf scale=640", "scale=640"},
        // A ratio written with blanks is three words, not a ratio.
        {"-aspect 3 : 4", ":"},
        {"-aspect \"3 : 4\"", "3 : 4"},
        {"-aspect 0:1", "aspect"},
        {"-target film-dvd", "film-dvd"},
        {"-t soon", "soon"},
        {"-r fast", "fast"},
        {"-s 0x10", "0x10"},
        {"-threads many", "many"},
        {"-pix_fmt nonsense", "nonsense"},
        {"output.mp4", "output.mp4"},
        {"-vf \"scale=1:2", "quote"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        OutputSettings s;
        std::string error;
        EXPECT_FALSE(parseOutputOptions(c.text, s, error));
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
}
