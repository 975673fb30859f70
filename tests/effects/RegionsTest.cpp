/*
 * Tests the region builders and pixel helpers: a rectangle list whose union becomes a region, bar,
 * shred, speckle, polygon and pie regions, copying through a region, column and row shading, and
 * rotation of bitmaps and points. Most checks turn a region into rows of '#' and '.' with coverage
 * and compare them with rows drawn from a predicate by expectedCoverage, so a failure prints both
 * pictures. Frames come from the fixture's coded pictures, where each pixel encodes its picture
 * and place, so a moved or wrong pixel shows, and guardIntact shows whether anything was written
 * past the frame. Builders that draw random numbers are checked by replaying the same seed and
 * comparing the seed after the draws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "effects/PixelHelpers.h"
#include "effects/Random.h"
#include "effects/Regions.h"
#include "tests/effects/FrameFixture.h"

using effects::Region;
using effects::RegionRect;
using effects::TComplexRegion;
using effects_test::Picture;
using effects_test::TestFrame;

namespace {

// Which pixels of a w x h frame the region covers, row by row ('#' inside).
std::vector<std::string> coverage(const Region& region, int32_t w, int32_t h) {
    // Every cell starts as '.', so pixels that no span reaches read as outside.
    std::vector<std::string> rows(size_t(h), std::string(size_t(w), '.'));
    std::vector<effects::RegionSpan> spans;
    for (int32_t y = 0; y < h; ++y) {
        // spansOnRow refills spans for row y; First is taken as included and Last as excluded, and
        // both are clamped to [0, w) so spans reaching past the frame mark only visible pixels.
        region.spansOnRow(y, spans);
        for (const auto& s : spans)
            for (int32_t x = std::max(s.First, 0); x < std::min(s.Last, w); ++x) rows[size_t(y)][size_t(x)] = '#';
    }
    return rows;
}

// The same picture drawn from a predicate.
std::vector<std::string> expectedCoverage(int32_t w, int32_t h, auto inside) {
    // Same layout as coverage, so EXPECT_EQ can compare the two vectors directly and print them
    // row by row.
    std::vector<std::string> rows(size_t(h), std::string(size_t(w), '.'));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (inside(x, y)) rows[size_t(y)][size_t(x)] = '#';
    return rows;
}

// A frame of one value everywhere, so the expected result of shading each byte is a single
// computation per column or row.
TestFrame filled(int32_t w, int32_t h, uint32_t value) {
    TestFrame f(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) f.set(x, y, value);
    return f;
}

}  // namespace

// The list starts with no storage, allocates 500 entries on the first add, grows to 1000 on the
// 501st and frees everything on Clear.
TEST(TComplexRegion, GrowsBy500AndKeepsWhatItHolds) {
    TComplexRegion list;
    EXPECT_EQ(list.Capacity(), 0);
    // The empty bounds are turned inside out so that the first rectangle's min and max replace
    // them.
    EXPECT_EQ(list.Bounds(), (RegionRect{INT32_MAX, INT32_MAX, -INT32_MAX, -INT32_MAX}));
    list.AddRect(0, 0, 1, 1);
    EXPECT_EQ(list.Capacity(), 500);
    for (int32_t i = 1; i < 500; ++i) list.AddRect(i, 0, i + 1, 1);
    EXPECT_EQ(list.Capacity(), 500);
    // Bounds become left min(-5, 0) = -5, top min(7, 0) = 0, right max(3, 500) = 500 and bottom
    // max(9, 1) = 9.
    list.AddRect(-5, 7, 3, 9);
    EXPECT_EQ(list.Capacity(), 1000);
    ASSERT_EQ(list.Count(), 501);
    // Growing keeps the earlier rectangles in their order.
    for (int32_t i = 0; i < 500; ++i) ASSERT_EQ(list.Rects()[size_t(i)], (RegionRect{i, 0, i + 1, 1}));
    EXPECT_EQ(list.Bounds(), (RegionRect{-5, 0, 500, 9}));

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_EQ(list.Bounds(), (RegionRect{INT32_MAX, INT32_MAX, -INT32_MAX, -INT32_MAX}));
}

TEST(TComplexRegion, NoRegionUntilSomethingIsAddedAndEmptyRectanglesAddNothing) {
    TComplexRegion list;
    // An untouched list gives no region at all, while any add, even of a degenerate rectangle,
    // gives a region that may be empty.
    EXPECT_FALSE(list.CreateRegion().has_value());
    list.AddRect(2, 2, 2, 5);  // zero width
    list.AddRect(4, 4, 1, 1);  // turned inside out
    auto region = list.CreateRegion();
    ASSERT_TRUE(region.has_value());
    EXPECT_TRUE(region->isEmpty());
    list.Clear();
    EXPECT_FALSE(list.CreateRegion().has_value());
}

TEST(TComplexRegion, RegionIsTheUnionOfManyScatteredRectangles) {
    // Overlapping, touching, nested, empty and half-outside rectangles. A
    // rectangle far below makes the box too tall to count row by row, so the
    // runs are found both ways.
    for (const bool farBelow : {false, true}) {
        // A fixed seed makes every run build the same 60 rectangles per round.
        effects::LcgRandom random(2024);
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE(std::string(farBelow ? "far below, " : "") + "round " + std::to_string(round));
            TComplexRegion list;
            for (int i = 0; i < 60; ++i) {
                const int32_t l = random.next(70) - 5, t = random.next(50) - 5;
                list.AddRect(l, t, l + random.next(20) - 2, t + random.next(12) - 2);
            }
            if (farBelow) list.AddRect(10, 1000000, 20, 1000001);
            const auto region = list.CreateRegion();
            ASSERT_TRUE(region.has_value());
            // Brute-force reference: a pixel is inside when any listed rectangle holds it with
            // right and bottom excluded, which an empty or inverted rectangle never does.
            const auto inside = [&](int32_t x, int32_t y) {
                for (const RegionRect& q : list.Rects())
                    if (x >= q.Left && x < q.Right && y >= q.Top && y < q.Bottom) return true;
                return false;
            };
            EXPECT_EQ(coverage(*region, 60, 40), expectedCoverage(60, 40, inside));
            // The expected top and bottom come only from non-empty rectangles, so degenerate ones
            // must not stretch the region; with farBelow the bottom is 1000001.
            int32_t top = INT32_MAX, bottom = INT32_MIN;
            for (const RegionRect& q : list.Rects())
                if (q.Left < q.Right && q.Top < q.Bottom) top = std::min(top, q.Top), bottom = std::max(bottom, q.Bottom);
            EXPECT_EQ(region->top(), top);
            EXPECT_EQ(region->bottom(), bottom);
        }
    }
}

TEST(CopyThroughRegion, CopiesTheUnionOfOverlappingRectanglesInsideTheFrame) {
    TComplexRegion list;
    list.AddRect(1, 1, 4, 3);
    list.AddRect(3, 2, 6, 4);     // overlaps the first
    list.AddRect(-10, 5, 100, 99);  // reaches far outside
    const auto region = list.CreateRegion();
    const TestFrame image = effects_test::codedFrame(6, 7, Picture::Incoming);
    TestFrame display = effects_test::codedFrame(6, 7, Picture::Outgoing);
    effects::CopyThroughRegion(display.view(), image.view(), region);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            // The second rectangle's right edge 6 equals the frame width, so x >= 3 needs no upper
            // limit; the third rectangle, clipped, covers rows 5 and 6 whole.
            const bool inside = (x >= 1 && x < 4 && y >= 1 && y < 3) || (x >= 3 && y >= 2 && y < 4) || y >= 5;
            ASSERT_EQ(display.at(x, y), inside ? image.at(x, y) : effects_test::codedPixel(Picture::Outgoing, x, y))
                << x << "," << y;
        }
    // The third rectangle reaches to 100 x 99, so an intact guard shows the copy was clipped to
    // the 6 x 7 frame.
    EXPECT_TRUE(display.guardIntact());

    // No region: nothing clips the copy.
    TestFrame whole = effects_test::codedFrame(6, 7, Picture::Outgoing);
    // Without a region the whole image is copied.
    effects::CopyThroughRegion(whole.view(), image.view(), std::nullopt);
    EXPECT_TRUE(whole.samePixels(image));
}

TEST(CreateBarRegion, FillsEveryOtherBandThenTheRest) {
    // 100 x 100: bars 3 pixels thick.
    const int32_t W = 100, H = 100, a = 3;
    struct Case {
        const char* name;
        int32_t xspan, yspan, horz, vert;
        std::function<bool(int32_t, int32_t)> inside;
    };
    // A span past the width is the second half: "second half from the right" at 140 leaves the
    // even bands full and the odd ones 140 - 100 = 40 wide from the right, and 150 from the top
    // gives odd columns 50 tall.
    const Case cases[] = {
        {"first half from the right", 40, 0, 1, 0,
         [](int32_t x, int32_t y) { return (y / a) % 2 == 0 && x >= 60; }},
        {"second half from the right", 140, 0, 1, 0,
         [](int32_t x, int32_t y) { return (y / a) % 2 == 0 || x >= 60; }},
        {"first half from the left", 40, 0, 2, 0, [](int32_t x, int32_t y) { return (y / a) % 2 == 0 && x < 40; }},
        {"left then right, second half", 140, 0, 4, 0,
         [](int32_t x, int32_t y) { return (y / a) % 2 == 0 || x >= 60; }},
        {"both sides at once", 30, 0, 3, 0,
         [](int32_t x, int32_t y) { return (y / a) % 2 == 0 ? x >= 70 : x < 30; }},
        {"columns from the bottom", 0, 40, 0, 1,
         [](int32_t x, int32_t y) { return (x / a) % 2 == 0 && y >= 60; }},
        {"columns from the top, second half", 0, 150, 0, 2,
         [](int32_t x, int32_t y) { return (x / a) % 2 == 0 || y < 50; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // As the cases show, horz 1 fills from the right, 2 from the left, 3 from both sides and 4
        // left then right; vert 1 fills from the bottom and 2 from the top.
        const auto region = effects::CreateBarRegion(c.xspan, c.yspan, W, H, c.horz, c.vert);
        ASSERT_TRUE(region.has_value());
        EXPECT_EQ(coverage(*region, W, H), expectedCoverage(W, H, c.inside));
    }
}

TEST(CreateShredRegion, RaggedEdgeStaysWithinTheJitterAndDrawsOncePerStrip) {
    const int32_t W = 200, H = 60;  // strips 1 pixel high, jitter W / 10 = 20
    struct Case {
        int32_t xspan;
        int32_t minLength, maxLength;
    };
    const Case cases[] = {{100, 80, 119}, {W, W, W}};  // no jitter once the span reaches the width
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xspan);
        effects::LcgRandom random(1234);
        // Kind 2 fills from the left; at span 100 each strip's length stays within 80..119 as the
        // case's limits require.
        const auto region = effects::CreateShredRegion(c.xspan, 0, W, H, 2, 0, random);
        ASSERT_TRUE(region.has_value());
        // One draw per strip, also without jitter.
        effects::LcgRandom expected(1234);
        // The reference generator advances once per strip; the test relies on one draw moving the
        // seed the same way for any bound, so matching seeds show the count of draws.
        for (int32_t i = 0; i < H; ++i) expected.next(1);
        EXPECT_EQ(random.seed(), expected.seed());

        const auto rows = coverage(*region, W, H);
        std::set<size_t> lengths;
        for (const std::string& row : rows) {
            // The run length is the index of the first '.', or the whole row when it has none.
            const size_t length = row.find('.') == std::string::npos ? row.size() : row.find('.');
            EXPECT_EQ(row.find('#', length), std::string::npos) << row;  // one solid run from the left
            EXPECT_GE(int32_t(length), c.minLength);
            EXPECT_LE(int32_t(length), c.maxLength);
            lengths.insert(length);
        }
        if (c.minLength != c.maxLength) {
            // More than three distinct lengths over 60 strips shows the edge varies.
            EXPECT_GT(lengths.size(), 3u);  // the edge is ragged
        }
    }
}

TEST(CreateSpeckleRegion, SolidPartWithCellsOnlyAheadOfTheEdge) {
    const int32_t W = 400, H = 40;  // zone 40, cells 2 pixels, 20 of them
    effects::LcgRandom random(99);
    const auto region = effects::CreateSpeckleRegion(100, 0, W, H, 2, 0, random);
    ASSERT_TRUE(region.has_value());
    const auto rows = coverage(*region, W, H);
    int speckles = 0;
    for (const std::string& row : rows) {
        // The span's 100 columns are solid on every row.
        EXPECT_EQ(row.substr(0, 100), std::string(100, '#'));
        // No speckle lies at or past column 140, so cells appear only in the zone 100..139 ahead
        // of the edge.
        EXPECT_EQ(row.find('#', 140), std::string::npos) << row;
        for (size_t x = 100; x < 140; ++x) speckles += row[x] == '#';
    }
    EXPECT_GT(speckles, 0);
    // Fewer than all 40 x 40 zone pixels, so the zone is speckled rather than filled.
    EXPECT_LT(speckles, 40 * 40);

    // From the right, and once the span covers the frame: solid, no draws.
    effects::LcgRandom still(5);
    const auto full = effects::CreateSpeckleRegion(W, 0, W, H, 1, 0, still);
    // An unchanged seed shows no number was drawn once the span covers the frame.
    EXPECT_EQ(still.seed(), 5u);
    EXPECT_EQ(coverage(*full, W, H), expectedCoverage(W, H, [](int32_t, int32_t) { return true; }));
}

TEST(CreatePolygonRegion, FillsByWindingAndSamplesPixelCentres) {
    struct Case {
        const char* name;
        std::vector<int32_t> points;
        std::function<bool(int32_t, int32_t)> inside;
    };
    const Case cases[] = {
        {"square", {1, 1, 5, 1, 5, 4, 1, 4}, [](int32_t x, int32_t y) { return x >= 1 && x < 5 && y >= 1 && y < 4; }},
        // Wound twice the same way round: winding 2 is inside (an even-odd
        // fill would leave nothing).
        {"square wound twice",
         {0, 0, 6, 0, 6, 6, 0, 6, 0, 0, 6, 0, 6, 6, 0, 6},
         [](int32_t x, int32_t y) { return x < 6 && y < 6; }},
        {"a line covers nothing", {0, 0, 7, 7}, [](int32_t, int32_t) { return false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Points are flat x, y pairs; the square 1..5 x 1..4 covers pixels 1..4 by 1..3, whose
        // centres x + 0.5 and y + 0.5 lie inside it.
        EXPECT_EQ(coverage(effects::CreatePolygonRegion(c.points), 8, 8), expectedCoverage(8, 8, c.inside));
    }
}

TEST(CreatePieRegion, SliceTurnsClockwiseOnScreenAndOneSegmentIsEmpty) {
    // A single segment gives an empty pie.
    EXPECT_TRUE(effects::CreatePieRegion(50, 50, 40, 0, std::numbers::pi, 1).isEmpty());
    EXPECT_TRUE(effects::CreatePieRegion(50, 50, 40, 0, std::numbers::pi, 0).isEmpty());  // no step to divide by

    // A quarter from the x axis toward the y axis: the lower right on screen.
    const Region quarter = effects::CreatePieRegion(50, 50, 40, 0, std::numbers::pi / 2 + 0.01, 64);
    const auto rows = coverage(quarter, 100, 100);
    EXPECT_EQ(rows[60][60], '#');
    EXPECT_EQ(rows[80][70], '#');
    EXPECT_EQ(rows[40][60], '.');  // upper right
    EXPECT_EQ(rows[60][40], '.');  // lower left
    // Pixel (95, 95) is about 64 from the centre, beyond the radius 40.
    EXPECT_EQ(rows[95][95], '.');  // outside the radius
}

TEST(ShadeColumns, RampIsDarkestAtTheEdgesAndClampsEachColourByte) {
    struct Case {
        uint8_t amplitude;
        int32_t count;
        std::vector<int32_t> ramp;
    };
    const Case cases[] = {
        {64, 6, {-64, -43, -22, -43, -64, -85}},  // steps of 64 div 3, turning after column 3
        {2, 8, {-2, -2, -1, -1, -2, -2, -3, -3}},   // one step every 4 div 2 columns
        {64, 1, {}},
        {0, 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.amplitude) << " over " << c.count);
        EXPECT_EQ(effects::ShadeRamp(c.amplitude, c.count), c.ramp);

        // Column 0 and the last column lie outside the band.
        const int32_t w = c.count + 2;
        // A value 0x00501040 tests every colour byte: 0x10 = 16 plus -64 clamps to 0.
        TestFrame cols = filled(w, 3, 0x00501040u);  // fourth byte 0 must stay
        effects::ShadeColumns(cols.view(), c.amplitude, 1, c.count);
        TestFrame rows = filled(3, w, 0x00501040u);
        effects::ShadeRows(rows.view(), c.amplitude, 1, c.count);
        for (int32_t i = 0; i < w; ++i) {
            // The border columns, and every column when the ramp is empty (one column, or
            // amplitude 0), keep their value.
            const int32_t off = (i == 0 || i == w - 1 || c.ramp.empty()) ? 0 : c.ramp[size_t(i - 1)];
            auto shaded = [&](int32_t b) { return uint32_t(std::clamp(b + off, 0, 255)); };
            const uint32_t expected = (shaded(0x50) << 16) | (shaded(0x10) << 8) | shaded(0x40);
            EXPECT_EQ(cols.at(i, 2), expected) << "column " << i;
            // Rows: the lowest row of the band gets the first offset.
            const int32_t y = (i == 0 || i == w - 1) ? i : w - 1 - i;
            EXPECT_EQ(rows.at(1, y), expected) << "row " << y;
        }
        EXPECT_TRUE(cols.guardIntact());
        EXPECT_TRUE(rows.guardIntact());
    }
}

TEST(RotateBitmap, TurnsCounterClockwiseAboutAnUpwardPivot) {
    const int32_t n = 4;
    const TestFrame image = effects_test::codedFrame(n, n, Picture::Incoming);
    auto src = [&](int32_t x, int32_t y) { return image.at(x, y); };
    auto old = [&](int32_t x, int32_t y) { return effects_test::codedPixel(Picture::Outgoing, x, y); };
    struct Case {
        const char* name;
        int32_t px, py;
        long double angle;
        std::function<uint32_t(int32_t, int32_t)> expected;
    };
    const Case cases[] = {
        // Shifted one pixel left and down: the right column and top row keep theirs.
        {"angle 0 about the bottom-left corner", -1, -1, 0,
         [&](int32_t x, int32_t y) { return x == n - 1 || y == 0 ? old(x, y) : src(x + 1, y - 1); }},
        {"half turn about the middle", 2, 2, std::numbers::pi_v<long double>,
         [&](int32_t x, int32_t y) { return src(n - 1 - x, n - 1 - y); }},
        // The top row ends up as the left column, its right end at the top.
        {"quarter turn", 2, 2, std::numbers::pi_v<long double> / 2,
         [&](int32_t x, int32_t y) { return y == 0 ? old(x, y) : src(4 - y, x); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFrame display = effects_test::codedFrame(n, n, Picture::Outgoing);
        effects::RotateBitmap(display.view(), image.view(), c.px, c.py, c.angle);
        for (int32_t y = 0; y < n; ++y)
            for (int32_t x = 0; x < n; ++x) EXPECT_EQ(display.at(x, y), c.expected(x, y)) << x << "," << y;
        EXPECT_TRUE(display.guardIntact());
    }
}

TEST(RotatePoints, TurnsClockwiseOnScreenInPlace) {
    std::vector<effects::IntPoint> points = {{11, 1}, {1, 1}, {4, 5}};
    // Only points up to index 1 turn; (11, 1) about (1, 1) by a quarter turn becomes (1, 11)
    // exactly.
    effects::RotatePoints(points.data(), 1, 1, 1, std::numbers::pi_v<long double> / 2);
    EXPECT_EQ(points[0], (effects::IntPoint{1, 11}));  // the x axis turns toward y (down)
    EXPECT_EQ(points[1], (effects::IntPoint{1, 1}));   // the centre stays
    EXPECT_EQ(points[2], (effects::IntPoint{4, 5}));   // beyond HighIndex: untouched
    // A half turn now includes index 2: (4, 5) about (1, 1) goes to (1 - 3, 1 - 4) = (-2, -3).
    effects::RotatePoints(points.data(), 2, 1, 1, std::numbers::pi_v<long double>);
    EXPECT_EQ(points[2], (effects::IntPoint{-2, -3}));
}
