#include "effects/BlockTransfer.h"

#include "effects/PixelHelpers.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define ZR_STRETCH_AVX2 1
#endif

namespace effects {
namespace {

// Which source pixel the destination pixel at offset rel of a run of dn pixels
// takes, when the run stretches sn source pixels starting at s0.
inline int64_t sourceIndex(int64_t s0, int64_t rel, int64_t sn, int64_t dn) { return s0 + ((2 * rel + 1) * sn) / (2 * dn); }

// The destination range [first, last) of a run whose pixels land inside
// [0, dstSize) and take source pixels inside [0, srcSize). The map is
// monotone, so the usable part is one range.
struct Span {
    int64_t First = 0;
    int64_t Last = 0;
};
Span usableRange(int64_t d0, int64_t dn, int64_t dstSize, int64_t s0, int64_t sn, int64_t srcSize) {
    Span r{std::max<int64_t>(d0, 0), std::min<int64_t>(d0 + dn, dstSize)};
    if (r.First >= r.Last) return {0, 0};
    // Smallest rel whose source index is >= 0, and largest whose index is < srcSize.
    // Binary searches keep this cheap for rectangles far larger than the frame.
    auto idx = [&](int64_t x) { return sourceIndex(s0, x - d0, sn, dn); };
    int64_t lo = r.First, hi = r.Last;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (idx(mid) >= 0) hi = mid; else lo = mid + 1;
    }
    r.First = lo;
    lo = r.First;
    hi = r.Last;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (idx(mid) < srcSize) lo = mid + 1; else hi = mid;
    }
    r.Last = lo;
    if (r.First >= r.Last) return {0, 0};
    return r;
}

// The address range a frame's pixels occupy, to tell whether a source shares
// memory with the destination.
struct ByteRange {
    uintptr_t Begin = 0;
    uintptr_t End = 0;
};
ByteRange bytesOf(const uint8_t* bits, ptrdiff_t stride, int32_t width, int32_t height) {
    const uintptr_t first = reinterpret_cast<uintptr_t>(bits);
    const uintptr_t last = first + uintptr_t(ptrdiff_t(height - 1) * stride);
    return {std::min(first, last), std::max(first, last) + uintptr_t(width) * 4};
}

bool sharesMemory(const Frame32& dst, const ConstFrame32& src) {
    const ByteRange a = bytesOf(dst.Bits, dst.Stride, dst.Width, dst.Height);
    const ByteRange b = bytesOf(src.Bits, src.Stride, src.Width, src.Height);
    return a.Begin < b.End && b.Begin < a.End;
}

}  // namespace

namespace {

constexpr int64_t kRowsAhead = 2;

void prefetchRow(const uint32_t* row, int32_t pixels) {
    const char* bytes = reinterpret_cast<const char*>(row);
    for (int64_t b = 0; b < int64_t(pixels) * 4; b += 64) __builtin_prefetch(bytes + b, 0);
}

// How a destination row takes its pixels from a source row, worked out once
// per call. Eight destination pixels at a time: a stretch (or a shrink to no
// less than half) takes them from a window of at most sixteen side-by-side
// source pixels, which one or two loads and lane shuffles give; steeper
// shrinks pick them one by one (a vector gather was slower).
class RowGather {
public:
    // map: the source column of each destination pixel, counted from the
    // source row's start, ascending; the row holds map.back() + 1 pixels.
    // The pixels from before - 1 down to -before and from map.back() + 1 up to
    // after - 1 may be read as well (and left unused): a window of side-by-side
    // pixels that reaches past the ones the row takes stays inside the
    // picture's row, which a steep stretch of a few pixels needs.
    RowGather(std::vector<int32_t> map, int32_t before, int32_t after) : map_(std::move(map)) {
        if (!CpuHasAvx2()) return;
        const int32_t n = int32_t(map_.size());
        groups_ = n / 8;
        starts_.resize(size_t(groups_));
        kinds_.resize(size_t(groups_));
        for (int32_t g = 0; g < groups_; ++g) {
            const int32_t first = map_[size_t(8 * g)], last = map_[size_t(8 * g + 7)];
            // A window is read whole, so it must lie inside what may be read.
            const auto fits = [&](int32_t pixels) {
                starts_[size_t(g)] = std::min(first, after - pixels);
                return last - first < pixels && starts_[size_t(g)] >= -before;
            };
            if (fits(8))
                kinds_[size_t(g)] = kOneWindow;
            else if (fits(16))
                kinds_[size_t(g)] = kTwoWindows;
            else
                kinds_[size_t(g)] = kPickOneByOne;
        }
    }

    int32_t width() const { return int32_t(map_.size()); }
    int32_t rowPixels() const { return map_.back() + 1; }

    void draw(uint32_t* out, const uint32_t* in) const {
#ifdef ZR_STRETCH_AVX2
        if (groups_ > 0) {
            drawAvx2(out, in);
            return;
        }
#endif
        const int32_t n = width();
        for (int32_t i = 0; i < n; ++i) out[i] = in[map_[size_t(i)]];
    }

private:
    enum : uint8_t { kOneWindow, kTwoWindows, kPickOneByOne };

#ifdef ZR_STRETCH_AVX2
    __attribute__((target("avx2"))) void drawAvx2(uint32_t* out, const uint32_t* in) const {
        const int32_t* map = map_.data();
        const __m256i seven = _mm256_set1_epi32(7);
        for (int32_t g = 0; g < groups_; ++g) {
            if (kinds_[size_t(g)] == kPickOneByOne) {
                for (int32_t i = 8 * g; i < 8 * g + 8; ++i) out[i] = in[map[i]];
                continue;
            }
            const uint32_t* window = in + starts_[size_t(g)];
            const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(map + 8 * g));
            // The lane shuffle looks only at the low three bits of each pick.
            const __m256i pick = _mm256_sub_epi32(at, _mm256_set1_epi32(starts_[size_t(g)]));
            __m256i pixels =
                _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(window)), pick);
            if (kinds_[size_t(g)] == kTwoWindows) {
                const __m256i upper = _mm256_permutevar8x32_epi32(
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window + 8)), pick);
                pixels = _mm256_blendv_epi8(pixels, upper, _mm256_cmpgt_epi32(pick, seven));
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * g), pixels);
        }
        for (int32_t i = 8 * groups_; i < width(); ++i) out[i] = in[map[i]];
    }
#endif

    std::vector<int32_t> map_;
    int32_t groups_ = 0;  // of eight destination pixels, drawn in vector lanes
    std::vector<int32_t> starts_;
    std::vector<uint8_t> kinds_;
};

}  // namespace

namespace {

// One stretch worked out once: the rows and columns it draws, where each row
// reads and how it takes its pixels. Rows are drawn in passes.
class RowStretch {
public:
    RowStretch(const Frame32& dst, Rect32 d, const ConstFrame32& src, Rect32 s) : dst_(dst), src_(src), d_(d), s_(s) {
        if (dst.empty() || src.empty()) return;
        if (d.Width <= 0 || d.Height <= 0 || s.Width <= 0 || s.Height <= 0) return;
        const Span cols = usableRange(d.Left, d.Width, dst.Width, s.Left, s.Width, src.Width);
        rows_ = usableRange(d.Top, d.Height, dst.Height, s.Top, s.Height, src.Height);
        if (cols.First >= cols.Last || rows_.First >= rows_.Last) {
            rows_ = {0, 0};
            return;
        }
        x0_ = int32_t(cols.First);
        n_ = int32_t(cols.Last - cols.First);
        sx0_ = int32_t(sourceIndex(s.Left, x0_ - d.Left, s.Width, d.Width));
        shared_ = sharesMemory(dst, src);
        // Source columns, counted from sx0; none when each row is a plain copy.
        if (s.Width != d.Width) {
            std::vector<int32_t> colMap(static_cast<size_t>(n_));
            for (int32_t i = 0; i < n_; ++i)
                colMap[size_t(i)] = int32_t(sourceIndex(s.Left, x0_ + i - d.Left, s.Width, d.Width)) - sx0_;
            // A source in the destination's memory may be read aside, row by
            // row, just the pixels taken.
            const int32_t taken = colMap.back() + 1;
            gather_.emplace(std::move(colMap), shared_ ? 0 : sx0_, shared_ ? taken : src.Width - sx0_);
        }
        spanWidth_ = gather_ ? gather_->rowPixels() : n_;
        srcStride_ = src.Stride < 0 ? -int64_t(src.Stride) : int64_t(src.Stride);
    }

    bool empty() const { return rows_.First >= rows_.Last; }
    Span rows() const { return rows_; }
    Span columns() const { return {x0_, int64_t(x0_) + n_}; }
    // Whether the source lies in the destination's memory, so that the order
    // of the rows matters.
    bool shared() const { return shared_; }
    int32_t sourceRowOf(int64_t y) const { return int32_t(sourceIndex(s_.Top, y - d_.Top, s_.Height, d_.Height)); }

    // Reads the source rows the stretch takes aside first: for a source in the
    // destination's memory that no order of the rows reads before writing.
    void readSourceAside() {
        blockTop_ = sourceRowOf(rows_.First);
        const int32_t blockRows = sourceRowOf(rows_.Last - 1) + 1 - blockTop_;
        block_.resize(size_t(spanWidth_) * size_t(blockRows));
        for (int32_t r = 0; r < blockRows; ++r)
            std::memcpy(block_.data() + size_t(r) * size_t(spanWidth_), src_.row(blockTop_ + r) + sx0_,
                        size_t(spanWidth_) * 4);
    }
    // For rows that read themselves: gathered rows go through a line aside.
    void gatherThroughLine() {
        if (gather_) line_.resize(size_t(n_));
    }

    // A pass draws rows one after another in one direction (step 1 or -1).
    void startPass() { prevSy_ = -1; }
    // Row y of a pass, with rowsLeft rows (this one included) still to come in it.
    void drawRow(int64_t y, int64_t step, int64_t rowsLeft) {
        const int32_t sy = sourceRowOf(y);
        uint32_t* out = dst_.row(int32_t(y)) + x0_;
        const uint32_t* in = sourceRow(sy);
        // A gathered row keeps the processor busy, and each source row that does not
        // follow on from the last starts a new stream it picks up only after a few
        // misses: such rows two lines on are asked for ahead. Rows that follow on
        // in memory, plain row copies and the destination are left to the
        // processor's own prefetching, which asking ahead only slowed down.
        if (gather_ && rowsLeft > kRowsAhead) {
            const int32_t laterSy = sourceRowOf(y + kRowsAhead * step);
            const bool followsOn = laterSy == sy + kRowsAhead * step && spanWidth_ * 4 + 1024 >= srcStride_;
            if (laterSy != sy && !followsOn) prefetchRow(sourceRow(laterSy), spanWidth_);
        }
        if (sy == prevSy_) {
            // A repeated source row: the row just drawn holds exactly what it gives.
            CopyPixels(out, prevRow_, n_);
        } else if (!gather_) {
            if (shared_)
                std::memmove(out, in, size_t(n_) * 4);
            else
                CopyPixels(out, in, n_);
        } else if (!line_.empty() && sy == y) {
            gather_->draw(line_.data(), in);
            std::memcpy(out, line_.data(), size_t(n_) * 4);
        } else {
            gather_->draw(out, in);
        }
        prevSy_ = sy;
        prevRow_ = out;
    }

private:
    // Where source row sy begins (at column sx0).
    const uint32_t* sourceRow(int32_t sy) const {
        if (!block_.empty()) return block_.data() + size_t(sy - blockTop_) * size_t(spanWidth_);
        return src_.row(sy) + sx0_;
    }

    Frame32 dst_;
    ConstFrame32 src_;
    Rect32 d_, s_;
    Span rows_;
    int32_t x0_ = 0, n_ = 0, sx0_ = 0, spanWidth_ = 0;
    int64_t srcStride_ = 0;
    bool shared_ = false;
    std::optional<RowGather> gather_;
    std::vector<uint32_t> block_;  // the source read aside
    int32_t blockTop_ = 0;
    std::vector<uint32_t> line_;  // one gathered row, when a row may read itself
    int32_t prevSy_ = -1;
    const uint32_t* prevRow_ = nullptr;
};

void drawPass(RowStretch& stretch, int64_t first, int64_t count, int64_t step) {
    stretch.startPass();
    for (int64_t k = 0; k < count; ++k) stretch.drawRow(first + k * step, step, count - k);
}

bool overlaps(Span a, Span b) { return a.First < b.Last && b.First < a.Last; }

}  // namespace

void StretchRect(const Frame32& dst, Rect32 d, const ConstFrame32& src, Rect32 s) {
    RowStretch stretch(dst, d, src, s);
    if (stretch.empty()) return;
    const Span rows = stretch.rows();
    if (!stretch.shared()) {
        drawPass(stretch, rows.First, rows.Last - rows.First, 1);
        return;
    }
    if (dst.Bits == src.Bits && dst.Stride == src.Stride) {
        // Within one frame the rows that read a row below themselves form one
        // run and those that read a row above another, each at one end (the
        // map is monotone, and its slope stays on one side of 1). Each run
        // walked away from the other reads every row before it is written;
        // rows that read themselves come last.
        Span below{rows.Last, rows.First}, above{rows.Last, rows.First}, self{rows.Last, rows.First};
        bool rises = false, falls = false;
        int previous = 0;
        for (int64_t y = rows.First; y < rows.Last; ++y) {
            const int32_t sy = stretch.sourceRowOf(y);
            const int sign = sy > y ? 1 : sy < y ? -1 : 0;
            Span& run = sign > 0 ? below : sign < 0 ? above : self;
            run.First = std::min(run.First, y);
            run.Last = y + 1;
            if (y > rows.First) {
                rises = rises || sign > previous;
                falls = falls || sign < previous;
            }
            previous = sign;
        }
        if (!(rises && falls)) {
            if (below.First < below.Last) drawPass(stretch, below.First, below.Last - below.First, 1);
            if (above.First < above.Last) drawPass(stretch, above.Last - 1, above.Last - above.First, -1);
            if (self.First < self.Last) {
                stretch.gatherThroughLine();
                drawPass(stretch, self.First, self.Last - self.First, 1);
            }
            return;
        }
    }
    stretch.readSourceAside();
    drawPass(stretch, rows.First, rows.Last - rows.First, 1);
}

void StretchRects(const Frame32& dst, std::initializer_list<StretchJob> jobs) {
    std::vector<RowStretch> stretches;
    stretches.reserve(jobs.size());
    for (const StretchJob& job : jobs) {
        stretches.emplace_back(dst, job.Dest, job.Source, job.From);
        if (stretches.back().empty()) stretches.pop_back();
    }
    // Row by row together only when no stretch reads the destination and none
    // draws where another does (a repeated row is copied from the row above);
    // otherwise one after another.
    bool together = true;
    for (size_t i = 0; i < stretches.size() && together; ++i) {
        together = !stretches[i].shared();
        for (size_t j = 0; j < i && together; ++j)
            together = !(overlaps(stretches[i].rows(), stretches[j].rows()) &&
                         overlaps(stretches[i].columns(), stretches[j].columns()));
    }
    if (!together) {
        for (const StretchJob& job : jobs) StretchRect(dst, job.Dest, job.Source, job.From);
        return;
    }
    int64_t first = INT64_MAX, last = INT64_MIN;
    for (RowStretch& stretch : stretches) {
        first = std::min(first, stretch.rows().First);
        last = std::max(last, stretch.rows().Last);
        stretch.startPass();
    }
    for (int64_t y = first; y < last; ++y)
        for (RowStretch& stretch : stretches)
            if (y >= stretch.rows().First && y < stretch.rows().Last)
                stretch.drawRow(y, 1, stretch.rows().Last - y);
}

void Blit(const Frame32& dst, int32_t dx, int32_t dy, const ConstFrame32& src, int32_t sx, int32_t sy, int32_t w,
          int32_t h) {
    StretchRect(dst, {dx, dy, w, h}, src, {sx, sy, w, h});
}

void CopyFrame(const Frame32& dst, const ConstFrame32& src) {
    if (dst.Bits == src.Bits && dst.Stride == src.Stride) return;
    Blit(dst, 0, 0, src, 0, 0, dst.Width, dst.Height);
}

}  // namespace effects
