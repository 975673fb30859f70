#include "effects/PixelTransitions.h"

#include <algorithm>
#include <cstring>
#include <numbers>

#include "effects/BlockTransfer.h"
#include "effects/MulDiv.h"
#include "effects/PixelHelpers.h"
#include "effects/Random.h"

namespace effects {
namespace {

constexpr uint8_t RollShade = 64;

// Where mask holds ~0 Display takes Image's pixel, where it holds 0 it keeps its own.
void selectPixels(uint32_t* out, const uint32_t* in, const uint32_t* mask, int32_t n) {
    for (int32_t x = 0; x < n; ++x) out[x] = (in[x] & mask[x]) | (out[x] & ~mask[x]);
}

// The draws Dissolve makes for a pattern, one per pixel (in 0..99, rows top-down),
// kept for the frames of one transition: the pattern does not move while the
// progress grows. One per thread, so frames may be drawn on several threads.
const std::vector<uint8_t>& dissolveDraws(uint32_t key, int32_t W, int32_t H) {
    struct Draws {
        bool valid = false;
        uint32_t key = 0;
        int32_t w = 0, h = 0;
        std::vector<uint8_t> values;
    };
    thread_local Draws cache;
    if (!cache.valid || cache.key != key || cache.w != W || cache.h != H) {
        cache.values.resize(size_t(W) * size_t(H));
        // EffectRandom::next(100) from the seed key, bottom row first.
        uint32_t seed = key;
        for (int32_t y = H - 1; y >= 0; --y) {
            uint8_t* row = cache.values.data() + size_t(y) * size_t(W);
            for (int32_t x = 0; x < W; ++x) {
                seed = seed * 134775813u + 1u;
                row[x] = uint8_t((uint64_t(seed) * 100u) >> 32);
            }
        }
        cache.valid = true;
        cache.key = key;
        cache.w = W;
        cache.h = H;
    }
    return cache.values;
}

void copyRow(const Frame32& Display, const ConstFrame32& Image, int32_t dy, int32_t sy, int32_t W) {
    std::memcpy(Display.row(dy), Image.row(sy), size_t(W) * 4);
}

inline void blendByte(uint8_t& d, uint8_t s, int32_t w) { d = uint8_t(d + (((int32_t(s) - d) * w) >> 8)); }

long double quarterTurnsLeft(int32_t Progress) { return (100 - Progress) * std::numbers::pi_v<long double> / 200; }

}  // namespace

int32_t UnrollWidth(int32_t size, int32_t span) {
    const int32_t tenth = size / 10;
    int32_t r = tenth;
    if (span < tenth) r = span;
    // Near the end the roll narrows to half of what is left.
    if (size - span < 2 * tenth) r = (size - span) / 2;
    return std::max(r, 0);
}

namespace {

// An unroll across the width, a row at a time: the roll's strip (columns
// first + k from source(k)), its shading while it is at hand, and the part
// already unrolled (columns [shownLeft, shownLeft + shownWidth) in place).
// Three passes over the frame took the memory half as long again.
template <typename Source>
void unrollColumns(const Frame32& Display, const ConstFrame32& Image, int32_t H, int32_t first, int32_t count,
                   Source source, int32_t shownLeft, int32_t shownWidth) {
    const ColumnShade shade(RollShade, first, count, Display.Width);
    // The part shown in place, cut to both pictures as a block copy cuts it.
    const int32_t left = std::max(shownLeft, 0);
    const int32_t right = int32_t(std::min<int64_t>({int64_t(shownLeft) + shownWidth, Display.Width, Image.Width}));
    const int32_t shownRows = std::min({H, Display.Height, Image.Height});
    for (int32_t y = 0; y < std::max(H, Display.Height); ++y) {
        uint32_t* out = Display.row(y);
        if (y < H) {
            const uint32_t* in = Image.row(y);
            for (int32_t k = 0; k < count; ++k) out[first + k] = in[source(k)];
            if (y < shownRows && left < right) CopyPixels(out + left, in + left, right - left);
        }
        if (y < Display.Height) shade.apply(out);
    }
}

// The same down the height: row first + k from row source(k) of Image, then
// shaded with offset ramp[k].
template <typename Source>
void unrollRows(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t first, int32_t count,
                Source source) {
    const std::vector<int32_t> ramp = ShadeRamp(RollShade, count);
    for (int32_t k = 0; k < count; ++k) {
        const int32_t y = first + k;
        copyRow(Display, Image, y, source(k), W);
        // The ramp starts at the band's lowest row.
        if (!ramp.empty() && y >= 0 && y < Display.Height)
            ShadeRow(Display.row(y), Display.Width, ramp[size_t(count - 1 - k)]);
    }
}

}  // namespace

void UnrollFromLeft(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t X, int32_t,
                    int32_t, const EffectContext&) {
    const int32_t r = UnrollWidth(W, X);
    unrollColumns(Display, Image, H, X, r, [&](int32_t k) { return X + 2 * r - 1 - k; }, 0, X);
}

void UnrollFromRight(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t X, int32_t,
                     int32_t, const EffectContext&) {
    const int32_t r = UnrollWidth(W, X);
    const int32_t edge = W - X;  // first column of the unrolled part
    // The strip's outermost column would read one column left of the picture
    // when the roll takes exactly half of what is left; it repeats column 0.
    // Column edge - r + j is column edge - 1 - k for k = r - 1 - j.
    unrollColumns(Display, Image, H, edge - r, r, [&](int32_t j) { return std::max(edge - r - 2 - j, 0); }, edge, X);
}

void UnrollFromTop(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t, int32_t Y,
                   int32_t, const EffectContext&) {
    const int32_t r = UnrollWidth(H, Y);
    unrollRows(Display, Image, W, Y, r, [&](int32_t k) { return Y + 2 * r - 1 - k; });
    CopyRect(Display, Image, {0, 0, W, Y});
}

void UnrollFromBottom(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t, int32_t Y,
                      int32_t, const EffectContext&) {
    const int32_t r = UnrollWidth(H, Y);
    const int32_t edge = H - Y;
    // As from the right: the top row stands in for the row above the picture.
    // Row edge - r + k is row edge - 1 - j for j = r - 1 - k.
    unrollRows(Display, Image, W, edge - r, r, [&](int32_t k) { return std::max(edge - r - 2 - k, 0); });
    CopyRect(Display, Image, {0, edge, W, Y});
}

void PivotFromTopLeft(const Frame32& Display, const ConstFrame32& Image, int32_t, int32_t, int32_t, int32_t,
                      int32_t Progress, const EffectContext&) {
    RotateBitmap(Display, Image, -1, -1, quarterTurnsLeft(Progress));
}

void PivotFromBottomLeft(const Frame32& Display, const ConstFrame32& Image, int32_t, int32_t H, int32_t, int32_t,
                         int32_t Progress, const EffectContext&) {
    RotateBitmap(Display, Image, -1, H, -quarterTurnsLeft(Progress));
}

void PivotFromTopRight(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t, int32_t, int32_t,
                       int32_t Progress, const EffectContext&) {
    RotateBitmap(Display, Image, W, -1, -quarterTurnsLeft(Progress));
}

void PivotFromBottomRight(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t,
                          int32_t, int32_t Progress, const EffectContext&) {
    RotateBitmap(Display, Image, W, H, quarterTurnsLeft(Progress));
}

void Pixelate(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t X, int32_t Y,
              int32_t Progress, const EffectContext&) {
    ConstFrame32 source = Display;
    int32_t xs = 0, ys = 0;
    if (Progress <= 50) {
        const int32_t f = 180 - MulDiv(Progress, 82, 50);
        xs = MulDiv(X, f, 100);
        ys = MulDiv(Y, f, 100);
    } else {
        source = Image;
        const int32_t f = MulDiv(Progress - 100, 82, 50) + 180;
        xs = MulDiv(W - X, f, 100);
        ys = MulDiv(H - Y, f, 100);
    }
    const int32_t sw = std::max(W - 2 * xs, 2);
    const int32_t sh = std::max(H - 2 * ys, 2);
    // On pictures of a pixel or two the two-pixel minimum would reach past
    // the edge; read inside the picture instead.
    const Rect32 s{std::clamp(xs, 0, std::max(W - sw, 0)), std::clamp(ys, 0, std::max(H - sh, 0)), sw, sh};
    if (Progress >= 41 && Progress <= 59) {
        BlendRect(Display, Image, (Progress - 41) * 5 + 5, s.Left, s.Top, s.Width, s.Height);
        source = Display;
    }
    StretchRect(Display, {-2 * xs, -2 * ys, W + 4 * xs, H + 4 * ys}, source, s);
}

void Dissolve(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t, int32_t,
              int32_t Progress, const EffectContext& Context) {
    // One draw per pixel from the seed PatternKey, bottom row first, so the
    // pattern is that of the bottom-up pixel block. The generator is left as
    // it was, as the seeded drawing always puts its seed back.
    if (W <= 0 || H <= 0) return;
    const std::vector<uint8_t>& draws = dissolveDraws(Context.PatternKey, W, H);
    const uint8_t p = uint8_t(std::clamp(Progress, 0, 100));
    for (int32_t y = 0; y < H; ++y) {
        uint32_t* out = Display.row(y);
        const uint32_t* in = Image.row(y);
        const uint8_t* draw = draws.data() + size_t(y) * size_t(W);
        // Branch-free: the draws are random, so a branch would miss half the time.
        for (int32_t x = 0; x < W; ++x) {
            const uint32_t take = 0u - uint32_t(draw[x] < p);
            out[x] = (in[x] & take) | (out[x] & ~take);
        }
    }
}

void RandomBarsHorizontal(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t,
                          int32_t, int32_t Progress, const EffectContext& Context) {
    RandomSeedGuard seed(Context.Random, Context.PatternKey);
    for (int32_t y = H - 1; y >= 0; --y)
        if (Context.Random.next(100) < Progress) copyRow(Display, Image, y, y, W);
}

void RandomBarsVertical(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t, int32_t,
                        int32_t Progress, const EffectContext& Context) {
    std::vector<uint32_t> mask(size_t(std::max(W, 0)));
    {
        RandomSeedGuard seed(Context.Random, Context.PatternKey);
        for (int32_t x = 0; x < W; ++x) mask[size_t(x)] = Context.Random.next(100) < Progress ? ~0u : 0u;
    }
    for (int32_t y = 0; y < H; ++y) selectPixels(Display.row(y), Image.row(y), mask.data(), W);
}

ChannelOrder ChannelMixOrder(EffectRandom& random, uint32_t patternKey) {
    RandomSeedGuard seed(random, patternKey);
    const int a = random.next(3);
    int b = random.next(3);
    while (b == a) b = random.next(3);
    return {a, b, 3 - a - b};
}

void ChannelMix(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t, int32_t,
                int32_t Progress, const EffectContext& Context) {
    const ChannelOrder order = ChannelMixOrder(Context.Random, Context.PatternKey);
    int32_t w = 0;
    int taken = 0;  // channels that already show the incoming value
    int blended = order.First;
    if (Progress <= 33) {
        w = MulDiv(256, Progress, 33);
    } else if (Progress <= 66) {
        w = MulDiv(256, Progress - 33, 33);
        taken = 1;
        blended = order.Second;
    } else {
        w = MulDiv(256, Progress - 66, 33);
        taken = 2;
        blended = order.Third;
    }
    // A taken channel is a blend of weight 256; the fourth byte and the
    // channels still to come have weight 0.
    const int channels[2] = {order.First, order.Second};
    if (w > 256) {  // past the end of a step (progress 100): the plain rule, wrap-around and all
        for (int32_t y = 0; y < H; ++y) {
            uint8_t* d = reinterpret_cast<uint8_t*>(Display.row(y));
            const uint8_t* s = reinterpret_cast<const uint8_t*>(Image.row(y));
            for (int32_t x = 0; x < W; ++x, d += 4, s += 4) {
                for (int i = 0; i < taken; ++i) d[channels[i]] = s[channels[i]];
                blendByte(d[blended], s[blended], w);
            }
        }
        return;
    }
    uint16_t weights[4] = {0, 0, 0, 0};
    for (int i = 0; i < taken; ++i) weights[channels[i]] = 256;
    weights[blended] = uint16_t(w);
    for (int32_t y = 0; y < H; ++y)
        BlendPixels(reinterpret_cast<uint8_t*>(Display.row(y)), reinterpret_cast<const uint8_t*>(Image.row(y)), W,
                    weights);
}

}  // namespace effects
