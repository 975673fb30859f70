/*
 * Draws the shape-based transitions by copying the incoming picture into the display wherever a
 * shape covers a pixel, one row at a time. Each shape is a list of layers, given as regions,
 * rounded rectangles or row functions. For each row their runs are combined in order by union,
 * intersection or exclusive-or, then clipped to the frames. DrawRegionTransition picks the builder
 * for an entry number, and IsRegionTransition tells which numbers it draws. Shreds and speckles
 * advance the program's generator on every frame, while random squares seed it from the pattern
 * key and put the old seed back.
 */
#include "effects/RegionTransitions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include "effects/MulDiv.h"
#include "effects/PixelHelpers.h"
#include "effects/Random.h"
#include "effects/Regions.h"

namespace effects {
namespace {

using Spans = std::vector<RegionSpan>;

// Sorts by start only when needed, drops empty or reversed runs, and joins runs that overlap or
// touch, in place. Example: {3,5} {0,2} {2,4} {6,6} sorts to {0,2} {2,4} {3,5} {6,6}, then folds
// into {0,5}, with the empty {6,6} dropped. The result is the sorted, disjoint, non-touching list
// that combineSpans needs.
void mergeSorted(Spans& spans) {
    const auto byFirst = [](const RegionSpan& a, const RegionSpan& b) { return a.First < b.First; };
    // Regions hand their runs over in order already; sorting them again for
    // every row cost more than the copying.
    if (!std::is_sorted(spans.begin(), spans.end(), byFirst)) std::sort(spans.begin(), spans.end(), byFirst);
    // out trails the read position, so each write lands on an entry already read.
    size_t out = 0;
    for (const RegionSpan& s : spans) {
        if (s.First >= s.Last) continue;
        // Using <= rather than < joins touching runs such as [0,2) and [2,4) into [0,4).
        if (out > 0 && s.First <= spans[out - 1].Last)
            spans[out - 1].Last = std::max(spans[out - 1].Last, s.Last);
        else
            spans[out++] = s;
    }
    spans.resize(out);
}

// How a layer joins the runs built from the layers before it.
enum class Op { Or, And, Xor };

// a op b for two sorted lists of disjoint, non-touching runs, by sweeping
// their edges: each edge flips whether we are inside that list.
void combineSpans(const Spans& a, const Spans& b, Op op, Spans& out) {
    out.clear();
    // Each run gives two edges: an even index k is its First and an odd k its Last, so the edges
    // of a valid list rise in order.
    const size_t na = a.size() * 2, nb = b.size() * 2;
    auto edge = [](const Spans& s, size_t k) { return k % 2 == 0 ? s[k / 2].First : s[k / 2].Last; };
    size_t ia = 0, ib = 0;
    bool inA = false, inB = false, inside = false;
    int32_t start = 0;
    // Takes the smallest pending edge and consumes every edge at that x in both lists before
    // judging the result, so coinciding edges flip together. Example, Xor of [0,4) and [2,6): at 0
    // the result turns on; at 2 it turns off and [0,2) is kept; at 4 it turns on again; at 6 it
    // turns off, keeping [4,6). For Or of [0,2) and [2,4), both flips at 2 happen together and a
    // single run [0,4) comes out.
    while (ia < na || ib < nb) {
        int32_t x;
        if (ia >= na) x = edge(b, ib);
        else if (ib >= nb) x = edge(a, ia);
        else x = std::min(edge(a, ia), edge(b, ib));
        while (ia < na && edge(a, ia) == x) inA = !inA, ++ia;
        while (ib < nb && edge(b, ib) == x) inB = !inB, ++ib;
        const bool now = op == Op::Or ? (inA || inB) : op == Op::And ? (inA && inB) : (inA != inB);
        if (now && !inside) start = x;
        // After the last edges neither list is inside, so an open run is closed here.
        if (!now && inside) out.push_back({start, x});
        inside = now;
    }
}

// A rectangle with its corners rounded by quarters of an ellipse ew x eh; an
// ellipse when the ellipse is as large as the rectangle. Corners are given as
// edges (right and bottom outside). The ellipse is cut to the rectangle, and
// a rectangle given back to front is turned round.
struct RoundRect {
    // Left and top are inside, right and bottom outside, after the constructor's swaps and
    // clamping.
    int32_t L, T, R, B;
    // Corner radii; both stay 0 when the corners are square.
    double Rx = 0, Ry = 0;

    RoundRect(int64_t l, int64_t t, int64_t r, int64_t b, int64_t ew, int64_t eh) {
        // A rectangle given back to front is swapped so that L <= R and T <= B.
        if (l > r) std::swap(l, r);
        if (t > b) std::swap(t, b);
        L = clamp(l), T = clamp(t), R = clamp(r), B = clamp(b);
        // The ellipse sizes are taken as positive and cut to the rectangle, so Rx never exceeds
        // half the width and Ry never exceeds half the height.
        ew = std::min<int64_t>(std::llabs(ew), int64_t(R) - L);
        eh = std::min<int64_t>(std::llabs(eh), int64_t(B) - T);
        // An ellipse under 2 pixels in either direction leaves the corners square.
        if (ew >= 2 && eh >= 2) Rx = ew / 2.0, Ry = eh / 2.0;
    }
    // (INT32_MAX / 2) - (INT32_MIN / 2) is 2147483647, so differences such as R - L still fit in
    // int32, and the insets cut from them can be cast back.
    static int32_t clamp(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); }

    // The run of row y: pixels whose centre lies inside, the same inset on
    // both sides so that mirrored shapes give mirrored runs.
    void spansOnRow(int32_t y, Spans& out) const {
        // Rows outside [T, B) and a rectangle with no width give no run.
        if (y < T || y >= B || L >= R) return;
        int64_t inset = 0;
        if (Rx > 0) {
            const double yc = y + 0.5;
            // Distance of the pixel centre into the top or bottom corner band, 0 on the straight
            // middle rows; when the bands overlap, as for a full ellipse, the larger value is
            // taken.
            const double dy = std::max({T + Ry - yc, yc - (B - Ry), 0.0});
            if (dy > 0) {
                const double q = dy / Ry;
                // The inset follows the ellipse, x = Rx * sqrt(1 - q^2) measured from the corner
                // centre. Example: Rx = Ry = 10 on row y = T gives yc = T + 0.5, dy = 9.5 and q =
                // 0.95; sqrt(0.0975) is about 0.312, so the inset is 10 - 3.12 = 6.88, rounded to
                // 7. The max with 0 keeps the square root's argument from going negative.
                inset = std::llround(Rx - Rx * std::sqrt(std::max(0.0, 1.0 - q * q)));
            }
        }
        const int64_t first = L + inset, last = R - inset;
        // Rows where the two insets meet give no run.
        if (first < last) out.push_back({int32_t(first), int32_t(last)});
    }
};

// A shape made of layers combined row by row, in order. Each layer adds the
// runs of one row; the result of a row is copied from the incoming picture.
class Shape {
public:
    // Adds the runs of row y to the list, in any order.
    using RowFn = std::function<void(int32_t, Spans&)>;

    // A function layer may give runs on any row, so its bounds span the whole int32 range.
    Shape& add(Op op, RowFn fn) {
        layers_.push_back({op, std::move(fn), std::nullopt, INT32_MIN, INT32_MAX});
        return *this;
    }
    Shape& add(Op op, Region region) {
        // The bounds are read before the region is moved into the layer.
        const int32_t top = region.top(), bottom = region.bottom();
        layers_.push_back({op, nullptr, std::move(region), top, bottom});
        return *this;
    }
    // No region stands for nothing: every builder that may give none is one
    // where nothing should be drawn.
    Shape& add(Op op, std::optional<Region> region) {
        // An absent region becomes a layer with no runs, so in a union it draws nothing.
        if (region) return add(op, std::move(*region));
        return add(op, [](int32_t, Spans&) {});
    }
    Shape& add(Op op, RoundRect rr) {
        // The rectangle is copied into the row function.
        return add(op, [rr](int32_t y, Spans& out) { rr.spansOnRow(y, out); });
    }

    void copy(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H) const {
        // Only rows and columns inside the requested size and inside both frames are touched.
        const int32_t w = std::min({W, Display.Width, Image.Width});
        const int32_t h = std::min({H, Display.Height, Image.Height});
        // A union of layers alone is every layer's runs merged once.
        const bool unionOnly =
            std::all_of(layers_.begin(), layers_.end(), [](const Layer& l) { return l.Operation == Op::Or; });
        // These lists are kept across rows so their storage is reused.
        Spans acc, next, merged;
        for (int32_t y = 0; y < h; ++y) {
            acc.clear();
            for (size_t i = 0; i < layers_.size(); ++i) {
                const Layer& layer = layers_[i];
                // A union's runs all go to one list, merged once at the end.
                Spans& row = unionOnly ? acc : next;
                // Each layer of a mixed shape starts from an empty list.
                if (!unionOnly) next.clear();
                // A layer has no runs outside its rows.
                if (y >= layer.Top && y < layer.Bottom) {
                    if (layer.Area)
                        layer.Area->appendSpansOnRow(y, row);
                    else
                        layer.Fn(y, row);
                }
                if (unionOnly) continue;
                // combineSpans needs sorted, disjoint runs, but a layer's runs may come in any
                // order.
                mergeSorted(next);
                // The first layer's operation is not used: its runs become the start whatever its
                // Op. The other layers fold in one by one, so order matters; for example, Or of
                // the frame followed by Xor of a shape yields the frame outside the shape.
                if (i == 0) {
                    acc.swap(next);
                } else {
                    combineSpans(acc, next, layer.Operation, merged);
                    acc.swap(merged);
                }
            }
            // In a union, the runs of every layer are merged once here instead of being combined
            // layer by layer.
            if (unionOnly) mergeSorted(acc);
            uint32_t* out = Display.row(y);
            const uint32_t* in = Image.row(y);
            for (const RegionSpan& s : acc) {
                // Runs can lie partly outside the frame, as with shapes given negative corners, so
                // each is cut to [0, w) before copying.
                const int32_t first = std::max(s.First, 0), last = std::min(s.Last, w);
                if (first < last) CopyPixels(out + first, in + first, last - first);
            }
        }
    }

private:
    // Area, when set, gives the runs; otherwise Fn does.
    struct Layer {
        Op Operation;
        RowFn Fn;                  // the runs of a row, when the layer is no region
        std::optional<Region> Area;
        int32_t Top, Bottom;       // the only rows that may hold runs
    };
    // Applied in the order they were added.
    std::vector<Layer> layers_;
};

// Takes the points as a flat x, y list.
Region polygon(std::initializer_list<int32_t> points) { return CreatePolygonRegion(std::vector<int32_t>(points)); }

// The whole frame; an Xor layer over it leaves the part of the frame outside a shape.
Region frameRect(int32_t W, int32_t H) { return Region::fromRects({RegionRect{0, 0, W, H}}); }

// Draws the incoming picture through one region; no region draws nothing.
void copyThrough(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H,
                 std::optional<Region> region) {
    Shape s;
    s.add(Op::Or, std::move(region));
    s.copy(Display, Image, W, H);
}

void copyThrough(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, RoundRect rr) {
    Shape s;
    s.add(Op::Or, rr);
    s.copy(Display, Image, W, H);
}

// The union of several polygons.
void copyThroughPolygons(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H,
                         std::vector<Region> parts) {
    // One union layer per part, so the runs of all parts in each row are merged once.
    Shape s;
    for (Region& r : parts) s.add(Op::Or, std::move(r));
    s.copy(Display, Image, W, H);
}

// Turns the flat (x, y) list about (cx, cy), clockwise on screen for a
// positive angle.
void turnPoints(std::vector<int32_t>& flat, int32_t cx, int32_t cy, long double angle) {
    // Pairs the flat list into points; a trailing odd value is left untouched.
    std::vector<IntPoint> points;
    for (size_t i = 0; i + 1 < flat.size(); i += 2) points.push_back({flat[i], flat[i + 1]});
    RotatePoints(points.data(), int32_t(points.size()) - 1, cx, cy, angle);
    // Writes the turned points back in the same order.
    for (size_t i = 0; i < points.size(); ++i) flat[2 * i] = points[i].X, flat[2 * i + 1] = points[i].Y;
}

// Random squares: the seed stands still for the whole transition, so every
// square keeps its draw and stays once it has appeared.
void RandomSquares(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t Progress,
                   const EffectContext& Context) {
    // The region is built in the inner block so that the guard puts the program's seed back before
    // any copying.
    std::optional<Region> region;
    {
        // Every frame replays the same draws from the pattern key, so a square drawn once stays
        // drawn as Progress rises.
        RandomSeedGuard guard(Context.Random, Context.PatternKey);
        // Half the square's side. Example: 640 x 480 gives 480 / 50 + 1 = 10, so squares are 20
        // pixels wide on a 20-pixel grid.
        const int32_t a = std::min(W, H) / 50 + 1;
        TComplexRegion list;
        // The test cx - a < W keeps a last column that lies partly outside. The draws are taken
        // column by column, so changing the loop order would give each square a different draw.
        for (int32_t cx = a; cx - a < W; cx += 2 * a)
            for (int32_t cy = a; cy - a < H; cy += 2 * a)
                if (Context.Random.next(100) < Progress) list.AddRect(cx - a, cy - a, cx + a, cy + a);
        region = list.CreateRegion();
    }
    if (region) copyThrough(Display, Image, W, H, std::move(region));
}

// Rectangles of the slat families; nothing when the period is 0.
std::optional<Region> slatsAlong(bool horizontal, bool fromFar, int32_t W, int32_t H, int32_t span, int32_t Progress) {
    // A period of 0 or less gives no region, so nothing is drawn.
    if (span <= 0) return std::nullopt;
    TComplexRegion list;
    // Slat thickness. Example: span 40 at Progress 25 gives 10, so the slats are [0,10), [40,50),
    // and so on.
    const int32_t a = MulDiv(span, Progress, 100);
    const int32_t size = horizontal ? W : H;
    auto add = [&](int32_t lo, int32_t hi) {
        if (horizontal) list.AddRect(lo, 0, hi, H);
        else list.AddRect(0, lo, W, hi);
    };
    // From the far side, the slats grow back from each period's end: [size - a, size), [size -
    // span - a, size - span), and so on. The int64 loop variable keeps s + span from overflowing.
    if (!fromFar)
        for (int64_t s = 0; s < size; s += span) add(int32_t(s), int32_t(s + a));
    else
        for (int64_t s = size; s > 0; s -= span) add(int32_t(s - a), int32_t(s));
    return list.CreateRegion();
}

// Bands of period 3n growing to 2n thick, with the slats of period X or Y.
void BandsAndSlats(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t X, int32_t Y,
                   int32_t Progress, bool bandsAcross, bool fromFar) {
    const int32_t span = bandsAcross ? X : Y;
    const int32_t n = bandsAcross ? H / 20 : W / 20;
    // A zero period, or a side under 20 pixels across the bands, draws nothing.
    if (span == 0 || n == 0) return;
    TComplexRegion list;
    // Each band grows a pixels on either side of its centre. Example: H = 200 gives n = 10 and
    // centres at -10, 20, 50 and so on; at Progress 100 the bands are [-20,0), [10,30), [40,60),
    // each 20 thick with 10-pixel gaps between them.
    const int32_t a = MulDiv(n, Progress, 100);
    const int32_t size = bandsAcross ? H : W;
    // The first centre lies n before the frame's edge, so only half of that band shows.
    for (int64_t b = -n; b < size; b += 3 * n) {
        if (bandsAcross) list.AddRect(0, int32_t(b - a), W, int32_t(b + a));
        else list.AddRect(int32_t(b - a), 0, int32_t(b + a), H);
    }
    // The slats follow the same rule as slatsAlong and are added to the same list, so bands and
    // slats form one union.
    const int32_t a2 = MulDiv(span, Progress, 100);
    const int32_t other = bandsAcross ? W : H;
    if (!fromFar) {
        for (int64_t s = 0; s < other; s += span) {
            if (bandsAcross) list.AddRect(int32_t(s), 0, int32_t(s + a2), H);
            else list.AddRect(0, int32_t(s), W, int32_t(s + a2));
        }
    } else {
        for (int64_t s = other; s > 0; s -= span) {
            if (bandsAcross) list.AddRect(int32_t(s - a2), 0, int32_t(s), H);
            else list.AddRect(0, int32_t(s - a2), W, int32_t(s));
        }
    }
    copyThrough(Display, Image, W, H, list.CreateRegion());
}

// The zigzag band across (entry 162) or down (163) the frame.
void Zigzag(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t X, int32_t Y,
            int32_t Progress, bool across) {
    // along is the side the zigzag runs along, and other is the side across it.
    const int32_t along = across ? W : H, other = across ? H : W;
    // s is the step between corners, and m is the height of each tooth.
    const int32_t s = along / 10, m = other / 10;
    // Half the band's thickness: it grows to m with Progress, on top of half of Y (across) or X
    // (down).
    const int32_t c = MulDiv(m, Progress, 100) + (across ? Y : X) / 2;
    const int32_t mid = other / 2;
    std::vector<int32_t> points;
    auto put = [&](int32_t a, int32_t o) {
        if (across) points.insert(points.end(), {a, o});
        else points.insert(points.end(), {o, a});
    };
    // The upper edge runs out through 12 corners alternating between mid + m and mid - m, raised
    // by c. The lower edge comes back through the same corners lowered by c, closing a band 2c
    // thick. The corners reach 11 * s, past the far edge; for example, W = 640 gives s = 64 and a
    // last corner at 704.
    for (int32_t i = 0; i <= 11; ++i) put(i * s, i % 2 == 0 ? mid + m - c : mid - m - c);
    for (int32_t i = 11; i >= 0; --i) put(i * s, i % 2 == 0 ? mid + m + c : mid - m + c);
    copyThrough(Display, Image, W, H, CreatePolygonRegion(points));
}

// The turning shapes of entries 150..152: clockwise on screen for an even
// pattern key, anticlockwise for an odd one.
long double turnAngle(int32_t Progress, const EffectContext& Context) {
    // Progress 100 gives 2 pi, one full turn; Progress 25 gives a quarter turn.
    const long double angle = Progress * std::numbers::pi_v<long double> / 50;
    return (Context.PatternKey & 1u) ? -angle : angle;
}

}  // namespace

// Each number accepted here has a case in DrawRegionTransition's switch.
bool IsRegionTransition(int n) { return (n >= 58 && n <= 118) || (n >= 124 && n <= 128) || (n >= 137 && n <= 167); }

void DrawRegionTransition(int n, const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t X,
                          int32_t Y, int32_t Progress, const EffectContext& Context) {
    // Halves of the frame and of X and Y, rounded toward zero.
    const int32_t W2 = W / 2, H2 = H / 2, X2 = X / 2, Y2 = Y / 2;
    // Wide copies, so sums such as 3 * w or 2 * h cannot overflow before RoundRect clamps them.
    const int64_t w = W, h = H, x = X, y = Y;
    auto bars = [&](int32_t xs, int32_t ys, int32_t hk, int32_t vk) {
        copyThrough(Display, Image, W, H, CreateBarRegion(xs, ys, W, H, hk, vk));
    };
    // Shreds and speckles draw from Context.Random with no guard, so they advance the program's
    // generator on every frame.
    auto shreds = [&](int32_t hk, int32_t vk) {
        copyThrough(Display, Image, W, H, CreateShredRegion(X, Y, W, H, hk, vk, Context.Random));
    };
    auto speckles = [&](int32_t hk, int32_t vk) {
        copyThrough(Display, Image, W, H, CreateSpeckleRegion(X, Y, W, H, hk, vk, Context.Random));
    };
    auto rounded = [&](int64_t l, int64_t t, int64_t r, int64_t b, int64_t ew, int64_t eh) {
        copyThrough(Display, Image, W, H, RoundRect(l, t, r, b, ew, eh));
    };
    auto tri = [](int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        return polygon({x0, y0, x1, y1, x2, y2});
    };
    auto one = [&](Region r) { copyThrough(Display, Image, W, H, std::move(r)); };
    auto many = [&](std::vector<Region> parts) { copyThroughPolygons(Display, Image, W, H, std::move(parts)); };

    switch (n) {
    // Curved reveals: rounded rectangles whose curved edge sweeps across.
    case 58: rounded(-2 * w, 0, 2 * x, h + 1, 2 * w, 2 * w); break;
    case 59: rounded(w - 2 * x, 0, 3 * w, h + 1, 2 * w, 2 * w); break;
    case 69: rounded(0, -2 * h, w + 1, 2 * y, 2 * h, 2 * h); break;
    case 70: rounded(0, h - 2 * y, w + 1, 3 * h, 2 * h, 2 * h); break;
    case 80: rounded(-w, -h, 3 * x / 2, 3 * y / 2, 2 * w, 2 * h); break;
    case 81: rounded(w - 3 * x / 2, -h, 2 * w, 3 * y / 2, 2 * w, 2 * h); break;
    case 82: rounded(-w, h - 3 * y / 2, 3 * x / 2, 2 * h, 2 * w, 2 * h); break;
    case 83: rounded(w - 3 * x / 2, h - 3 * y / 2, 2 * w, 2 * h, 2 * w, 2 * h); break;
    // A centred rectangle 2X by 2Y whose corner ellipse is 9/10 of its size, so the shape is
    // nearly an ellipse.
    case 84: rounded(W2 - x, H2 - y, W2 + x, H2 + y, 9 * x / 5, 9 * y / 5); break;
    case 85: {
        // The frame outside a shrinking ellipse.
        Shape s;
        s.add(Op::Or, frameRect(W, H));
        // A centred ellipse 4 * W2 - 2X wide; as X grows to 2 * W2 it shrinks to nothing and the
        // whole frame shows. Xor with the frame keeps the frame outside the ellipse, and any part
        // past the frame is cut off when copying.
        s.add(Op::Xor, RoundRect(x - W2, y - H2, 3 * int64_t(W2) - x, 3 * int64_t(H2) - y, 9 * (w - x) / 5,
                                 9 * (h - y) / 5));
        s.copy(Display, Image, W, H);
        break;
    }

    // Bars: doubled spans fill every other band in the first half.
    case 60: bars(2 * X, 0, 1, 0); break;
    case 61: bars(2 * X, 0, 2, 0); break;
    case 62: bars(2 * X, 0, 4, 0); break;
    case 63: bars(2 * X, 0, 5, 0); break;
    case 64: bars(X, 0, 3, 0); break;
    case 71: bars(0, 2 * Y, 0, 1); break;
    case 72: bars(0, 2 * Y, 0, 2); break;
    case 73: bars(0, 2 * Y, 0, 4); break;
    case 74: bars(0, 2 * Y, 0, 5); break;
    case 75: bars(0, Y, 0, 3); break;
    case 86: bars(2 * X, 2 * Y, 1, 1); break;
    case 87: bars(2 * X, 2 * Y, 1, 2); break;
    case 88: bars(2 * X, 2 * Y, 2, 1); break;
    case 89: bars(2 * X, 2 * Y, 2, 2); break;
    case 90: bars(2 * X, 2 * Y, 4, 4); break;
    case 91: bars(2 * X, 2 * Y, 4, 5); break;
    case 92: bars(2 * X, 2 * Y, 5, 4); break;
    case 93: bars(2 * X, 2 * Y, 5, 5); break;
    case 94: bars(X, Y, 1, 3); break;
    case 95: bars(X, Y, 2, 3); break;
    case 96: bars(X, Y, 3, 1); break;
    case 97: bars(X, Y, 3, 2); break;
    case 98: bars(X, Y, 3, 3); break;
    case 99: {
        Shape s;
        // Or followed by And: only where both bar patterns cover.
        s.add(Op::Or, CreateBarRegion(2 * X, 2 * Y, W, H, 1, 1));
        s.add(Op::And, CreateBarRegion(2 * X, 2 * Y, W, H, 2, 2));
        s.copy(Display, Image, W, H);
        break;
    }

    // Shreds and speckles: ragged edges drawn afresh every frame.
    case 65: shreds(1, 0); break;
    case 66: shreds(2, 0); break;
    case 67: shreds(3, 0); break;
    case 68: shreds(4, 0); break;
    case 76: shreds(0, 1); break;
    case 77: shreds(0, 2); break;
    case 78: shreds(0, 3); break;
    case 79: shreds(0, 4); break;
    case 100: shreds(1, 1); break;
    case 101: shreds(1, 2); break;
    case 102: shreds(2, 1); break;
    case 103: shreds(2, 2); break;
    case 104: shreds(1, 3); break;
    case 105: shreds(2, 3); break;
    case 106: shreds(3, 1); break;
    case 107: shreds(3, 2); break;
    case 108: shreds(3, 3); break;
    case 109: shreds(4, 4); break;
    case 124: speckles(1, 0); break;
    case 125: speckles(2, 0); break;
    case 126: speckles(0, 1); break;
    case 127: speckles(0, 2); break;
    case 128: RandomSquares(Display, Image, W, H, Progress, Context); break;

    // Polygons.
    case 110: one(tri(0, 0, 2 * X, 0, 0, 2 * Y)); break;
    case 111: one(tri(W, 0, W - 2 * X, 0, W, 2 * Y)); break;
    case 112: one(tri(0, H, 2 * X, H, 0, H - 2 * Y)); break;
    case 113: one(tri(W, H, W - 2 * X, H, W, H - 2 * Y)); break;
    // Two triangles, each along a whole side, widening by X at opposite ends.
    case 114: many({tri(0, H, 0, 0, X, H), tri(W, H, W, 0, W - X, 0)}); break;
    case 115: many({tri(W, 0, 0, 0, W, Y), tri(W, H, 0, H, 0, H - Y)}); break;
    case 116:
        // Four thin triangles fanning out from the centre, each with a base of X or Y along an
        // edge at a corner.
        many({tri(W2, H2, 0, 0, X, 0), tri(W2, H2, 0, H, 0, H - Y), tri(W2, H2, W, H, W - X, H),
              tri(W2, H2, W, 0, W, Y)});
        break;
    case 117:
        many({tri(W2, H2, 0, 0, 0, Y), tri(W2, H2, 0, H, X, H), tri(W2, H2, W, H, W, H - Y),
              tri(W2, H2, W, 0, W - X, 0)});
        break;
    case 144:
    case 145: {
        // Half the diagonal, rounded up, so the pie reaches the corners; 640 x 480 gives
        // hypot(320, 240) = 400.
        const int32_t radius = int32_t(std::ceil(std::hypot(float(W2), float(H2))));
        const long double pi = std::numbers::pi_v<long double>;
        // The sweep grows to 2 pi at Progress 100, starting from -pi/2; 144 and 145 sweep in
        // opposite directions.
        const long double sweep = Progress * pi / 50;
        one(CreatePieRegion(W2, H2, radius, -pi / 2, (n == 144 ? sweep : -sweep) - pi / 2, Progress));
        break;
    }
    case 150:
    case 152: {
        // A rectangle X by Y centred on the frame; 150 turns it about the centre, and 152 turns it
        // about (X, Y).
        std::vector<int32_t> p = {W2 - X2, H2 - Y2, W2 + X2, H2 - Y2, W2 + X2, H2 + Y2, W2 - X2, H2 + Y2};
        if (n == 150) turnPoints(p, W2, H2, turnAngle(Progress, Context));
        else turnPoints(p, X, Y, turnAngle(Progress, Context));
        one(CreatePolygonRegion(p));
        break;
    }
    case 151: {
        // A star with four points reaching 2X and 2Y from the centre along the axes, and four
        // shorter corners at X2, Y2 between them.
        std::vector<int32_t> p = {W2 - 2 * X, H2,      W2 - X2, H2 - Y2, W2,      H2 - 2 * Y, W2 + X2, H2 - Y2,
                                  W2 + 2 * X, H2,      W2 + X2, H2 + Y2, W2,      H2 + 2 * Y, W2 - X2, H2 + Y2};
        turnPoints(p, W2, H2, turnAngle(Progress, Context));
        one(CreatePolygonRegion(p));
        break;
    }
    // Arrowheads pointing in from the middle of an edge, 2X or 2Y deep.
    case 154: one(tri(0, H2 - Y, 2 * X, H2, 0, H2 + Y)); break;
    case 155: one(tri(W, H2 - Y, W - 2 * X, H2, W, H2 + Y)); break;
    case 156: one(tri(W2 - X, 0, W2, 2 * Y, W2 + X, 0)); break;
    case 157: one(tri(W2 - X, H, W2, H - 2 * Y, W2 + X, H)); break;
    case 158: many({tri(0, H2 - Y, X, H2, 0, H2 + Y), tri(W, H2 - Y, W - X, H2, W, H2 + Y)}); break;
    case 159: many({tri(W2 - X, 0, W2, 2 * Y, W2 + X, 0), tri(W2 - X, H, W2, H - 2 * Y, W2 + X, H)}); break;
    case 160:
        many({tri(0, H2 - Y2, X2, H2, 0, H2 + Y2), tri(W, H2 - Y2, W - X2, H2, W, H2 + Y2),
              tri(W2 - X2, 0, W2, Y2, W2 + X2, 0), tri(W2 - X2, H, W2, H - Y2, W2 + X2, H)});
        break;
    case 161: {
        // p and q shrink as X and Y grow, so the four notches cut from the frame close up; at X =
        // W and Y = H the triangles are flat and the whole frame shows.
        const int32_t p = (W - X) / 2, q = (H - Y) / 2;
        Shape s;
        s.add(Op::Or, frameRect(W, H));
        s.add(Op::Xor, tri(0, H2 - q, p, H2, 0, H2 + q));
        s.add(Op::Xor, tri(W, H2 - q, W - p, H2, W, H2 + q));
        s.add(Op::Xor, tri(W2 - p, 0, W2, q, W2 + p, 0));
        s.add(Op::Xor, tri(W2 - p, H, W2, H - q, W2 + p, H));
        s.copy(Display, Image, W, H);
        break;
    }
    case 162: Zigzag(Display, Image, W, H, X, Y, Progress, true); break;
    case 163: Zigzag(Display, Image, W, H, X, Y, Progress, false); break;
    // A diamond with half-diagonals X and Y.
    case 165: one(polygon({W2 - X, H2, W2, H2 - Y, W2 + X, H2, W2, H2 + Y})); break;
    case 166: {
        Shape s;
        s.add(Op::Or, frameRect(W, H));
        // The frame minus a centred diamond whose half-diagonals, 2 * W2 - X and 2 * H2 - Y,
        // shrink as X and Y grow.
        s.add(Op::Xor, polygon({X - W2, H2, W2, Y - H2, 3 * W2 - X, H2, W2, 3 * H2 - Y}));
        s.copy(Display, Image, W, H);
        break;
    }
    case 167: {
        Shape s;
        // The outer diamond, with half-diagonals W2 + X2 and H2 + Y2, minus the inner one, with W2
        // - X2 and H2 - Y2: a diamond ring that widens both ways from the frame's own diamond.
        s.add(Op::Or, polygon({-X2, H2, W2, -Y2, 2 * W2 + X2, H2, W2, 2 * H2 + Y2}));
        s.add(Op::Xor, polygon({X2, H2, W2, Y2, 2 * W2 - X2, H2, W2, 2 * H2 - Y2}));
        s.copy(Display, Image, W, H);
        break;
    }

    // Grids of growing slats, squares, circles, triangles and diamonds.
    case 118: {
        // Cells are 1/10 of the frame plus one pixel; dx and dy reach 2 * cw and 2 * ch at
        // Progress 100.
        const int32_t cw = W / 10 + 1, ch = H / 10 + 1;
        const int32_t dx = MulDiv(cw, Progress, 50), dy = MulDiv(ch, Progress, 50);
        std::vector<Region> parts;
        // The row loop runs one cell further than the column loop, adding triangles centred below
        // the frame whose tops reach into it.
        for (int64_t cx = cw; cx - cw < W; cx += 2 * cw)
            for (int64_t cy = ch; cy - ch < int64_t(H) + ch; cy += 2 * ch)
                parts.push_back(tri(int32_t(cx - dx), int32_t(cy - dy), int32_t(cx), int32_t(cy + dy),
                                    int32_t(cx + dx), int32_t(cy - dy)));
        many(std::move(parts));
        break;
    }
    case 137:
    case 138: {
        const int32_t size = n == 137 ? W : H;
        // m is 1/40 of the side plus one; slats centred every 2m widen to 2m at Progress 100 and
        // meet. Example: W = 400 gives m = 11 and centres 11, 33, 55 and so on, ending as full
        // slats [0,22), [22,44).
        const int32_t m = size / 40 + 1, a = MulDiv(m, Progress, 100);
        TComplexRegion list;
        for (int64_t s = 0; s < size; s += 2 * m) {
            if (n == 137) list.AddRect(int32_t(s + m - a), 0, int32_t(s + m + a), H);
            else list.AddRect(0, int32_t(s + m - a), W, int32_t(s + m + a));
        }
        copyThrough(Display, Image, W, H, list.CreateRegion());
        break;
    }
    // Entries 139..142 grow slats of period X or Y from the near or far side.
    case 139: copyThrough(Display, Image, W, H, slatsAlong(true, false, W, H, X, Progress)); break;
    case 140: copyThrough(Display, Image, W, H, slatsAlong(true, true, W, H, X, Progress)); break;
    case 141: copyThrough(Display, Image, W, H, slatsAlong(false, false, W, H, Y, Progress)); break;
    case 142: copyThrough(Display, Image, W, H, slatsAlong(false, true, W, H, Y, Progress)); break;
    case 143: {
        // Squares centred every 2m grow to a side of 2m, filling the frame at Progress 100.
        const int32_t m = std::min(W, H) / 10 + 1, a = MulDiv(m, Progress, 100);
        TComplexRegion list;
        for (int64_t s = 0; s < W; s += 2 * m)
            for (int64_t t = 0; t < H; t += 2 * m)
                list.AddRect(int32_t(s + m - a), int32_t(t + m - a), int32_t(s + m + a), int32_t(t + m + a));
        copyThrough(Display, Image, W, H, list.CreateRegion());
        break;
    }
    case 146: BandsAndSlats(Display, Image, W, H, X, Y, Progress, true, false); break;
    case 147: BandsAndSlats(Display, Image, W, H, X, Y, Progress, true, true); break;
    case 148: BandsAndSlats(Display, Image, W, H, X, Y, Progress, false, false); break;
    case 149: BandsAndSlats(Display, Image, W, H, X, Y, Progress, false, true); break;
    case 153: {
        // The radius reaches 1.5m at Progress 100, more than half the diagonal gap between
        // neighbours spaced 2m (about 1.41m), so the circles close every gap. Frames where r
        // rounds to 0 draw nothing; for example, m = 49 at Progress 1 gives 147 / 200 = 0.
        const int32_t m = std::min(W, H) / 10 + 1, r = MulDiv(3 * m, Progress, 200);
        if (r <= 0) break;
        std::vector<RoundRect> circles;
        for (int64_t s = 0; s < W; s += 2 * m)
            for (int64_t t = 0; t < H; t += 2 * m)
                circles.emplace_back(s + m - r, t + m - r, s + m + r, t + m + r, 2 * r, 2 * r);
        Shape shape;
        // One layer walks every circle; its runs arrive unsorted and are merged once by copy's
        // union path.
        shape.add(Op::Or, [c = std::move(circles)](int32_t row, Spans& out) {
            for (const RoundRect& rr : c) rr.spansOnRow(row, out);
        });
        shape.copy(Display, Image, W, H);
        break;
    }
    case 164: {
        // Diamonds centred every 2m, with half-diagonals reaching 2m at Progress 100, enough to
        // cover each cell and meet the neighbours.
        const int32_t m = std::min(W, H) / 10 + 1, r = MulDiv(m, Progress, 50);
        std::vector<Region> parts;
        for (int64_t cx = m; cx - m < W; cx += 2 * m)
            for (int64_t cy = m; cy - m < H; cy += 2 * m)
                parts.push_back(polygon({int32_t(cx - r), int32_t(cy), int32_t(cx), int32_t(cy - r), int32_t(cx + r),
                                         int32_t(cy), int32_t(cx), int32_t(cy + r)}));
        many(std::move(parts));
        break;
    }
    // Numbers without a case draw nothing.
    default: break;
    }
}

}  // namespace effects
