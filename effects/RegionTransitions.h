#pragma once
#include <cstdint>

#include "effects/Frame32.h"
#include "effects/TransitionTable.h"

namespace effects {

// The transitions that show the incoming picture in place through a shape that
// grows with the progress: curved reveals, bars, criss-crosses, shreds,
// speckles and random squares (58..109, 124..128) and the polygon, blind and
// grid shapes (110..118, 137..167). Nothing outside the shape is touched.
bool IsRegionTransition(int n);

// Draws entry n (one of the above); other numbers draw nothing.
void DrawRegionTransition(int n, const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t X,
                          int32_t Y, int32_t Progress, const EffectContext& Context);

template <int N>
void RegionEntry(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t X, int32_t Y,
                 int32_t Progress, const EffectContext& Context) {
    DrawRegionTransition(N, Display, Image, W, H, X, Y, Progress, Context);
}

}  // namespace effects
