#include "slideshow/lyrics/OutlineStrokes.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

constexpr int kStripWidth = 64;
// The most pixels the passes of one outline are measured in at once.
constexpr int64_t kMeasuredPixels = 8'000'000;

struct Subpath {
    int from = 0, to = 0;  // element range
    double left = 0, right = 0;
};

// The subpaths of path with their horizontal extent (of the control points,
// which hold the curves).
std::vector<Subpath> subpathsOf(const QPainterPath& path) {
    std::vector<Subpath> out;
    const int count = path.elementCount();
    for (int e = 0; e < count;) {
        Subpath s;
        s.from = e;
        s.left = s.right = path.elementAt(e).x;
        for (++e; e < count && path.elementAt(e).type != QPainterPath::MoveToElement; ++e) {
            s.left = std::min(s.left, path.elementAt(e).x);
            s.right = std::max(s.right, path.elementAt(e).x);
        }
        s.to = e;
        out.push_back(s);
    }
    return out;
}

// The subpaths of path whose extent, widened by reach, meets [x0, x1).
QPainterPath reaching(const QPainterPath& path, const std::vector<Subpath>& subpaths, double reach, int x0, int x1) {
    QPainterPath part;
    part.setFillRule(path.fillRule());
    for (const Subpath& s : subpaths) {
        if (s.right + reach < x0 || s.left - reach > x1) continue;
        for (int j = s.from; j < s.to; ++j) {
            const QPainterPath::Element e = path.elementAt(j);
            if (e.type == QPainterPath::MoveToElement) {
                part.moveTo(e.x, e.y);
            } else if (e.type == QPainterPath::LineToElement) {
                part.lineTo(e.x, e.y);
            } else if (e.type == QPainterPath::CurveToElement && j + 2 < s.to) {
                const QPainterPath::Element c2 = path.elementAt(j + 1), end = path.elementAt(j + 2);
                part.cubicTo(e.x, e.y, c2.x, c2.y, end.x, end.y);
                j += 2;
            }
        }
    }
    return part;
}

// Pens the strips can draw: widened outlines, which give each pixel its
// coverage whichever columns a strip cuts out.
bool strippable(std::span<const OutlinePass> passes) {
    for (const OutlinePass& pass : passes)
        if (!pass.path || pass.pen.isCosmetic() || pass.pen.widthF() <= 0 || pass.pen.style() != Qt::SolidLine ||
            pass.pen.miterLimit() > 2)
            return false;
    return true;
}

bool stripsApply(QPainter& p, std::span<const OutlinePass> passes) {
    QPaintDevice* device = p.device();
    if (!device || device->devType() != QInternal::Image) return false;
    const auto* image = static_cast<const QImage*>(device);
    if (image->depth() != 32 || !image->isDetached() || image->devicePixelRatio() != 1.0) return false;
    if (!p.deviceTransform().isIdentity() || p.hasClipping()) return false;
    return strippable(passes);
}

// Qt draws a pen of a pixel or less line by line (and may blend a pixel of a
// joint twice), wider pens as a filled outline, once per pixel.
bool hairline(const QPen& pen) { return pen.widthF() <= 1; }

// Each distinct path of the passes once, with how far its widest pen reaches
// beyond it, and the columns the strips cover.
struct StripPlan {
    struct Source {
        const QPainterPath* path;
        std::vector<Subpath> subpaths;
        double reach = 0;
        QPainterPath part;  // the strip's subpaths
    };
    std::vector<Source> sources;
    std::vector<size_t> sourceOf;  // per pass
    int from = 0, to = 0;          // columns, in the paths' coordinates
};

StripPlan planStrips(std::span<const OutlinePass> passes, int imageLeft, int imageRight, int fromX, int toX) {
    StripPlan plan;
    double left = 1e300, right = -1e300;
    for (const OutlinePass& pass : passes) {
        auto it = std::find_if(plan.sources.begin(), plan.sources.end(),
                               [&](const StripPlan::Source& s) { return s.path == pass.path; });
        if (it == plan.sources.end()) {
            plan.sources.push_back({pass.path, subpathsOf(*pass.path), 0, {}});
            it = plan.sources.end() - 1;
        }
        it->reach = std::max(it->reach, OutlineReach(pass.pen));
        plan.sourceOf.push_back(size_t(it - plan.sources.begin()));
    }
    for (const StripPlan::Source& s : plan.sources)
        for (const Subpath& sub : s.subpaths) {
            left = std::min(left, sub.left - s.reach);
            right = std::max(right, sub.right + s.reach);
        }
    if (left > right) return plan;
    plan.from = std::max({imageLeft, int(std::floor(left)), fromX});
    plan.to = std::min({imageRight, int(std::ceil(right)) + 1, toX});
    return plan;
}

// How the strips' painters draw: as the caller's painter does.
struct Drawing {
    QPainter::RenderHints hints;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    qreal opacity = 1;
};

Drawing drawingOf(const QPainter& p) { return {p.renderHints(), p.compositionMode(), p.opacity()}; }

// Strokes the passes for which `drawn` holds, strip by strip, onto a 32-bit
// image whose corner lies at `origin` in the paths' coordinates. penOf gives
// the pen a pass is drawn with; with a band height, pass i goes i bands lower.
template <class Drawn, class PenOf>
void strokeStrips(const Drawing& like, QImage& image, QPoint origin, StripPlan& plan,
                  std::span<const OutlinePass> passes, Drawn drawn, PenOf penOf, int band = 0) {
    uchar* bits = image.bits();
    for (int x0 = plan.from; x0 < plan.to; x0 += kStripWidth) {
        const int width = std::min(kStripWidth, plan.to - x0);
        bool any = false;
        for (StripPlan::Source& s : plan.sources) {
            s.part = reaching(*s.path, s.subpaths, s.reach, x0, x0 + width);
            any = any || !s.part.isEmpty();
        }
        if (!any) continue;
        QImage strip(bits + size_t(x0 - origin.x()) * 4, width, image.height(), image.bytesPerLine(),
                     image.format());
        QPainter p(&strip);
        p.setRenderHints(like.hints);
        p.setCompositionMode(like.mode);
        p.setOpacity(like.opacity);
        for (size_t i = 0; i < passes.size(); ++i) {
            const QPainterPath& part = plan.sources[plan.sourceOf[i]].part;
            if (part.isEmpty() || !drawn(i)) continue;
            p.setTransform(QTransform::fromTranslate(-x0, int(i) * band - origin.y()));
            p.strokePath(part, penOf(i));
        }
    }
}

// a * b / 255 on each byte of a pixel, rounded as Qt's raster engine rounds it.
inline uint32_t byteMul(uint32_t x, uint32_t a) {
    uint64_t t = ((uint64_t(x) | (uint64_t(x) << 24)) & 0x00FF00FF00FF00FFull) * a;
    t = (t + ((t >> 8) & 0x00FF00FF00FF00FFull) + 0x0080008000800080ull) >> 8;
    t &= 0x00FF00FF00FF00FFull;
    return uint32_t(t) | uint32_t(t >> 24);
}

// The premultiplied colour the raster engine fills with for a pen's colour.
uint32_t rasterColour(const QColor& colour) {
    QImage one(1, 1, QImage::Format_ARGB32_Premultiplied);
    one.fill(Qt::transparent);
    {
        QPainter p(&one);
        p.fillRect(QRect(0, 0, 1, 1), colour);
    }
    return *reinterpret_cast<const uint32_t*>(one.constBits());
}

// One pass's coverage laid onto the rows and columns of `target` (a part of
// the canvas, in the mask's coordinates) as the raster engine blends a solid
// colour's spans: the opaque colour replaces in proportion, a see-through one
// is laid over.
void blendCoverage(QImage& canvas, QPoint at, const QImage& mask, const QRect& target, uint32_t colour) {
    const bool opaque = (colour >> 24) == 255;
    for (int y = target.top(); y <= target.bottom(); ++y) {
        const uchar* m = mask.constScanLine(y) + target.left();
        auto* d = reinterpret_cast<uint32_t*>(canvas.scanLine(y + at.y())) + target.left() + at.x();
        for (int x = 0; x < target.width(); ++x) {
            const uint32_t c = m[x];
            if (c == 0) continue;
            if (c == 255) {
                d[x] = opaque ? colour : colour + byteMul(d[x], 255 - (colour >> 24));
            } else if (opaque) {
                d[x] = byteMul(colour, c) + byteMul(d[x], 255 - c);
            } else {
                const uint32_t part = byteMul(colour, c);
                d[x] = part + byteMul(d[x], 255 - (part >> 24));
            }
        }
    }
}

// The offset by which moved is path moved by whole pixels; nothing when it is not.
std::optional<QPoint> wholeOffset(const QPainterPath& path, const QPainterPath& moved) {
    const int count = path.elementCount();
    if (count == 0 || count != moved.elementCount()) return std::nullopt;
    const double dx = moved.elementAt(0).x - path.elementAt(0).x, dy = moved.elementAt(0).y - path.elementAt(0).y;
    if (dx != std::floor(dx) || dy != std::floor(dy) || std::abs(dx) > 1e7 || std::abs(dy) > 1e7) return std::nullopt;
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element a = path.elementAt(i), b = moved.elementAt(i);
        if (a.type != b.type || a.x + dx != b.x || a.y + dy != b.y) return std::nullopt;
    }
    return QPoint(int(dx), int(dy));
}

// The same pen but for its colour.
bool samePen(const QPen& a, const QPen& b) {
    return a.widthF() == b.widthF() && a.capStyle() == b.capStyle() && a.joinStyle() == b.joinStyle() &&
           a.miterLimit() == b.miterLimit() && a.style() == b.style() && a.isCosmetic() == b.isCosmetic();
}

}  // namespace

// Round joins and caps reach half the width beyond the path, square caps and
// miters (up to a limit of 2) the whole width; and the antialiased edge.
double OutlineReach(const QPen& Pen) { return Pen.widthF() + 2; }

void StrokeOutlines(QPainter& Canvas, std::span<const OutlinePass> Passes, int FromX, int ToX) {
    if (Passes.empty() || FromX >= ToX) return;
    if (!stripsApply(Canvas, Passes)) {
        const bool ranged = FromX != INT_MIN || ToX != INT_MAX;
        if (ranged) {
            Canvas.save();
            const int from = std::max(FromX, -(1 << 24)), to = std::min(ToX, 1 << 24);
            Canvas.setClipRect(QRect(from, -(1 << 24), to - from, 1 << 25), Qt::IntersectClip);
        }
        for (const OutlinePass& pass : Passes)
            if (pass.path) Canvas.strokePath(*pass.path, pass.pen);
        if (ranged) Canvas.restore();
        return;
    }
    auto* image = static_cast<QImage*>(Canvas.device());
    StripPlan plan = planStrips(Passes, 0, image->width(), FromX, ToX);
    strokeStrips(drawingOf(Canvas), *image, QPoint(0, 0), plan, Passes, [](size_t) { return true; },
                 [&](size_t i) -> const QPen& { return Passes[i].pen; });
}

OutlineCoverage MeasureOutlines(std::span<const OutlinePass> Passes) {
    if (Passes.empty() || !strippable(Passes)) return {};
    const QPainterPath& path = *Passes[0].path;
    double reach = 0;
    for (const OutlinePass& pass : Passes) {
        if (pass.path != &path) return {};
        reach = std::max(reach, OutlineReach(pass.pen));
    }
    if (path.isEmpty()) return {};
    const QRectF b = path.controlPointRect();
    const double left = std::floor(b.left() - reach), top = std::floor(b.top() - reach);
    const double right = std::ceil(b.right() + reach), bottom = std::ceil(b.bottom() + reach);
    // Lyric lines are a few thousand pixels at most; a damaged path is drawn directly.
    if (left < -1e6 || top < -1e6 || right > 1e6 || bottom > 1e6 || right - left > 20000 || bottom - top > 5000)
        return {};
    OutlineCoverage out;
    out.path = path;
    out.area = QRect(QPoint(int(left), int(top)), QPoint(int(right), int(bottom)));
    // The passes to measure, each drawn in opaque white (which leaves each
    // pixel its coverage) into a band of its own of one 32-bit picture, which
    // the raster engine blends faster than an 8-bit one, and one painter per
    // strip draws them all; then kept as 8 bits.
    std::vector<QPen> whites;
    std::vector<size_t> bandOf(Passes.size(), SIZE_MAX);
    for (size_t i = 0; i < Passes.size(); ++i) {
        out.pens.push_back(Passes[i].pen);
        if (hairline(Passes[i].pen)) continue;
        // A solid outline's passes are alike: measured once.
        size_t same = 0;
        while (same < i && (bandOf[same] == SIZE_MAX || !samePen(Passes[same].pen, Passes[i].pen))) ++same;
        if (same < i) {
            bandOf[i] = bandOf[same];
            continue;
        }
        bandOf[i] = whites.size();
        whites.push_back(Passes[i].pen);
        whites.back().setColor(Qt::white);
    }
    const int h = out.area.height();
    // A style at the drawing routines' bounds (a hundred passes of a line a
    // thousand pixels high) would take gigabytes: stroked pass by pass instead.
    if (int64_t(out.area.width()) * h * int64_t(whites.size()) > kMeasuredPixels) return {};
    std::vector<QImage> bands(whites.size());
    if (!whites.empty()) {
        QImage canvas(out.area.width(), h * int(whites.size()), QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        std::vector<OutlinePass> drawn;
        for (const QPen& white : whites) drawn.push_back({&path, white});
        StripPlan plan = planStrips(drawn, out.area.left(), out.area.right() + 1, INT_MIN, INT_MAX);
        Drawing like;
        like.hints = QPainter::Antialiasing;
        strokeStrips(like, canvas, out.area.topLeft(), plan, drawn, [](size_t) { return true; },
                     [&](size_t j) -> const QPen& { return whites[j]; }, h);
        for (size_t b = 0; b < whites.size(); ++b)
            bands[b] = canvas.copy(0, int(b) * h, out.area.width(), h).convertToFormat(QImage::Format_Alpha8);
    }
    for (size_t i = 0; i < Passes.size(); ++i)
        out.masks.push_back(bandOf[i] == SIZE_MAX ? QImage() : bands[bandOf[i]]);
    return out;
}


bool StrokeOutlinesFrom(QPainter& Canvas, std::span<const OutlinePass> Passes, const OutlineCoverage& Coverage) {
    if (Coverage.masks.empty() || Passes.size() != Coverage.masks.size() || !stripsApply(Canvas, Passes)) return false;
    auto* image = static_cast<QImage*>(Canvas.device());
    if (image->format() != QImage::Format_ARGB32_Premultiplied ||
        Canvas.compositionMode() != QPainter::CompositionMode_SourceOver || Canvas.opacity() != 1.0 ||
        !Canvas.testRenderHint(QPainter::Antialiasing))
        return false;
    for (size_t i = 0; i < Passes.size(); ++i)
        if (Passes[i].path != Passes[0].path || !samePen(Passes[i].pen, Coverage.pens[i]) ||
            Passes[i].pen.brush().style() != Qt::SolidPattern)
            return false;
    const std::optional<QPoint> offset = wholeOffset(Coverage.path, *Passes[0].path);
    if (!offset) return false;

    // The thin passes are stroked as StrokeOutlines strokes them, in strips
    // laid out for all the passes; the others are laid down from their coverage.
    StripPlan plan = planStrips(Passes, 0, image->width(), INT_MIN, INT_MAX);
    const QPoint at = Coverage.area.topLeft() + *offset;
    const QRect shown = (Coverage.area.translated(*offset) & image->rect()).translated(-at);
    std::optional<QColor> known;
    uint32_t colour = 0;
    for (size_t i = 0; i < Passes.size(); ++i) {
        if (Coverage.masks[i].isNull()) {
            strokeStrips(drawingOf(Canvas), *image, QPoint(0, 0), plan, Passes, [i](size_t j) { return j == i; },
                         [&](size_t j) -> const QPen& { return Passes[j].pen; });
            continue;
        }
        const QColor c = Passes[i].pen.color();
        if (c.alpha() == 0 || shown.isEmpty()) continue;  // nor does the raster engine draw it
        if (known != c) {
            known = c;
            colour = rasterColour(c);
        }
        blendCoverage(*image, at, Coverage.masks[i], shown, colour);
    }
    return true;
}
