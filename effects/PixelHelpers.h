#pragma once
#include <cstdint>
#include <vector>

#include "effects/Frame32.h"

namespace effects {

// Blends the blue, green and red bytes of Display toward Image inside the
// rectangle, with weight w = MulDiv(256, Weight, 100): d + ((s - d) * w) / 256
// rounded down. The fourth byte is left alone. The rectangle is cut to both
// pictures; Weight is taken as 0..100.
void BlendRect(const Frame32& Display, const ConstFrame32& Image, int32_t Weight, int32_t Left, int32_t Top,
               int32_t Width, int32_t Height);

// Blends Pixels pixels of d toward s byte by byte with a weight per byte of a
// pixel (0..256): d + ((s - d) * weight) / 256 rounded down. Weight 0 keeps the
// byte, 256 takes s's.
void BlendPixels(uint8_t* d, const uint8_t* s, int64_t Pixels, const uint16_t (&Weights)[4]);

// Darkens a band of columns (rows) most at its edges and not at all in its
// middle, by adding a ramp of offsets from -Amplitude to about 0 and back to
// the colour bytes, clamped to 0..255. Nothing happens when Count < 2 or
// Amplitude is 0. ShadeRows starts its ramp at the band's lowest row.
void ShadeColumns(const Frame32& Bitmap, uint8_t Amplitude, int32_t FirstCol, int32_t Count);
void ShadeRows(const Frame32& Bitmap, uint8_t Amplitude, int32_t FirstRow, int32_t Count);

// The offsets ShadeColumns adds, column by column (ShadeRows: lowest row first).
std::vector<int32_t> ShadeRamp(uint8_t Amplitude, int32_t Count);

// ShadeColumns worked out once, for a caller that shades a row at a time
// right after drawing it, while the row is at hand.
class ColumnShade {
public:
    // Width: the bitmap's; columns outside it are left out.
    ColumnShade(uint8_t Amplitude, int32_t FirstCol, int32_t Count, int32_t Width);
    // row: the first pixel of a bitmap row.
    void apply(uint32_t* row) const;

private:
    int64_t first_ = 0;
    std::vector<int32_t> offsets_;            // of the columns from first_ on
    std::vector<uint32_t> brighten_, darken_;  // the same, split for saturating adds
};

// One row of ShadeRows: Offset added to the colour bytes of Pixels pixels,
// each clamped to 0..255.
void ShadeRow(uint32_t* row, int32_t Pixels, int32_t Offset);

// Draws Image turned by Angle (radians, counter-clockwise on screen) about the
// pivot into Display, in 16.16 fixed point. The pivot is in upward
// coordinates: (-1, -1) is the bottom-left corner, (W, H) the top-right one.
// Display pixels whose source falls outside Image keep their value.
void RotateBitmap(const Frame32& Display, const ConstFrame32& Image, int32_t PivotX, int32_t PivotY,
                  long double Angle);

// A pair of (x, y) points.
struct IntPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const IntPoint&) const = default;
};

// Turns Points[0 .. HighIndex] in place about (CX, CY) by Angle (radians,
// clockwise on screen), rounding to the nearest pixel, halves to even.
void RotatePoints(IntPoint* Points, int32_t HighIndex, int32_t CX, int32_t CY, long double Angle);

// Copies n pixels between two places that do not overlap. Runs of a few
// hundred pixels, which the shapes copy by the thousand, go through plain
// 32-byte moves: the C library's copy took up to twice as long for them.
void CopyPixels(uint32_t* out, const uint32_t* in, int64_t n);

// Whether this processor runs AVX2, asked once; the vector paths of the
// effects are built for x86-64 only and take their plain paths elsewhere.
bool CpuHasAvx2();

}  // namespace effects
