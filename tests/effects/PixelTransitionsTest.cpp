/*
 * Exercises the pixel transitions of the TransitionEffects table and the helpers they use. Most
 * tests build coded outgoing and incoming pictures, run one table entry through drawEntry on a
 * copy of the outgoing picture, and compare the result with a frame built pixel by pixel from the
 * two pictures. guardIntact() catches writes outside the frame, and several tests check that an
 * entry left the generator's seed as it found it and that the same key redraws the same pattern.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "effects/MulDiv.h"
#include "effects/PixelHelpers.h"
#include "effects/PixelTransitions.h"
#include "effects/Random.h"
#include "effects/TransitionTable.h"
#include "tests/effects/FrameFixture.h"

using effects_test::TestFrame;

namespace {

// Puts v in each of the three low bytes with 0xFF on top; grey(0) equals the constructor's black
// fill.
uint32_t grey(uint8_t v) { return 0xFF000000u | (uint32_t(v) << 16) | (uint32_t(v) << 8) | v; }

}  // namespace

// Each case fills the whole frame and checks only its last pixel, (2, 1), so the rectangle must
// reach the far corner.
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
        // std::as_const selects the const view overload, yielding the ConstFrame32 that BlendRect
        // reads from.
        effects::BlendRect(display.view(), std::as_const(image).view(), c.weight, 0, 0, 3, 2);
        EXPECT_EQ(display.at(2, 1), grey(c.expected) & 0x00FFFFFFu);
        EXPECT_TRUE(display.guardIntact());
    }
}

// A rectangle starting at (-3, -3) and 100 wide is cut to the area both pictures share: only the 2
// x 2 corner changes.
TEST(BlendRect, ClipsToBothPictures) {
    TestFrame display(4, 4), image(2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) image.set(x, y, grey(200));
    effects::BlendRect(display.view(), std::as_const(image).view(), 100, -3, -3, 100, 100);
    EXPECT_EQ(display.at(1, 1), grey(200));
    // (2, 2) lies outside the 2 x 2 image, so it keeps the constructor's black.
    EXPECT_EQ(display.at(2, 2), grey(0));
    EXPECT_TRUE(display.guardIntact());
}

// The span passed, 2 x 1, is smaller than the frame, yet every pixel must blend, so Fade ignores
// it.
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
    // 127 is the BlendRect result for 0 to 255 at weight 50.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) ASSERT_EQ(display.at(x, y), grey(127)) << x << "," << y;
}

namespace {

using effects_test::codedFrame;
using effects_test::originOf;
using effects_test::Picture;

// Runs table entry n once on a copy of the outgoing picture.
TestFrame drawEntry(int n, const TestFrame& outgoing, const TestFrame& incoming, int32_t progress,
                    effects::EffectRandom& random, uint32_t key = 7) {
    // Drawing on a copy keeps the outgoing picture unchanged for building expected frames; the
    // span is derived from progress exactly as SpanForProgress gives it.
    TestFrame display = outgoing;
    const auto span = effects::SpanForProgress(outgoing.width(), outgoing.height(), progress);
    effects::TransitionEffects[size_t(n)].Proc(display.view(), incoming.view(), outgoing.width(), outgoing.height(),
                                               span.X, span.Y, progress, effects::EffectContext{key, random});
    return display;
}

}  // namespace

// At progress 1 on a 640-wide frame X is 6: columns 0 to 5 show the incoming picture in place and
// columns 6 to 11 show incoming columns 17 down to 12, mirrored.
TEST(UnrollTransitions, MirroredShadedStripBehindTheUnrolledPart) {
    // The strip is given by what its two ends show; in between it runs one
    // column (row) at a time.
    struct Case {
        int entry;
        int32_t progress;
        int32_t stripFirst, stripLast;         // destination columns (rows), both inside
        int32_t srcAtFirst, srcAtLast;         // what they show
        int32_t copiedFirst, copiedLast;       // shown in place, both inside
    };
    const Case cases[] = {
        {14, 1, 6, 11, 17, 12, 0, 5},          // X 6 < 64: roll 6
        {14, 90, 576, 607, 639, 608, 0, 575},  // 64 left: roll 32
        {15, 1, 628, 633, 626, 621, 634, 639},
        // Half of what is left: the outermost column would lie left of the
        // picture and repeats column 0 instead.
        {15, 90, 32, 63, 30, 0, 64, 639},
        {31, 1, 6, 11, 17, 12, 0, 5},
        {32, 90, 32, 63, 30, 0, 64, 639},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << c.entry << " at " << c.progress);
        // Row entries use a 480 x 640 frame, so the rolled axis is again the longer side and the
        // column figures in the table apply to rows.
        const bool rows = c.entry == 31 || c.entry == 32;
        const int32_t w = rows ? 480 : 640, h = rows ? 640 : 480;
        const TestFrame outgoing = codedFrame(w, h, Picture::Outgoing);
        const TestFrame incoming = codedFrame(w, h, Picture::Incoming);
        effects::LcgRandom random(3);
        const TestFrame display = drawEntry(c.entry, outgoing, incoming, c.progress, random);

        TestFrame expected = outgoing;
        auto show = [&](int32_t dst, int32_t src) {
            if (rows) {
                for (int32_t x = 0; x < w; ++x) expected.set(x, dst, incoming.at(x, src));
            } else {
                for (int32_t y = 0; y < h; ++y) expected.set(dst, y, incoming.at(src, y));
            }
        };
        // For entry 15 at 90, the strip is columns 32 to 63; sources run from 30 downwards and
        // reach -1 at the last column, which std::max turns into 0.
        const int32_t r = c.stripLast - c.stripFirst + 1;
        const int32_t dir = c.srcAtLast > c.srcAtFirst ? 1 : -1;
        for (int32_t i = 0; i < r; ++i) show(c.stripFirst + i, std::max(c.srcAtFirst + dir * i, 0));
        for (int32_t i = c.copiedFirst; i <= c.copiedLast; ++i) show(i, i);
        // Shading is applied after the incoming pixels are placed, so it darkens the mirrored
        // strip and nothing else.
        if (rows) {
            effects::ShadeRows(expected.view(), 64, c.stripFirst, r);
        } else {
            effects::ShadeColumns(expected.view(), 64, c.stripFirst, r);
        }
        // An empty string means every pixel matches; otherwise up to five differing pixels are
        // printed.
        EXPECT_EQ(display.differences(expected), "");
        EXPECT_TRUE(display.guardIntact());
    }
}

// A point four pixels in from the named corner must be incoming at 50 while the opposite corner is
// still untouched.
TEST(PivotTransitions, SwingInAboutTheirCornerAndStartAlmostOutOfTheFrame) {
    const int32_t w = 64, h = 48;
    const TestFrame outgoing = codedFrame(w, h, Picture::Outgoing);
    const TestFrame incoming = codedFrame(w, h, Picture::Incoming);
    struct Case {
        int entry;
        int32_t inX, inY;    // near the corner named: covered half way
        int32_t outX, outY;  // the opposite corner: not yet
    };
    const Case cases[] = {
        {120, 4, 4, w - 5, h - 5},
        {121, 4, h - 5, w - 5, 4},
        {122, w - 5, 4, 4, h - 5},
        {123, w - 5, h - 5, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << c.entry);
        effects::LcgRandom random(3);
        const TestFrame half = drawEntry(c.entry, outgoing, incoming, 50, random);
        EXPECT_EQ(originOf(half.at(c.inX, c.inY)).picture, Picture::Incoming);
        EXPECT_EQ(half.at(c.outX, c.outY), outgoing.at(c.outX, c.outY));

        auto incomingShare = [&](const TestFrame& f) {
            int n = 0;
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) n += originOf(f.at(x, y)).picture == Picture::Incoming;
            return double(n) / (w * h);
        };
        // Coverage at 1 stays below 3 percent and at 99 exceeds 95 percent.
        EXPECT_LT(incomingShare(drawEntry(c.entry, outgoing, incoming, 1, random)), 0.03);
        EXPECT_GT(incomingShare(drawEntry(c.entry, outgoing, incoming, 99, random)), 0.95);
        // Three draws share one generator, and the seed is still 3 afterwards, so these entries
        // leave it as they found it.
        EXPECT_EQ(random.seed(), 3u);
    }
}

TEST(PixelateTransition, ZoomsIntoBlocksOfTheCentreAndCrossFadesInTheMiddle) {
    const int32_t n = 100;
    const TestFrame outgoing = codedFrame(n, n, Picture::Outgoing);
    const TestFrame incoming = codedFrame(n, n, Picture::Incoming);
    effects::LcgRandom random;
    struct Case {
        int32_t progress;
        Picture from;
        int32_t margin;  // every pixel comes from the square [margin, n - margin)
    };
    // 30: f = 131, margins 39; 70: f = 131 from the other side, 39.
    const Case cases[] = {{30, Picture::Outgoing, 39}, {70, Picture::Incoming, 39}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        const TestFrame display = drawEntry(168, outgoing, incoming, c.progress, random);
        for (int32_t y = 0; y < n; ++y)
            for (int32_t x = 0; x < n; ++x) {
                const auto o = originOf(display.at(x, y));
                ASSERT_EQ(o.picture, c.from) << x << "," << y;
                ASSERT_TRUE(o.x >= c.margin && o.x < n - c.margin && o.y >= c.margin && o.y < n - c.margin)
                    << x << "," << y << " from " << o.x << "," << o.y;
            }
        // Blocks: the 22 source columns are repeated across the 100 of the frame.
        std::set<uint32_t> row;
        // A row can hold at most 22 distinct values because every pixel comes from those 22 source
        // columns.
        for (int32_t x = 0; x < n; ++x) row.insert(display.at(x, 50));
        EXPECT_LE(row.size(), 22u);
        // Equal diagonal neighbours show that a block covers at least 2 x 2 pixels.
        EXPECT_EQ(display.at(0, 0), display.at(1, 1));
    }

    // At 50 the source is 2 x 2, blended half way: four quadrants, each one
    // blend of an outgoing and an incoming pixel.
    TestFrame display = drawEntry(168, outgoing, incoming, 50, random);
    // Each quadrant's pixel is rebuilt by blending the matching outgoing and incoming pixels on 1
    // x 1 frames, so the expected value follows BlendRect's rounding exactly.
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
            const int32_t sx = x < 50 ? 49 : 50, sy = y < 50 ? 49 : 50;
            TestFrame one(1, 1), in(1, 1);
            one.set(0, 0, outgoing.at(sx, sy));
            in.set(0, 0, incoming.at(sx, sy));
            effects::BlendRect(one.view(), std::as_const(in).view(), 50, 0, 0, 1, 1);
            ASSERT_EQ(display.at(x, y), one.at(0, 0)) << x << "," << y;
        }

    // Pictures of one or two pixels never read outside themselves.
    for (int32_t size : {1, 2, 3}) {
        // Every progress from 1 to 99 is tried on 1 x 1 to 3 x 3 pictures, where block arithmetic
        // is most likely to reach past the edge.
        const TestFrame a = codedFrame(size, size, Picture::Outgoing);
        const TestFrame b = codedFrame(size, size, Picture::Incoming);
        for (int32_t p = 1; p <= 99; ++p) {
            SCOPED_TRACE(testing::Message() << size << " at " << p);
            const TestFrame f = drawEntry(168, a, b, p, random);
            ASSERT_TRUE(f.guardIntact());
        }
    }
}

// Entries 169 to 171 switch single pixels, whole rows or whole columns to the incoming picture,
// with the share switched tracking progress.
TEST(SeededPixelTransitions, SwitchAboutProgressPercentAndKeepTheirPatternAndTheGenerator) {
    const int32_t n = 100;
    const TestFrame outgoing = codedFrame(n, n, Picture::Outgoing);
    const TestFrame incoming = codedFrame(n, n, Picture::Incoming);
    struct Case {
        int entry;
        int32_t progress;
        double low, high;  // share of pixels switched
    };
    const Case cases[] = {
        {169, 1, 0.003, 0.02}, {169, 99, 0.98, 0.997},  // 10000 draws
        {170, 1, 0.0, 0.05},   {170, 99, 0.95, 1.0},    // 100 rows
        {171, 1, 0.0, 0.05},   {171, 99, 0.95, 1.0},    // 100 columns
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << c.entry << " at " << c.progress);
        effects::LcgRandom random(4242);
        // The same key and progress must give the same pattern twice, and the seed must be back at
        // 4242 after the first draw.
        const TestFrame first = drawEntry(c.entry, outgoing, incoming, c.progress, random, 1001);
        EXPECT_EQ(random.seed(), 4242u);
        const TestFrame again = drawEntry(c.entry, outgoing, incoming, c.progress, random, 1001);
        EXPECT_EQ(again.differences(first), "");

        int switched = 0;
        for (int32_t y = 0; y < n; ++y)
            for (int32_t x = 0; x < n; ++x) {
                const uint32_t p = first.at(x, y);
                ASSERT_TRUE(p == outgoing.at(x, y) || p == incoming.at(x, y));
                switched += p == incoming.at(x, y);
                // Whole rows or whole columns switch together.
                if (c.entry == 170) {
                    // Every pixel of row y must match whether column 0 of that row switched.
                    ASSERT_EQ(p == incoming.at(x, y), first.at(0, y) == incoming.at(0, y));
                }
                if (c.entry == 171) {
                    ASSERT_EQ(p == incoming.at(x, y), first.at(x, 0) == incoming.at(x, 0));
                }
            }
        // For 169 at progress 1 that means 30 to 200 of the 10000 pixels.
        EXPECT_GE(switched, c.low * n * n);
        EXPECT_LE(switched, c.high * n * n);
    }

    // Once switched, a pixel stays switched as the progress grows; another
    // key gives another pattern.
    effects::LcgRandom random(1);
    // All three draws share one generator, so equal patterns depend on the key alone, not on the
    // seed left by earlier draws.
    const TestFrame early = drawEntry(169, outgoing, incoming, 30, random, 1001);
    const TestFrame later = drawEntry(169, outgoing, incoming, 60, random, 1001);
    const TestFrame other = drawEntry(169, outgoing, incoming, 30, random, 1002);
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x)
            if (early.at(x, y) == incoming.at(x, y)) {
                ASSERT_EQ(later.at(x, y), incoming.at(x, y)) << x << "," << y;
            }
    // Key 1002 at the same progress must give a pattern different from key 1001.
    EXPECT_FALSE(other.samePixels(early));
}

TEST(ChannelMixTransition, BlendsOneChannelAfterAnotherInAnOrderFixedByTheKey) {
    effects::LcgRandom random(9);
    // The order comes from the key, and the generator's seed is left at 9.
    const effects::ChannelOrder order = effects::ChannelMixOrder(random, 555);
    EXPECT_EQ(random.seed(), 9u);
    EXPECT_NE(order.First, order.Second);
    // Channel indices are used as byte positions, shifted by 8 each.
    EXPECT_EQ(order.First + order.Second + order.Third, 3);

    // Some keys give other orders.
    std::set<std::tuple<int, int, int>> orders;
    // Forty keys must give at least three distinct orders.
    for (uint32_t key = 1; key <= 40; ++key) {
        const auto o = effects::ChannelMixOrder(random, key);
        orders.insert({o.First, o.Second, o.Third});
    }
    EXPECT_GT(orders.size(), 2u);

    // Each channel fades over about a third of the progress, with weight MulDiv(256, progress into
    // its third, 33); at 10, 78 * 200 / 256 rounds down to 60.
    struct Case {
        int32_t progress;
        int first, second, third;  // expected bytes of the channels in mixing order
    };
    // Outgoing bytes 0, incoming 200.
    const Case cases[] = {
        {10, 78 * 200 / 256, 0, 0},  // w = MulDiv(256, 10, 33) = 78: 200 * 78 / 256
        {33, 200, 0, 0},
        {50, 200, 132 * 200 / 256, 0},                 // w = MulDiv(256, 17, 33) = 132
        {66, 200, 200, 0},
        {99, 200, 200, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        TestFrame outgoing(3, 2), incoming(3, 2);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x) {
                // The outgoing picture is zero in all four bytes and the incoming picture has 200
                // in each colour byte.
                outgoing.set(x, y, 0x00000000u);
                incoming.set(x, y, 0xFFC8C8C8u);
            }
        const TestFrame display = drawEntry(172, outgoing, incoming, c.progress, random, 555);
        // The expected pixel leaves the fourth byte at 0 because the transition copies only colour
        // bytes.
        uint32_t expected = 0;
        expected |= uint32_t(c.first) << (8 * order.First);
        expected |= uint32_t(c.second) << (8 * order.Second);
        expected |= uint32_t(c.third) << (8 * order.Third);
        EXPECT_EQ(display.at(2, 1), expected);  // the fourth byte is never copied
    }
}
