#pragma once
#include <cstdint>

#include "effects/Frame32.h"
#include "effects/TransitionTable.h"

namespace effects {

// The transitions that work on pixel values rather than shapes. Each has the
// table's routine signature (TEffectProc); the comment names its entry.

// 14, 15, 31, 32: the incoming picture unrolls from one side, its rolled edge
// a shaded, mirrored strip.
void UnrollFromLeft(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t X, int32_t Y,
                    int32_t Progress, const EffectContext& Context);
void UnrollFromRight(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t X, int32_t Y,
                     int32_t Progress, const EffectContext& Context);
void UnrollFromTop(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t X, int32_t Y,
                   int32_t Progress, const EffectContext& Context);
void UnrollFromBottom(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t X,
                      int32_t Y, int32_t Progress, const EffectContext& Context);

// The width of the rolled strip for a span of X along a side of `size` pixels.
int32_t UnrollWidth(int32_t size, int32_t span);

// 120..123: the incoming picture swings into place about a corner, from a
// quarter turn away.
void PivotFromTopLeft(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t X, int32_t Y,
                      int32_t Progress, const EffectContext& Context);
void PivotFromBottomLeft(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t X,
                         int32_t Y, int32_t Progress, const EffectContext& Context);
void PivotFromTopRight(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t X,
                       int32_t Y, int32_t Progress, const EffectContext& Context);
void PivotFromBottomRight(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t X,
                          int32_t Y, int32_t Progress, const EffectContext& Context);

// 168: the outgoing picture zooms into its centre in growing blocks, and the
// incoming one zooms back out; cross-faded around the middle.
void Pixelate(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t X, int32_t Y,
              int32_t Progress, const EffectContext& Context);

// 169..171: pixels, rows or columns switch to the incoming picture once the
// progress passes their draw. The draws come from a generator seeded with the
// pattern key, so the pattern holds for the whole transition; the program's
// generator is left as it was.
void Dissolve(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t X, int32_t Y,
              int32_t Progress, const EffectContext& Context);
void RandomBarsHorizontal(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t X,
                          int32_t Y, int32_t Progress, const EffectContext& Context);
void RandomBarsVertical(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t X,
                        int32_t Y, int32_t Progress, const EffectContext& Context);

// 172: blends blue, green and red one after another, in an order drawn from
// the pattern key.
void ChannelMix(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t X, int32_t Y,
                int32_t Progress, const EffectContext& Context);

// The channel order ChannelMix uses for a pattern key (byte indexes: 0 blue,
// 1 green, 2 red); leaves the generator as it was.
struct ChannelOrder {
    int First;
    int Second;
    int Third;
};
ChannelOrder ChannelMixOrder(EffectRandom& random, uint32_t patternKey);

}  // namespace effects
