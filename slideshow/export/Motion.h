#pragma once
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <optional>

// Motion of a picture while it is on screen: push (zoom in), pull (zoom out) or
// pan. The window arithmetic is kept apart from the drawing so that it can be
// checked on its own: every window is a rectangle in the picture's own pixels.
namespace Motion {

// Where a w x h picture stands in a W x H frame, keeping its shape.
QRect fittedRectangle(int W, int H, int w, int h);

// True when the picture is at least as wide as the frame (W/H <= w/h).
bool atLeastAsWide(int W, int H, int w, int h);

// True when the two shapes differ by more than 0.0001, so the frame needs its background.
bool shapesDiffer(int W, int H, int w, int h);

// The part of the picture cut away by a zoom (q), during the transition
// (T = 0: the start state) and during the display.
double zoomTransitionCut(bool Push, double p, int T, double PERate);
double zoomDisplayCut(bool Push, double p, int T);

// The zoom window ((1 - q) w x (1 - q) h) anchored by Direction 0..8.
QRectF zoomWindow(double q, int Direction, int w, int h);

// The pan window (0.9 w x 0.9 h) for frame p of a display of T frames after a
// transition of E frames; none for direction 0 or above 8.
std::optional<QRectF> panWindow(int Direction, double p, int T, int E, bool InTransition, bool wide, int w, int h);

}  // namespace Motion

// Draws the source rectangle of Source into the destination rectangle, smoothly.
// Only the part of the source rectangle that lies inside Source is drawn, into
// the matching part of the destination; the rest of Dest is left untouched.
// streamed: Dest is read back only after much else has been drawn, so an
// opaque picture is written past the caches (the same pixels).
void DrawImageRegion(QImage& Dest, const QImage& Source, const QRectF& dest, const QRectF& source,
                     bool streamed = false);

// The incoming picture (`OringeSource`) and what the producer tells it each frame.
// The picture is decoded once; for drawing, a copy reduced to a little more than
// the fitted size is kept, so a frame costs the same whatever the picture's size.
class PictureMotion {
public:
    // Producer state read by every call.
    int FEffectRepeats = 1;  // transition length in frames
    double PERate = 1.0;     // FPictureRepeats / FEffectRepeats
    bool BackgroundEnabled = false;
    QImage BackgroundBitmap;  // frame size
    // The frames drawn are read back only after the next ones (the encoder's
    // slots): the picture and black bands are written past the caches.
    bool StreamFrames = false;

    // The picture at its own size; a null image makes every frame background only.
    void setSource(const QImage& OringeSource);
    const QImage& OringeSource() const { return source_; }

    // Each draws one frame of the motion into Dest and tells whether it set
    // every pixel of Dest (false: some keep what Dest held before).
    bool ZoomTransitionFrame(bool Push, QImage& Dest, double p, int T, int Direction);
    bool ZoomDisplayFrame(bool Push, QImage& Dest, double p, int T, int Direction);
    bool PanFrame(QImage& Dest, int T, double p, int Direction, bool InTransition);

private:
    bool compose(QImage& Dest, const std::optional<QRectF>& window);
    // The background (or black) over Dest, except inside keep.
    void paintBackground(QImage& Dest, const QRect& keep) const;
    void prepareFor(const QSize& frame);

    QImage source_;
    QImage reduced_;
    QSize reducedFor_;
};
