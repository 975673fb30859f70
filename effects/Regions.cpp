#include "effects/Regions.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>

namespace effects {
namespace {

int32_t clampToInt(double v) {
    if (v <= double(INT32_MIN)) return INT32_MIN;
    if (v >= double(INT32_MAX)) return INT32_MAX;
    return int32_t(v);
}

// Nearest integer, halves to even.
int32_t roundHalfEven(long double v) { return clampToInt(double(std::nearbyint(v))); }

void mergeSpans(std::vector<RegionSpan>& spans) {
    const auto byFirst = [](const RegionSpan& a, const RegionSpan& b) { return a.First < b.First; };
    if (!std::is_sorted(spans.begin(), spans.end(), byFirst)) std::sort(spans.begin(), spans.end(), byFirst);
    size_t out = 0;
    for (const RegionSpan& s : spans) {
        if (out > 0 && s.First <= spans[out - 1].Last) {
            spans[out - 1].Last = std::max(spans[out - 1].Last, s.Last);
        } else {
            spans[out++] = s;
        }
    }
    spans.resize(out);
}

}  // namespace

Region Region::fromRects(std::vector<RegionRect> rects) {
    Region r;
    std::erase_if(rects, [](const RegionRect& q) { return q.Right <= q.Left || q.Bottom <= q.Top; });
    if (rects.empty()) return r;
    if (!r.countRects(rects)) r.sweepRects(rects);
    r.top_ = r.bands_.front().Top;
    r.bottom_ = r.bands_.back().Bottom;
    return r;
}

// Bands are the longest runs of rows with the same runs, so any way of finding
// each row's runs gives the same region.
void Region::addBand(int32_t top, int32_t bottom, const std::vector<RegionSpan>& spans) {
    if (spans.empty()) return;
    if (!bands_.empty() && bands_.back().Bottom == top && bands_.back().Spans == spans)
        bands_.back().Bottom = bottom;
    else
        bands_.push_back({top, bottom, spans});
}

// A list within a box of moderate size (the shapes of a frame): rectangles are
// put in buckets by their top and bottom rows, and at each row where one starts
// or ends, a count of starts minus ends per column gives the runs. No sorting,
// which for the speckled shapes' thousands of rectangles cost more than the
// copying. Returns false, doing nothing, for a box too large for that.
bool Region::countRects(const std::vector<RegionRect>& rects) {
    int64_t left = INT64_MAX, right = INT64_MIN, top = INT64_MAX, bottom = INT64_MIN;
    for (const RegionRect& q : rects) {
        left = std::min<int64_t>(left, q.Left);
        right = std::max<int64_t>(right, q.Right);
        top = std::min<int64_t>(top, q.Top);
        bottom = std::max<int64_t>(bottom, q.Bottom);
    }
    constexpr int64_t kMaxSide = 1 << 16;
    const int64_t width = right - left, height = bottom - top;
    if (width > kMaxSide || height > kMaxSide) return false;
    // Rows where something starts or ends, and the rectangles doing so, by row.
    std::vector<int32_t> starts(size_t(height) + 2, 0), ends(size_t(height) + 2, 0);
    for (const RegionRect& q : rects) {
        ++starts[size_t(q.Top - top) + 1];
        ++ends[size_t(q.Bottom - top) + 1];
    }
    int64_t edgeRows = 0;
    for (size_t i = 1; i < starts.size(); ++i) edgeRows += starts[i] != 0 || ends[i] != 0;
    // Each such row scans the box's width once, 64 columns at a time.
    if (edgeRows * (width / 64 + 1) > int64_t(4) * 1024 * 1024) return false;
    for (size_t i = 1; i < starts.size(); ++i) {
        starts[i] += starts[i - 1];
        ends[i] += ends[i - 1];
    }
    std::vector<int32_t> byTop(rects.size()), byBottom(rects.size());
    {
        std::vector<int32_t> nextTop(starts.begin(), starts.end() - 1), nextBottom(ends.begin(), ends.end() - 1);
        for (size_t i = 0; i < rects.size(); ++i) {
            byTop[size_t(nextTop[size_t(rects[i].Top - top)]++)] = int32_t(i);
            byBottom[size_t(nextBottom[size_t(rects[i].Bottom - top)]++)] = int32_t(i);
        }
    }
    // Starts minus ends of the rectangles at each column edge, and a bit for
    // each edge where that is not zero, so a row skips the empty stretches
    // 64 columns at a time.
    std::vector<int32_t> delta(size_t(width) + 1, 0);
    std::vector<uint64_t> live(size_t(width) / 64 + 1, 0);
    const auto change = [&](int64_t x, int32_t by) {
        int32_t& d = delta[size_t(x)];
        d += by;
        const uint64_t bit = uint64_t(1) << (x % 64);
        if (d != 0) live[size_t(x / 64)] |= bit;
        else live[size_t(x / 64)] &= ~bit;
    };
    std::vector<RegionSpan> spans;
    int32_t bandTop = 0;
    bool open = false;
    for (int64_t row = 0; row <= height; ++row) {
        const int32_t s0 = starts[size_t(row)], s1 = starts[size_t(row) + 1];
        const int32_t e0 = ends[size_t(row)], e1 = ends[size_t(row) + 1];
        if (s0 == s1 && e0 == e1) continue;
        const int32_t y = int32_t(top + row);
        if (open) addBand(bandTop, y, spans);
        for (int32_t k = e0; k < e1; ++k) {
            const RegionRect& q = rects[size_t(byBottom[size_t(k)])];
            change(q.Left - left, -1);
            change(q.Right - left, 1);
        }
        for (int32_t k = s0; k < s1; ++k) {
            const RegionRect& q = rects[size_t(byTop[size_t(k)])];
            change(q.Left - left, 1);
            change(q.Right - left, -1);
        }
        spans.clear();
        int32_t depth = 0, first = 0;
        for (size_t word = 0; word < live.size(); ++word) {
            for (uint64_t bits = live[word]; bits != 0; bits &= bits - 1) {
                const int64_t x = int64_t(word) * 64 + std::countr_zero(bits);
                const int32_t before = depth;
                depth += delta[size_t(x)];
                if (before == 0 && depth > 0) first = int32_t(left + x);
                else if (before > 0 && depth == 0) spans.push_back({first, int32_t(left + x)});
            }
        }
        bandTop = y;
        open = true;
    }
    return true;
}

// Any list: a sweep down the sorted edges.
void Region::sweepRects(std::vector<RegionRect>& rects) {
    // Sweep down the edges once, so each row later finds its spans directly
    // instead of testing every rectangle.
    std::sort(rects.begin(), rects.end(), [](const RegionRect& a, const RegionRect& b) { return a.Top < b.Top; });
    // The tops come sorted with the rectangles; only the bottoms need sorting.
    std::vector<int32_t> tops, bottoms, edges;
    tops.reserve(rects.size());
    bottoms.reserve(rects.size());
    for (const RegionRect& q : rects) {
        tops.push_back(q.Top);
        bottoms.push_back(q.Bottom);
    }
    tops.erase(std::unique(tops.begin(), tops.end()), tops.end());
    std::sort(bottoms.begin(), bottoms.end());
    bottoms.erase(std::unique(bottoms.begin(), bottoms.end()), bottoms.end());
    edges.reserve(tops.size() + bottoms.size());
    std::merge(tops.begin(), tops.end(), bottoms.begin(), bottoms.end(), std::back_inserter(edges));
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<RegionRect> active;
    std::vector<RegionSpan> spans;
    size_t next = 0;
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        const int32_t top = edges[i], bottom = edges[i + 1];
        // Kept in order of their left edges, so the spans need no sorting:
        // the newcomers are sorted among themselves and merged in.
        const size_t kept = active.size();
        while (next < rects.size() && rects[next].Top <= top) active.push_back(rects[next++]);
        if (active.size() != kept) {
            const auto byLeft = [](const RegionRect& a, const RegionRect& b) { return a.Left < b.Left; };
            std::sort(active.begin() + ptrdiff_t(kept), active.end(), byLeft);
            std::inplace_merge(active.begin(), active.begin() + ptrdiff_t(kept), active.end(), byLeft);
        }
        std::erase_if(active, [&](const RegionRect& q) { return q.Bottom <= top; });
        spans.clear();
        for (const RegionRect& q : active) spans.push_back({q.Left, q.Right});
        mergeSpans(spans);
        addBand(top, bottom, spans);
    }
}

Region Region::fromPolygon(const std::vector<int32_t>& points) {
    Region r;
    const size_t n = points.size() / 2;
    if (n < 3) return r;  // a point or a line covers no pixel centre
    double minY = points[1], maxY = points[1];
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const double x0 = points[2 * i], y0 = points[2 * i + 1];
        const double x1 = points[2 * j], y1 = points[2 * j + 1];
        minY = std::min(minY, y0);
        maxY = std::max(maxY, y0);
        if (y0 == y1) continue;  // a level edge crosses no row centre
        // Row y is sampled at y + 0.5, which lies in [min(y0, y1), max(y0, y1))
        // exactly for the whole rows from the lower end up to the upper one.
        const int32_t top = int32_t(std::min(y0, y1)), bottom = int32_t(std::max(y0, y1));
        r.edges_.push_back(Edge{x0, y0, x1 - x0, y1 - y0, top, bottom, y1 > y0 ? 1 : -1});
    }
    if (r.edges_.empty()) return r;
    // Row y is sampled at y + 0.5.
    r.top_ = clampToInt(std::ceil(minY - 0.5));
    r.bottom_ = clampToInt(std::ceil(maxY - 0.5));
    return r;
}

void Region::spansOnRow(int32_t y, std::vector<RegionSpan>& out) const {
    out.clear();
    appendSpansOnRow(y, out);
    if (bands_.empty()) mergeSpans(out);
}

void Region::appendSpansOnRow(int32_t y, std::vector<RegionSpan>& out) const {
    if (y < top_ || y >= bottom_) return;
    if (!bands_.empty()) {
        auto band = std::upper_bound(bands_.begin(), bands_.end(), y,
                                     [](int32_t row, const Band& b) { return row < b.Top; });
        if (band != bands_.begin() && y < (--band)->Bottom)
            out.insert(out.end(), band->Spans.begin(), band->Spans.end());
        return;
    }
    struct Crossing {
        double X;
        int Direction;
    };
    // Called for every row of every polygon of a frame, most of which cross a
    // row twice: a few crossings stay on the stack, more go to a list kept
    // for the thread.
    constexpr size_t kOnStack = 16;
    Crossing local[kOnStack];
    thread_local std::vector<Crossing> more;
    size_t count = 0;
    for (const Edge& e : edges_) count += y >= e.Top && y < e.Bottom;
    Crossing* crossings = local;
    if (count > kOnStack) {
        more.resize(count);
        crossings = more.data();
    }
    count = 0;
    const double ys = double(y) + 0.5;
    for (const Edge& e : edges_)
        if (y >= e.Top && y < e.Bottom) crossings[count++] = {e.X0 + (ys - e.Y0) * e.DX / e.DY, e.Direction};
    // Crossings at the same place cover no pixel between them, so their order
    // among themselves does not change which pixels are inside.
    const auto byX = [](const Crossing& a, const Crossing& b) { return a.X < b.X; };
    if (count > kOnStack) {
        std::sort(crossings, crossings + count, byX);
    } else {
        for (size_t i = 1; i < count; ++i) {
            const Crossing c = crossings[i];
            size_t j = i;
            for (; j > 0 && byX(c, crossings[j - 1]); --j) crossings[j] = crossings[j - 1];
            crossings[j] = c;
        }
    }
    int winding = 0;
    double start = 0;
    for (size_t i = 0; i < count; ++i) {
        const Crossing& c = crossings[i];
        const int before = winding;
        winding += c.Direction;
        if (before == 0 && winding != 0) {
            start = c.X;
        } else if (before != 0 && winding == 0) {
            // Pixels whose centre lies in [start, c.X).
            const int32_t first = clampToInt(std::ceil(start - 0.5));
            const int32_t last = clampToInt(std::ceil(c.X - 0.5));
            if (first < last) out.push_back({first, last});
        }
    }
}

bool Region::isEmpty() const {
    if (!bands_.empty()) return false;
    std::vector<RegionSpan> spans;
    for (int64_t y = top_; y < bottom_; ++y) {
        spansOnRow(int32_t(y), spans);
        if (!spans.empty()) return false;
    }
    return true;
}

void TComplexRegion::Clear() {
    rects_.clear();
    rects_.shrink_to_fit();
    capacity_ = 0;
    bounds_ = {INT32_MAX, INT32_MAX, -INT32_MAX, -INT32_MAX};
}

void TComplexRegion::AddRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
    if (Count() == capacity_) {
        // Grow in large steps: a region is built afresh for every frame. The
        // storage itself grows by doubling: reallocating every 500 rectangles
        // copied the list over and over for the speckled shapes' thousands.
        capacity_ += 500;
        if (rects_.capacity() < size_t(capacity_))
            rects_.reserve(std::max(size_t(capacity_), rects_.capacity() * 2));
    }
    rects_.push_back({Left, Top, Right, Bottom});
    bounds_.Left = std::min(bounds_.Left, Left);
    bounds_.Top = std::min(bounds_.Top, Top);
    bounds_.Right = std::max(bounds_.Right, Right);
    bounds_.Bottom = std::max(bounds_.Bottom, Bottom);
}

std::optional<Region> TComplexRegion::CreateRegion() const {
    if (capacity_ == 0) return std::nullopt;
    return Region::fromRects(rects_);
}

void CopyThroughRegion(const Frame32& Display, const ConstFrame32& Image, const std::optional<Region>& region) {
    if (Display.empty() || Image.empty()) return;
    const int32_t w = std::min(Display.Width, Image.Width);
    const int32_t h = std::min(Display.Height, Image.Height);
    if (!region) {
        for (int32_t y = 0; y < h; ++y) std::memcpy(Display.row(y), Image.row(y), size_t(w) * 4);
        return;
    }
    std::vector<RegionSpan> spans;
    const int32_t y0 = std::max(region->top(), 0);
    const int32_t y1 = std::min(region->bottom(), h);
    for (int32_t y = y0; y < y1; ++y) {
        region->spansOnRow(y, spans);
        for (const RegionSpan& s : spans) {
            const int32_t first = std::max(s.First, 0);
            const int32_t last = std::min(s.Last, w);
            if (first < last)
                std::memcpy(Display.row(y) + first, Image.row(y) + first, size_t(last - first) * 4);
        }
    }
}

std::optional<Region> CreateBarRegion(int32_t XSpan, int32_t YSpan, int32_t W, int32_t H, int32_t HorzKind,
                                      int32_t VertKind) {
    TComplexRegion list;
    const int32_t a = std::min(W, H) / 50 + 1;
    if (HorzKind != 0) {
        const bool second = XSpan > W;
        for (int32_t b = second ? a : 0; b < H + a; b += 2 * a) {
            if (second) {
                if (HorzKind == 1 || HorzKind == 4) list.AddRect(2 * W - XSpan, b, W, b + a);
                if (HorzKind == 2 || HorzKind == 5) list.AddRect(0, b, XSpan - W, b + a);
                list.AddRect(0, b - a, W, b);
            } else if (HorzKind == 1 || HorzKind == 5) {
                list.AddRect(W - XSpan, b, W, b + a);
            } else if (HorzKind == 2 || HorzKind == 4) {
                list.AddRect(0, b, XSpan, b + a);
            } else if (HorzKind == 3) {
                list.AddRect(0, b + a, XSpan, b + 2 * a);
                list.AddRect(W - XSpan, b, W, b + a);
            }
        }
    }
    if (VertKind != 0) {
        const bool second = YSpan > H;
        for (int32_t c = second ? a : 0; c < W + a; c += 2 * a) {
            if (second) {
                if (VertKind == 1 || VertKind == 4) list.AddRect(c, 2 * H - YSpan, c + a, H);
                if (VertKind == 2 || VertKind == 5) list.AddRect(c, 0, c + a, YSpan - H);
                list.AddRect(c - a, 0, c, H);
            } else if (VertKind == 1 || VertKind == 5) {
                list.AddRect(c, H - YSpan, c + a, H);
            } else if (VertKind == 2 || VertKind == 4) {
                list.AddRect(c, 0, c + a, YSpan);
            } else if (VertKind == 3) {
                list.AddRect(c, H - YSpan, c + a, H);
                list.AddRect(c + a, 0, c + 2 * a, YSpan);
            }
        }
    }
    return list.CreateRegion();
}

std::optional<Region> CreateShredRegion(int32_t XSpan, int32_t YSpan, int32_t W, int32_t H, int32_t HorzKind,
                                        int32_t VertKind, EffectRandom& random) {
    TComplexRegion list;
    const int32_t s = std::min(W, H) / 200 + 1;
    const int32_t rW = W % s, rH = H % s;
    const int32_t mW = W / 2, mH = H / 2;
    if (HorzKind != 0) {
        const int32_t j = XSpan < W ? W / 10 : 0;
        for (int32_t top = 0; top < H; top += s) {
            const int32_t L = XSpan - j + random.next(2 * j);
            const int32_t B = top + s + rH;  // strips overlap so the last one reaches the bottom
            switch (HorzKind) {
            case 1: list.AddRect(W - L, top, W, B); break;
            case 2: list.AddRect(0, top, L, B); break;
            case 3:
                list.AddRect(mW - L / 2, top, mW, B);
                list.AddRect(mW, top, mW + L / 2, B);
                break;
            default:
                list.AddRect(W - L / 2, top, W, B);
                list.AddRect(0, top, L / 2, B);
            }
        }
    }
    if (VertKind != 0) {
        const int32_t j = YSpan < H ? H / 10 : 0;
        for (int32_t left = 0; left < W; left += s) {
            const int32_t L = YSpan - j + random.next(2 * j);
            const int32_t R = left + s + rW;
            switch (VertKind) {
            case 1: list.AddRect(left, H - L, R, H); break;
            case 2: list.AddRect(left, 0, R, L); break;
            case 3:
                list.AddRect(left, mH - L / 2, R, mH);
                list.AddRect(left, mH, R, mH + L / 2);
                break;
            default:
                list.AddRect(left, H - L / 2, R, H);
                list.AddRect(left, 0, R, L / 2);
            }
        }
    }
    return list.CreateRegion();
}

std::optional<Region> CreateSpeckleRegion(int32_t XSpan, int32_t YSpan, int32_t W, int32_t H, int32_t HorzKind,
                                          int32_t VertKind, EffectRandom& random) {
    TComplexRegion list;
    // A cell k cells ahead of the edge shows with chance 1/k, 2/k near the edge.
    auto shows = [&](int32_t k, int32_t m) { return random.next(k) <= (k <= m ? 1 : 0); };
    if (HorzKind != 0) {
        const int32_t Z = XSpan < W ? W / 10 : 0;
        const int32_t d = std::max(Z / 20, 2);
        const int32_t n = Z / d;
        const int32_t m = 3 * Z / (4 * d);
        for (int32_t top = 0; top < H; top += d / 2) {
            if (HorzKind == 1) {
                list.AddRect(W - XSpan, top, W, top + d);
                for (int32_t k = n; k >= 1; --k)
                    if (shows(k, m)) list.AddRect(W - XSpan - k * d, top, W - XSpan - (k - 1) * d, top + d);
            } else {
                list.AddRect(0, top, XSpan, top + d);
                for (int32_t k = n; k >= 1; --k)
                    if (shows(k, m)) list.AddRect(XSpan + (k - 1) * d, top, XSpan + k * d, top + d);
            }
        }
    }
    if (VertKind != 0) {
        const int32_t Z = YSpan < H ? H / 10 : 0;
        const int32_t d = std::max(Z / 20, 2);
        const int32_t n = Z / d;
        const int32_t m = 3 * Z / (4 * d);
        for (int32_t left = 0; left < W; left += d / 2) {
            if (VertKind == 1) {
                list.AddRect(left, H - YSpan, left + d, H);
                for (int32_t k = n; k >= 1; --k)
                    if (shows(k, m)) list.AddRect(left, H - YSpan - k * d, left + d, H - YSpan - (k - 1) * d);
            } else {
                list.AddRect(left, 0, left + d, YSpan);
                for (int32_t k = n; k >= 1; --k)
                    if (shows(k, m)) list.AddRect(left, YSpan + (k - 1) * d, left + d, YSpan + k * d);
            }
        }
    }
    return list.CreateRegion();
}

Region CreatePieRegion(int32_t CX, int32_t CY, int32_t Radius, long double StartAngle, long double EndAngle,
                       int32_t Segments) {
    if (Segments <= 0) return Region::fromPolygon({});
    const long double t = (EndAngle - StartAngle) / Segments;
    std::vector<int32_t> points;
    points.reserve(size_t(Segments + 1) * 2);
    points.push_back(CX);
    points.push_back(CY);
    for (int32_t i = 0; i < Segments; ++i) {
        const long double angle = StartAngle + i * t;
        points.push_back(CX + roundHalfEven(Radius * std::cos(angle)));
        points.push_back(CY + roundHalfEven(Radius * std::sin(angle)));
    }
    return Region::fromPolygon(points);
}

Region CreatePolygonRegion(const std::vector<int32_t>& Points) { return Region::fromPolygon(Points); }

}  // namespace effects
