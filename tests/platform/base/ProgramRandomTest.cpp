/*
 * Pins ProgramRandom's shared global state. The seed follows a linear congruential step with
 * multiplier 134775813 and increment 1, and each draw is the high 32 bits of the new seed times
 * the limit. SeedGuard and the injectable clock let tests control that state and then restore it.
 */
#include <gtest/gtest.h>

#include "platform/base/ProgramRandom.h"

TEST(ProgramRandom, FollowsTheLinearCongruentialSequence) {
    ProgramRandom::SeedGuard guard(0);
    // seed 0 -> 1 -> 134775814; draws are the high 32 bits of seed * n.
    EXPECT_EQ(ProgramRandom::next(100), 0);
    EXPECT_EQ(ProgramRandom::seed(), 1u);
    EXPECT_EQ(ProgramRandom::next(100), int32_t((uint64_t(134775814u) * 100u) >> 32));
    EXPECT_EQ(ProgramRandom::seed(), 134775814u);
    ProgramRandom::setSeed(0xFFFFFFFFu);
    // The arithmetic wraps modulo 2^32 in uint32_t, matching the generator's own overflow.
    const uint32_t expected = 0xFFFFFFFFu * 134775813u + 1u;
    ProgramRandom::next(10);
    EXPECT_EQ(ProgramRandom::seed(), expected);
}

TEST(ProgramRandom, DrawsStayBelowTheLimit) {
    ProgramRandom::SeedGuard guard(12345);
    for (int n : {1, 2, 7, 100, 1 << 30}) {
        for (int i = 0; i < 1000; ++i) {
            const int32_t v = ProgramRandom::next(n);
            ASSERT_GE(v, 0);
            ASSERT_LT(v, n);
        }
    }
    // A zero limit yields 0 instead of failing.
    EXPECT_EQ(ProgramRandom::next(0), 0);
}

TEST(ProgramRandom, GuardRestoresSeedAndClockIsInjectable) {
    ProgramRandom::setSeed(42);
    {
        ProgramRandom::SeedGuard guard(7);
        ProgramRandom::next(5);
        ProgramRandom::next(5);
    }
    EXPECT_EQ(ProgramRandom::seed(), 42u);

    ProgramRandom::setClock([] { return 99u; });
    ProgramRandom::randomize();
    EXPECT_EQ(ProgramRandom::seed(), 99u);
    // Clears the clock so later tests do not see the fixed value 99.
    ProgramRandom::setClock(nullptr);
}
