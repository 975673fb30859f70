#include "platform/media/FrameOrientation.h"

extern "C" {
#include <libavutil/display.h>
}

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
    // column. A tile's stored lines (kTile of them, kTile pixels each) stay in
    // the cache while its shown lines are written.
    constexpr int kTile = 32;
    const uint32_t* rows[kTile];
    for (int x0 = 0; x0 < height; x0 += kTile) {
        const int x1 = std::min(x0 + kTile, height);
        for (int x = x0; x < x1; ++x) rows[x - x0] = srcRow(x);
        for (int y0 = 0; y0 < width; y0 += kTile) {
            const int y1 = std::min(y0 + kTile, width);
            for (int y = y0; y < y1; ++y) {
                const int p = o.flipP ? width - 1 - y : y;
                auto* out = reinterpret_cast<uint32_t*>(dst + ptrdiff_t(y) * dstStride) + x0;
                for (int i = 0, n = x1 - x0; i < n; ++i) out[i] = rows[i][p];
            }
        }
    }
}
