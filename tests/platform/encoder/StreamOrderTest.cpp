// Which input the encoder reads first: the one that is behind, and at a tie
// the sound, so that what the sound's source decides for a moment (a song
// starting there) is known before the frame of that moment is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/encoder/Encoder.h"
#include "tests/platform/encoder/MediaFixtures.h"
#include "tests/support/TempDir.h"

using namespace encoder_testing;

TEST(StreamOrder, TheSoundOfAMomentIsReadBeforeItsFrame) {
    testing_support::TempDir dir;
    encoder::Encoder enc;
    RecordingEvents events;
    PatternFrames frames;
    ToneWave tone;  // packets of 1024 samples
    RecordingHook hook;
    // For each frame: its time and how much sound had been read when it was drawn.
    std::vector<std::pair<int64_t, int64_t>> drawn;
    hook.draw = [&](encoder::FrameView) { drawn.emplace_back(hook.pts.back(), tone.delivered / 4 * 1000000 / 44100); };
    ASSERT_EQ(enc.addTask(frames, "-f frameinput -r 25/1 -s 64*48"), 0);
    ASSERT_EQ(enc.addInput(0, tone, "-f waveinput -ar 44100 -ac 2 -sample_fmt s16"), 0);
    encoder::OutputOptions out;
    out.options = "-c:v mpeg4 -c:a pcm_s16le -t 10.4";
    out.videoHook = &hook;
    ASSERT_EQ(enc.setOutput(0, dir.file("order.avi").toStdString(), out), 0) << enc.lastError();
    enc.setEvents(&events);
    ASSERT_TRUE(enc.start()) << enc.lastError();
    enc.wait();
    const auto ends = events.terminations();
    ASSERT_FALSE(ends.empty());
    ASSERT_TRUE(ends.front().finished) << ends.front().message;

    // 441 packets of 1024 samples at 44.1 kHz are 10.24 s, the time of frame 256 at 25 frames a second.
    const int64_t tie = 10'240'000;
    ASSERT_NE(std::find(tone.timestamps.begin(), tone.timestamps.end(), tie), tone.timestamps.end());
    ASSERT_GE(drawn.size(), 257u);
    EXPECT_EQ(drawn[256].first, tie);
    for (const auto& [pts, soundRead] : drawn) {
        if (pts < 10'300'000) {
            EXPECT_GT(soundRead, pts) << "the frame at " << pts << " was drawn first";
        }
    }
}
