#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "effects/Frame32.h"
#include "effects/Random.h"

namespace effects {

// A rectangle by its edges: left and top inside, right and bottom outside.
struct RegionRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    bool operator==(const RegionRect&) const = default;
};

// A run of pixels on one row: columns First .. Last - 1.
struct RegionSpan {
    int32_t First = 0;
    int32_t Last = 0;
    bool operator==(const RegionSpan&) const = default;
};

// A clipping shape in frame pixels: either the union of rectangles or a
// polygon filled with the winding rule (a pixel is inside when its centre is).
// It is kept as geometry and turned into spans one row at a time, so shapes
// reaching far beyond the frame cost nothing outside it.
class Region {
public:
    static Region fromRects(std::vector<RegionRect> rects);
    // points: x0, y0, x1, y1, ...; an odd last value is ignored.
    static Region fromPolygon(const std::vector<int32_t>& points);

    // Sorted, non-overlapping runs of row y (merged where they touch).
    void spansOnRow(int32_t y, std::vector<RegionSpan>& out) const;
    // The same pixels of row y added to out, in no order and not merged, for a
    // caller that merges the runs of many regions at once.
    void appendSpansOnRow(int32_t y, std::vector<RegionSpan>& out) const;
    // Rows Top .. Bottom - 1 are the only ones that may hold pixels.
    int32_t top() const { return top_; }
    int32_t bottom() const { return bottom_; }
    // True when no pixel is inside.
    bool isEmpty() const;

private:
    struct Edge {
        double X0, Y0, DX, DY;  // DX, DY: from the first point to the second
        int32_t Top, Bottom;    // the rows whose centre line it crosses
        int Direction;
    };
    // A rectangle region as runs of rows with the same spans, sorted by Top.
    struct Band {
        int32_t Top, Bottom;
        std::vector<RegionSpan> Spans;
    };
    bool countRects(const std::vector<RegionRect>& rects);
    void sweepRects(std::vector<RegionRect>& rects);
    void addBand(int32_t top, int32_t bottom, const std::vector<RegionSpan>& spans);

    std::vector<Band> bands_;
    std::vector<Edge> edges_;
    int32_t top_ = 0;
    int32_t bottom_ = 0;
};

// A growable list of rectangles that becomes a Region. Rectangles are kept as
// given (no normalising, no clipping); the room grows by 500 at a time.
class TComplexRegion {
public:
    TComplexRegion() { Clear(); }

    void Clear();
    void AddRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
    // No region when nothing was added since the last Clear. Rectangles with
    // zero or negative width or height add nothing.
    std::optional<Region> CreateRegion() const;

    int32_t Count() const { return int32_t(rects_.size()); }
    int32_t Capacity() const { return capacity_; }
    // The union box; after Clear left = top = INT32_MAX, right = bottom = -INT32_MAX.
    const RegionRect& Bounds() const { return bounds_; }
    const std::vector<RegionRect>& Rects() const { return rects_; }

private:
    std::vector<RegionRect> rects_;
    int32_t capacity_ = 0;
    RegionRect bounds_;
};

// The clip-and-copy step of the shape transitions: the incoming picture is
// copied into Display wherever the region covers a pixel. No region (nullopt)
// means no clipping: the whole incoming picture is copied.
void CopyThroughRegion(const Frame32& Display, const ConstFrame32& Image, const std::optional<Region>& region);

// Bands (HorzKind) and columns (VertKind) of thickness min(W, H) / 50 + 1 that
// grow with XSpan / YSpan. Kinds 1, 2, 4 and 5 take doubled spans (every other
// band fills in the first half), kind 3 single spans; 0 draws none.
std::optional<Region> CreateBarRegion(int32_t XSpan, int32_t YSpan, int32_t W, int32_t H, int32_t HorzKind,
                                      int32_t VertKind);
// Thin strips with a ragged, random edge; draws once per strip from random.
std::optional<Region> CreateShredRegion(int32_t XSpan, int32_t YSpan, int32_t W, int32_t H, int32_t HorzKind,
                                        int32_t VertKind, EffectRandom& random);
// A solid part with random cells scattered ahead of its edge.
std::optional<Region> CreateSpeckleRegion(int32_t XSpan, int32_t YSpan, int32_t W, int32_t H, int32_t HorzKind,
                                          int32_t VertKind, EffectRandom& random);
// A pie slice as a polygon: the centre, then Segments points on the circle
// from StartAngle in steps of (EndAngle - StartAngle) / Segments (radians,
// clockwise on screen). The last point lies one step short of EndAngle, so
// one segment gives an empty region.
Region CreatePieRegion(int32_t CX, int32_t CY, int32_t Radius, long double StartAngle, long double EndAngle,
                       int32_t Segments);
// The polygon through x0, y0, x1, y1, ..., winding rule.
Region CreatePolygonRegion(const std::vector<int32_t>& Points);

}  // namespace effects
