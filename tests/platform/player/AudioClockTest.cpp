#include "platform/player/AudioClock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int Rate = 44100;
constexpr int64_t Block = 1024;
constexpr int64_t BlockUs = 23220;  // 1024 frames, rounded up

// A device with a 1024-frame buffer whose pulls come at `at` (microseconds):
// the block asked for at pull k starts at frame k * 1024 and is heard from then.
struct Device {
    AudioClock clock{Rate};
    int64_t handed = 0;
    void pull(int64_t at) {
        clock.pulled(at, handed, handed + Block);
        handed += Block;
    }
};

}  // namespace

TEST(AudioClock, FollowsTheDeviceAndNeverRunsBackwardsOrAheadOfWhatWasHanded) {
    struct Case {
        const char* name;
        std::vector<int64_t> pulls;  // moments of the pulls
        int64_t askAt;
        int64_t frame;
    };
    const Case cases[] = {
        {"at a pull: the first frame of the block", {0, BlockUs}, BlockUs, Block},
        {"between pulls: on the clock", {0, BlockUs}, BlockUs + 10000, Block + 441},
        {"a late pull: held at the end of what was handed", {0, BlockUs}, 5 * BlockUs, 2 * Block},
        // The third pull wakes 8 ms late (352 frames): the device's line is
        // kept, but for the 10% creep of the 31 ms since the last pull (137 frames).
        {"a late wake-up does not move the clock", {0, BlockUs, 2 * BlockUs + 8000}, 2 * BlockUs + 8000,
         2 * Block + 352 - 137},
        // 30 ms late, longer than the 23 ms the device held: it played silence
        // meanwhile, and the block is heard from this pull.
        {"a pull after the device ran dry starts a new line", {0, BlockUs, 2 * BlockUs + 30000},
         2 * BlockUs + 30000, 2 * Block},
        // Pulls that come early mean a fast device: the clock follows at once.
        {"an early pull moves it on", {0, BlockUs, 2 * BlockUs - 5000}, 2 * BlockUs - 5000, 2 * Block},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Device d;
        d.clock.reset(0);
        int64_t last = 0;
        for (int64_t at : c.pulls) {
            d.pull(at);
            const int64_t now = d.clock.frameNow(at);
            EXPECT_GE(now, last);
            last = now;
        }
        EXPECT_EQ(d.clock.frameNow(c.askAt), c.frame);
        EXPECT_GE(d.clock.frameNow(c.askAt), last);
        EXPECT_LE(d.clock.frameNow(c.askAt + 1000000), d.handed);
    }
}

TEST(AudioClock, LatencyIsSubtractedFromWhatWasHanded) {
    AudioClock clock(Rate);
    clock.reset(0);
    // 4096 frames handed, 3072 of them still in the device: frame 1024 is heard.
    clock.pulled(1000, 4096 - 3072, 4096);
    EXPECT_EQ(clock.frameNow(1000), 1024);
    EXPECT_EQ(clock.frameNow(1000 + 20000), 1024 + 882);
}

TEST(AudioClock, HoldAndResetAreExactAndAPressBeforeTheRunStartsAtItsStart) {
    AudioClock clock(Rate);
    clock.reset(44100);  // a seek to 1 s
    EXPECT_TRUE(clock.held());
    EXPECT_EQ(clock.frameNow(5'000'000), 44100) << "held until the device pulls";
    clock.pulled(5'000'000, 44100, 44100 + Block);
    EXPECT_EQ(clock.frameNow(5'010'000), 44100 + 441);
    clock.hold(5'010'000);
    EXPECT_EQ(clock.frameNow(9'000'000), 44100 + 441) << "paused";
    // Resumed: the next pull starts the run where it was held.
    clock.pulled(9'000'000, 44100 + 441, 44100 + 441 + Block);
    EXPECT_EQ(clock.frameAt(8'000'000), 44100 + 441);
    EXPECT_EQ(clock.frameAt(9'001'000), 44100 + 441 + 44);
    clock.reset(0);  // stop
    EXPECT_EQ(clock.frameNow(9'002'000), 0);
}

TEST(AudioClock, AGapStartsANewLineAndEarlierMomentsKeepTheOldOne) {
    Device d;
    d.clock.reset(0);
    d.pull(0);
    d.pull(BlockUs);
    d.clock.gap();  // the ring ran dry: the device played silence for 50 ms
    d.pull(2 * BlockUs + 50000);
    EXPECT_EQ(d.clock.frameNow(2 * BlockUs + 50000), 2 * Block);
    EXPECT_EQ(d.clock.frameNow(2 * BlockUs + 60000), 2 * Block + 441);
    // A key pressed before the gap and handled after it.
    EXPECT_EQ(d.clock.frameAt(BlockUs + 10000), Block + 441);
    EXPECT_EQ(d.clock.frameAt(2 * BlockUs + 20000), 2 * Block) << "the silence: what was handed";
}

// Two presses 10 ms apart, the first answered before late pulls let the line
// creep, the second after: the second is not put before the first. A seek
// starts the presses over.
TEST(AudioClock, APressIsNeverPlacedBeforeThePressBeforeIt) {
    Device d;
    d.clock.reset(0);
    for (int k = 0; k < 4; ++k) d.pull(k * BlockUs);
    const int64_t first = d.clock.framePressed(3 * BlockUs + 5000);
    EXPECT_EQ(first, d.clock.frameAt(3 * BlockUs + 5000));
    // The device wakes 20 ms late for a while: its line creeps later.
    for (int k = 4; k < 40; ++k) d.pull(k * BlockUs + 20000);
    ASSERT_LT(d.clock.frameAt(3 * BlockUs + 15000), first) << "the line moved";
    EXPECT_EQ(d.clock.framePressed(3 * BlockUs + 15000), first);
    d.clock.reset(0);
    d.handed = 0;
    d.pull(40 * BlockUs);
    EXPECT_EQ(d.clock.framePressed(40 * BlockUs + 10000), 441) << "after a seek, from where it went";
}
