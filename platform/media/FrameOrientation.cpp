#include "platform/media/FrameOrientation.h"

extern "C" {
#include <libavutil/display.h>
}

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

FrameOrientation FrameOrientation::fromDisplayMatrix(const int32_t* matrix) {
    FrameOrientation o;
    if (!matrix) return o;
    const double angle = av_display_rotation_get(matrix);
    if (!std::isfinite(angle)) return o;
    const double quarters = angle / 90.0;
    if (std::fabs(quarters - std::nearbyint(quarters)) * 90.0 > 1.0) return o;
    // The matrix maps a stored point (p, q) to the shown (a p + c q, b p + d q),
    // y pointing down; of a quarter turn, with or without a mirror, only the
    // signs of the terms that are not zero count.
    const int32_t a = matrix[0], b = matrix[1], c = matrix[3], d = matrix[4];
    if (std::llabs(int64_t(a)) >= std::llabs(int64_t(b))) {
        o.flipP = a < 0;
        o.flipQ = d < 0;
    } else {
        o.transpose = true;
        o.flipP = b < 0;
        o.flipQ = c < 0;
    }
    return o;
}

void orientPixels(const uint8_t* src, ptrdiff_t srcStride, int width, int height, uint8_t* dst,
                  ptrdiff_t dstStride, const FrameOrientation& o) {
    auto srcRow = [&](int q) {
        return reinterpret_cast<const uint32_t*>(src + ptrdiff_t(o.flipQ ? height - 1 - q : q) * srcStride);
    };
    if (!o.transpose) {
        for (int y = 0; y < height; ++y) {
            const uint32_t* s = srcRow(y);
            auto* out = reinterpret_cast<uint32_t*>(dst + ptrdiff_t(y) * dstStride);
            if (!o.flipP) {
                std::memcpy(out, s, size_t(width) * 4);
            } else {
                for (int x = 0; x < width; ++x) out[x] = s[width - 1 - x];
            }
        }
        return;
    }
    // Shown: height pixels wide, width lines high; a shown line is a stored
    // column. Blocks of 4x4 pixels are turned in registers; a tile's stored
    // lines (kTile of them, kTile pixels each) stay in the cache while its
    // shown lines are written.
    constexpr int kTile = 64;
    const uint32_t* rows[kTile];
    auto shownRow = [&](int y) { return reinterpret_cast<uint32_t*>(dst + ptrdiff_t(y) * dstStride); };
    auto storedColumn = [&](int y) { return o.flipP ? width - 1 - y : y; };
    for (int x0 = 0; x0 < height; x0 += kTile) {
        const int x1 = std::min(x0 + kTile, height);
        for (int x = x0; x < x1; ++x) rows[x - x0] = srcRow(x);
        const int x4 = x0 + (x1 - x0) / 4 * 4;
        for (int y0 = 0; y0 < width; y0 += kTile) {
            const int y1 = std::min(y0 + kTile, width);
            const int y4 = y0 + (y1 - y0) / 4 * 4;
            for (int y = y0; y < y4; y += 4) {
                // The four stored columns of shown lines y..y+3, from the left.
                const int p = o.flipP ? width - 4 - y : y;
                uint32_t* out[4];
                for (int j = 0; j < 4; ++j) out[j] = shownRow(o.flipP ? y + 3 - j : y + j);
                for (int x = x0; x < x4; x += 4) {
                    const uint32_t* const* r = rows + (x - x0);
                    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r[0] + p));
                    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r[1] + p));
                    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r[2] + p));
                    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r[3] + p));
                    const __m128i ab0 = _mm_unpacklo_epi32(a, b), ab1 = _mm_unpackhi_epi32(a, b);
                    const __m128i cd0 = _mm_unpacklo_epi32(c, d), cd1 = _mm_unpackhi_epi32(c, d);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[0] + x), _mm_unpacklo_epi64(ab0, cd0));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[1] + x), _mm_unpackhi_epi64(ab0, cd0));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[2] + x), _mm_unpacklo_epi64(ab1, cd1));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[3] + x), _mm_unpackhi_epi64(ab1, cd1));
                }
                for (int j = 0; j < 4; ++j) {
                    const int q = p + j;
                    uint32_t* line = shownRow(o.flipP ? y + 3 - j : y + j);
                    for (int x = x4; x < x1; ++x) line[x] = rows[x - x0][q];
                }
            }
            for (int y = y4; y < y1; ++y) {
                const int p = storedColumn(y);
                uint32_t* line = shownRow(y);
                for (int x = x0; x < x1; ++x) line[x] = rows[x - x0][p];
            }
        }
    }
}
