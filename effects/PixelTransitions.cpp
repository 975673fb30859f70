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

// Display's column dx takes Image's column sx, on every row.
void copyColumn(const Frame32& Display, const ConstFrame32& Image, int32_t dx, int32_t sx, int32_t H) {
    for (int32_t y = 0; y < H; ++y) Display.row(y)[dx] = Image.row(y)[sx];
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

void UnrollFromLeft(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t X, int32_t,
                    int32_t, const EffectContext&) {
    const int32_t r = UnrollWidth(W, X);
    for (int32_t k = 0; k < r; ++k) copyColumn(Display, Image, X + k, X + 2 * r - 1 - k, H);
    CopyRect(Display, Image, {0, 0, X, H});
    ShadeColumns(Display, RollShade, X, r);
}

void UnrollFromRight(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t X, int32_t,
                     int32_t, const EffectContext&) {
    const int32_t r = UnrollWidth(W, X);
    const int32_t edge = W - X;  // first column of the unrolled part
    // The strip's outermost column would read one column left of the picture
    // when the roll takes exactly half of what is left; it repeats column 0.
    for (int32_t k = 0; k < r; ++k)
        copyColumn(Display, Image, edge - 1 - k, std::max(edge - 2 * r - 1 + k, 0), H);
    CopyRect(Display, Image, {edge, 0, X, H});
    ShadeColumns(Display, RollShade, edge - r, r);
}

void UnrollFromTop(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t, int32_t Y,
                   int32_t, const EffectContext&) {
    const int32_t r = UnrollWidth(H, Y);
    for (int32_t k = 0; k < r; ++k) copyRow(Display, Image, Y + k, Y + 2 * r - 1 - k, W);
    CopyRect(Display, Image, {0, 0, W, Y});
    ShadeRows(Display, RollShade, Y, r);
}

void UnrollFromBottom(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t, int32_t Y,
                      int32_t, const EffectContext&) {
    const int32_t r = UnrollWidth(H, Y);
    const int32_t edge = H - Y;
    // As from the right: the top row stands in for the row above the picture.
    for (int32_t k = 0; k < r; ++k) copyRow(Display, Image, edge - 1 - k, std::max(edge - 2 * r - 1 + k, 0), W);
    CopyRect(Display, Image, {0, edge, W, Y});
    ShadeRows(Display, RollShade, edge - r, r);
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
    RandomSeedGuard seed(Context.Random, Context.PatternKey);
    // One draw per pixel, bottom row first, so the pattern is that of the
    // bottom-up pixel block.
    for (int32_t y = H - 1; y >= 0; --y) {
        uint32_t* out = Display.row(y);
        const uint32_t* in = Image.row(y);
        for (int32_t x = 0; x < W; ++x)
            if (Context.Random.next(100) < Progress) out[x] = in[x];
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
    RandomSeedGuard seed(Context.Random, Context.PatternKey);
    for (int32_t x = 0; x < W; ++x)
        if (Context.Random.next(100) < Progress) copyColumn(Display, Image, x, x, H);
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

}  // namespace effects
