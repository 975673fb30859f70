#pragma once
#include <QPen>

#include <climits>
#include <span>

class QPainter;
class QPainterPath;

// One pass of a lyric outline: a path stroked with a pen.
struct OutlinePass {
    const QPainterPath* path;
    QPen pen;
};

// Strokes the passes in order, giving the pixels QPainter::strokePath gives.
//
// The antialiasing rasteriser keeps the cells of each scanline in a sorted
// list, so stroking a whole lyric line at once costs about the square of its
// length. On a 32-bit image painted without a transform or a clip the passes
// are drawn in vertical strips instead, each strip stroking only the
// subpaths (glyph contours) whose stroke reaches it. A path's stroke is the
// union of its subpaths' strokes and a contour that does not reach a strip
// adds nothing to it, so every pixel gets the same coverage, and the passes
// still reach each pixel in their order. Anything else is stroked directly.
//
// With a column range, only the pixels of columns [FromX, ToX) are drawn (on a
// picture where the strips apply; elsewhere the range is a clip).
void StrokeOutlines(QPainter& Canvas, std::span<const OutlinePass> Passes, int FromX = INT_MIN, int ToX = INT_MAX);

// How far beyond its path a pass's stroke can change a pixel.
double OutlineReach(const QPen& Pen);
