// The per-pixel routines were rewritten to run row by row, in vector lanes and
// from precomputed draws. Their first, plain versions are kept here and every
// rewritten entry must give exactly their bytes, at every progress value, on
// frames of awkward sizes with padded rows, and must leave the generator alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "effects/BlockTransfer.h"
#include "effects/MulDiv.h"
#include "effects/PixelHelpers.h"
#include "effects/PixelTransitions.h"
#include "effects/Random.h"
#include "effects/TransitionTable.h"
#include "tests/effects/FrameFixture.h"

using effects::ConstFrame32;
using effects::EffectContext;
using effects::Frame32;
using effects_test::TestFrame;

namespace plain {

// Copies column sx of Image into column dx of Display for rows 0..H-1, going through row() so
// padded strides are honoured.
void copyColumn(const Frame32& Display, const ConstFrame32& Image, int32_t dx, int32_t sx, int32_t H) {
    for (int32_t y = 0; y < H; ++y) Display.row(y)[dx] = Image.row(y)[sx];
}

// Moves d toward s by w/256 of their difference, with the signed product shifted right (C++20
// makes this arithmetic). d=0, s=255, w=1 gives 255>>8 = 0, no change, while d=255, s=0, w=1 gives
// -255>>8 = -1, so 254.
void blendByte(uint8_t& d, uint8_t s, int32_t w) { d = uint8_t(d + (((int32_t(s) - d) * w) >> 8)); }

// Blends the first three bytes of each pixel in the rectangle toward Image and leaves the fourth
// byte alone; nothing happens when either frame is empty or the rectangle has no area.
void BlendRect(const Frame32& Display, const ConstFrame32& Image, int32_t Weight, int32_t Left, int32_t Top,
               int32_t Width, int32_t Height) {
    if (Display.empty() || Image.empty() || Width <= 0 || Height <= 0) return;
    // Weight is clamped to 0..100 and scaled to 0..256: 50 gives 128, while 150 clamps to 100 and
    // gives 256, which makes blendByte copy s outright; -5 gives 0, no change.
    const int32_t w = effects::MulDiv(256, std::clamp(Weight, 0, 100), 100);
    // Negative Left or Top start at 0, and the far edges are cut to both frames; 64-bit sums keep
    // Left+Width from overflowing. On 29x17, Left=Top=-4 with size 100 covers x 0..28 and y 0..16.
    const int64_t x0 = std::max<int64_t>(Left, 0), y0 = std::max<int64_t>(Top, 0);
    const int64_t x1 = std::min<int64_t>({int64_t(Left) + Width, Display.Width, Image.Width});
    const int64_t y1 = std::min<int64_t>({int64_t(Top) + Height, Display.Height, Image.Height});
    for (int64_t y = y0; y < y1; ++y) {
        uint8_t* d = reinterpret_cast<uint8_t*>(Display.row(int32_t(y)) + x0);
        const uint8_t* s = reinterpret_cast<const uint8_t*>(Image.row(int32_t(y)) + x0);
        for (int64_t x = x0; x < x1; ++x, d += 4, s += 4)
            for (int i = 0; i < 3; ++i) blendByte(d[i], s[i], w);
    }
}

// Turns Image about the pivot in 16.16 fixed point. Rows are measured from the bottom (dy uses H -
// r, and the source row is H-1-up). Display pixels whose source lands outside Image are skipped
// and keep their old value.
void RotateBitmap(const Frame32& Display, const ConstFrame32& Image, int32_t PivotX, int32_t PivotY,
                  long double Angle) {
    // cos and sin of -Angle are truncated toward zero into 16.16 integers; Angle 0 gives c = 65536
    // and s = 0.
    const int64_t c = int64_t(std::trunc(std::cos(-Angle) * 65536.0L));
    const int64_t s = int64_t(std::trunc(std::sin(-Angle) * 65536.0L));
    const int64_t W = Image.Width, H = Image.Height;
    // Only rows and columns present in both frames are visited.
    for (int32_t r = 0; r < std::min(Display.Height, Image.Height); ++r) {
        const int64_t dy = H - r - PivotY;
        int64_t u = (1 - int64_t(PivotX)) * c - dy * s;
        int64_t v = (1 - int64_t(PivotX)) * s + dy * c;
        // Along a row u and v only grow by c and s each column, and 64-bit sums keep far pivots
        // from overflowing.
        for (int32_t col = 0; col < std::min(Display.Width, Image.Width); ++col, u += c, v += s) {
            // The shift by 16 takes the integer part of the fixed-point offset, rounding toward
            // negative infinity, before the pivot is added back.
            const int64_t sx = PivotX + (u >> 16), up = PivotY + (v >> 16);
            if (sx < 0 || sx >= W || up < 0 || up >= H) continue;
            Display.row(r)[col] = Image.row(int32_t(H - 1 - up))[sx];
        }
    }
}

// Gives the angle still left to turn: progress 0 gives pi/2, 50 gives pi/4 and 100 gives 0.
long double quarterTurnsLeft(int32_t Progress) { return (100 - Progress) * std::numbers::pi_v<long double> / 200; }

// Gives each plain routine the transition-routine signature, so the tests can put them next to
// table entries of type effects::TEffectProc.
#define ROUTINE(name)                                                                                              \
    void name(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t X, int32_t Y, \
              int32_t Progress, const EffectContext& Context)

// Columns X..X+r-1 take Incoming columns in mirrored order (k=0 writes X from X+2r-1, k=r-1 writes
// X+r-1 from X+r). Columns 0..X-1 are then copied straight, and ShadeColumns gets 64 with the
// mirrored strip's start and width.
ROUTINE(UnrollFromLeft) {
    const int32_t r = effects::UnrollWidth(W, X);
    for (int32_t k = 0; k < r; ++k) copyColumn(Display, Image, X + k, X + 2 * r - 1 - k, H);
    effects::CopyRect(Display, Image, {0, 0, X, H});
    effects::ShadeColumns(Display, 64, X, r);
}

// Mirrors from the right edge. With W=100, X=30 and r=10, edge is 70 and columns 69..60 read
// 49..58; the max clamps the source at column 0. The last X columns are copied straight and the
// strip 60..69 is shaded.
ROUTINE(UnrollFromRight) {
    const int32_t r = effects::UnrollWidth(W, X);
    const int32_t edge = W - X;
    for (int32_t k = 0; k < r; ++k) copyColumn(Display, Image, edge - 1 - k, std::max(edge - 2 * r - 1 + k, 0), H);
    effects::CopyRect(Display, Image, {edge, 0, X, H});
    effects::ShadeColumns(Display, 64, edge - r, r);
}

// A fade is one blend of the whole frame with Progress as the weight.
ROUTINE(Fade) { plain::BlendRect(Display, Image, Progress, 0, 0, W, H); }
// Each corner pivot sits one pixel outside the frame (-1, W or H), and the angle's sign depends on
// the corner; the turn shrinks to nothing as progress nears 100.
ROUTINE(PivotFromTopLeft) { plain::RotateBitmap(Display, Image, -1, -1, quarterTurnsLeft(Progress)); }
ROUTINE(PivotFromBottomLeft) { plain::RotateBitmap(Display, Image, -1, H, -quarterTurnsLeft(Progress)); }
ROUTINE(PivotFromTopRight) { plain::RotateBitmap(Display, Image, W, -1, -quarterTurnsLeft(Progress)); }
ROUTINE(PivotFromBottomRight) { plain::RotateBitmap(Display, Image, W, H, quarterTurnsLeft(Progress)); }

// Draws one number below 100 per pixel, bottom row first and left to right within a row, while a
// RandomSeedGuard built from the generator and PatternKey is alive. A pixel takes the incoming
// value when its draw is below Progress, so the draw order fixes the pattern.
ROUTINE(Dissolve) {
    effects::RandomSeedGuard seed(Context.Random, Context.PatternKey);
    for (int32_t y = H - 1; y >= 0; --y)
        for (int32_t x = 0; x < W; ++x)
            if (Context.Random.next(100) < Progress) Display.row(y)[x] = Image.row(y)[x];
}

// Draws one number per column, left to right, and copies the whole column when the draw is below
// Progress.
ROUTINE(RandomBarsVertical) {
    effects::RandomSeedGuard seed(Context.Random, Context.PatternKey);
    for (int32_t x = 0; x < W; ++x)
        if (Context.Random.next(100) < Progress) copyColumn(Display, Image, x, x, H);
}

// Splits progress into thirds. In each third the channels of earlier thirds are copied whole and
// the current one is blended. At 33 the first channel's weight reaches 256, a full copy. At 34
// that channel is copied outright and the second starts at 256/33 as MulDiv gives it, about 8.
ROUTINE(ChannelMix) {
    // The three channel indices come from the generator and the key, so the order is the same for
    // a given key.
    const effects::ChannelOrder order = effects::ChannelMixOrder(Context.Random, Context.PatternKey);
    int32_t w = 0;
    int taken = 0;
    int blended = order.First;
    if (Progress <= 33) {
        w = effects::MulDiv(256, Progress, 33);
    } else if (Progress <= 66) {
        w = effects::MulDiv(256, Progress - 33, 33);
        taken = 1;
        blended = order.Second;
    } else {
        w = effects::MulDiv(256, Progress - 66, 33);
        taken = 2;
        blended = order.Third;
    }
    // Only two indices are needed, because at most two channels are ever copied whole; the fourth
    // byte is never written.
    const int channels[2] = {order.First, order.Second};
    for (int32_t y = 0; y < H; ++y) {
        uint8_t* d = reinterpret_cast<uint8_t*>(Display.row(y));
        const uint8_t* s = reinterpret_cast<const uint8_t*>(Image.row(y));
        for (int32_t x = 0; x < W; ++x, d += 4, s += 4) {
            for (int i = 0; i < taken; ++i) d[channels[i]] = s[channels[i]];
            blendByte(d[blended], s[blended], w);
        }
    }
}

#undef ROUTINE

}  // namespace plain

namespace {

// Every byte differs from its neighbours, the fourth byte included.
TestFrame noise(int32_t w, int32_t h, uint32_t seed) {
    TestFrame f(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // A linear congruential step per pixel, with the seed carried across rows, so the
            // seeds 7 and 99 give two unrelated pictures.
            seed = seed * 1664525u + 1013904223u;
            f.set(x, y, seed);
        }
    return f;
}

// Each table routine must match its plain counterpart byte for byte, including padding and guard,
// and leave the generator in the same state.
TEST(FastRoutines, GiveThePlainVersionsBytesAtEveryProgress) {
    const struct {
        int n;
        effects::TEffectProc plain;
    } entries[] = {
        {14, plain::UnrollFromLeft},      {15, plain::UnrollFromRight},       {119, plain::Fade},
        {120, plain::PivotFromTopLeft},   {121, plain::PivotFromBottomLeft},  {122, plain::PivotFromTopRight},
        {123, plain::PivotFromBottomRight}, {169, plain::Dissolve},          {171, plain::RandomBarsVertical},
        {172, plain::ChannelMix},
    };
    // The sizes include a single pixel, a 2x3 frame and both orientations of 37x23.
    const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {2, 3}, {37, 23}, {23, 37}, {130, 70}};
    for (const auto& e : entries) {
        for (const auto& [w, h] : sizes) {
            const TestFrame outgoing = noise(w, h, 7), incoming = noise(w, h, 99);
            // Two keys, so any routine whose pattern depends on PatternKey is checked with more
            // than one pattern.
            for (const uint32_t key : {0x5eedu, 0xFFFFFFFFu}) {
                // Only 1..99: DrawTransition never calls a routine at 0 or 100, as ComposeTest
                // checks.
                for (int32_t progress = 1; progress <= 99; ++progress) {
                    SCOPED_TRACE("entry " + std::to_string(e.n) + ", " + std::to_string(w) + "x" + std::to_string(h) +
                                 ", key " + std::to_string(key) + ", progress " + std::to_string(progress));
                    // X and Y come from SpanForProgress, as DrawTransition passes them.
                    const effects::TransitionSpan s = effects::SpanForProgress(w, h, progress);
                    TestFrame fast = outgoing, expected = outgoing;
                    // Both generators start at 12345, so equal seeds afterwards show both routines
                    // left the generator in the same state.
                    effects::LcgRandom fastRandom(12345), plainRandom(12345);
                    // The table is indexed directly by the entry number.
                    effects::TransitionEffects[size_t(e.n)].Proc(fast.view(), incoming.view(), w, h, s.X, s.Y,
                                                                 progress, {key, fastRandom});
                    e.plain(expected.view(), incoming.view(), w, h, s.X, s.Y, progress, {key, plainRandom});
                    ASSERT_TRUE(fast.samePixels(expected)) << fast.differences(expected);
                    // guardIntact catches writes into row padding or past the frame that
                    // samePixels would not see.
                    ASSERT_TRUE(fast.guardIntact());
                    ASSERT_EQ(fastRandom.seed(), plainRandom.seed());
                }
            }
        }
    }
}

TEST(FastRoutines, DissolveKeepsOnePatternPerKeyAndSize) {
    // The draws are kept between frames: changing the key or the size between
    // calls must not reuse the ones of another pattern.
    effects::LcgRandom fastRandom, plainRandom;
    // All four sizes hold 1200 pixels (40x30, 30x40, 1200x1), so draws kept from an earlier call
    // with the same pixel count but a different size or key must not be reused. The generators are
    // shared across calls, not reset.
    const struct {
        int32_t w, h;
        uint32_t key;
    } calls[] = {{40, 30, 1}, {40, 30, 2}, {30, 40, 2}, {40, 30, 1}, {1200, 1, 1}};
    for (const auto& c : calls) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " key " + std::to_string(c.key));
        const TestFrame incoming = noise(c.w, c.h, 3);
        TestFrame fast = noise(c.w, c.h, 4), expected = fast;
        // X and Y are 0 and progress is 50, so about half the pixels change.
        effects::Dissolve(fast.view(), incoming.view(), c.w, c.h, 0, 0, 50, {c.key, fastRandom});
        plain::Dissolve(expected.view(), incoming.view(), c.w, c.h, 0, 0, 50, {c.key, plainRandom});
        EXPECT_TRUE(fast.samePixels(expected)) << fast.differences(expected);
    }
}

TEST(FastRoutines, BlendRectMatchesThePlainBlendOnAnyRectangle) {
    const TestFrame incoming = noise(29, 17, 5);
    // The cases include weights 0, 150 and -5, a rectangle reaching past every edge from a
    // negative origin, and a 1x1 rectangle at the bottom-right pixel (28, 16) of the 29x17 frame.
    const struct {
        int32_t weight, left, top, width, height;
    } cases[] = {{0, 0, 0, 29, 17}, {1, 3, 2, 7, 5}, {50, -4, -4, 100, 100}, {99, 28, 16, 1, 1},
                 {100, 5, 5, 13, 3}, {37, 10, 0, 19, 17}, {150, 0, 0, 29, 17}, {-5, 0, 0, 29, 17}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.weight) + " at " + std::to_string(c.left) + "," + std::to_string(c.top));
        TestFrame fast = noise(29, 17, 6), expected = fast;
        effects::BlendRect(fast.view(), incoming.view(), c.weight, c.left, c.top, c.width, c.height);
        plain::BlendRect(expected.view(), incoming.view(), c.weight, c.left, c.top, c.width, c.height);
        EXPECT_TRUE(fast.samePixels(expected)) << fast.differences(expected);
    }
}

TEST(FastRoutines, RotateBitmapMatchesThePlainTurnForAnyPivot) {
    // Far pivots make the turned picture's coordinates too large for the
    // 32-bit vector lanes: those take the plain 64-bit loop.
    const TestFrame incoming = noise(61, 43, 8);
    // The pivots are at a corner outside the frame, the far corner, the middle, and two far away,
    // one in each axis.
    const std::pair<int32_t, int32_t> pivots[] = {{-1, -1}, {61, 43}, {30, 20}, {20000, 5}, {-3, 40000}};
    for (const auto& [px, py] : pivots)
        for (const long double angle : {0.0L, 0.001L, 0.3L, -0.9L, 1.5707963L, 3.0L, -2.5L}) {
            SCOPED_TRACE(std::to_string(px) + "," + std::to_string(py) + " turned " + std::to_string(double(angle)));
            // Both frames start as the same noise, so pixels the turn skips must stay the same in
            // both.
            TestFrame fast = noise(61, 43, 9), expected = fast;
            effects::RotateBitmap(fast.view(), incoming.view(), px, py, angle);
            plain::RotateBitmap(expected.view(), incoming.view(), px, py, angle);
            EXPECT_TRUE(fast.samePixels(expected)) << fast.differences(expected);
            EXPECT_TRUE(fast.guardIntact());
        }
}

TEST(FastRoutines, PivotsGiveThePlainTurnOnAFullHdFrame) {
    // The small frames above never hold long slanted rows, nor rows whose eight
    // neighbouring pixels come from one source row over a whole frame width.
    constexpr int32_t w = 1920, h = 1080;
    const TestFrame outgoing = noise(w, h, 7), incoming = noise(w, h, 99);
    const struct {
        int n;
        effects::TEffectProc plain;
    } entries[] = {{120, plain::PivotFromTopLeft},
                   {121, plain::PivotFromBottomLeft},
                   {122, plain::PivotFromTopRight},
                   {123, plain::PivotFromBottomRight}};
    for (const auto& e : entries)
        for (const int32_t progress : {3, 37, 50, 81, 88, 93, 97, 99}) {
            SCOPED_TRACE("entry " + std::to_string(e.n) + ", progress " + std::to_string(progress));
            TestFrame fast = outgoing, expected = outgoing;
            effects::LcgRandom fastRandom, plainRandom;
            // X and Y are 0 because the pivot routines do not read them.
            effects::TransitionEffects[size_t(e.n)].Proc(fast.view(), incoming.view(), w, h, 0, 0, progress,
                                                         {0x5eedu, fastRandom});
            e.plain(expected.view(), incoming.view(), w, h, 0, 0, progress, {0x5eedu, plainRandom});
            ASSERT_TRUE(fast.samePixels(expected)) << fast.differences(expected);
            ASSERT_TRUE(fast.guardIntact());
        }
}

// What every entry drew before the rewrite, as one FNV-1a hash per entry over
// the frames of every progress value on three sizes (and the generator's seed
// after each call). Any change to any entry's pixels shows here.
constexpr uint64_t kEntryHashes[effects::TransitionCount] = {
    0xca5ad658cf0f017bull, 0xe7cf1784de164c36ull, 0x007fddb4ec06696full, 0x4fac938f7988e3d1ull,
    0x20b07103394113d6ull, 0x7a31a5a85552b098ull, 0xee19e877d823acebull, 0x0c6619395dec2510ull,
    0x35a1fe973283fbfcull, 0x0d14c43c0f782dbdull, 0x882a1644ffcebf3eull, 0xd4dab39bd319c3cdull,
    0xc441b8a6c2732b96ull, 0x6c399717f3cafef4ull, 0xb931e5fd8568fb5eull, 0x094c4ea22152c41cull,
    0x305d59b9b957c3f2ull, 0xf0ead1001103651dull, 0xc2c4c90934e3f000ull, 0xa807bc26c2d91488ull,
    0xe8baf4ca24728bddull, 0xa8c0a1ed1d24a935ull, 0xc6831a885b6a7784ull, 0x6dc55c206ed26425ull,
    0xf80cbdb994de516full, 0x0c699760ad1793caull, 0xa09c12c6f169e763ull, 0x288fc757dbac069cull,
    0x5d61266686e4e5acull, 0x7eda06a13a125745ull, 0x8fb4df9c8f998f50ull, 0xff42f6a7726fcbc0ull,
    0x9c47dc8b16044333ull, 0x986c2274afc36ef8ull, 0x8b1b7865ad3df27dull, 0x6e8cbc0a3e6a0d74ull,
    0x313f267d51160029ull, 0x1b5321dd913c3bbaull, 0x19fd324d911149edull, 0x0dd05843f1d652f9ull,
    0xdb7af4da9f4ed34dull, 0x9a1cda2073bbc6e7ull, 0x189a098bd6369499ull, 0x2a6e9c3e97cd6263ull,
    0xebd11363026d33e9ull, 0x2278cd9380d6d605ull, 0x940c40f4ff49d965ull, 0x4b5cdc6019735662ull,
    0xdffed4d5dbffcba2ull, 0x565c03b0704918bfull, 0xad15c745f22e764full, 0x9e8346ea351670feull,
    0x382c37e2fb0f6c9dull, 0x31b1825949d2ac19ull, 0xa4561b95fdb13430ull, 0x8da907af40313921ull,
    0x0c9b1809fe073195ull, 0x266172c1765fd40full, 0x46d5057ef504e56cull, 0xd50ef71f69eacb0dull,
    0xc5f457161d87e1f2ull, 0x3445743bdcc971fdull, 0x5fb636c5ecebec5aull, 0x974a87f8d1f6d00dull,
    0x600b29948e73a6f9ull, 0x6606fdbf2fe95b60ull, 0xe1ccbf713704cda1ull, 0x3d93a2d70e94b572ull,
    0x3c774acfcc44ba81ull, 0x496364cbaeeb2fafull, 0x42c56e26b9a6a1f1ull, 0xf94242799fb30b03ull,
    0x9b155262c362d9caull, 0x1a40ba2191e39b18ull, 0xb241bd6ef02da69eull, 0xd697d43d11ba1e2bull,
    0xaa3c97191ca6d895ull, 0xc4250547cbe34b86ull, 0x8b21f0a4e01fcf09ull, 0x768aa98d0a590e07ull,
    0x7fc0307ec541b2f7ull, 0xadd0cf3c753caed4ull, 0x736524c20c3aba7dull, 0x63b3c294b642a76aull,
    0x7e0b6b09801ca2dbull, 0xb01e54b38f7c2598ull, 0x1dcbb3971c03a6e4ull, 0xdac219e8c408b750ull,
    0xb91fa4ea3ab995d7ull, 0xb96afa4534d36be0ull, 0x438794a8f6e55216ull, 0x30d815682f57f15aull,
    0x464b6e959f55b9abull, 0x1f3082db88e86946ull, 0x0783300316cdc9b1ull, 0x7a15f39e5411282full,
    0xafe1bff1c1329243ull, 0xeec7cf662a79cf53ull, 0x5edb8d7adcce4fe7ull, 0xacf9234d8eca5eb9ull,
    0xbd54c3117e414447ull, 0x8014990ae57c52e4ull, 0xc292c58ed3778ee7ull, 0x12d076ebd9e8dadfull,
    0x9fc6249448f03984ull, 0xdeabd945a46839bfull, 0xe8b3fb1b5b2918fcull, 0x1e7d7861d8ff361eull,
    0x2a36871c1ac85810ull, 0x770445846e44bf9full, 0x9148640debad2a2aull, 0x842e2401b9a934e8ull,
    0x10e3cf8019e2766eull, 0xba69176c1abe2aebull, 0x28fef92e412fc141ull, 0xd486998b0e2d9ad9ull,
    0x6d81c466146b4174ull, 0xdd5e09256cfb6b52ull, 0x4d069e0ba9078b3full, 0x809a8b908ce201cbull,
    0xb99d9b75a4d32f95ull, 0x201daa155c5a9a01ull, 0x7133a5ee8101c071ull, 0x598ccf4c1efa8693ull,
    0x2942f13fa6fe4b35ull, 0x5371051fe548a81full, 0xd27082e38c256c91ull, 0x4ba05e27f2256d90ull,
    0xd3685f74c2a20328ull, 0xebcd43f01d070096ull, 0x3466d6494261e6cdull, 0xa82ff7e6bf248f56ull,
    0x1dfb0b0e7ad1548cull, 0xf5b0f5b6b621fdc1ull, 0x63637e3dc0fd2780ull, 0xf1aa189d52fe3668ull,
    0x91e465e638b98397ull, 0x88b51cb8ecc35345ull, 0xa1e9455db916fee6ull, 0xa1492525376427d4ull,
    0x21ca24958f2a1d14ull, 0xd0842a5dde649694ull, 0x9986e928605c1944ull, 0x948d2f885ae48badull,
    0x6ca8c0f4e202b51bull, 0xdc450b7f03bb48afull, 0xb01d22b15bdf3550ull, 0x782f2387f2ae9298ull,
    0x181ed37a9f5aff89ull, 0x585654aff47efdb0ull, 0x3842b53344a4953cull, 0x931834650cc558daull,
    0xdc6032ed9dd65f9eull, 0x3accbab171525d6cull, 0xdae4869cbc39e087ull, 0x0c7ccaec0ab9a5b8ull,
    0x50f3c80907137ae7ull, 0x33cbe6811c4f5700ull, 0x784d535daf7ac358ull, 0x794dc23d806d237bull,
    0xab7baec291e42eafull, 0x8b35425705fc45abull, 0xa5069dfca0b33d07ull, 0xe20635e00c8ce850ull,
    0x043bdf5778bf4ef1ull, 0xffce4992cd6948c7ull, 0x0272813499c1db7aull, 0x980ebb1a8885842aull,
    0x92666a0281fe50c3ull, 0x54400d83050ad263ull, 0x1c026b454a26c4b5ull, 0x1cce6fd2ce199f4bull,
    0x5fc2f59ec527049full, 0x7ef4bd4b842409bdull, 0xa206e191c76a17bcull, 0x77c5e06d95ceb7b1ull,
};

// Builds its frames from plain vectors with stride exactly w*4 and no guard. The pixels come from
// the same step and seeds as noise, so the pictures match those of the tests above.
uint64_t hashEntry(int n) {
    uint64_t h = 1469598103934665603ull;
    // Feeds the four bytes of v, low byte first, into h: xor, then multiply by the prime.
    const auto mix = [&h](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    };
    // The hashed size's height is h2 because h holds the hash.
    const std::pair<int32_t, int32_t> sizes[] = {{37, 23}, {23, 37}, {130, 70}};
    for (const auto& [w, h2] : sizes) {
        std::vector<uint32_t> outgoing(size_t(w) * h2), incoming(size_t(w) * h2);
        uint32_t seed = 7;
        for (uint32_t& p : outgoing) p = seed = seed * 1664525u + 1013904223u;
        seed = 99;
        for (uint32_t& p : incoming) p = seed = seed * 1664525u + 1013904223u;
        for (int32_t progress = 1; progress <= 99; ++progress) {
            std::vector<uint32_t> display = outgoing;
            effects::LcgRandom random(12345);
            const effects::TransitionSpan s = effects::SpanForProgress(w, h2, progress);
            // Frame32 takes bits, stride in bytes, width and height, in that order.
            const Frame32 d{reinterpret_cast<uint8_t*>(display.data()), w * 4, w, h2};
            const ConstFrame32 in{reinterpret_cast<const uint8_t*>(incoming.data()), w * 4, w, h2};
            effects::TransitionEffects[size_t(n)].Proc(d, in, w, h2, s.X, s.Y, progress, {0x5eedu, random});
            for (uint32_t p : display) mix(p);
            // The generator's seed is folded in after each call, so a change in how an entry uses
            // the generator changes the hash too.
            mix(random.seed());
        }
    }
    return h;
}

TEST(FastRoutines, EveryEntryDrawsWhatItDrewBefore) {
    // Entry n is compared with slot n-1 of kEntryHashes, since the loop starts at entry 1.
    for (int n = 1; n <= effects::TransitionCount; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(hashEntry(n), kEntryHashes[n - 1]);
    }
}

// The stretching, block, unroll and shape entries on a full HD frame: the
// small frames above never hold rows long enough for the vector paths, nor
// their ends, nor the hundreds of runs of every length that speckles, shreds
// and grids of polygons give a row. One hash per entry over a few progress
// values, of what they drew before the vector paths (and before pieces side by
// side were drawn together, and shapes found their runs by counting).
uint64_t hashFullHdEntry(int n) {
    constexpr int32_t w = 1920, h = 1080;
    // static, so the two 1920x1080 noise frames are built once and shared by every entry this test
    // hashes.
    static const TestFrame outgoing = noise(w, h, 7), incoming = noise(w, h, 99);
    // Unlike hashEntry, each step mixes a whole 32-bit pixel at once, so these hashes cannot be
    // compared with kEntryHashes.
    uint64_t hash = 1469598103934665603ull;
    for (const int32_t progress : {1, 9, 27, 44, 50, 58, 73, 94, 99}) {
        TestFrame display = outgoing;
        effects::LcgRandom random(12345);
        const effects::TransitionSpan s = effects::SpanForProgress(w, h, progress);
        effects::TransitionEffects[size_t(n)].Proc(display.view(), incoming.view(), w, h, s.X, s.Y, progress,
                                                   {0x5eedu, random});
        // The guard is checked with EXPECT, so a bad write is reported with its progress while the
        // hash is still computed.
        EXPECT_TRUE(display.guardIntact()) << "progress " << progress;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) hash = (hash ^ display.at(x, y)) * 1099511628211ull;
    }
    return hash;
}

TEST(FastRoutines, EntriesDrawWhatTheyDrewBeforeOnAFullHdFrame) {
    // Only the listed entry numbers are hashed at full HD, each with the value recorded for it.
    const struct {
        int n;
        uint64_t hash;
    } entries[] = {
        {1, 0xb9f1df4a716ab523ull}, {2, 0x6212960766516993ull}, {7, 0x4458c4f2dc741943ull},
        {8, 0x58251dfc520518a3ull}, {9, 0x223d7be1e951e7d3ull}, {10, 0x40a91980c808ef23ull},
        {12, 0xd754c44e1f5aa703ull}, {13, 0x9e38ef71aea90443ull}, {14, 0x3733457980bb3b63ull},
        {15, 0x740b4e5d1973d55bull}, {16, 0x34e71303d792be93ull}, {17, 0x6277ae27341077c3ull},
        {18, 0x89aa27941df14483ull}, {19, 0x8f0a3a4c928a7a83ull}, {24, 0x88f344580566f783ull},
        {25, 0x36f474fc24241983ull}, {26, 0xa61d95885fdc7783ull}, {27, 0x8380cc5e7e95f583ull},
        {30, 0x038e36e10a2fa283ull}, {31, 0x557d3b3790bde12full}, {32, 0x1305976cd5c2bd84ull},
        {33, 0xf47f2099ff122483ull}, {34, 0x1c750fa09f32e683ull}, {35, 0xd08fdf1009b5438bull},
        {36, 0xf7186a69b525270bull}, {37, 0x0c11178c2ca871e6ull}, {38, 0x2d2191afc0cb8c66ull},
        {47, 0xac6d0cc28ab52643ull}, {48, 0x8490e34fee100943ull}, {49, 0x1aeccfd84444f7a3ull},
        {50, 0x438f13286ee753a3ull}, {51, 0x391666534cbd9ad3ull}, {52, 0xebb93d2248b64566ull},
        {54, 0xa012b25055680743ull}, {55, 0x7ebe175683534343ull}, {56, 0x9b0ed5a4641ccd53ull},
        {57, 0x19c8198afb6f4be3ull}, {65, 0xb7fbfbb8594dce33ull}, {98, 0xe698d5d1845e0bafull},
        {116, 0xd066aae0685022a3ull}, {118, 0x1197d78c7ec067afull}, {124, 0x591e2b21a8212393ull},
        {126, 0x8eb3f94e6fe90ecbull}, {127, 0xb51fa5e88d7e678bull}, {128, 0x615316367d245903ull},
        {131, 0xc38bf7a324ba6e53ull}, {132, 0x29d35b0c55b06743ull}, {135, 0xa90c5dfdad332283ull},
        {136, 0x9efeea09c19e7883ull}, {140, 0xd9cbfbab84c54d03ull}, {143, 0x49f1bbb649973a83ull},
        {144, 0x4ff013b87b866697ull}, {151, 0xc830bd80ad3e7c27ull}, {153, 0x8bfeaee8cdc9f4d3ull},
        {161, 0x7fb134d556d1df43ull}, {164, 0x01986fc57df54303ull}, {166, 0xf73193176549b2e3ull},
        {168, 0x71b57be6234a018bull},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.n);
        EXPECT_EQ(hashFullHdEntry(e.n), e.hash);
    }
}

}  // namespace
