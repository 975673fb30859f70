#include "effects/PixelHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "effects/MulDiv.h"

namespace effects {

void BlendPixels(uint8_t* d, const uint8_t* s, int64_t Pixels, const uint16_t (&Weights)[4]) {
    // d + floor((s - d) * w / 256) is floor((d * (256 - w) + s * w) / 256), whose
    // terms stay within 16 bits: the loop runs in 16-bit vector lanes.
    uint16_t keep[16], take[16];
    for (int i = 0; i < 16; ++i) {
        take[i] = Weights[i & 3];
        keep[i] = uint16_t(256 - take[i]);
    }
    int64_t i = 0;
    const int64_t bytes = Pixels * 4;
    for (; i + 16 <= bytes; i += 16)
        for (int k = 0; k < 16; ++k) d[i + k] = uint8_t((d[i + k] * keep[k] + s[i + k] * take[k]) >> 8);
    for (int k = 0; i < bytes; ++i, ++k) d[i] = uint8_t((d[i] * keep[k] + s[i] * take[k]) >> 8);
}

void BlendRect(const Frame32& Display, const ConstFrame32& Image, int32_t Weight, int32_t Left, int32_t Top,
               int32_t Width, int32_t Height) {
    if (Display.empty() || Image.empty() || Width <= 0 || Height <= 0) return;
    const int32_t w = MulDiv(256, std::clamp(Weight, 0, 100), 100);
    const int64_t x0 = std::max<int64_t>(Left, 0);
    const int64_t y0 = std::max<int64_t>(Top, 0);
    const int64_t x1 = std::min<int64_t>({int64_t(Left) + Width, Display.Width, Image.Width});
    const int64_t y1 = std::min<int64_t>({int64_t(Top) + Height, Display.Height, Image.Height});
    if (x0 >= x1 || y0 >= y1) return;

    const uint16_t weights[4] = {uint16_t(w), uint16_t(w), uint16_t(w), 0};  // the fourth byte stays
    for (int64_t y = y0; y < y1; ++y)
        BlendPixels(reinterpret_cast<uint8_t*>(Display.row(int32_t(y)) + x0),
                    reinterpret_cast<const uint8_t*>(Image.row(int32_t(y)) + x0), x1 - x0, weights);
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

ColumnShade::ColumnShade(uint8_t Amplitude, int32_t FirstCol, int32_t Count, int32_t Width) {
    const std::vector<int32_t> offsets = ShadeRamp(Amplitude, Count);
    if (offsets.empty()) return;
    // Columns outside the bitmap are skipped, not wrapped into the next row.
    first_ = std::max<int64_t>(FirstCol, 0);
    const int64_t last = std::min<int64_t>(int64_t(FirstCol) + Count, Width);
    if (first_ >= last) return;
    const int64_t n = last - first_;
    offsets_.assign(offsets.begin() + (first_ - FirstCol), offsets.begin() + (last - FirstCol));
    // Adding an offset and clamping to 0..255 is a saturating add of the
    // brightening part and a saturating subtract of the darkening one; the
    // fourth byte gets neither.
    brighten_.resize(size_t(n));
    darken_.resize(size_t(n));
    for (int64_t i = 0; i < n; ++i) {
        brighten_[size_t(i)] = uint32_t(std::clamp(offsets_[size_t(i)], 0, 255)) * 0x010101u;
        darken_[size_t(i)] = uint32_t(std::clamp(-offsets_[size_t(i)], 0, 255)) * 0x010101u;
    }
}

void ColumnShade::apply(uint32_t* row) const {
    const int64_t n = int64_t(offsets_.size());
    row += first_;
    int64_t i = 0;
#if defined(__GNUC__) && defined(__x86_64__)
    // Four pixels at a time.
    for (; i + 4 <= n; i += 4) {
        __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        p = _mm_adds_epu8(p, _mm_loadu_si128(reinterpret_cast<const __m128i*>(brighten_.data() + i)));
        p = _mm_subs_epu8(p, _mm_loadu_si128(reinterpret_cast<const __m128i*>(darken_.data() + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), p);
    }
#endif
    for (; i < n; ++i) addClamped(row[i], offsets_[size_t(i)]);
}

void ShadeRow(uint32_t* row, int32_t Pixels, int32_t Offset) {
    int32_t x = 0;
#if defined(__GNUC__) && defined(__x86_64__)
    const __m128i brighten = _mm_set1_epi32(int32_t(uint32_t(std::clamp(Offset, 0, 255)) * 0x010101u));
    const __m128i darken = _mm_set1_epi32(int32_t(uint32_t(std::clamp(-Offset, 0, 255)) * 0x010101u));
    for (; x + 4 <= Pixels; x += 4) {
        __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        p = _mm_subs_epu8(_mm_adds_epu8(p, brighten), darken);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), p);
    }
#endif
    for (; x < Pixels; ++x) addClamped(row[x], Offset);
}

void ShadeColumns(const Frame32& Bitmap, uint8_t Amplitude, int32_t FirstCol, int32_t Count) {
    if (Bitmap.empty()) return;
    const ColumnShade shade(Amplitude, FirstCol, Count, Bitmap.Width);
    for (int32_t y = 0; y < Bitmap.Height; ++y) shade.apply(Bitmap.row(y));
}

void ShadeRows(const Frame32& Bitmap, uint8_t Amplitude, int32_t FirstRow, int32_t Count) {
    if (Bitmap.empty()) return;
    const std::vector<int32_t> offsets = ShadeRamp(Amplitude, Count);
    if (offsets.empty()) return;
    for (int32_t i = 0; i < Count; ++i) {
        // The ramp starts at the band's lowest row.
        const int64_t y = int64_t(FirstRow) + Count - 1 - i;
        if (y < 0 || y >= Bitmap.Height) continue;
        ShadeRow(Bitmap.row(int32_t(y)), Bitmap.Width, offsets[size_t(i)]);
    }
}

namespace {

// The columns [first, last) of [0, count) where (base + col * step) >> 16 lies
// in [low, high). The value grows or falls steadily with col, so they are one run.
struct ColumnRun {
    int32_t first = 0;
    int32_t last = 0;
};
ColumnRun columnsWithin(int64_t base, int64_t step, int32_t count, int64_t low, int64_t high) {
    const auto at = [&](int64_t col) { return (base + col * step) >> 16; };
    // The first column in [0, count] for which pred holds; pred must turn true once and stay true.
    const auto firstWhere = [&](auto pred) {
        int64_t lo = 0, hi = count;
        while (lo < hi) {
            const int64_t mid = lo + (hi - lo) / 2;
            if (pred(mid)) hi = mid; else lo = mid + 1;
        }
        return int32_t(lo);
    };
    if (step == 0) return at(0) >= low && at(0) < high ? ColumnRun{0, count} : ColumnRun{};
    if (step > 0)
        return {firstWhere([&](int64_t c) { return at(c) >= low; }), firstWhere([&](int64_t c) { return at(c) >= high; })};
    return {firstWhere([&](int64_t c) { return at(c) < high; }), firstWhere([&](int64_t c) { return at(c) < low; })};
}

#if defined(__GNUC__) && defined(__x86_64__)
#define ZR_ROTATE_AVX2 1
// Eight pixels at a time: the source walks a slant, so the loads are gathered,
// except where the eight lie side by side in one source row (nearly level turns),
// which one plain load reads. index = rowBase - (v >> 16) * stride + (u >> 16),
// in 32-bit lanes (the caller checks that they fit).
//
// A frame row reads from many source rows, each for a short piece, and the next
// frame row reads the pieces just below: too many streams for the processor to
// foresee, so each load would wait for memory. The pieces that the frame row a
// few rows further down will need are asked for ahead.
__attribute__((target("avx2"))) void gatherTurnedAvx2(uint32_t* out, const uint32_t* base, int32_t rowBase,
                                                      int32_t stride, int32_t u, int32_t v, int32_t c, int32_t s,
                                                      int32_t n) {
    constexpr int32_t kAhead = 4;  // frame rows
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i uu = _mm256_add_epi32(_mm256_set1_epi32(u), _mm256_mullo_epi32(lane, _mm256_set1_epi32(c)));
    __m256i vv = _mm256_add_epi32(_mm256_set1_epi32(v), _mm256_mullo_epi32(lane, _mm256_set1_epi32(s)));
    const __m256i du = _mm256_set1_epi32(8 * c), dv = _mm256_set1_epi32(8 * s);
    const __m256i rows = _mm256_set1_epi32(rowBase), strides = _mm256_set1_epi32(stride);
    // One frame row down, u grows by s and v falls by c; the address is only a
    // hint, so it is formed as a plain number and may lie outside the picture.
    const uintptr_t origin = reinterpret_cast<uintptr_t>(base);
    int32_t uAhead = u + kAhead * s, vAhead = v - kAhead * c;
    int32_t k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256i index = _mm256_add_epi32(
            _mm256_sub_epi32(rows, _mm256_mullo_epi32(_mm256_srai_epi32(vv, 16), strides)), _mm256_srai_epi32(uu, 16));
        __builtin_prefetch(reinterpret_cast<const void*>(
            origin + uintptr_t((intptr_t(rowBase) - intptr_t(vAhead >> 16) * stride + (uAhead >> 16)) * 4)));
        const int32_t first = _mm_cvtsi128_si32(_mm256_castsi256_si128(index));
        const bool sideBySide =
            _mm256_movemask_epi8(_mm256_cmpeq_epi32(index, _mm256_add_epi32(_mm256_set1_epi32(first), lane))) == -1;
        const __m256i pixels = sideBySide ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + first))
                                          : _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), index, 4);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), pixels);
        uu = _mm256_add_epi32(uu, du);
        vv = _mm256_add_epi32(vv, dv);
        uAhead += 8 * c;
        vAhead += 8 * s;
    }
    for (; k < n; ++k) {
        const int32_t uk = u + k * c, vk = v + k * s;
        out[k] = base[rowBase - (vk >> 16) * stride + (uk >> 16)];
    }
}
#endif

}  // namespace

bool CpuHasAvx2() {
#if defined(__GNUC__) && defined(__x86_64__)
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
#else
    return false;
#endif
}

namespace {

#if defined(__GNUC__) && defined(__x86_64__)
__attribute__((target("avx2"))) void copyPixelsAvx2(uint32_t* out, const uint32_t* in, int64_t n) {
    int64_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i)));
    // The last eight again, overlapping what is already there.
    if (i < n)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + n - 8),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + n - 8)));
}
#endif

}  // namespace

void CopyPixels(uint32_t* out, const uint32_t* in, int64_t n) {
    if (n < 16) {
        // A call to memcpy for each of a few pixels cost more than the copy itself.
        int64_t i = 0;
        for (; i + 4 <= n; i += 4) std::memcpy(out + i, in + i, 16);
        for (; i < n; ++i) std::memcpy(out + i, in + i, 4);
        return;
    }
#if defined(__GNUC__) && defined(__x86_64__)
    if (n < 512 && CpuHasAvx2()) {
        copyPixelsAvx2(out, in, n);
        return;
    }
#endif
    std::memcpy(out, in, size_t(n) * 4);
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
    // overflow, and no wrap-around on very large pictures. Only the columns
    // whose source lies inside Image are drawn; the others keep their value.
    struct RowRun {
        int64_t u0, v0;  // dx * c - dy * s and dx * s + dy * c at column 0
        int32_t first, last;
    };
    std::vector<RowRun> runs(static_cast<size_t>(outH));
    for (int32_t r = 0; r < outH; ++r) {
        const int64_t dy = H - r - PivotY;
        RowRun& run = runs[size_t(r)];
        run.u0 = (1 - int64_t(PivotX)) * c - dy * s;
        run.v0 = (1 - int64_t(PivotX)) * s + dy * c;
        const ColumnRun xs = columnsWithin(run.u0, c, outW, -int64_t(PivotX), W - PivotX);
        const ColumnRun ys = columnsWithin(run.v0, s, outW, -int64_t(PivotY), H - PivotY);
        run.first = std::max(xs.first, ys.first);
        run.last = std::min(xs.last, ys.last);
    }

    // Inside a run, u and v stay within (-|pivot| - 1, size + |pivot| + 1) * 65536,
    // and the pixel index within the picture: 32-bit lanes hold them for any
    // picture of sensible size.
    const int64_t stride = Image.Stride / 4;
    const int64_t limit = int64_t(1) << 30;
    const bool lanes32 = CpuHasAvx2() && Image.Stride > 0 && Image.Stride % 4 == 0 &&
                         (W + std::llabs(PivotX) + 2) * 65536 < limit && (H + std::llabs(PivotY) + 2) * 65536 < limit &&
                         (H + std::llabs(PivotY) + 2) * stride < limit;
    const uint32_t* base = reinterpret_cast<const uint32_t*>(Image.Bits);
    const int64_t rowBase = (H - 1 - PivotY) * stride + PivotX;  // index of (u, v) = (0, 0)

    // Source rows by their height above the bottom row, each moved to the
    // pivot's column: the pixel for (u, v) is upward[PivotY + (v >> 16)][u >> 16].
    std::vector<const uint32_t*> upward;
    if (!lanes32) {
        upward.resize(static_cast<size_t>(H));
        for (int64_t up = 0; up < H; ++up) upward[size_t(up)] = Image.row(int32_t(H - 1 - up)) + PivotX;
    }

    // Row by row, in memory order of the frame: the source rows that a frame
    // row reads are read again, one piece lower, by the next frame rows.
    for (int32_t r = 0; r < outH; ++r) {
        const RowRun& run = runs[size_t(r)];
        if (run.first >= run.last) continue;
        uint32_t* out = Display.row(r);
        int64_t u = run.u0 + run.first * c, v = run.v0 + run.first * s;
#ifdef ZR_ROTATE_AVX2
        if (lanes32) {
            gatherTurnedAvx2(out + run.first, base, int32_t(rowBase), int32_t(stride), int32_t(u), int32_t(v),
                             int32_t(c), int32_t(s), run.last - run.first);
            continue;
        }
#endif
        for (int32_t col = run.first; col < run.last; ++col, u += c, v += s)
            out[col] = upward[size_t(PivotY + (v >> 16))][u >> 16];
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
