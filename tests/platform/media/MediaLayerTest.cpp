/*
 * Checks the one-time set-up of the media libraries. Concurrent calls to ensureInitialised must
 * all succeed, and errorText must give FFmpeg's own wording for error codes. A failure forced
 * through setFailureForTesting must reach AudioDecoder, VideoDecoder and VideoDecoder::firstFrame
 * with its text, and must be gone once the forced reason is emptied.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

extern "C" {
#include <libavutil/error.h>
}

#include "platform/media/AudioDecoder.h"
#include "platform/media/MediaLayer.h"
#include "platform/media/VideoDecoder.h"
#include "tests/platform/media/MediaFixtures.h"

TEST(MediaLayer, InitialisesOnceFromManyThreads) {
    constexpr int threads = 8;
    std::vector<int> ok(threads, 0);
    std::vector<QString> errors(threads);
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i)
        workers.emplace_back([&, i] { ok[i] = MediaLayer::ensureInitialised(&errors[i]) ? 1 : 0; });
    for (auto& w : workers) w.join();
    for (int i = 0; i < threads; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ok[i], 1);
        EXPECT_TRUE(errors[i].isEmpty()) << errors[i].toStdString();
    }
    // Called with no error pointer after the race, the set-up still reports success.
    EXPECT_TRUE(MediaLayer::ensureInitialised());
}

TEST(MediaLayer, ErrorTextsComeFromFfmpeg) {
    EXPECT_EQ(MediaLayer::errorText(AVERROR_EOF), QStringLiteral("End of file"));
    EXPECT_TRUE(MediaLayer::errorText(AVERROR(ENOENT)).contains(QStringLiteral("No such file")));
    // A negative code with no known meaning still gets some text, not an empty string.
    EXPECT_FALSE(MediaLayer::errorText(-123456789).isEmpty());
}

using MediaLayerFailure = MediaFixture;

// A failed set-up stops every decoder with its text, and is not remembered:
// the next command tries again.
TEST_F(MediaLayerFailure, FailureReachesDecodersAndIsNotKept) {
    const QString song = media(SongWav);
    const QString clip = media(Clip2997WithSound);
    const QString reason = QStringLiteral("FFmpeg libraries not found");

    // The forced reason must arrive unchanged at every entry point that opens a file, including
    // the static thumbnail path.
    MediaLayer::setFailureForTesting(reason);
    QString error;
    EXPECT_FALSE(MediaLayer::ensureInitialised(&error));
    EXPECT_EQ(error, reason);
    AudioDecoder audio;
    EXPECT_FALSE(audio.open(song));
    EXPECT_EQ(audio.lastError(), reason);
    VideoDecoder video;
    EXPECT_FALSE(video.open(clip));
    EXPECT_EQ(video.lastError(), reason);
    QString thumbError;
    EXPECT_TRUE(VideoDecoder::firstFrame(clip, &thumbError).isNull());
    EXPECT_EQ(thumbError, reason);

    // Emptying the reason lets the same audio and video objects open their files again, so the
    // failure was kept neither in them nor in the layer.
    MediaLayer::setFailureForTesting(QString());
    EXPECT_TRUE(MediaLayer::ensureInitialised(&error));
    EXPECT_TRUE(audio.open(song)) << audio.lastError().toStdString();
    EXPECT_TRUE(video.open(clip)) << video.lastError().toStdString();
}
