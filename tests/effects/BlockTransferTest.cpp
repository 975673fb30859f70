#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "effects/BlockTransfer.h"
#include "tests/effects/FrameFixture.h"

using namespace effects;
using namespace effects_test;

namespace {

// A transfer whose source is the frame it draws on must read the frame as it
// was before the call: the same result as reading a separate copy.
TEST(BlockTransfer, TransfersWithinOneFrameReadBeforeTheyWrite) {
    const struct Case {
        const char* what;
        Rect32 dest, source;
    } cases[] = {
        {"move right", {7, 0, 33, 30}, {0, 0, 33, 30}},
        {"move left", {0, 0, 33, 30}, {7, 0, 33, 30}},
        {"move down", {0, 5, 40, 25}, {0, 0, 40, 25}},
        {"move up", {0, 0, 40, 25}, {0, 5, 40, 25}},
        {"move down and right", {5, 4, 30, 20}, {0, 0, 30, 20}},
        {"move up and right", {5, 0, 30, 20}, {0, 4, 30, 20}},
        {"onto itself", {3, 3, 20, 20}, {3, 3, 20, 20}},
        {"squeeze to the right", {10, 0, 30, 30}, {0, 0, 40, 30}},
        {"squeeze to the left", {0, 0, 30, 30}, {0, 0, 40, 30}},
        {"squeeze down", {0, 8, 40, 22}, {0, 0, 40, 30}},
        {"squeeze up", {0, 0, 40, 22}, {0, 0, 40, 30}},
        {"shrink into the middle", {5, 5, 30, 20}, {0, 0, 40, 30}},   // rows read both above and below
        {"grow beyond the frame", {-5, -5, 50, 40}, {0, 0, 40, 30}},  // likewise
        {"stretch a strip over the rest", {12, 0, 28, 30}, {12, 0, 4, 30}},
    };
    const TestFrame original = codedFrame(40, 30, Picture::Outgoing);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFrame inPlace = original;
        StretchRect(inPlace.view(), c.dest, inPlace.view(), c.source);
        TestFrame separate = original;
        StretchRect(separate.view(), c.dest, original.view(), c.source);
        EXPECT_EQ(inPlace.differences(separate), "");
        EXPECT_TRUE(inPlace.guardIntact());
    }
}

// Several stretches at once give what the same stretches give one after
// another: drawn row by row together when they are apart, and in turn when
// they draw on the same pixels (a repeated row copies the row above, which a
// later piece may have drawn on) or read the frame they draw on.
TEST(BlockTransfer, StretchesTogetherDrawWhatTheyDrawInTurn) {
    const TestFrame outgoing = codedFrame(300, 60, Picture::Outgoing);
    const TestFrame incoming = codedFrame(300, 60, Picture::Incoming);
    const ConstFrame32 in = incoming.view();
    const struct Case {
        const char* what;
        bool fromDisplay;  // the second piece reads the frame drawn on
        StretchJob first, second;
    } cases[] = {
        {"grown and shrunk side by side", false, {{0, 0, 140, 50}, in, {0, 0, 90, 20}},
         {{150, 10, 150, 40}, in, {150, 0, 150, 60}}},
        {"in place beside a piece cut off at the top", false, {{0, 0, 120, 60}, in, {0, 0, 120, 60}},
         {{130, -20, 170, 70}, in, {100, 0, 200, 60}}},
        // Row 44 of the first piece repeats row 43, the second piece's last.
        {"overlapping, the later on top", false, {{0, 0, 200, 60}, in, {0, 0, 100, 20}},
         {{100, 5, 200, 39}, in, {0, 0, 300, 60}}},
        // Each row reads one the first piece draws ten rows further on.
        {"the second reading the frame", true, {{0, 0, 140, 60}, in, {0, 0, 140, 30}},
         {{150, 0, 150, 50}, {}, {0, 10, 150, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFrame together = outgoing, inTurn = outgoing;
        StretchJob second = c.second;
        if (c.fromDisplay) second.Source = together.view();
        StretchRects(together.view(), {c.first, second});
        if (c.fromDisplay) second.Source = inTurn.view();
        StretchRect(inTurn.view(), c.first.Dest, c.first.Source, c.first.From);
        StretchRect(inTurn.view(), second.Dest, second.Source, second.From);
        EXPECT_EQ(together.differences(inTurn), "");
        EXPECT_TRUE(together.guardIntact());
    }
}

TEST(BlockTransfer, ASourceViewOverlappingDifferentlyIsReadAsItWas) {
    // The source is the same memory seen one row and two columns further on.
    const TestFrame original = codedFrame(40, 30, Picture::Outgoing);
    TestFrame frame = original;
    const Frame32 all = frame.view();
    const ConstFrame32 shifted(all.Bits + all.Stride + 8, all.Stride, 38, 29);
    Blit(all, 0, 0, shifted, 0, 0, 38, 29);
    for (int32_t y = 0; y < 29; ++y)
        for (int32_t x = 0; x < 38; ++x) ASSERT_EQ(frame.at(x, y), original.at(x + 2, y + 1)) << x << ", " << y;
    EXPECT_TRUE(frame.guardIntact());
}

TEST(BlockTransfer, DrawsOnlyWhereDestinationAndSourceBothExist) {
    const TestFrame src = codedFrame(20, 16, Picture::Incoming);
    const TestFrame background = codedFrame(20, 16, Picture::Outgoing);
    const struct Case {
        const char* what;
        int32_t dx, dy, sx, sy, w, h;
        // The drawn area of the destination and the shift to its source.
        Rect32 drawn;
        int32_t shiftX, shiftY;
    } cases[] = {
        {"inside", 2, 3, 5, 4, 6, 5, {2, 3, 6, 5}, 3, 1},
        {"destination past the top left", -3, -2, 0, 0, 10, 10, {0, 0, 7, 8}, 3, 2},
        {"destination past the bottom right", 15, 12, 0, 0, 10, 10, {15, 12, 5, 4}, -15, -12},
        {"source past the top left", 0, 0, -3, -2, 10, 10, {3, 2, 7, 8}, -3, -2},
        {"source past the bottom right", 0, 0, 15, 12, 10, 10, {0, 0, 5, 4}, 15, 12},
        {"wholly outside", 20, 0, 0, 0, 5, 5, {0, 0, 0, 0}, 0, 0},
        {"zero width", 0, 0, 0, 0, 0, 5, {0, 0, 0, 0}, 0, 0},
        {"negative height", 0, 0, 0, 0, 5, -5, {0, 0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFrame dst = background;
        Blit(dst.view(), c.dx, c.dy, src.view(), c.sx, c.sy, c.w, c.h);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 20; ++x) {
                const bool drawn = x >= c.drawn.Left && x < c.drawn.Left + c.drawn.Width && y >= c.drawn.Top &&
                                   y < c.drawn.Top + c.drawn.Height;
                const uint32_t expected = drawn ? src.at(x + c.shiftX, y + c.shiftY) : background.at(x, y);
                ASSERT_EQ(dst.at(x, y), expected) << x << ", " << y;
            }
        EXPECT_TRUE(dst.guardIntact());
    }
}

TEST(BlockTransfer, StretchesByNearestNeighbourAndCutsOffWhatLiesOutside) {
    const TestFrame src = codedFrame(20, 16, Picture::Incoming);
    const TestFrame background = codedFrame(20, 16, Picture::Outgoing);

    // Same size: a plain copy.
    TestFrame same = background;
    StretchRect(same.view(), {0, 0, 20, 16}, src.view(), {0, 0, 20, 16});
    EXPECT_EQ(same.differences(src), "");

    // Doubling repeats every pixel twice, halving keeps one of every two.
    TestFrame doubled = background;
    StretchRect(doubled.view(), {0, 0, 20, 16}, src.view(), {4, 2, 10, 8});
    TestFrame halved = background;
    StretchRect(halved.view(), {0, 0, 10, 8}, src.view(), {0, 0, 20, 16});
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 20; ++x) {
            ASSERT_EQ(doubled.at(x, y), src.at(4 + x / 2, 2 + y / 2)) << x << ", " << y;
            if (x < 10 && y < 8) {
                const Origin o = originOf(halved.at(x, y));
                ASSERT_TRUE(o.picture == Picture::Incoming && o.x / 2 == x && o.y / 2 == y) << x << ", " << y;
            } else {
                ASSERT_EQ(halved.at(x, y), background.at(x, y)) << x << ", " << y;
            }
        }

    // One source pixel over everything.
    TestFrame one = background;
    StretchRect(one.view(), {0, 0, 20, 16}, src.view(), {7, 9, 1, 1});
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 20; ++x) ASSERT_EQ(one.at(x, y), src.at(7, 9));

    // A destination far larger than the frame keeps the mapping of the whole
    // rectangle: (-20, -16, 60, 48) spreads the picture three times over, so the
    // frame shows its middle third.
    TestFrame big = background;
    StretchRect(big.view(), {-20, -16, 60, 48}, src.view(), {0, 0, 20, 16});
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 20; ++x) ASSERT_EQ(big.at(x, y), src.at((x + 20) / 3, (y + 16) / 3)) << x << ", " << y;
    EXPECT_TRUE(big.guardIntact());
}

// Long rows are drawn eight pixels at a time from windows of the source row:
// every ratio, near the row's ends too, must still pick the pixel under each
// destination pixel's centre, reading a copy or the frame itself.
TEST(BlockTransfer, LongRowsOfEveryRatioPickThePixelUnderEachCentre) {
    constexpr int32_t w = 301, h = 7;
    const TestFrame src = codedFrame(w, h, Picture::Incoming);
    const TestFrame background = codedFrame(w, h, Picture::Outgoing);
    const struct Case {
        const char* what;
        Rect32 dest, source;
    } cases[] = {
        {"a few pixels over the row", {0, 0, w, h}, {150, 0, 3, h}},
        {"grown by a little", {-9, 0, 320, h}, {0, 0, 299, h}},
        {"grown past both ends", {-40, 0, 390, h}, {5, 0, 290, h}},
        {"a strip over the rest", {60, 0, 241, h}, {60, 0, 30, h}},
        {"shrunk by a little", {1, 0, 290, h}, {0, 0, w, h}},
        {"shrunk to just over half", {0, 0, 151, h}, {0, 0, w, h}},
        {"shrunk to half", {3, 0, 150, h}, {1, 0, 300, h}},
        {"shrunk to a third", {200, 0, 100, h}, {0, 0, w, h}},
        {"shrunk to a seventh", {10, 0, 43, h}, {0, 0, w, h}},
        {"halves side by side", {150, 0, 151, h}, {150, 0, 151, h}},
        {"ending at the source's last pixel", {0, 0, 290, h}, {17, 0, 284, h}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFrame separate = background;
        StretchRect(separate.view(), c.dest, src.view(), c.source);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const int64_t rel = x - c.dest.Left;
                const int64_t sx = c.source.Left + (2 * rel + 1) * c.source.Width / (2 * int64_t(c.dest.Width));
                const bool drawn = rel >= 0 && rel < c.dest.Width && sx >= 0 && sx < w;
                ASSERT_EQ(separate.at(x, y), drawn ? src.at(int32_t(sx), y) : background.at(x, y)) << x << ", " << y;
            }
        EXPECT_TRUE(separate.guardIntact());

        TestFrame inPlace = src;
        StretchRect(inPlace.view(), c.dest, inPlace.view(), c.source);
        TestFrame fromCopy = src;
        StretchRect(fromCopy.view(), c.dest, src.view(), c.source);
        EXPECT_EQ(inPlace.differences(fromCopy), "");
        EXPECT_TRUE(inPlace.guardIntact());
    }
}

// A steep stretch of a few pixels reads windows of side-by-side pixels that
// reach past the ones it takes, but never past its source's row: the source
// here ends where its memory does, so the address checker sees any read
// beyond the last row.
TEST(BlockTransfer, StretchesOfAFewPixelsReadOnlyInsideTheSourceRows) {
    constexpr int32_t w = 301, h = 5;
    std::vector<uint32_t> pixels(size_t(w) * h);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    const ConstFrame32 src(reinterpret_cast<const uint8_t*>(pixels.data()), w * 4, w, h);
    const TestFrame background = codedFrame(w, h, Picture::Outgoing);
    const struct Case {
        const char* what;
        Rect32 dest, source;
    } cases[] = {
        {"the last pixels over the row", {0, 0, w, h}, {w - 4, 0, 4, h}},
        {"the first pixels over the row", {0, 0, w, h}, {0, 0, 3, h}},
        {"the last pixels grown past both ends", {-700, 0, 1500, h}, {w - 6, 0, 6, h}},
        {"one pixel over part of the row", {40, 0, 200, h}, {w - 1, 0, 1, h}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFrame drawn = background;
        StretchRect(drawn.view(), c.dest, src, c.source);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const int64_t rel = x - c.dest.Left;
                const int64_t sx = c.source.Left + (2 * rel + 1) * c.source.Width / (2 * int64_t(c.dest.Width));
                const bool inside = rel >= 0 && rel < c.dest.Width && sx >= 0 && sx < w;
                ASSERT_EQ(drawn.at(x, y), inside ? pixels[size_t(y) * w + size_t(sx)] : background.at(x, y))
                    << x << ", " << y;
            }
        EXPECT_TRUE(drawn.guardIntact());
    }
}

TEST(BlockTransfer, ExtremeRectanglesStayWithinTheFrame) {
    const TestFrame src = codedFrame(20, 16, Picture::Incoming);
    const struct Case {
        Rect32 dest, source;
    } cases[] = {
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, 20, 16}},
        {{-1000000, -1000000, INT_MAX, INT_MAX}, {0, 0, INT_MAX, INT_MAX}},
        {{0, 0, 20, 16}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
        {{0, 0, 20, 16}, {-5, -5, 30, 26}},
        {{19, 15, INT_MAX, INT_MAX}, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        TestFrame dst = codedFrame(20, 16, Picture::Outgoing);
        StretchRect(dst.view(), c.dest, src.view(), c.source);
        EXPECT_TRUE(dst.guardIntact());
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 20; ++x) {
                const Origin o = originOf(dst.at(x, y));
                ASSERT_TRUE(o.x < 20 && o.y < 16);
            }
    }
}

}  // namespace
