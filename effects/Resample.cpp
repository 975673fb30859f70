#include "effects/Resample.h"

#include "effects/PixelHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define ZR_RESAMPLE_AVX2 1
#endif

namespace effects {

namespace {

// One tap pair along an axis: the first of the two source pixels and the
// weight of the second, in 1/steps.
struct Tap {
    int32_t index = 0;
    int32_t weight = 0;
};

// The source position of a frame position's centre along one axis, as a tap
// pair kept within [lo, hi]: at and beyond the edges, the edge pixel alone.
Tap tapAt(double u, int32_t lo, int32_t hi, int32_t steps) {
    double whole = std::floor(u);
    int32_t weight = int32_t(std::lround((u - whole) * steps));
    if (weight == steps) {
        whole += 1;
        weight = 0;
    }
    if (whole < lo) return {lo, 0};
    if (whole >= hi) return {hi, 0};
    return {int32_t(whole), weight};
}

// Frame positions [first, last) whose pixels the part [from, to) covers: a
// pixel is drawn when its edge rounds into the part, kept within [0, size].
void coveredRange(double from, double to, int32_t size, int32_t& first, int32_t& last) {
    first = int32_t(std::clamp(std::floor(from + 0.5), 0.0, double(size)));
    last = int32_t(std::clamp(std::floor(to + 0.5), 0.0, double(size)));
}

// Rows are mixed with weights in 1/128: the two weights of a byte pair then
// fit the signed bytes of one multiply-add, whose sums (the channel times 128,
// at most 32640) fit its 16-bit lanes.
constexpr int32_t kRowSteps = 128;
constexpr int32_t kColumnSteps = 256;

// Two source rows mixed with weight g (1/128) of the second, byte by byte.
void mixRowsPlain(int16_t* out, const uint8_t* a, const uint8_t* b, int32_t bytes, int32_t g) {
    const int32_t keep = kRowSteps - g;
    for (int32_t i = 0; i < bytes; ++i) out[i] = int16_t(a[i] * keep + b[i] * g);
}

// The mixed row's pixels at the tap pairs of n frame columns. offsets[x] is the
// first pixel's element in mixed, weights[x] the two weights (first in the low
// half): the channel is (first * (256 - w) + second * w) / 2^15, rounded.
void filterRowPlain(uint32_t* out, const int16_t* mixed, const int32_t* offsets, const int32_t* weights, int32_t n) {
    for (int32_t x = 0; x < n; ++x) {
        const int16_t* p = mixed + offsets[x];
        const int32_t keep = weights[x] & 0xFFFF, take = weights[x] >> 16;
        uint32_t pixel = 0;
        for (int c = 0; c < 4; ++c) pixel |= uint32_t((p[c] * keep + p[c + 4] * take + (1 << 14)) >> 15) << (8 * c);
        out[x] = pixel;
    }
}

#ifdef ZR_RESAMPLE_AVX2
// Columns x and x + 1 of filterRowPlain as 32-bit channels: x's in the low
// lane, x + 1's in the high one. The two pixels of a column (eight 16-bit
// lanes) are interleaved channel by channel and multiplied with their weights
// in one step.
__attribute__((target("avx2"))) inline __m256i twoColumns(const int16_t* mixed, const int32_t* offsets,
                                                          const int32_t* weights, int32_t x) {
    const __m256i interleave = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15,  //
                                                0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mixed + offsets[x]));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mixed + offsets[x + 1]));
    const __m256i pixels = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1), interleave);
    const __m256i w = _mm256_permutevar8x32_epi32(
        _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights + x))),
        _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1));
    return _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(pixels, w), _mm256_set1_epi32(1 << 14)), 15);
}

// mixRowsPlain, 32 bytes at a time: the bytes of the two rows are interleaved
// and multiplied with their weights in one step (g is never 0 here, so both
// weights are below 128).
__attribute__((target("avx2"))) void mixRowsAvx2(int16_t* out, const uint8_t* a, const uint8_t* b, int32_t bytes,
                                                 int32_t g) {
    const __m256i weights = _mm256_set1_epi16(int16_t((kRowSteps - g) | (g << 8)));
    int32_t i = 0;
    for (; i + 32 <= bytes; i += 32) {
        // Quarters reordered 0, 2, 1, 3, so that unpacking within lanes yields bytes 0-15, then 16-31.
        const __m256i x = _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i)), 0xD8);
        const __m256i y = _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i)), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_maddubs_epi16(_mm256_unpacklo_epi8(x, y), weights));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 16),
                            _mm256_maddubs_epi16(_mm256_unpackhi_epi8(x, y), weights));
    }
    mixRowsPlain(out + i, a + i, b + i, bytes - i, g);
}

// A row taken alone, at the mixed rows' scale.
__attribute__((target("avx2"))) void copyRowAvx2(int16_t* out, const uint8_t* a, int32_t bytes) {
    int32_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        const __m256i x = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_slli_epi16(x, 7));
    }
    mixRowsPlain(out + i, a + i, a + i, bytes - i, 0);
}

// filterRowPlain, eight columns at a time; streamed: written past the caches
// from the first column aligned for it.
__attribute__((target("avx2"))) void filterRowAvx2(uint32_t* out, const int16_t* mixed, const int32_t* offsets,
                                                   const int32_t* weights, int32_t n, bool streamed) {
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int32_t x = 0;
    if (streamed) {
        x = std::min(n, int32_t((32 - reinterpret_cast<uintptr_t>(out) % 32) % 32 / 4));
        filterRowPlain(out, mixed, offsets, weights, x);
    }
    for (; x + 8 <= n; x += 8) {
        // Packing works within lanes: the pixels come out as x, x+2, x+4, x+6 | x+1, x+3, x+5, x+7.
        const __m256i low = _mm256_packs_epi32(twoColumns(mixed, offsets, weights, x),
                                               twoColumns(mixed, offsets, weights, x + 2));
        const __m256i high = _mm256_packs_epi32(twoColumns(mixed, offsets, weights, x + 4),
                                                twoColumns(mixed, offsets, weights, x + 6));
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(low, high), order);
        if (streamed)
            _mm256_stream_si256(reinterpret_cast<__m256i*>(out + x), bytes);
        else
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), bytes);
    }
    filterRowPlain(out + x, mixed, offsets + x, weights + x, n - x);
}
#endif

}  // namespace

void ResampleBilinear(const Frame32& Display, const ConstFrame32& Source, const RectF& To, const RectF& From,
                      ResampleWay Way, bool Streamed) {
    if (Display.empty() || Source.empty()) return;
    for (double v : {To.X, To.Y, To.Width, To.Height, From.X, From.Y, From.Width, From.Height})
        if (!std::isfinite(v)) return;
    if (To.Width <= 0 || To.Height <= 0 || From.Width <= 0 || From.Height <= 0) return;

    // The part of the window inside the picture, and where it lands.
    const double left = std::max(From.X, 0.0), right = std::min(From.X + From.Width, double(Source.Width));
    const double top = std::max(From.Y, 0.0), bottom = std::min(From.Y + From.Height, double(Source.Height));
    if (right <= left || bottom <= top) return;
    const double kx = To.Width / From.Width, ky = To.Height / From.Height;
    int32_t x0, x1, y0, y1;
    coveredRange(To.X + (left - From.X) * kx, To.X + (right - From.X) * kx, Display.Width, x0, x1);
    coveredRange(To.Y + (top - From.Y) * ky, To.Y + (bottom - From.Y) * ky, Display.Height, y0, y1);
    if (x0 >= x1 || y0 >= y1) return;

    // Samples stay within the part, rounded out to whole pixels.
    const int32_t loX = int32_t(std::floor(left)), hiX = std::min(int32_t(std::ceil(right)), Source.Width) - 1;
    const int32_t loY = int32_t(std::floor(top)), hiY = std::min(int32_t(std::ceil(bottom)), Source.Height) - 1;

    const int32_t n = x1 - x0;
    std::vector<Tap> columns(size_t(n), Tap{});
    for (int32_t x = x0; x < x1; ++x)
        columns[size_t(x - x0)] = tapAt(From.X + (x + 0.5 - To.X) / kx - 0.5, loX, hiX, kColumnSteps);
    // The source columns the frame row reads: one more past the last first
    // pixel, as every column reads a pair (a weight of 0 for an edge pixel).
    const int32_t first = columns.front().index, last = columns.back().index;
    const int32_t span = last - first + 2;
    const int32_t mixedPixels = std::min(last + 1, hiX) - first + 1;
    std::vector<int32_t> offsets(static_cast<size_t>(n)), weights(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        offsets[size_t(i)] = (columns[size_t(i)].index - first) * 4;
        weights[size_t(i)] = (256 - columns[size_t(i)].weight) | (columns[size_t(i)].weight << 16);
    }
    std::vector<int16_t> mixed(size_t(span) * 4, 0);

#ifdef ZR_RESAMPLE_AVX2
    const bool vectors = Way == ResampleWay::Best && CpuHasAvx2();
#else
    (void)Way;
#endif
    for (int32_t y = y0; y < y1; ++y) {
        const Tap row = tapAt(From.Y + (y + 0.5 - To.Y) / ky - 0.5, loY, hiY, kRowSteps);
        const uint8_t* a = reinterpret_cast<const uint8_t*>(Source.row(row.index) + first);
        const uint8_t* b = row.weight ? reinterpret_cast<const uint8_t*>(Source.row(row.index + 1) + first) : a;
        uint32_t* out = Display.row(y) + x0;
#ifdef ZR_RESAMPLE_AVX2
        if (vectors) {
            if (row.weight)
                mixRowsAvx2(mixed.data(), a, b, mixedPixels * 4, row.weight);
            else
                copyRowAvx2(mixed.data(), a, mixedPixels * 4);
            filterRowAvx2(out, mixed.data(), offsets.data(), weights.data(), n, Streamed);
            continue;
        }
#endif
        mixRowsPlain(mixed.data(), a, b, mixedPixels * 4, row.weight);
        filterRowPlain(out, mixed.data(), offsets.data(), weights.data(), n);
    }
#ifdef ZR_RESAMPLE_AVX2
    // The streamed stores are seen by other threads before the frame is handed on.
    if (vectors && Streamed) _mm_sfence();
#else
    (void)Streamed;
#endif
}

}  // namespace effects
