/*
 * Checks the integer helpers behind the transitions: MulDiv's rounding and its -1 result for
 * impossible cases, how SpanForProgress turns a percentage into a span on both axes, the exact
 * sequence of the linear congruential generator, and that RandomSeedGuard restores the seed on
 * normal exit and when an exception unwinds.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>

#include "effects/MulDiv.h"
#include "effects/Random.h"

using namespace effects;

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// A -1 result can be a real quotient as well, as in the -0.5 case, so -1 marks failure only where
// no exact result fits.
TEST(MulDiv, RoundsHalvesAwayFromZeroAndReportsImpossibleResultsAsMinusOne) {
    struct Case {
        int32_t a, b, c, expected;
    } cases[] = {
        {10, 50, 100, 5},
        {1, 1, 2, 1},      // +0.5
        {-1, 1, 2, -1},    // -0.5
        {1, -1, 2, -1},
        {-1, -1, 2, 1},
        {-3, 1, 2, -2},    // -1.5
        {5, 1, -2, -3},    // negative divisor
        {-5, 1, -2, 3},
        {7, 1, 3, 2},      // 2.33
        {-7, 1, 3, -2},
        {8, 1, 3, 3},      // 2.67
        {-8, 1, 3, -3},
        {0, -5, 3, 0},
        {1, 1, 0, -1},     // division by zero
        {-9, 7, 0, -1},
        {kMax, kMax, kMax, kMax},  // the product needs 64 bits
        {kMin, 1, 1, kMin},
        {kMax, 2, 1, -1},  // does not fit in 32 bits
        {kMin, -1, 1, -1},
        {46341, 46341, 1, -1},
    };
    // Each case runs under a trace naming its arguments, so one failing row does not hide the
    // others.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "MulDiv(" << c.a << ", " << c.b << ", " << c.c << ")");
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected);
    }
}

// The larger side is scaled by progress and rounded, and the other side follows from it: at 1920 x
// 1080 and 33, X = 633.6 becomes 634 and Y = 634 * 1080 / 1920 = 356.625 becomes 357.
TEST(SpanForProgress, ScalesTheLargerSideAndDerivesTheOther) {
    struct Case {
        int32_t w, h, progress, x, y;
    } cases[] = {
        {640, 480, 50, 320, 240},
        {480, 640, 50, 240, 320},
        {640, 480, 1, 6, 5},      // Y = 4.5 rounds up
        {480, 640, 1, 5, 6},
        {640, 480, 99, 634, 476},
        {1920, 1080, 33, 634, 357},
        {49, 30, 1, 0, 0},        // narrower than 50: nothing has moved yet
        {30, 49, 1, 0, 0},
        {50, 30, 1, 1, 1},        // exactly half a pixel rounds up
        {1, 1, 49, 0, 0},
        {1, 1, 50, 1, 1},
        {2, 1, 25, 1, 1},
        {1, 2, 25, 1, 1},
        {0, 0, 50, 0, 0},         // an empty frame never gets -1 from a division by zero
    };
    // Both coordinates are checked for every case, including the square and one-pixel frames.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.progress);
        const TransitionSpan s = SpanForProgress(c.w, c.h, c.progress);
        EXPECT_EQ(s.X, c.x);
        EXPECT_EQ(s.Y, c.y);
    }
}

// Walks every progress from 0 to 100, asserting neither coordinate shrinks, both stay within the
// frame, squares move equally, and 100 reaches the full size.
TEST(SpanForProgress, StaysInsideTheFrameGrowsWithProgressAndIsEqualOnSquares) {
    const int32_t sizes[][2] = {{1, 1}, {7, 7}, {480, 480}, {37, 23}, {23, 37}, {1920, 1080}, {1, 1000}, {1000, 1}};
    for (const auto& size : sizes) {
        const int32_t w = size[0], h = size[1];
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        TransitionSpan previous;
        for (int32_t p = 0; p <= 100; ++p) {
            const TransitionSpan s = SpanForProgress(w, h, p);
            ASSERT_GE(s.X, previous.X) << "at " << p;
            ASSERT_GE(s.Y, previous.Y) << "at " << p;
            ASSERT_LE(s.X, w) << "at " << p;
            ASSERT_LE(s.Y, h) << "at " << p;
            if (w == h) {
                ASSERT_EQ(s.X, s.Y) << "at " << p;
            }
            previous = s;
        }
        EXPECT_EQ(SpanForProgress(w, h, 100).X, w);
        EXPECT_EQ(SpanForProgress(w, h, 100).Y, h);
    }
}

// Starting from 0, the first step gives seed 1 and a draw of 0; the next seed 134775814 times 100
// is 13477581400, whose high 32 bits give 3.
TEST(EffectRandom, FollowsTheProgramGeneratorRule) {
    LcgRandom random(0);
    // seed := seed * 134775813 + 1; a draw below n is the high half of seed * n.
    const struct {
        uint32_t seed;
        int32_t below100;
    } expected[] = {{1u, 0}, {134775814u, 3}, {3698175007u, 86}, {870078620u, 20}};
    for (const auto& e : expected) {
        // The draw and the seed are checked in lockstep, so a generator that skipped or doubled a
        // step fails at the first entry.
        EXPECT_EQ(random.next(100), e.below100);
        EXPECT_EQ(random.seed(), e.seed);
    }
    // A draw below 0 still advances the seed.
    LcgRandom other(1);
    // Multiplying by 0 makes the high half 0, yet the seed still moves from 1 to 1 * 134775813 +
    // 1.
    EXPECT_EQ(other.next(0), 0);
    EXPECT_EQ(other.seed(), 134775814u);
}

// The guard installs its seed at once and puts the previous seed back when its scope ends,
// whatever the draws did in between.
TEST(EffectRandom, SeedGuardPutsTheSeedBackAlsoWhenDrawingThrows) {
    LcgRandom random(1234);
    {
        RandomSeedGuard guard(random, 99);
        EXPECT_EQ(random.seed(), 99u);
        random.next(10);
    }
    EXPECT_EQ(random.seed(), 1234u);

    // The guard is destroyed during stack unwinding, so the seed is restored before EXPECT_THROW
    // catches.
    EXPECT_THROW(
        {
            RandomSeedGuard guard(random, 7);
            random.next(10);
            throw std::runtime_error("drawing failed");
        },
        std::runtime_error);
    EXPECT_EQ(random.seed(), 1234u);
}

}  // namespace
