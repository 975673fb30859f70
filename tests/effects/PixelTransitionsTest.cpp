#include <gtest/gtest.h>

#include "effects/PixelHelpers.h"
#include "effects/Random.h"
#include "effects/TransitionTable.h"
#include "tests/effects/FrameFixture.h"

using effects_test::TestFrame;

namespace {

uint32_t grey(uint8_t v) { return 0xFF000000u | (uint32_t(v) << 16) | (uint32_t(v) << 8) | v; }

}  // namespace

TEST(BlendRect, BlendsColourBytesRoundingDown) {
    struct Case {
        uint8_t from, to;
        int weight;
        uint8_t expected;
    };
    const Case cases[] = {
        {0, 255, 50, 127},    // w = 128: 255 * 128 / 256 rounded down
        {255, 0, 50, 127},    // 255 + floor(-127.5)
        {0, 255, 1, 2},       // w = 3
        {10, 20, 0, 10},      {10, 20, 100, 20}, {200, 100, 25, 175},  // w = 64: 200 - 25
        {0, 255, 150, 255},   // weights above 100 are taken as 100
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.from) << "->" << int(c.to) << " at " << c.weight);
        TestFrame display(3, 2), image(3, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                display.set(x, y, grey(c.from) & 0x00FFFFFFu);  // fourth byte 0: must stay
                image.set(x, y, grey(c.to));
            }
        effects::BlendRect(display.view(), std::as_const(image).view(), c.weight, 0, 0, 3, 2);
        EXPECT_EQ(display.at(2, 1), grey(c.expected) & 0x00FFFFFFu);
        EXPECT_TRUE(display.guardIntact());
    }
}

TEST(BlendRect, ClipsToBothPictures) {
    TestFrame display(4, 4), image(2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) image.set(x, y, grey(200));
    effects::BlendRect(display.view(), std::as_const(image).view(), 100, -3, -3, 100, 100);
    EXPECT_EQ(display.at(1, 1), grey(200));
    EXPECT_EQ(display.at(2, 2), grey(0));
    EXPECT_TRUE(display.guardIntact());
}

TEST(FadeTransition, IsOneBlendOfTheWholeFrame) {
    const effects::TEffect& fade = effects::TransitionEffects[119];
    EXPECT_EQ(fade.Name, "Fade");
    ASSERT_NE(fade.Proc, nullptr);
    TestFrame display(5, 3), image(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            display.set(x, y, grey(0));
            image.set(x, y, grey(255));
        }
    effects::LcgRandom random;
    fade.Proc(display.view(), std::as_const(image).view(), 5, 3, 2, 1, 50, effects::EffectContext{0, random});
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) ASSERT_EQ(display.at(x, y), grey(127)) << x << "," << y;
}
