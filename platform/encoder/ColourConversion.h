#pragma once
#include <cstdint>

// Conversion of the program's 32-bit BGRA frames into planar 4:2:0 YUV for the
// encoders: BT.601 coefficients, limited range (16-235 luma, 16-240 chroma),
// each chroma sample the mean of its 2x2 pixels. One pass over the frame on
// the calling thread; about 0.6 ms for a 1920x1080 frame with AVX2.
namespace encoder {

struct Yuv420View {
    uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    int strides[3] = {0, 0, 0};
};

// How the rows are converted: the fastest way this processor has, or the plain
// loops (the same arithmetic, kept for processors without AVX2 and to check the other).
enum class ConversionWay { Best, Plain };

// `width` x `height` pixels of `bgra` (rows `stride` bytes apart, alpha
// ignored) into the three planes, which hold at least width x height luma and
// ceil(width/2) x ceil(height/2) chroma samples. An odd last row or column is
// averaged with itself.
void bgraToYuv420(const uint8_t* bgra, int stride, int width, int height, const Yuv420View& out,
                  ConversionWay way = ConversionWay::Best);

}  // namespace encoder
