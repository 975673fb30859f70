#include "slideshow/lyrics/OutlineStrokes.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kStripWidth = 64;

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

bool stripsApply(QPainter& p, std::span<const OutlinePass> passes) {
    QPaintDevice* device = p.device();
    if (!device || device->devType() != QInternal::Image) return false;
    const auto* image = static_cast<const QImage*>(device);
    if (image->depth() != 32 || !image->isDetached() || image->devicePixelRatio() != 1.0) return false;
    if (!p.deviceTransform().isIdentity() || p.hasClipping()) return false;
    for (const OutlinePass& pass : passes)
        if (!pass.path || pass.pen.isCosmetic() || pass.pen.widthF() <= 0 || pass.pen.style() != Qt::SolidLine ||
            pass.pen.miterLimit() > 2)
            return false;
    return true;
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

    // Each distinct path once, with how far its widest pen reaches beyond it
    // (half the width for the round caps and joins, and the antialiased edge).
    struct Source {
        const QPainterPath* path;
        std::vector<Subpath> subpaths;
        double reach = 0;
        QPainterPath part;  // the strip's subpaths
    };
    std::vector<Source> sources;
    std::vector<size_t> sourceOf;
    double left = 1e300, right = -1e300;
    for (const OutlinePass& pass : Passes) {
        auto it = std::find_if(sources.begin(), sources.end(), [&](const Source& s) { return s.path == pass.path; });
        if (it == sources.end()) {
            sources.push_back({pass.path, subpathsOf(*pass.path), 0, {}});
            it = sources.end() - 1;
        }
        it->reach = std::max(it->reach, OutlineReach(pass.pen));
        sourceOf.push_back(size_t(it - sources.begin()));
    }
    for (const Source& s : sources)
        for (const Subpath& sub : s.subpaths) {
            left = std::min(left, sub.left - s.reach);
            right = std::max(right, sub.right + s.reach);
        }
    if (left > right) return;

    const int from = std::max({0, int(std::floor(left)), FromX});
    const int to = std::min({image->width(), int(std::ceil(right)) + 1, ToX});
    uchar* bits = image->bits();
    for (int x0 = from; x0 < to; x0 += kStripWidth) {
        const int width = std::min(kStripWidth, to - x0);
        bool any = false;
        for (Source& s : sources) {
            s.part = reaching(*s.path, s.subpaths, s.reach, x0, x0 + width);
            any = any || !s.part.isEmpty();
        }
        if (!any) continue;
        QImage strip(bits + size_t(x0) * 4, width, image->height(), image->bytesPerLine(), image->format());
        QPainter p(&strip);
        p.setRenderHints(Canvas.renderHints());
        p.setCompositionMode(Canvas.compositionMode());
        p.setOpacity(Canvas.opacity());
        p.translate(-x0, 0);
        for (size_t i = 0; i < Passes.size(); ++i) {
            const QPainterPath& part = sources[sourceOf[i]].part;
            if (!part.isEmpty()) p.strokePath(part, Passes[i].pen);
        }
    }
}
