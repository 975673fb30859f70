/*
 * Tests VideoDecoder against fixture clips. open must report frame rate, size, display aspect,
 * audio presence and duration. readFrame is then called until it returns false, giving RGB32
 * frames with times in microseconds. Other tests check channel order through the static
 * firstFrame, pixel-aspect handling, seekToStart replaying the same frames, failure on unusable
 * paths, the early end of a truncated file, and refusal of a frame when an injected converter
 * reports a short or failed conversion.
 */
#include <gtest/gtest.h>

#include <QDir>

#include <cstdint>
#include <vector>

#include "platform/media/VideoDecoder.h"
#include "tests/platform/media/MediaFixtures.h"

namespace {

// Reads each row through constScanLine as 32-bit QRgb values, which requires a 32-bit format such
// as the RGB32 the decoder gives. It returns false at the first pixel whose alpha is not 255.
bool allOpaque(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 255) return false;
    }
    return true;
}

}  // namespace

using VideoDecoderFiles = MediaFixture;

TEST_F(VideoDecoderFiles, ReadsEveryFrameWithItsTime) {
    struct Case {
        const char* file;
        double frameRate;
        bool hasAudio;
        // Frames expected in the one-second clip, checked to within one.
        int frames;
    };
    const Case cases[] = {
        {Clip2997WithSound, 30000.0 / 1001, true, 30},
        {Clip23976Silent, 24000.0 / 1001, false, 24},
        {Clip5994Ts, 60000.0 / 1001, true, 60},
        {NonAscii, 30000.0 / 1001, true, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        VideoDecoder decoder;
        ASSERT_TRUE(decoder.open(media(c.file))) << decoder.lastError().toStdString();
        EXPECT_NEAR(decoder.frameRate(), c.frameRate, 0.01);
        EXPECT_EQ(decoder.size(), QSize(160, 120));
        EXPECT_NEAR(decoder.displayAspectRatio(), 4.0 / 3.0, 1e-9);
        EXPECT_EQ(decoder.hasAudio(), c.hasAudio);
        EXPECT_NEAR(double(decoder.durationUs()), 1e6, 60000.0);

        // Truncated to whole microseconds: 1e6 / (30000/1001) is 33366.67, so the step is 33366
        // µs; for 24000/1001 it is 41708.
        const int64_t frameUs = int64_t(1e6 / c.frameRate);
        std::vector<int64_t> times;
        VideoDecoder::Frame frame;
        while (decoder.readFrame(frame)) {
            ASSERT_EQ(frame.image.format(), QImage::Format_RGB32);
            ASSERT_EQ(frame.image.size(), QSize(160, 120));
            // Only the first frame's alpha is checked.
            if (times.empty()) {
                EXPECT_TRUE(allOpaque(frame.image));
            }
            times.push_back(frame.timeUs);
        }
        // An empty lastError after readFrame returns false marks a clean end of file, not a
        // failure.
        EXPECT_TRUE(decoder.lastError().isEmpty()) << decoder.lastError().toStdString();
        EXPECT_NEAR(double(times.size()), double(c.frames), 1.0);
        ASSERT_FALSE(times.empty());
        // Times count from the clip's start (also for MPEG-TS, which starts at 1.4 s).
        EXPECT_EQ(times.front(), 0);
        for (size_t i = 1; i < times.size(); ++i) {
            SCOPED_TRACE(i);
            // MPEG-TS counts in 90 kHz ticks: steps of one frame, give or take a tick.
            EXPECT_NEAR(double(times[i] - times[i - 1]), double(frameUs), 12.0);
        }
        EXPECT_FALSE(decoder.readFrame(frame));  // stays at the end
    }
}

// Red must not come out blue: the bytes are BGRA in memory, as RGB32 wants.
TEST_F(VideoDecoderFiles, ColoursLandInTheirChannels) {
    struct Case {
        const char* file;
        QColor expected;
    };
    // The centre pixel of each 64x48 first frame is compared with a tolerance of 24 per channel.
    const Case cases[] = {{ClipRed, QColor(255, 0, 0)}, {ClipBlue, QColor(0, 0, 255)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QString error;
        const QImage image = VideoDecoder::firstFrame(media(c.file), &error);
        ASSERT_FALSE(image.isNull()) << error.toStdString();
        EXPECT_EQ(image.size(), QSize(64, 48));
        EXPECT_TRUE(allOpaque(image));
        const QColor centre = image.pixelColor(32, 24);
        EXPECT_NEAR(centre.red(), c.expected.red(), 24);
        EXPECT_NEAR(centre.green(), c.expected.green(), 24);
        EXPECT_NEAR(centre.blue(), c.expected.blue(), 24);
    }
}

TEST_F(VideoDecoderFiles, DisplayAspectUsesThePixelAspect) {
    VideoDecoder decoder;
    ASSERT_TRUE(decoder.open(media(ClipWideSar)));
    EXPECT_EQ(decoder.size(), QSize(160, 120));
    // The size stays in stored pixels, 160x120, while the aspect includes the pixel aspect:
    // 320/120 gives 2.667.
    EXPECT_NEAR(decoder.displayAspectRatio(), 320.0 / 120.0, 1e-9);
}

TEST_F(VideoDecoderFiles, SeekToStartShowsTheFirstFrameAgain) {
    VideoDecoder decoder;
    ASSERT_TRUE(decoder.open(media(Clip2997WithSound)));
    VideoDecoder::Frame frame;
    ASSERT_TRUE(decoder.readFrame(frame));
    // Shares the pixels: the frames after it must not be painted into them.
    const QImage firstImage = frame.image;
    int count = 1;
    while (decoder.readFrame(frame)) ++count;
    EXPECT_NE(frame.image, firstImage);  // the test clip changes from frame to frame

    // The failure message prints lastError, so a failed seek shows its reason.
    ASSERT_TRUE(decoder.seekToStart()) << decoder.lastError().toStdString();
    VideoDecoder::Frame again;
    ASSERT_TRUE(decoder.readFrame(again));
    EXPECT_EQ(again.timeUs, 0);
    // A time of 0 and equal pixels show the decoder started again at the first frame instead of
    // keeping a later one.
    EXPECT_EQ(again.image, firstImage);
    int countAgain = 1;
    while (decoder.readFrame(again)) ++countAgain;
    // The same count on the second pass shows no frame was lost or repeated around the seek.
    EXPECT_EQ(countAgain, count);
}

TEST_F(VideoDecoderFiles, BadFilesAreErrorsNotCrashes) {
    struct Case {
        const char* name;
        QString path;
    };
    // Each case fails for a different reason: no file, undecodable bytes, zero bytes, a directory,
    // and sound with no picture stream.
    const Case cases[] = {
        {"missing", missing()},
        {"garbage", media(Garbage)},
        {"empty", media(Empty)},
        {"folder", QDir::tempPath()},
        {"song without pictures", media(SongWav)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoDecoder decoder;
        EXPECT_FALSE(decoder.open(c.path));
        EXPECT_FALSE(decoder.lastError().isEmpty());
        VideoDecoder::Frame frame;
        // readFrame after a failed open returns false and still leaves a reason in lastError.
        EXPECT_FALSE(decoder.readFrame(frame));
        EXPECT_FALSE(decoder.lastError().isEmpty());
        QString error;
        EXPECT_TRUE(VideoDecoder::firstFrame(c.path, &error).isNull());
        EXPECT_FALSE(error.isEmpty());
    }
}

// A clip cut short plays what is there and then ends.
TEST_F(VideoDecoderFiles, TruncatedClipEndsEarly) {
    VideoDecoder whole;
    // The frame count of ClipFastStart is the upper bound the truncated clip must stay below.
    ASSERT_TRUE(whole.open(media(ClipFastStart)));
    VideoDecoder::Frame frame;
    int all = 0;
    while (whole.readFrame(frame)) ++all;

    VideoDecoder cut;
    ASSERT_TRUE(cut.open(media(Truncated))) << cut.lastError().toStdString();
    int some = 0;
    int64_t last = -1;
    while (cut.readFrame(frame)) {
        // Times must strictly increase up to where the data stops.
        EXPECT_GT(frame.timeUs, last);
        last = frame.timeUs;
        ++some;
    }
    EXPECT_GT(some, 0);
    EXPECT_LT(some, all);
}

// A frame the converter did not write whole is refused with an error, not
// handed out with whatever the buffer held; the next converter that works
// gives the frames again.
TEST_F(VideoDecoderFiles, AFrameTheConverterFailsIsRefused) {
    struct Case {
        const char* name;
        // A function with sws_scale's parameter list, returning the rows written, or a negative
        // number on error, as the lambdas below do.
        VideoDecoder::Converter converter;
    };
    // One converter returns a negative result; the other two return 0 and h/2, both short of the
    // slice height h they are given.
    const Case cases[] = {
        {"an error", [](SwsContext*, const uint8_t* const[], const int[], int, int, uint8_t* const[],
                        const int[]) { return -22; }},
        {"no rows", [](SwsContext*, const uint8_t* const[], const int[], int, int, uint8_t* const[],
                       const int[]) { return 0; }},
        {"half the rows", [](SwsContext*, const uint8_t* const[], const int[], int, int h, uint8_t* const[],
                             const int[]) { return h / 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoDecoder decoder;
        ASSERT_TRUE(decoder.open(media(ClipRed)));
        decoder.setConverterForTesting(c.converter);
        VideoDecoder::Frame frame;
        EXPECT_FALSE(decoder.readFrame(frame));
        // The refused frame leaves frame.image null instead of handing out the buffer's previous
        // contents.
        EXPECT_TRUE(frame.image.isNull());
        EXPECT_FALSE(decoder.lastError().isEmpty());

        // nullptr puts back the decoder's own converter. The next readFrame then succeeds with red
        // above 200 at the centre, so one refused frame does not end the stream.
        decoder.setConverterForTesting(nullptr);
        ASSERT_TRUE(decoder.readFrame(frame)) << decoder.lastError().toStdString();
        EXPECT_GT(qRed(frame.image.pixel(32, 24)), 200) << std::hex << frame.image.pixel(32, 24);
    }
}
