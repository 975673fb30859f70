#pragma once
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QRect>

#include <climits>
#include <span>
#include <vector>

class QPainter;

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

// The coverage of one path's outline passes, measured once so that the same
// outline can be laid down in other colours and places without stroking it
// again: a karaoke line's outline in its unsung and its sung colours.
struct OutlineCoverage {
    QPainterPath path;          // as measured
    QRect area;                 // what the passes can reach, in the path's coordinates
    std::vector<QPen> pens;     // of the passes (their colours aside)
    std::vector<QImage> masks;  // 8-bit coverage over area, one per pass; null for a pass of a pixel or
                                // less, which Qt draws line by line and strokes anew each time
    bool isNull() const { return masks.empty(); }
};

// The coverage of Passes, which all stroke one path; null where the strips
// cannot draw them.
OutlineCoverage MeasureOutlines(std::span<const OutlinePass> Passes);

// As StrokeOutlines, from Coverage: Passes stroke the measured path moved by
// whole pixels, with the measured pens in any solid colours, onto a
// premultiplied picture painted antialiased, without a transform, clip or
// opacity. Gives the pixels StrokeOutlines gives, where the path was measured;
// moved, Qt's stroker itself rounds a level apart on a few pixels. False
// (nothing drawn) where it does not apply.
bool StrokeOutlinesFrom(QPainter& Canvas, std::span<const OutlinePass> Passes, const OutlineCoverage& Coverage);
