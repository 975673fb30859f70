/*
 * Checks the block transitions of the transition table by drawing entries over coded test frames.
 * It then reads back, pixel by pixel, which picture and which source coordinate each pixel came
 * from. drawEntry draws an entry the way the program does, with the outgoing picture already in
 * the frame. Part lists describe the expected rectangles, and showsParts compares a frame with
 * them, allowing a one-pixel error where a rectangle is stretched. The tests cover each entry's
 * layout at a quarter, strip and border edge cases, frames too small to move, mirrored and
 * transposed pairs, and drawing in place against a separate copy.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "effects/BlockTransfer.h"
#include "effects/BlockTransitions.h"
#include "effects/MulDiv.h"
#include "effects/TransitionTable.h"
#include "tests/effects/FrameFixture.h"

using namespace effects;
using namespace effects_test;

namespace {

// Draws entry n the way the program does: the frame holds the outgoing
// picture and the routine draws over it.
TestFrame drawEntry(int n, const TestFrame& outgoing, const TestFrame& incoming, int32_t progress) {
    // The frame starts as the outgoing picture. The routine gets no separate outgoing view, so it
    // reads the outgoing picture from the frame it draws on.
    TestFrame frame = outgoing;
    LcgRandom random;
    const EffectContext context{1, random};
    const int32_t W = frame.width(), H = frame.height();
    // SpanForProgress gives how far the transition has got in pixels. 640 x 480 at 25 gives X 160
    // and Y 120, 640 x 480 at 1 gives X 6 and Y 5, and 49 x 30 at 1 gives 0 and 0.
    const TransitionSpan s = SpanForProgress(W, H, progress);
    // The table is indexed by the entry number itself.
    TransitionEffects[size_t(n)].Proc(frame.view(), incoming.view(), W, H, s.X, s.Y, progress, context);
    return frame;
}

// One rectangle of the expected frame: where it lands, which picture it shows
// and which rectangle of that picture is spread over it.
struct Part {
    // Where the rectangle lands. It may reach past the frame, as {-480, 0, 1120, 480} does, and
    // only its part inside the frame is checked.
    Rect32 dest;
    Picture picture;
    // The rectangle of the picture spread over dest. When it has dest's size, the mapping is an
    // exact shift.
    Rect32 source;
};
Part in(Rect32 dest, Rect32 source) { return {dest, Picture::Incoming, source}; }
// The incoming picture shown unmoved and unstretched: destination and source are the same
// rectangle.
Part inPlace(Rect32 r) { return {r, Picture::Incoming, r}; }
Part out(Rect32 dest, Rect32 source) { return {dest, Picture::Outgoing, source}; }

// Half-open: Left + Width and Top + Height themselves lie outside.
bool contains(const Rect32& r, int32_t x, int32_t y) {
    return x >= r.Left && x < r.Left + r.Width && y >= r.Top && y < r.Top + r.Height;
}

// Which source coordinate a destination coordinate should show: exact for a
// plain move, within one pixel of the true position for a stretch.
bool mapsTo(int32_t got, int32_t d, int32_t dLen, int32_t s, int32_t sLen, int32_t at) {
    // Same length means a plain move, so the source coordinate is exactly s plus the offset into
    // the destination.
    if (dLen == sLen) return got == s + (at - d);
    // Maps the destination pixel's centre into the source and takes the source pixel whose centre
    // that is. For d 0, dLen 160, s 0, sLen 640 at 10, this gives 10.5 * 4 - 0.5 = 41.5, so 41 or
    // 42 pass.
    const double exact = s + (at - d + 0.5) * double(sLen) / dLen - 0.5;
    return std::abs(got - exact) <= 1.0;
}

// Compares a drawn frame with the parts that should show; later parts lie over
// earlier ones and what no part covers keeps the outgoing picture in place.
::testing::AssertionResult showsParts(const TestFrame& frame, const std::vector<Part>& parts) {
    for (int32_t y = 0; y < frame.height(); ++y)
        for (int32_t x = 0; x < frame.width(); ++x) {
            // The default for uncovered pixels is the outgoing picture at the same place: a 1 x 1
            // rectangle that maps exactly.
            Part expected{{x, y, 1, 1}, Picture::Outgoing, {x, y, 1, 1}};
            // The last containing part wins, so a case lists its parts from bottom to top.
            for (const Part& p : parts)
                if (contains(p.dest, x, y)) expected = p;
            // originOf decodes from the pixel's value which picture and which coordinates it was
            // drawn from.
            const Origin got = originOf(frame.at(x, y));
            const bool ok = got.picture == expected.picture &&
                            mapsTo(got.x, expected.dest.Left, expected.dest.Width, expected.source.Left,
                                   expected.source.Width, x) &&
                            mapsTo(got.y, expected.dest.Top, expected.dest.Height, expected.source.Top,
                                   expected.source.Height, y);
            // Stops at the first wrong pixel in row order, so a failure names only that one.
            if (!ok)
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") shows " << (got.picture == Picture::Incoming ? "in" : "out")
                       << "(" << got.x << ", " << got.y << ")";
        }
    return ::testing::AssertionSuccess();
}

// 640 x 480 at 25 %: X = 160, Y = 120.
TEST(BlockTransitions, DrawTheirRectanglesAtAQuarter) {
    // Entry 7's destination {0, 0, 1120, 480} spreads 160 source columns seven times wider, so the
    // 640 visible columns show source columns 0 to about 91. Entries 129 to 136 and 173 to 176
    // also move the outgoing picture, which then appears as out parts.
    const struct Case {
        int n;
        std::vector<Part> parts;
    } cases[] = {
        {1, {in({480, 0, 160, 480}, {0, 0, 640, 480})}},
        {2, {in({0, 0, 160, 480}, {0, 0, 640, 480})}},
        {3, {in({480, 0, 160, 480}, {0, 0, 160, 480})}},
        {4, {in({0, 0, 160, 480}, {480, 0, 160, 480})}},
        {5, {inPlace({0, 0, 160, 480})}},
        {6, {inPlace({480, 0, 160, 480})}},
        {7, {in({0, 0, 1120, 480}, {0, 0, 160, 480})}},
        {8, {in({-480, 0, 1120, 480}, {480, 0, 160, 480})}},
        {9, {in({-480, 0, 1600, 480}, {240, 0, 160, 480})}},
        {10, {in({240, 0, 160, 480}, {0, 0, 640, 480})}},
        {11, {inPlace({240, 0, 160, 480})}},
        {12, {inPlace({0, 0, 80, 480}), inPlace({560, 0, 80, 480})}},
        {13, {in({0, 0, 80, 480}, {0, 0, 320, 480}), in({560, 0, 80, 480}, {320, 0, 320, 480})}},
        {16, {inPlace({0, 0, 160, 480}), in({160, 0, 480, 480}, {160, 0, 64, 480})}},
        {17, {inPlace({480, 0, 160, 480}), in({0, 0, 480, 480}, {416, 0, 64, 480})}},
        {18, {in({0, 360, 640, 120}, {0, 0, 640, 480})}},
        {19, {in({0, 0, 640, 120}, {0, 0, 640, 480})}},
        {20, {in({0, 360, 640, 120}, {0, 0, 640, 120})}},
        {21, {in({0, 0, 640, 120}, {0, 360, 640, 120})}},
        {22, {inPlace({0, 0, 640, 120})}},
        {23, {inPlace({0, 360, 640, 120})}},
        {24, {in({0, 0, 640, 840}, {0, 0, 640, 120})}},
        {25, {in({0, -360, 640, 840}, {0, 360, 640, 120})}},
        {26, {in({0, -360, 640, 1200}, {0, 180, 640, 120})}},
        {27, {in({0, 180, 640, 120}, {0, 0, 640, 480})}},
        {28, {inPlace({0, 180, 640, 120})}},
        {29, {inPlace({0, 0, 640, 60}), inPlace({0, 420, 640, 60})}},
        {30, {in({0, 0, 640, 60}, {0, 0, 640, 240}), in({0, 420, 640, 60}, {0, 240, 640, 240})}},
        {33, {inPlace({0, 0, 640, 120}), in({0, 120, 640, 360}, {0, 120, 640, 48})}},
        {34, {inPlace({0, 360, 640, 120}), in({0, 0, 640, 360}, {0, 312, 640, 48})}},
        {35, {in({480, 360, 160, 120}, {0, 0, 640, 480})}},
        {36, {in({480, 0, 160, 120}, {0, 0, 640, 480})}},
        {37, {in({0, 0, 160, 120}, {0, 0, 640, 480})}},
        {38, {in({0, 360, 160, 120}, {0, 0, 640, 480})}},
        {39, {in({480, 360, 160, 120}, {0, 0, 160, 120})}},
        {40, {in({480, 0, 160, 120}, {0, 360, 160, 120})}},
        {41, {in({0, 0, 160, 120}, {480, 360, 160, 120})}},
        {42, {in({0, 360, 160, 120}, {480, 0, 160, 120})}},
        {43, {inPlace({0, 0, 160, 120})}},
        {44, {inPlace({0, 360, 160, 120})}},
        {45, {inPlace({480, 360, 160, 120})}},
        {46, {inPlace({480, 0, 160, 120})}},
        {47, {in({0, 0, 1120, 840}, {0, 0, 160, 120})}},
        {48, {in({0, -360, 1120, 840}, {0, 360, 160, 120})}},
        {49, {in({-480, -360, 1120, 840}, {480, 360, 160, 120})}},
        {50, {in({-480, 0, 1120, 840}, {480, 0, 160, 120})}},
        {51, {in({-480, -360, 1600, 1200}, {240, 180, 160, 120})}},
        {52, {in({240, 180, 160, 120}, {0, 0, 640, 480})}},
        {53, {inPlace({240, 180, 160, 120})}},
        {54,
         {inPlace({0, 0, 640, 60}), inPlace({0, 420, 640, 60}), inPlace({0, 60, 80, 360}),
          inPlace({560, 60, 80, 360})}},
        {55,
         {inPlace({0, 0, 80, 60}), inPlace({0, 420, 80, 60}), inPlace({560, 420, 80, 60}),
          inPlace({560, 0, 80, 60})}},
        {56,
         {in({0, 0, 80, 60}, {0, 0, 320, 240}), in({0, 420, 80, 60}, {0, 240, 320, 240}),
          in({560, 420, 80, 60}, {320, 240, 320, 240}), in({560, 0, 80, 60}, {320, 0, 320, 240})}},
        {57,
         {in({-240, 0, 320, 240}, {0, 0, 320, 240}), in({320, -180, 320, 240}, {320, 0, 320, 240}),
          in({560, 240, 320, 240}, {320, 240, 320, 240}), in({0, 420, 320, 240}, {0, 240, 320, 240})}},
        {129, {out({160, 0, 480, 480}, {0, 0, 480, 480}), in({0, 0, 160, 480}, {480, 0, 160, 480})}},
        {130, {out({0, 0, 480, 480}, {160, 0, 480, 480}), in({480, 0, 160, 480}, {0, 0, 160, 480})}},
        {131, {out({160, 0, 480, 480}, {0, 0, 640, 480}), in({0, 0, 160, 480}, {480, 0, 160, 480})}},
        {132, {out({0, 0, 480, 480}, {0, 0, 640, 480}), in({480, 0, 160, 480}, {0, 0, 160, 480})}},
        {133, {out({0, 120, 640, 360}, {0, 0, 640, 360}), in({0, 0, 640, 120}, {0, 360, 640, 120})}},
        {134, {out({0, 0, 640, 360}, {0, 120, 640, 360}), in({0, 360, 640, 120}, {0, 0, 640, 120})}},
        {135, {out({0, 120, 640, 360}, {0, 0, 640, 480}), in({0, 0, 640, 120}, {0, 360, 640, 120})}},
        {136, {out({0, 0, 640, 360}, {0, 0, 640, 480}), in({0, 360, 640, 120}, {0, 0, 640, 120})}},
        {173, {out({160, 0, 480, 480}, {0, 0, 480, 480}), inPlace({0, 0, 160, 480})}},
        {174, {out({0, 0, 480, 480}, {160, 0, 480, 480}), inPlace({480, 0, 160, 480})}},
        {175, {out({0, 120, 640, 360}, {0, 0, 640, 360}), inPlace({0, 0, 640, 120})}},
        {176, {out({0, 0, 640, 360}, {0, 120, 640, 360}), inPlace({0, 360, 640, 120})}},
    };
    const TestFrame outgoing = codedFrame(640, 480, Picture::Outgoing);
    const TestFrame incoming = codedFrame(640, 480, Picture::Incoming);
    // Counts the listed entries that IsBlockTransition accepts. The table lists 65 entries, so the
    // check at the end fails if any listed entry is not a block transition.
    int covered = 0;
    for (const Case& c : cases) {
        // Names the entry by its table Name in any failure.
        SCOPED_TRACE(testing::Message() << "entry " << c.n << " \"" << TransitionEffects[size_t(c.n)].Name << "\"");
        EXPECT_TRUE(showsParts(drawEntry(c.n, outgoing, incoming, 25), c.parts));
        if (IsBlockTransition(c.n)) ++covered;
    }
    EXPECT_EQ(covered, 65);
}

TEST(BlockTransitions, EdgeCasesOfTheStripAndBorderEntries) {
    const TestFrame outgoing = codedFrame(640, 480, Picture::Outgoing);
    const TestFrame incoming = codedFrame(640, 480, Picture::Incoming);
    const struct Case {
        int n;
        int32_t progress;
        std::vector<Part> parts;
    } cases[] = {
        // Less than a tenth left: the strip is exactly as wide (or tall) as the
        // space it fills, so the whole incoming picture shows in place.
        {16, 95, {inPlace({0, 0, 640, 480})}},
        {17, 95, {inPlace({0, 0, 640, 480})}},
        {33, 95, {inPlace({0, 0, 640, 480})}},
        {34, 95, {inPlace({0, 0, 640, 480})}},
        // X 6, Y 5: a border 3 pixels wide at the sides and 2 high at top and bottom.
        {54, 1,
         {inPlace({0, 0, 640, 2}), inPlace({0, 478, 640, 2}), inPlace({0, 0, 3, 480}), inPlace({637, 0, 3, 480})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << c.n << " at " << c.progress);
        EXPECT_TRUE(showsParts(drawEntry(c.n, outgoing, incoming, c.progress), c.parts));
    }
}

TEST(BlockTransitions, DrawNothingBeforeTheFirstWholePixel) {
    // 49 x 30 at 1 %: X and Y are 0.
    const TestFrame outgoing = codedFrame(49, 30, Picture::Outgoing);
    const TestFrame incoming = codedFrame(49, 30, Picture::Incoming);
    // Walks every table entry, because drawEntry can call any of them. Those IsBlockTransition
    // rejects are skipped below.
    for (int n = 1; n <= TransitionCount; ++n) {
        // The build-up entries fill what is not yet revealed with a stretched
        // strip of the incoming picture, from the first frame on.
        if (!IsBlockTransition(n) || n == 16 || n == 17 || n == 33 || n == 34) continue;
        SCOPED_TRACE(n);
        const TestFrame frame = drawEntry(n, outgoing, incoming, 1);
        // With X and Y both 0 nothing may change: the frame must equal the outgoing picture pixel
        // for pixel.
        EXPECT_EQ(frame.differences(outgoing), "");
    }
}

enum class Turn { LeftRight, UpDown, Transpose };

// Mirrors or transposes a frame. A transposed 37 x 23 frame comes back 23 x 37, so SpanForProgress
// in drawEntry sees the sizes exchanged.
TestFrame turned(const TestFrame& f, Turn turn) {
    switch (turn) {
        case Turn::LeftRight: return mirroredLeftRight(f);
        case Turn::UpDown: return mirroredUpDown(f);
        case Turn::Transpose: return transposed(f);
    }
    // Reached only for a value outside the three enumerators, and returns the frame unchanged.
    return f;
}

// Entry b drawn from turned pictures is entry a's frame turned the same way.
// A nearest-neighbour stretch cannot be exactly symmetric (two source pixels
// compete for one), so stretching pairs may pick the neighbouring pixel.
TEST(BlockTransitions, MirrorPairsGiveMirroredFrames) {
    const struct Case {
        int a, b;
        Turn turn;
        // Selects the per-pixel tolerant check below instead of an exact frame comparison.
        bool stretches;
    } cases[] = {
        {1, 2, Turn::LeftRight, true},     {3, 4, Turn::LeftRight, false},     {5, 6, Turn::LeftRight, false},
        {7, 8, Turn::LeftRight, true},     {16, 17, Turn::LeftRight, true},    {35, 38, Turn::LeftRight, true},
        {36, 37, Turn::LeftRight, true},   {39, 42, Turn::LeftRight, false},   {40, 41, Turn::LeftRight, false},
        {43, 46, Turn::LeftRight, false},  {44, 45, Turn::LeftRight, false},   {47, 50, Turn::LeftRight, true},
        {48, 49, Turn::LeftRight, true},   {129, 130, Turn::LeftRight, false}, {131, 132, Turn::LeftRight, true},
        {173, 174, Turn::LeftRight, false},
        {18, 19, Turn::UpDown, true},      {20, 21, Turn::UpDown, false},      {22, 23, Turn::UpDown, false},
        {24, 25, Turn::UpDown, true},      {33, 34, Turn::UpDown, true},       {35, 36, Turn::UpDown, true},
        {37, 38, Turn::UpDown, true},      {39, 40, Turn::UpDown, false},      {41, 42, Turn::UpDown, false},
        {43, 44, Turn::UpDown, false},     {45, 46, Turn::UpDown, false},      {47, 48, Turn::UpDown, true},
        {49, 50, Turn::UpDown, true},      {133, 134, Turn::UpDown, false},    {135, 136, Turn::UpDown, true},
        {175, 176, Turn::UpDown, false},
        // Along the width and along the height are the same routines with the
        // axes exchanged; a stretch treats both axes alike, so these are exact.
        {1, 18, Turn::Transpose, false},   {2, 19, Turn::Transpose, false},    {3, 20, Turn::Transpose, false},
        {4, 21, Turn::Transpose, false},   {5, 22, Turn::Transpose, false},    {6, 23, Turn::Transpose, false},
        {7, 24, Turn::Transpose, false},   {8, 25, Turn::Transpose, false},    {9, 26, Turn::Transpose, false},
        {10, 27, Turn::Transpose, false},  {11, 28, Turn::Transpose, false},   {12, 29, Turn::Transpose, false},
        {13, 30, Turn::Transpose, false},  {16, 33, Turn::Transpose, false},   {17, 34, Turn::Transpose, false},
        {35, 35, Turn::Transpose, false},  {36, 38, Turn::Transpose, false},   {37, 37, Turn::Transpose, false},
        {39, 39, Turn::Transpose, false},  {41, 41, Turn::Transpose, false},   {43, 43, Turn::Transpose, false},
        {45, 45, Turn::Transpose, false},  {47, 47, Turn::Transpose, false},
        {40, 42, Turn::Transpose, false},  {44, 46, Turn::Transpose, false},   {48, 50, Turn::Transpose, false},
        {49, 49, Turn::Transpose, false},  {51, 51, Turn::Transpose, false},   {52, 52, Turn::Transpose, false},
        {53, 53, Turn::Transpose, false},  {54, 54, Turn::Transpose, false},   {55, 55, Turn::Transpose, false},
        {56, 56, Turn::Transpose, false},  {129, 133, Turn::Transpose, false}, {130, 134, Turn::Transpose, false},
        {131, 135, Turn::Transpose, false}, {132, 136, Turn::Transpose, false}, {173, 175, Turn::Transpose, false},
        {174, 176, Turn::Transpose, false},
    };
    // Odd and exchanged sizes and tiny frames down to 1 x 1, so rounding of the span on each axis
    // is exercised.
    const int32_t sizes[][2] = {{37, 23}, {23, 37}, {64, 48}, {50, 50}, {3, 2}, {1, 1}};
    const int32_t progresses[] = {1, 7, 25, 50, 73, 99};
    for (const auto& size : sizes) {
        const TestFrame outgoing = codedFrame(size[0], size[1], Picture::Outgoing);
        const TestFrame incoming = codedFrame(size[0], size[1], Picture::Incoming);
        for (const Case& c : cases) {
            // The turned pictures depend only on size and turn, so they are built once per case
            // and reused for every progress.
            const TestFrame turnedOut = turned(outgoing, c.turn);
            const TestFrame turnedIn = turned(incoming, c.turn);
            for (int32_t p : progresses) {
                SCOPED_TRACE(testing::Message() << "entries " << c.a << " and " << c.b << ", " << size[0] << "x"
                                                << size[1] << " at " << p);
                const TestFrame expected = turned(drawEntry(c.a, outgoing, incoming, p), c.turn);
                const TestFrame got = drawEntry(c.b, turnedOut, turnedIn, p);
                // Non-stretching pairs must match exactly. ASSERT ends the whole test at the first
                // failing size, case and progress.
                if (!c.stretches) {
                    ASSERT_EQ(got.differences(expected), "");
                    continue;
                }
                for (int32_t y = 0; y < got.height(); ++y)
                    for (int32_t x = 0; x < got.width(); ++x) {
                        const Origin g = originOf(got.at(x, y)), e = originOf(expected.at(x, y));
                        // Each pixel must come from the same picture, with its source x and y each
                        // off by at most one.
                        ASSERT_TRUE(g.picture == e.picture && std::abs(g.x - e.x) <= 1 && std::abs(g.y - e.y) <= 1)
                            << "pixel (" << x << ", " << y << ")";
                    }
            }
        }
    }
}

// The outgoing picture read from the frame being drawn must give what a
// separate copy of it gives.
TEST(BlockTransitions, DrawingInPlaceMatchesDrawingFromASeparateBuffer) {
    // 640 x 480 adds long rows beside the two small odd sizes.
    const int32_t sizes[][2] = {{37, 23}, {23, 37}, {640, 480}};
    const int32_t progresses[] = {1, 30, 50, 99};
    for (const auto& size : sizes) {
        const TestFrame outgoing = codedFrame(size[0], size[1], Picture::Outgoing);
        const TestFrame incoming = codedFrame(size[0], size[1], Picture::Incoming);
        for (int n = 1; n <= TransitionCount; ++n) {
            if (!IsBlockTransition(n)) continue;
            for (int32_t p : progresses) {
                SCOPED_TRACE(testing::Message() << "entry " << n << ", " << size[0] << "x" << size[1] << " at " << p);
                // Through the table: the routine reads the outgoing picture from the frame it
                // draws on.
                const TestFrame inPlace = drawEntry(n, outgoing, incoming, p);
                // DrawBlockTransition gets the outgoing picture as a separate copy that it does
                // not draw on, with the same span drawEntry uses.
                TestFrame separate = outgoing;
                const TestFrame source = outgoing;
                const TransitionSpan s = SpanForProgress(size[0], size[1], p);
                // Must return true for every entry IsBlockTransition accepts; ASSERT stops the
                // test otherwise.
                ASSERT_TRUE(DrawBlockTransition(n, separate.view(), source.view(), incoming.view(), size[0], size[1],
                                                s.X, s.Y));
                ASSERT_EQ(inPlace.differences(separate), "");
            }
        }
    }
}

}  // namespace
