#include "effects/PixelHelpers.h"

#include <algorithm>

#include "effects/MulDiv.h"

namespace effects {

void BlendRect(const Frame32& Display, const ConstFrame32& Image, int32_t Weight, int32_t Left, int32_t Top,
               int32_t Width, int32_t Height) {
    if (Display.empty() || Image.empty() || Width <= 0 || Height <= 0) return;
    const int32_t w = MulDiv(256, std::clamp(Weight, 0, 100), 100);
    const int64_t x0 = std::max<int64_t>(Left, 0);
    const int64_t y0 = std::max<int64_t>(Top, 0);
    const int64_t x1 = std::min<int64_t>({int64_t(Left) + Width, Display.Width, Image.Width});
    const int64_t y1 = std::min<int64_t>({int64_t(Top) + Height, Display.Height, Image.Height});
    if (x0 >= x1 || y0 >= y1) return;

    for (int64_t y = y0; y < y1; ++y) {
        uint8_t* d = reinterpret_cast<uint8_t*>(Display.row(int32_t(y)) + x0);
        const uint8_t* s = reinterpret_cast<const uint8_t*>(Image.row(int32_t(y)) + x0);
        for (int64_t x = x0; x < x1; ++x, d += 4, s += 4) {
            // An arithmetic shift rounds a negative difference down, as required.
            d[0] = uint8_t(d[0] + (((int32_t(s[0]) - d[0]) * w) >> 8));
            d[1] = uint8_t(d[1] + (((int32_t(s[1]) - d[1]) * w) >> 8));
            d[2] = uint8_t(d[2] + (((int32_t(s[2]) - d[2]) * w) >> 8));
        }
    }
}

}  // namespace effects
