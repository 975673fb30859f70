#include "slideshow/export/Motion.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "effects/Resample.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define ZR_MOTION_STREAM 1
#endif

namespace {

// A zoom never shows less than a tenth of the picture: a pull whose transition
// is much longer than its display would otherwise ask for an empty window.
constexpr double kMaxCut = 0.9;

// The reduced copy keeps this many picture pixels per frame pixel of the fitted
// rectangle: the windows (0.8..0.9 of the picture in ordinary use) then shrink
// it by less than 1.5, where smooth interpolation loses no detail.
constexpr double kReducedScale = 1.5;

// Rows of the frame drawn at once by a moving picture: fewer than the painter
// hands to its thread pool.
constexpr int kBandRows = 64;

int even(std::int64_t x) { return int(x / 2 * 2); }

// One colour over a run of pixels; streamed: past the caches where the run allows.
void fillPixels(QRgb* row, int count, QRgb colour, bool streamed) {
    int i = 0;
#ifdef ZR_MOTION_STREAM
    if (streamed) {
        for (; i < count && reinterpret_cast<uintptr_t>(row + i) % 16; ++i) row[i] = colour;
        const __m128i four = _mm_set1_epi32(int(colour));
        for (; i + 4 <= count; i += 4) _mm_stream_si128(reinterpret_cast<__m128i*>(row + i), four);
    }
#else
    (void)streamed;
#endif
    std::fill(row + i, row + count, colour);
}

bool finite(const QRectF& r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

}  // namespace

namespace Motion {

bool atLeastAsWide(int W, int H, int w, int h) { return std::int64_t(W) * h <= std::int64_t(w) * H; }

QRect fittedRectangle(int W, int H, int w, int h) {
    if (W < 1 || H < 1 || w < 1 || h < 1) return QRect();
    if (atLeastAsWide(W, H, w, h)) {
        const int hf = int(std::int64_t(h) * W / w);
        return QRect(0, (H - even(hf)) / 2, W, hf);
    }
    const int wf = int(std::int64_t(w) * H / h);
    return QRect((W - even(wf)) / 2, 0, wf, H);
}

bool shapesDiffer(int W, int H, int w, int h) {
    if (W < 1 || H < 1 || w < 1 || h < 1) return true;
    return std::fabs(double(W) / H - double(w) / h) > 0.0001;
}

double zoomTransitionCut(bool Push, double p, int T, double PERate) {
    if (T <= 0) return 0.1;
    if (Push) return p / (50.0 * T);
    if (!(std::isfinite(PERate) && PERate > 0)) PERate = 1.0;
    return p / (T * PERate * 10.0) + 0.1;
}

double zoomDisplayCut(bool Push, double p, int T) {
    const double part = T > 0 ? p / (10.0 * T) : 0.0;
    return Push ? part + 0.02 : part;
}

QRectF zoomWindow(double q, int Direction, int w, int h) {
    if (!std::isfinite(q)) q = 0;
    q = std::min(q, kMaxCut);
    const double cx = w * q, cy = h * q;
    double x = 0, y = 0;
    switch (Direction) {
    case 1: y = cy; break;                  // bottom-left
    case 2: x = cx; y = cy; break;          // bottom-right
    case 3: x = cx; break;                  // top-right
    case 4: x = cx / 2; y = cy / 2; break;  // centre
    case 5: y = cy / 2; break;              // left
    case 6: x = cx / 2; y = cy; break;      // bottom
    case 7: x = cx; y = cy / 2; break;      // right
    case 8: x = cx / 2; break;              // top
    default: break;                         // top-left
    }
    return QRectF(x, y, (1 - q) * w, (1 - q) * h);
}

std::optional<QRectF> panWindow(int Direction, double p, int T, int E, bool InTransition, bool wide, int w, int h) {
    if (Direction < 1 || Direction > 8) return std::nullopt;
    const double t = 10.0 * std::max(T, 1);
    // One tenth of D over the display, at the same speed through the transition.
    auto forward = [&](double D) { return InTransition ? -D * (E - p) / t : D * p / t; };
    auto backward = [&](double D) { return InTransition ? D / 10 + D * (E - p) / t : D * (std::max(T, 1) - p) / t; };
    const double diagonal = wide ? h : w;
    const double midX = w / 20.0, midY = h / 20.0;
    double x = 0, y = 0;
    switch (Direction) {
    case 1: x = forward(diagonal); y = forward(diagonal); break;
    case 2: x = forward(w); y = midY; break;
    case 3: x = forward(h); y = backward(h); break;
    case 4: x = midX; y = backward(h); break;
    case 5: x = backward(diagonal); y = backward(diagonal); break;
    case 6: x = backward(w); y = midY; break;
    case 7: x = backward(h); y = forward(h); break;
    case 8: x = midX; y = forward(h); break;
    }
    return QRectF(x, y, 0.9 * w, 0.9 * h);
}

}  // namespace Motion

void DrawImageRegion(QImage& Dest, const QImage& Source, const QRectF& dest, const QRectF& source, bool streamed) {
    if (Dest.isNull() || Source.isNull() || !finite(dest) || !finite(source)) return;
    if (dest.width() <= 0 || dest.height() <= 0 || source.width() <= 0 || source.height() <= 0) return;
    const QRectF inside = source & QRectF(0, 0, Source.width(), Source.height());
    if (inside.width() <= 0 || inside.height() <= 0) return;
    const double kx = dest.width() / source.width(), ky = dest.height() / source.height();
    const QRectF target(dest.x() + (inside.x() - source.x()) * kx, dest.y() + (inside.y() - source.y()) * ky,
                        inside.width() * kx, inside.height() * ky);
    // An opaque picture is filtered by the program's own resampler, straight
    // into the frame's memory (the painter's bilinear filter gives the same
    // pixels within a few levels, at about twice the processor time).
    const bool frame32 = Dest.format() == QImage::Format_RGB32 || Dest.format() == QImage::Format_ARGB32_Premultiplied;
    if (frame32 && Source.format() == QImage::Format_RGB32) {
        effects::ResampleBilinear({Dest.bits(), Dest.bytesPerLine(), Dest.width(), Dest.height()},
                                  {Source.constBits(), Source.bytesPerLine(), Source.width(), Source.height()},
                                  {dest.x(), dest.y(), dest.width(), dest.height()},
                                  {source.x(), source.y(), source.width(), source.height()},
                                  effects::ResampleWay::Best, streamed);
        return;
    }
    // A picture with transparency is laid over the frame by the painter. It
    // splits a draw over many rows among its own thread pool, and for a
    // frame-sized picture the hand-offs cost more processor time than the work
    // they share (about a third of the draw). Bands of rows too short for it
    // to split are drawn here one after the other, to the same pixels.
    if (!frame32 || Dest.height() <= kBandRows) {
        QPainter p(&Dest);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, Source, inside);
        return;
    }
    const double rows = Dest.height();
    const int top = int(std::clamp(std::floor(target.top()), 0.0, rows));
    const int bottom = int(std::clamp(std::ceil(target.bottom()), 0.0, rows));
    uchar* bits = Dest.bits();
    for (int y = top; y < bottom; y += kBandRows) {
        QImage band(bits + qsizetype(y) * Dest.bytesPerLine(), Dest.width(), std::min(kBandRows, bottom - y),
                    Dest.bytesPerLine(), Dest.format());
        QPainter p(&band);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target.translated(0, -y), Source, inside);
    }
}

void PictureMotion::setSource(const QImage& OringeSource) {
    source_ = OringeSource;
    if (source_.format() != QImage::Format_RGB32 && source_.format() != QImage::Format_ARGB32_Premultiplied)
        source_ = source_.convertToFormat(source_.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                    : QImage::Format_RGB32);
    reduced_ = QImage();
    reducedFor_ = QSize();
}

void PictureMotion::prepareFor(const QSize& frame) {
    if (reducedFor_ == frame && !reduced_.isNull()) return;
    reducedFor_ = frame;
    const QRect fitted = Motion::fittedRectangle(frame.width(), frame.height(), source_.width(), source_.height());
    const double f = kReducedScale * std::max(double(fitted.width()) / source_.width(),
                                              double(fitted.height()) / source_.height());
    if (f >= 1.0 || fitted.isEmpty()) {
        reduced_ = source_;
        return;
    }
    const QSize size(std::max(1, int(std::ceil(source_.width() * f))), std::max(1, int(std::ceil(source_.height() * f))));
    reduced_ = source_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool PictureMotion::compose(QImage& Dest, const std::optional<QRectF>& window) {
    if (Dest.isNull()) return false;
    const int W = Dest.width(), H = Dest.height();
    const int w = source_.width(), h = source_.height();

    // A window reaching outside the picture would leave stale pixels where
    // nothing is drawn, so the frame gets its background then too.
    const bool leaves = window && !source_.isNull() &&
                        !QRectF(-1e-6, -1e-6, w + 2e-6, h + 2e-6).contains(*window);
    const bool background = source_.isNull() || Motion::shapesDiffer(W, H, w, h) || leaves;
    const QRect fitted = Motion::fittedRectangle(W, H, w, h);
    // An opaque picture whose window lies inside it covers its fitted
    // rectangle: the background is needed around it only.
    const bool covers = window && !source_.isNull() && !leaves && !source_.hasAlphaChannel();
    if (background) paintBackground(Dest, covers ? fitted : QRect());
#ifdef ZR_MOTION_STREAM
    // The streamed bands are seen by other threads before the frame is handed on.
    if (background && StreamFrames) _mm_sfence();
#endif
    if (!window || source_.isNull()) return background;

    prepareFor(Dest.size());
    const double sx = double(reduced_.width()) / w, sy = double(reduced_.height()) / h;
    const QRectF src(window->x() * sx, window->y() * sy, window->width() * sx, window->height() * sy);
    DrawImageRegion(Dest, reduced_, QRectF(fitted), src, StreamFrames);
    return background || (covers && fitted == Dest.rect());
}

void PictureMotion::paintBackground(QImage& Dest, const QRect& keep) const {
    const QRect whole = Dest.rect();
    const bool sameSize = BackgroundEnabled && BackgroundBitmap.size() == Dest.size() &&
                          BackgroundBitmap.format() == Dest.format() && Dest.depth() == 32;
    if ((!BackgroundEnabled || BackgroundBitmap.isNull() || sameSize) && Dest.depth() == 32) {
        // Row by row around keep: black, or the background's own pixels.
        const QRect inner = keep & whole;
        for (int y = 0; y < Dest.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(Dest.scanLine(y));
            const QRgb* from = sameSize ? reinterpret_cast<const QRgb*>(BackgroundBitmap.constScanLine(y)) : nullptr;
            auto paint = [&](int x0, int x1) {
                if (from)
                    std::copy(from + x0, from + x1, row + x0);
                else
                    fillPixels(row + x0, x1 - x0, qRgb(0, 0, 0), StreamFrames);
            };
            if (inner.isEmpty() || y < inner.top() || y > inner.bottom()) {
                paint(0, Dest.width());
            } else {
                paint(0, inner.left());
                paint(inner.right() + 1, Dest.width());
            }
        }
        return;
    }
    QPainter p(&Dest);
    if (!keep.isEmpty()) p.setClipRegion(QRegion(whole).subtracted(QRegion(keep)));
    if (!BackgroundEnabled || BackgroundBitmap.isNull()) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(whole, Qt::black);
    } else if (BackgroundBitmap.size() == Dest.size()) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, BackgroundBitmap);
    } else {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(whole, BackgroundBitmap);
    }
}

bool PictureMotion::ZoomTransitionFrame(bool Push, QImage& Dest, double p, int T, int Direction) {
    const double q = Motion::zoomTransitionCut(Push, p, T, PERate);
    return compose(Dest, Motion::zoomWindow(q, Direction, source_.width(), source_.height()));
}

bool PictureMotion::ZoomDisplayFrame(bool Push, QImage& Dest, double p, int T, int Direction) {
    const double q = Motion::zoomDisplayCut(Push, p, T);
    return compose(Dest, Motion::zoomWindow(q, Direction, source_.width(), source_.height()));
}

bool PictureMotion::PanFrame(QImage& Dest, int T, double p, int Direction, bool InTransition) {
    const int w = source_.width(), h = source_.height();
    const bool wide = Motion::atLeastAsWide(Dest.width(), Dest.height(), w, h);
    return compose(Dest, Motion::panWindow(Direction, p, T, FEffectRepeats, InTransition, wide, w, h));
}
