#include "platform/encoder/ColourConversion.h"

#include <cstddef>
#include <cstdint>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define ZR_CONVERSION_AVX2 1
#endif

// Built with -O3 (see CMakeLists.txt): the plain row loops below are written
// for the compiler's vectoriser, and each has an AVX2 clone picked at load
// time. The AVX2 rows do the same integer arithmetic with multiply-adds of
// 16-bit pairs, which the vectoriser does not find: about a third less time.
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

#ifdef ZR_CONVERSION_AVX2
// Luma of eight pixels as 32-bit lanes. kYg does not fit a signed 16-bit
// weight: green is taken as (kYg - 2^15) by a multiply-add plus itself shifted by 15.
__attribute__((target("avx2"))) inline __m256i luma8(const uint32_t* in) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const __m256i blueRed = _mm256_and_si256(x, _mm256_set1_epi32(0x00FF00FF));
    const __m256i g = _mm256_and_si256(_mm256_srli_epi32(x, 8), _mm256_set1_epi32(0xFF));
    __m256i sum = _mm256_madd_epi16(blueRed, _mm256_set1_epi32(kYb | (kYr << 16)));
    sum = _mm256_add_epi32(sum, _mm256_madd_epi16(g, _mm256_set1_epi32(kYg - (1 << 15))));
    sum = _mm256_add_epi32(sum, _mm256_slli_epi32(g, 15));
    return _mm256_srli_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(kYOffset)), kShift);
}

// The planes are written past the caches where they are aligned: the
// encoder reads a frame only after the next ones are drawn, when it would
// have left the caches anyway, and a plain store first reads every line it
// writes from memory.
__attribute__((target("avx2"))) void lumaRowAvx2(const uint32_t* in, int n, uint8_t* y) {
    const bool stream = (reinterpret_cast<uintptr_t>(y) & 31) == 0;
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i low = _mm256_packus_epi32(luma8(in + i), luma8(in + i + 8));
        const __m256i high = _mm256_packus_epi32(luma8(in + i + 16), luma8(in + i + 24));
        // Packing works within lanes: put the four eights back in order.
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(low, high),
                                                          _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
        if (stream)
            _mm256_stream_si256(reinterpret_cast<__m256i*>(y + i), bytes);
        else
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(y + i), bytes);
    }
    lumaRow(in + i, n - i, y + i);
}

// Eight columns of two rows: per column the sums of blue and red in the
// 16-bit halves of a lane, and of green in the low half.
struct ColumnSums {
    __m256i blueRed, green;
};

__attribute__((target("avx2"))) inline ColumnSums columnSums(const uint32_t* a, const uint32_t* b) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
    const __m256i z = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
    const __m256i twoBytes = _mm256_set1_epi32(0x00FF00FF), oneByte = _mm256_set1_epi32(0xFF);
    return {_mm256_add_epi16(_mm256_and_si256(x, twoBytes), _mm256_and_si256(z, twoBytes)),
            _mm256_add_epi32(_mm256_and_si256(_mm256_srli_epi32(x, 8), oneByte),
                             _mm256_and_si256(_mm256_srli_epi32(z, 8), oneByte))};
}

// Sixteen samples of one chroma plane from 32 columns.
__attribute__((target("avx2"))) inline __m128i chroma16(const ColumnSums (&c)[4], int32_t kb, int32_t kg, int32_t kr) {
    const __m256i blueRed = _mm256_set1_epi32((kb & 0xFFFF) | (kr << 16)), green = _mm256_set1_epi32(kg & 0xFFFF);
    __m256i column[4];
    for (int k = 0; k < 4; ++k)
        column[k] = _mm256_add_epi32(_mm256_madd_epi16(c[k].blueRed, blueRed), _mm256_madd_epi16(c[k].green, green));
    // Adding neighbours within lanes gives the samples as 0 1 4 5 | 2 3 6 7 and 8 9 12 13 | 10 11 14 15.
    const __m256i offset = _mm256_set1_epi32(kCOffset4);
    const __m256i first = _mm256_srai_epi32(_mm256_add_epi32(_mm256_hadd_epi32(column[0], column[1]), offset), kShift + 2);
    const __m256i second = _mm256_srai_epi32(_mm256_add_epi32(_mm256_hadd_epi32(column[2], column[3]), offset), kShift + 2);
    const __m256i words = _mm256_packs_epi32(first, second);
    const __m256i bytes = _mm256_packus_epi16(words, words);
    // 0 1 4 5 8 9 12 13 and 2 3 6 7 10 11 14 15, interleaved two by two.
    return _mm_unpacklo_epi16(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1));
}

__attribute__((target("avx2"))) void chromaRowAvx2(const uint32_t* a, const uint32_t* b, int pairs, uint8_t* u,
                                                   uint8_t* v) {
    const bool stream = ((reinterpret_cast<uintptr_t>(u) | reinterpret_cast<uintptr_t>(v)) & 15) == 0;
    int i = 0;
    for (; i + 16 <= pairs; i += 16) {
        const ColumnSums c[4] = {columnSums(a + 2 * i, b + 2 * i), columnSums(a + 2 * i + 8, b + 2 * i + 8),
                                 columnSums(a + 2 * i + 16, b + 2 * i + 16), columnSums(a + 2 * i + 24, b + 2 * i + 24)};
        const __m128i us = chroma16(c, kUb, kUg, kUr), vs = chroma16(c, kVb, kVg, kVr);
        if (stream) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(u + i), us);
            _mm_stream_si128(reinterpret_cast<__m128i*>(v + i), vs);
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(u + i), us);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(v + i), vs);
        }
    }
    chromaRow(a + 2 * i, b + 2 * i, pairs - i, u + i, v + i);
}
#endif

}  // namespace

void bgraToYuv420(const uint8_t* bgra, int stride, int width, int height, const Yuv420View& out, ConversionWay way) {
    if (width <= 0 || height <= 0) return;
    auto luma = lumaRow;
    auto chroma = chromaRow;
#ifdef ZR_CONVERSION_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (way == ConversionWay::Best && avx2) {
        luma = lumaRowAvx2;
        chroma = chromaRowAvx2;
    }
#else
    (void)way;
#endif
    const int pairs = width / 2;
    for (int y = 0; y < height; y += 2) {
        const auto* top = reinterpret_cast<const uint32_t*>(bgra + std::ptrdiff_t(y) * stride);
        const auto* bottom = y + 1 < height ? reinterpret_cast<const uint32_t*>(bgra + std::ptrdiff_t(y + 1) * stride) : top;
        luma(top, width, out.planes[0] + std::ptrdiff_t(y) * out.strides[0]);
        if (y + 1 < height) luma(bottom, width, out.planes[0] + std::ptrdiff_t(y + 1) * out.strides[0]);
        uint8_t* u = out.planes[1] + std::ptrdiff_t(y / 2) * out.strides[1];
        uint8_t* v = out.planes[2] + std::ptrdiff_t(y / 2) * out.strides[2];
        chroma(top, bottom, pairs, u, v);
        if (width & 1) chromaEdge(top[width - 1], bottom[width - 1], u + pairs, v + pairs);
    }
#ifdef ZR_CONVERSION_AVX2
    // The streamed stores are seen by other threads before the frame is handed on.
    if (luma != lumaRow) _mm_sfence();
#endif
}

}  // namespace encoder
