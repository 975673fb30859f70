#pragma once
#include <cstdint>

#include "effects/Frame32.h"

namespace effects {

// Blends the blue, green and red bytes of Display toward Image inside the
// rectangle, with weight w = MulDiv(256, Weight, 100): d + ((s - d) * w) / 256
// rounded down. The fourth byte is left alone. The rectangle is cut to both
// pictures; Weight is taken as 0..100.
void BlendRect(const Frame32& Display, const ConstFrame32& Image, int32_t Weight, int32_t Left, int32_t Top,
               int32_t Width, int32_t Height);

}  // namespace effects
