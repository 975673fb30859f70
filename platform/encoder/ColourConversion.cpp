#include "platform/encoder/ColourConversion.h"

#include <cstddef>

// Built with -O3 (see CMakeLists.txt): the row loops below are written for the
// compiler's vectoriser, and each has an AVX2 clone picked at load time.
namespace encoder {

namespace {

// 16-bit fixed point: 219/255 and 224/255 of the BT.601 weights.
constexpr int kShift = 16;
constexpr int32_t kYr = 16829, kYg = 33039, kYb = 6416;
constexpr int32_t kUr = -9714, kUg = -19071, kUb = 28784;
constexpr int32_t kVr = 28784, kVg = -24103, kVb = -4681;
constexpr int32_t kYOffset = (16 << kShift) + (1 << (kShift - 1));
// Chroma is computed from the sum of four pixels, so its offset is four times as large.
constexpr int32_t kCOffset4 = ((128 << kShift) + (1 << (kShift - 1))) * 4;

inline int32_t red(uint32_t p) { return int32_t((p >> 16) & 0xFF); }
inline int32_t green(uint32_t p) { return int32_t((p >> 8) & 0xFF); }
inline int32_t blue(uint32_t p) { return int32_t(p & 0xFF); }

__attribute__((target_clones("avx2", "default"))) void lumaRow(const uint32_t* __restrict in, int n,
                                                                uint8_t* __restrict y) {
    for (int i = 0; i < n; ++i) {
        const uint32_t p = in[i];
        y[i] = uint8_t((kYr * red(p) + kYg * green(p) + kYb * blue(p) + kYOffset) >> kShift);
    }
}

// `pairs` chroma samples from two rows (which may be the same row).
__attribute__((target_clones("avx2", "default"))) void chromaRow(const uint32_t* __restrict a,
                                                                  const uint32_t* __restrict b, int pairs,
                                                                  uint8_t* __restrict u, uint8_t* __restrict v) {
    for (int i = 0; i < pairs; ++i) {
        const uint32_t p0 = a[2 * i], p1 = a[2 * i + 1], p2 = b[2 * i], p3 = b[2 * i + 1];
        const int32_t r = red(p0) + red(p1) + red(p2) + red(p3);
        const int32_t g = green(p0) + green(p1) + green(p2) + green(p3);
        const int32_t bl = blue(p0) + blue(p1) + blue(p2) + blue(p3);
        u[i] = uint8_t((kUr * r + kUg * g + kUb * bl + kCOffset4) >> (kShift + 2));
        v[i] = uint8_t((kVr * r + kVg * g + kVb * bl + kCOffset4) >> (kShift + 2));
    }
}

// The last chroma sample of an odd width: one column, two rows.
void chromaEdge(uint32_t top, uint32_t bottom, uint8_t* u, uint8_t* v) {
    const int32_t r = 2 * (red(top) + red(bottom));
    const int32_t g = 2 * (green(top) + green(bottom));
    const int32_t bl = 2 * (blue(top) + blue(bottom));
    *u = uint8_t((kUr * r + kUg * g + kUb * bl + kCOffset4) >> (kShift + 2));
    *v = uint8_t((kVr * r + kVg * g + kVb * bl + kCOffset4) >> (kShift + 2));
}

}  // namespace

void bgraToYuv420(const uint8_t* bgra, int stride, int width, int height, const Yuv420View& out) {
    if (width <= 0 || height <= 0) return;
    const int pairs = width / 2;
    for (int y = 0; y < height; y += 2) {
        const auto* top = reinterpret_cast<const uint32_t*>(bgra + std::ptrdiff_t(y) * stride);
        const auto* bottom = y + 1 < height ? reinterpret_cast<const uint32_t*>(bgra + std::ptrdiff_t(y + 1) * stride) : top;
        lumaRow(top, width, out.planes[0] + std::ptrdiff_t(y) * out.strides[0]);
        if (y + 1 < height) lumaRow(bottom, width, out.planes[0] + std::ptrdiff_t(y + 1) * out.strides[0]);
        uint8_t* u = out.planes[1] + std::ptrdiff_t(y / 2) * out.strides[1];
        uint8_t* v = out.planes[2] + std::ptrdiff_t(y / 2) * out.strides[2];
        chromaRow(top, bottom, pairs, u, v);
        if (width & 1) chromaEdge(top[width - 1], bottom[width - 1], u + pairs, v + pairs);
    }
}

}  // namespace encoder
