#include "effects/PixelHelpers.h"

#include <algorithm>
#include <cmath>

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

std::vector<int32_t> ShadeRamp(uint8_t Amplitude, int32_t Count) {
    std::vector<int32_t> offsets;
    if (Count < 2 || Amplitude == 0) return offsets;
    offsets.resize(size_t(Count));
    const int32_t half = Count / 2;
    int32_t offset = -int32_t(Amplitude);
    if (Amplitude > half) {
        const int32_t step = Amplitude / half;
        int32_t sign = 1;
        for (int32_t i = 1; i <= Count; ++i) {
            offsets[size_t(i - 1)] = offset;
            if (i == half) sign = -1;
            offset += sign * step;
        }
    } else {
        const int32_t period = half / Amplitude;
        for (int32_t i = 1; i <= Count; ++i) {
            offsets[size_t(i - 1)] = offset;
            if (i % period == 0) offset += i < half ? 1 : -1;
        }
    }
    return offsets;
}

namespace {

inline void addClamped(uint32_t& pixel, int32_t offset) {
    uint8_t* b = reinterpret_cast<uint8_t*>(&pixel);
    for (int i = 0; i < 3; ++i) b[i] = uint8_t(std::clamp(int32_t(b[i]) + offset, 0, 255));
}

}  // namespace

void ShadeColumns(const Frame32& Bitmap, uint8_t Amplitude, int32_t FirstCol, int32_t Count) {
    if (Bitmap.empty()) return;
    const std::vector<int32_t> offsets = ShadeRamp(Amplitude, Count);
    if (offsets.empty()) return;
    // Columns outside the bitmap are skipped, not wrapped into the next row.
    const int64_t first = std::max<int64_t>(FirstCol, 0);
    const int64_t last = std::min<int64_t>(int64_t(FirstCol) + Count, Bitmap.Width);
    for (int32_t y = 0; y < Bitmap.Height; ++y) {
        uint32_t* row = Bitmap.row(y);
        for (int64_t x = first; x < last; ++x) addClamped(row[x], offsets[size_t(x - FirstCol)]);
    }
}

void ShadeRows(const Frame32& Bitmap, uint8_t Amplitude, int32_t FirstRow, int32_t Count) {
    if (Bitmap.empty()) return;
    const std::vector<int32_t> offsets = ShadeRamp(Amplitude, Count);
    if (offsets.empty()) return;
    for (int32_t i = 0; i < Count; ++i) {
        // The ramp starts at the band's lowest row.
        const int64_t y = int64_t(FirstRow) + Count - 1 - i;
        if (y < 0 || y >= Bitmap.Height) continue;
        uint32_t* row = Bitmap.row(int32_t(y));
        for (int32_t x = 0; x < Bitmap.Width; ++x) addClamped(row[x], offsets[size_t(i)]);
    }
}

void RotateBitmap(const Frame32& Display, const ConstFrame32& Image, int32_t PivotX, int32_t PivotY,
                  long double Angle) {
    if (Display.empty() || Image.empty()) return;
    const int64_t c = int64_t(std::trunc(std::cos(-Angle) * 65536.0L));
    const int64_t s = int64_t(std::trunc(std::sin(-Angle) * 65536.0L));
    const int64_t W = Image.Width, H = Image.Height;
    const int32_t outW = std::min(Display.Width, Image.Width);
    const int32_t outH = std::min(Display.Height, Image.Height);
    // 64-bit products: the same values as 32-bit ones where those do not
    // overflow, and no wrap-around on very large pictures.
    for (int32_t r = 0; r < outH; ++r) {
        const int64_t dy = H - r - PivotY;
        int64_t u = (1 - int64_t(PivotX)) * c - dy * s;  // dx * c - dy * s at column 0
        int64_t v = (1 - int64_t(PivotX)) * s + dy * c;  // dx * s + dy * c at column 0
        uint32_t* out = Display.row(r);
        for (int32_t col = 0; col < outW; ++col, u += c, v += s) {
            const int64_t sx = PivotX + (u >> 16);
            const int64_t up = PivotY + (v >> 16);  // counted upward from the bottom row
            if (sx < 0 || sx >= W || up < 0 || up >= H) continue;
            out[col] = Image.row(int32_t(H - 1 - up))[sx];
        }
    }
}

void RotatePoints(IntPoint* Points, int32_t HighIndex, int32_t CX, int32_t CY, long double Angle) {
    const long double cs = std::cos(Angle), sn = std::sin(Angle);
    for (int32_t i = 0; i <= HighIndex; ++i) {
        const long double dx = (long double)Points[i].X - CX;
        const long double dy = (long double)Points[i].Y - CY;
        // nearbyint rounds halves to even in the default rounding mode.
        Points[i].X = int32_t(CX + std::nearbyint(dx * cs - dy * sn));
        Points[i].Y = int32_t(CY + std::nearbyint(dx * sn + dy * cs));
    }
}

}  // namespace effects
