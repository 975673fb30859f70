#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "effects/MulDiv.h"
#include "effects/Random.h"
#include "effects/RegionTransitions.h"
#include "effects/TransitionTable.h"
#include "tests/effects/FrameFixture.h"

using namespace effects;
using namespace effects_test;

namespace {

// Which pixels of a drawn frame show the incoming picture.
struct Mask {
    int32_t w = 0, h = 0;
    std::vector<uint8_t> in;
    bool at(int32_t x, int32_t y) const { return in[size_t(y) * size_t(w) + size_t(x)] != 0; }
    int64_t count() const {
        int64_t n = 0;
        for (uint8_t v : in) n += v;
        return n;
    }
    Mask mirroredLeftRight() const {
        Mask m = *this;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) m.in[size_t(y) * w + x] = at(w - 1 - x, y);
        return m;
    }
    Mask mirroredUpDown() const {
        Mask m = *this;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) m.in[size_t(y) * w + x] = at(x, h - 1 - y);
        return m;
    }
    int64_t differences(const Mask& o) const {
        int64_t n = 0;
        for (size_t i = 0; i < in.size(); ++i) n += in[i] != o.in[i];
        return n;
    }
};

struct Drawn {
    TestFrame frame;
    Mask mask;
};

// Draws entry n as the program does (the frame holds the outgoing picture)
// and checks that every pixel is one of the two pictures' own pixel at the
// same place: these transitions only ever copy in place.
Drawn drawEntry(int n, int32_t W, int32_t H, int32_t progress, EffectRandom& random, uint32_t key = 2) {
    const TestFrame incoming = codedFrame(W, H, Picture::Incoming);
    TestFrame frame = codedFrame(W, H, Picture::Outgoing);
    const EffectContext context{key, random};
    const TransitionSpan s = SpanForProgress(W, H, progress);
    TransitionEffects[size_t(n)].Proc(frame.view(), incoming.view(), W, H, s.X, s.Y, progress, context);
    EXPECT_TRUE(frame.guardIntact());
    Mask m{W, H, std::vector<uint8_t>(size_t(W) * size_t(H))};
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const uint32_t px = frame.at(x, y);
            const Origin o = originOf(px);
            EXPECT_TRUE(o.x == x && o.y == y && px == codedPixel(o.picture, x, y))
                << "pixel (" << x << ", " << y << ") moved or changed";
            m.in[size_t(y) * W + x] = o.picture == Picture::Incoming;
        }
    return {std::move(frame), std::move(m)};
}

Mask drawMask(int n, int32_t W, int32_t H, int32_t progress, uint32_t key = 2) {
    LcgRandom random(77);
    return drawEntry(n, W, H, progress, random, key).mask;
}

std::vector<int> regionEntries() {
    std::vector<int> all;
    for (int n = 1; n <= TransitionCount; ++n)
        if (IsRegionTransition(n)) all.push_back(n);
    return all;
}

enum Expect : int { Out = 0, In = 1, Either = 2 };

// A rectangle (right and bottom outside) with corners rounded by an ellipse
// ew x eh, judged at pixel centres; a thin band along the curve may go either way.
std::function<int(int32_t, int32_t)> roundedRule(double l, double t, double r, double b, double ew, double eh) {
    return [=](int32_t x, int32_t y) {
        const double px = x + 0.5, py = y + 0.5, rx = ew / 2, ry = eh / 2;
        if (px < l || px > r || py < t || py > b) return int(Out);
        const double dx = std::max({l + rx - px, px - (r - rx), 0.0}) / rx;
        const double dy = std::max({t + ry - py, py - (b - ry), 0.0}) / ry;
        const double v = dx * dx + dy * dy;
        return v < 0.97 ? int(In) : v > 1.03 ? int(Out) : int(Either);
    };
}

// Compares a mask with what a rule expects of every pixel; pixels whose centre
// lies exactly on a slanted edge may go either way.
::testing::AssertionResult matches(const Mask& m, const std::function<int(int32_t, int32_t)>& rule) {
    int wrong = 0;
    std::ostringstream out;
    for (int32_t y = 0; y < m.h; ++y)
        for (int32_t x = 0; x < m.w; ++x) {
            const int e = rule(x, y);
            if (e == Either || m.at(x, y) == (e == In)) continue;
            if (++wrong <= 5) out << "(" << x << ", " << y << ") shows " << (m.at(x, y) ? "incoming" : "outgoing") << "; ";
        }
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels wrong: " << out.str();
}

TEST(RegionTransitions, CoverTheirEntriesAndOnlyCopyInPlace) {
    const std::vector<int> entries = regionEntries();
    ASSERT_EQ(entries.size(), size_t(61 + 5 + 31));
    struct Size {
        int32_t w, h;
    };
    for (const Size size : {Size{37, 23}, Size{23, 37}, Size{64, 64}})
        for (int n : entries)
            for (int32_t p : {1, 20, 50, 80, 99}) {
                SCOPED_TRACE(testing::Message() << "entry " << n << ", " << size.w << "x" << size.h << " at " << p);
                LcgRandom random(5);
                drawEntry(n, size.w, size.h, p, random);
                if (HasFailure()) return;
            }
}

// The worked examples of the shapes, pixel by pixel.
TEST(RegionTransitions, DrawTheirShapesWhereExpected) {
    struct Case {
        const char* name;
        int entry;
        int32_t w, h, progress;
        std::function<int(int32_t, int32_t)> rule;
    };
    const Case cases[] = {
        // Bar thickness 10: the even bands are full at half way, the odd ones untouched.
        {"bars from right half way", 60, 640, 480, 50, [](int32_t, int32_t y) { return (y / 10) % 2 == 0 ? In : Out; }},
        // Even bands from the right, odd ones from the left, each 160 wide at a quarter.
        {"bars from both sides", 64, 640, 480, 25,
         [](int32_t x, int32_t y) { return (y / 10) % 2 == 0 ? (x >= 480 ? In : Out) : (x < 160 ? In : Out); }},
        // At 30 % the first half is not over: every other band, 2X = 384 from the right.
        {"bars from right early", 60, 640, 480, 30,
         [](int32_t x, int32_t y) { return (y / 10) % 2 == 0 && x >= 640 - 384 ? In : Out; }},
        // Second half: the even bands full, the odd ones 2X - W = 256 from the right.
        {"bars from right late", 60, 640, 480, 70,
         [](int32_t x, int32_t y) { return (y / 10) % 2 == 0 || x >= 640 - 256 ? In : Out; }},
        // Kind 4: the second half fills the odd bands from the right.
        {"bars left then right late", 62, 640, 480, 70,
         [](int32_t x, int32_t y) { return (y / 10) % 2 == 0 || x >= 640 - 256 ? In : Out; }},
        // Slats 18 wide centred at 17, 51, 85, ...
        {"blind vertically", 137, 640, 480, 50,
         [](int32_t x, int32_t) { return x % 34 >= 8 && x % 34 < 26 ? In : Out; }},
        {"blind horizontally", 138, 480, 640, 50,
         [](int32_t, int32_t y) { return y % 34 >= 8 && y % 34 < 26 ? In : Out; }},
        // Period X = 50, filled share MulDiv(50, 50, 100) = 25.
        {"uneven blind from left", 139, 100, 100, 50, [](int32_t x, int32_t) { return x % 50 < 25 ? In : Out; }},
        {"uneven blind from right", 140, 100, 100, 50, [](int32_t x, int32_t) { return x % 50 >= 25 ? In : Out; }},
        {"uneven blind from top", 141, 100, 100, 50, [](int32_t, int32_t y) { return y % 50 < 25 ? In : Out; }},
        {"uneven blind from bottom", 142, 100, 100, 50, [](int32_t, int32_t y) { return y % 50 >= 25 ? In : Out; }},
        // Cells of 11, half size 6: squares 5..16 in each cell of 22.
        {"rectangular shred", 143, 100, 100, 50,
         [](int32_t x, int32_t y) { return x % 22 >= 5 && x % 22 < 17 && y % 22 >= 5 && y % 22 < 17 ? In : Out; }},
        // Triangle (0, 0), (50, 0), (0, 50).
        {"diagonal from top left", 110, 100, 100, 25,
         [](int32_t x, int32_t y) { return x + y + 1 < 50 ? In : x + y + 1 == 50 ? Either : Out; }},
        {"diagonal from bottom right", 113, 100, 100, 25,
         [](int32_t x, int32_t y) { return x + y + 1 > 150 ? In : x + y + 1 == 150 ? Either : Out; }},
        // Diamond of half size 25 about (50, 50).
        {"diamond out from centre", 165, 100, 100, 25,
         [](int32_t x, int32_t y) {
             const double d = std::abs(x + 0.5 - 50) + std::abs(y + 0.5 - 50);
             return d < 24.9 ? In : d > 25.1 ? Out : Either;
         }},
        // The same diamond cut out of the whole frame.
        {"diamond in to centre", 166, 100, 100, 75,
         [](int32_t x, int32_t y) {
             const double d = std::abs(x + 0.5 - 50) + std::abs(y + 0.5 - 50);
             return d > 25.1 ? In : d < 24.9 ? Out : Either;
         }},
        // A ring between the diamonds of half size 50 -/+ 25.
        {"diagonal box out", 167, 100, 100, 50,
         [](int32_t x, int32_t y) {
             const double d = std::abs(x + 0.5 - 50) + std::abs(y + 0.5 - 50);
             return d > 25.1 && d < 74.9 ? In : (d < 24.9 || d > 75.1) ? Out : Either;
         }},
        // X = 100, Y = 50: the whole frame with corners of 90 x 45.
        {"elliptic reveal out from centre", 84, 200, 100, 50, roundedRule(0, 0, 200, 100, 180, 90)},
        // X = 80: (-400, 0)-(160, 101), the corner ellipse cut to 400 x 101.
        {"curved reveal from left", 58, 200, 100, 40, roundedRule(-400, 0, 160, 101, 400, 101)},
        // X = 60, Y = 30: (-200, -100)-(90, 45); the 400 x 200 corners are cut to
        // the rectangle, which leaves an ellipse.
        {"curved reveal from top left", 80, 200, 100, 30, roundedRule(-200, -100, 90, 45, 290, 145)},
        // Cells of 11, radius MulDiv(33, 50, 200) = 8 about (11 + 22i, 11 + 22j).
        {"circular shred", 153, 100, 100, 50,
         [](int32_t x, int32_t y) {
             const double dx = std::fmod(x + 0.5, 22.0) - 11, dy = std::fmod(y + 0.5, 22.0) - 11;
             const double d = std::hypot(dx, dy);
             return d < 7.8 ? In : d > 8.2 ? Out : Either;
         }},
        // Circles of radius 1.485 cells reach past every cell's corners.
        {"circular shred near the end", 153, 120, 90, 99, [](int32_t, int32_t) { return In; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(matches(drawMask(c.entry, c.w, c.h, c.progress), c.rule));
    }
}

TEST(RegionTransitions, SpanBasedEntriesDrawNothingWhileTheirSpanIsZero) {
    // 40 x 30 at 1 %: X = MulDiv(40, 1, 100) = 0 and Y = 0.
    for (int n : {139, 140, 141, 142, 146, 147, 148, 149, 144, 145, 84, 85, 110, 150, 165}) {
        SCOPED_TRACE(testing::Message() << "entry " << n);
        EXPECT_EQ(drawMask(n, 40, 30, 1).count(), 0);
    }
    // The sweep's pie has a single point on the circle at 1 % even on a large frame.
    EXPECT_EQ(drawMask(144, 320, 240, 1).count(), 0);
    EXPECT_EQ(drawMask(145, 320, 240, 1).count(), 0);
}

TEST(RegionTransitions, CurvedRevealsBulgeForwardAndGrow) {
    const int32_t W = 200, H = 100;
    // From the left: the middle row leads, the top and bottom rows lag behind.
    const Mask half = drawMask(58, W, H, 50);
    EXPECT_TRUE(half.at(W - 1, H / 2));
    EXPECT_TRUE(half.at(0, 0));
    EXPECT_FALSE(half.at(W / 2, 0));
    EXPECT_FALSE(half.at(W / 2, H - 1));
    // Elliptic reveal out from the centre: the centre first, the corners last.
    const Mask ellipse = drawMask(84, W, H, 50);
    EXPECT_TRUE(ellipse.at(W / 2, H / 2));
    EXPECT_FALSE(ellipse.at(0, 0));
    EXPECT_FALSE(ellipse.at(W - 1, H - 1));
    // In to the centre: nothing at 1 %, then the corners before the centre.
    EXPECT_EQ(drawMask(85, W, H, 1).count(), 0);
    const Mask inward = drawMask(85, W, H, 50);
    EXPECT_TRUE(inward.at(0, 0) && inward.at(W - 1, 0) && inward.at(0, H - 1) && inward.at(W - 1, H - 1));
    EXPECT_FALSE(inward.at(W / 2, H / 2));

    // What has appeared stays as the progress grows.
    for (int n : {58, 59, 69, 70, 80, 81, 82, 83, 84, 85}) {
        SCOPED_TRACE(testing::Message() << "entry " << n);
        Mask before = drawMask(n, W, H, 1);
        for (int32_t p = 5; p <= 99; p += 7) {
            const Mask now = drawMask(n, W, H, p);
            for (size_t i = 0; i < now.in.size(); ++i) ASSERT_TRUE(!before.in[i] || now.in[i]) << "at " << p;
            before = now;
        }
        EXPECT_GT(before.count(), W * H * 9 / 10);
    }
}

TEST(RegionTransitions, MirrorPairsGiveMirroredShapes) {
    struct Case {
        int a, b;
        bool leftRight, upDown;
    };
    const Case cases[] = {
        {58, 59, true, false}, {69, 70, false, true}, {80, 81, true, false}, {80, 82, false, true},
        {80, 83, true, true},  {60, 61, true, false}, {71, 72, false, true}, {62, 63, true, false},
        {73, 74, false, true}, {86, 87, false, true}, {86, 88, true, false}, {86, 89, true, true},
        {90, 93, true, true},  {94, 95, true, false}, {96, 97, false, true},
    };
    for (const Case& c : cases)
        for (int32_t p : {13, 50, 77}) {
            SCOPED_TRACE(testing::Message() << "entries " << c.a << " and " << c.b << " at " << p);
            Mask m = drawMask(c.a, 150, 90, p);
            if (c.leftRight) m = m.mirroredLeftRight();
            if (c.upDown) m = m.mirroredUpDown();
            EXPECT_EQ(m.differences(drawMask(c.b, 150, 90, p)), 0);
        }
}

TEST(RegionTransitions, CombinedShapesFollowTheirParts) {
    for (int32_t p : {20, 45, 70}) {
        SCOPED_TRACE(testing::Message() << "at " << p);
        // Criss-cross from bottom left and top right: where both criss-crosses show.
        const Mask both = drawMask(99, 160, 120, p);
        const Mask a = drawMask(86, 160, 120, p), b = drawMask(89, 160, 120, p);
        for (size_t i = 0; i < both.in.size(); ++i) ASSERT_EQ(both.in[i], a.in[i] && b.in[i]) << "pixel " << i;
    }
    // Diagonal cross out: early on only a thin cross along the diagonals.
    const Mask early = drawMask(161, 200, 200, 5);
    EXPECT_TRUE(early.at(5, 5) && early.at(194, 194) && early.at(194, 5) && early.at(100, 100));
    EXPECT_FALSE(early.at(2, 100) || early.at(100, 2) || early.at(197, 100) || early.at(100, 197));
    EXPECT_LT(early.count(), 200 * 200 / 4);
    // Later the four triangles shrink towards the middles of the edges.
    EXPECT_GT(drawMask(161, 200, 200, 80).count(), 200 * 200 * 9 / 10);
}

TEST(RegionTransitions, SweepsLeaveTheLastStepBeforeTheTop) {
    const int32_t W = 200, H = 200;
    const Mask cw = drawMask(144, W, H, 99), acw = drawMask(145, W, H, 99);
    // Just left of the top centre lies in the missing 7.2 degrees of the clockwise sweep.
    EXPECT_FALSE(cw.at(W / 2 - 3, 5));
    EXPECT_TRUE(cw.at(W / 2 + 3, 5));
    EXPECT_TRUE(cw.at(10, 10) && cw.at(W - 10, H - 10));
    EXPECT_FALSE(acw.at(W / 2 + 3, 5));
    EXPECT_TRUE(acw.at(W / 2 - 3, 5));
    // A quarter of the way: the clockwise sweep covers the top right quarter.
    const Mask quarter = drawMask(144, W, H, 25);
    EXPECT_TRUE(quarter.at(W - 20, 20));
    EXPECT_FALSE(quarter.at(20, 20) || quarter.at(20, H - 20) || quarter.at(W - 20, H - 20));
}

TEST(RegionTransitions, TurningShapesTurnByTheParityOfTheKey) {
    const int32_t W = 240, H = 160;
    for (int n : {150, 151, 152}) {
        SCOPED_TRACE(testing::Message() << "entry " << n);
        const Mask even = drawMask(n, W, H, 40, 6), odd = drawMask(n, W, H, 40, 7);
        EXPECT_EQ(even.differences(drawMask(n, W, H, 40, 8)), 0);
        EXPECT_GT(even.count(), 0);
        EXPECT_GT(even.differences(odd), W * H / 50);
        if (n != 152) {
            // About the centre the two directions are mirror images (up to the
            // pixels on slanted edges).
            EXPECT_LT(even.mirroredLeftRight().differences(odd), W * H / 200);
        }
    }
}

// The ragged entries draw from the program's generator and change their edge
// every frame; the squares keep one pattern for one incoming picture and leave
// the generator as it was.
TEST(RegionTransitions, RandomnessAdvancesOrStandsStillAsEachEntryNeeds) {
    const int32_t W = 160, H = 120;
    const int ragged[] = {65, 66, 67, 68, 76, 77, 78, 79, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109,
                          124, 125, 126, 127};
    for (int n : ragged) {
        SCOPED_TRACE(testing::Message() << "entry " << n);
        LcgRandom random(1234);
        const Mask first = drawEntry(n, W, H, 40, random).mask;
        const uint32_t after = random.seed();
        EXPECT_NE(after, 1234u);
        const Mask second = drawEntry(n, W, H, 40, random).mask;
        EXPECT_GT(first.differences(second), 0);
        LcgRandom again(1234);
        EXPECT_EQ(drawEntry(n, W, H, 40, again).mask.differences(first), 0);
        EXPECT_EQ(again.seed(), after);
    }

    LcgRandom random(99);
    const Mask a = drawEntry(128, W, H, 50, random, 41).mask;
    EXPECT_EQ(random.seed(), 99u);
    EXPECT_EQ(drawEntry(128, W, H, 50, random, 41).mask.differences(a), 0);
    EXPECT_GT(drawEntry(128, W, H, 50, random, 42).mask.differences(a), 0);
    EXPECT_EQ(random.seed(), 99u);
    // Squares that have appeared stay, and nearly all show at the end.
    Mask before = drawEntry(128, W, H, 1, random, 41).mask;
    for (int32_t p = 10; p <= 99; p += 11) {
        const Mask now = drawEntry(128, W, H, p, random, 41).mask;
        for (size_t i = 0; i < now.in.size(); ++i) ASSERT_TRUE(!before.in[i] || now.in[i]) << "at " << p;
        before = now;
    }
    EXPECT_GT(before.count(), W * H * 9 / 10);
    EXPECT_LT(drawEntry(128, W, H, 5, random, 41).mask.count(), W * H / 5);
}

}  // namespace
