/*
 * Qt widget that plays a transition from the picture it last showed to a new one. Execute calls
 * PrepareImages, which builds OldPic (the previous display, or the background behind the display
 * rectangle) and Pic (the new picture over fColor). Animate then steps the progress, either from a
 * QTimer or in a blocking loop that runs events between steps. Each step goes AdvanceProgress,
 * setProgress, UpdateDisplay and ShowFrame: OldPic is copied into fDisplay, the chosen transition
 * or the custom hook draws over it, and the changed rectangle is repainted at once. The flags
 * fBusy, Stopping and Destroying are shared by these paths and keep re-entrant calls from
 * starting, finishing or signalling a run twice.
 */
#include "effects/view/TransView.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <cstring>
#include <string>
#include <vector>

#include "effects/Compose.h"
#include "effects/Random.h"
#include "effects/view/TransViewLogic.h"
#include "platform/base/ProgramRandom.h"

namespace {

// The effects reach the program's generator through this.
class ProgramEffectRandom final : public effects::EffectRandom {
public:
    uint32_t seed() const override { return ProgramRandom::seed(); }
    void setSeed(uint32_t seed) override { ProgramRandom::setSeed(seed); }
};

// Wraps the image's own pixel memory with its row stride, without copying. The non-const bits()
// detaches a shared QImage first, so drawing never alters other copies. The frame is valid only
// while img keeps that buffer.
effects::Frame32 frameOf(QImage& img) { return {img.bits(), img.bytesPerLine(), img.width(), img.height()}; }
// constBits() does not detach, so reading the incoming picture never forces a copy.
effects::ConstFrame32 constFrameOf(const QImage& img) {
    return {img.constBits(), img.bytesPerLine(), img.width(), img.height()};
}

// Milliseconds since the first call, from a monotonic timer that is started once when first used.
// The value wraps at 2^32, but AdvanceProgress subtracts two ticks as unsigned numbers, so the
// elapsed time stays correct across the wrap.
uint32_t steadyTick() {
    static QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return uint32_t(started.elapsed());
}

// Keeps the application's events running until ms have passed.
void runEventsFor(int ms) {
    // The nested loop processes paints, input and timers while it waits. Handlers can therefore
    // call back into the widget or delete it, which is why Animate re-checks its state after each
    // wait.
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

// The defaults use the monotonic tick and the event-running wait; setTickSource and setPause can
// replace them. The paint handler fills every pixel with the display, the frame or the background,
// so the widget is marked opaque and Qt skips erasing it first.
TTransView::TTransView(QWidget* parent)
    : QWidget(parent), fFrameColor(180, 180, 180), fColor(palette().color(QPalette::Window)),
      Tick(steadyTick), Wait(runEventsFor) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    Timer.setTimerType(Qt::PreciseTimer);
    // In threaded mode each timeout is one step. When the run has reached its end and nothing has
    // ended it meanwhile, the timer stops and the run finishes.
    connect(&Timer, &QTimer::timeout, this, [this] {
        if (!AdvanceProgress() && fBusy) {
            StopTimer();
            FinishTransition();
        }
    });
    resize(100, 100);
}

// Destroying is set before Stop, so FinishTransition skips the completion and stop hooks and
// setPicture does not signal a change.
TTransView::~TTransView() {
    Destroying = true;
    Stop();
}

// An empty callable restores the default rather than leaving the view without a clock or a wait.
void TTransView::setTickSource(TickSource source) { Tick = source ? std::move(source) : TickSource(steadyTick); }
void TTransView::setPause(Pause pause) { Wait = pause ? std::move(pause) : Pause(runEventsFor); }

// ---- properties ----

void TTransView::setBgMode(TBackgroundMode mode) {
    if (mode == fBgMode) return;
    fBgMode = mode;
    // Without a background picture the mode has no visible effect, because PaintBackground then
    // falls back to plain colour.
    if (!fBgPicture.isNull()) BackgroundChanged();
}

void TTransView::setBgPicture(const QImage& picture) {
    fBgPicture = picture;
    if (fBgMode != bmNone) BackgroundChanged();
}

// When the run started from the background rather than a previous picture, OldPic is rebuilt so
// the frames blend from the new background.
void TTransView::BackgroundChanged() {
    if (DynamicOldPic && !OldPic.isNull()) BuildDynamicOldPic();
    update();
}

void TTransView::setPicture(const QImage& picture) {
    fPicture = picture;
    if (!Destroying) DoChange();
}

void TTransView::setCenter(bool value) {
    if (value == fCenter) return;
    fCenter = value;
    CalculateRect();
    if (!fDisplay.isNull()) update();
}

void TTransView::setStretch(bool value) {
    if (value == fStretch) return;
    fStretch = value;
    CalculateRect();
    if (!fDisplay.isNull()) update();
}

void TTransView::setProportional(bool value) {
    if (value == fProportional) return;
    fProportional = value;
    CalculateRect();
    if (!fDisplay.isNull()) update();
}

void TTransView::setFrameColor(const QColor& color) {
    if (color == fFrameColor) return;
    fFrameColor = color;
    if (fFrameWidth > 0 && !fDisplay.isNull()) update();
}

void TTransView::setFrameWidth(int width) {
    // Negative widths become 0. The layout is recomputed only when something is shown;
    // PrepareImages recomputes it anyway before a new display is drawn.
    width = std::max(0, width);
    if (width == fFrameWidth) return;
    fFrameWidth = width;
    if (!fDisplay.isNull()) {
        CalculateRect();
        update();
    }
}

void TTransView::setColor(const QColor& color) {
    fColor = color;
    update();
}

void TTransView::setStep(uint16_t step) { fStep = effects::ClampedStep(step); }

void TTransView::setStyle(effects::TShowStyle style) {
    // Out-of-range numbers are ignored. Style 0 is accepted and hands the drawing to DoCustomDraw.
    if (style == fStyle || style < 0 || style > effects::TransitionCount) return;
    fStyle = style;
    RecomposeWhilePaused();
}

// Applies only while a manual run is paused and not being stopped: no timer will redraw then, so
// the frame for the current progress is rebuilt and shown at once. Returns whether that happened.
bool TTransView::RecomposeWhilePaused() {
    if (!(fBusy && fManual && !Stopping)) return false;
    UpdateDisplay();
    ShowFrame();
    return true;
}

QString TTransView::StyleName() const {
    // setStyle keeps fStyle within 0..TransitionCount, so the index is always valid; style 0
    // yields "Custom".
    const auto name = effects::TransitionEffects[size_t(fStyle)].Name;
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

void TTransView::setStyleName(const QString& name) {
    // style starts as fStyle, so a name that is not found changes nothing.
    effects::TShowStyle style = fStyle;
    if (effects::LookupTransitionName(name.toStdString(), style)) setStyle(style);
}

void TTransView::GetStyleNames(QStringList& list) {
    std::vector<std::string> names;
    effects::AppendTransitionNames(names);
    for (const auto& n : names) list << QString::fromStdString(n);
}

void TTransView::setManual(bool value) {
    if (value == fManual) return;
    fManual = value;
    StopTimer();
    // Switching mode always cancels the timer. When idle, the progress goes back to its starting
    // value: 100 in reverse, 0 otherwise. During a run, turning manual off resumes the animation;
    // turning it on leaves the frame at its current progress.
    if (!fBusy)
        fProgress = fReverse ? 100 : 0;
    else if (!fManual)
        Animate();
}

void TTransView::Clear() {
    // Does nothing during a run or when nothing is shown.
    if (fBusy || fDisplay.isNull()) return;
    fDisplay = QImage();
    PicRect = QRect();
    fDisplayRect = QRect();
    update();
}

// ---- geometry and painting ----

void TTransView::CalculateRect() {
    effects::DisplayLayout layout;
    layout.ClientWidth = width();
    layout.ClientHeight = height();
    layout.FrameWidth = fFrameWidth;
    layout.PictureWidth = PicRect.width();
    layout.PictureHeight = PicRect.height();
    layout.Center = fCenter;
    layout.Stretch = fStretch;
    layout.Proportional = fProportional;
    const effects::ViewRect r = effects::ComputeDisplayRect(layout);
    fDisplayRect = QRect(r.Left, r.Top, r.Width, r.Height);
    if (DynamicOldPic && !OldPic.isNull()) BuildDynamicOldPic();
}

// Renders the widget's background into an image the size of the display rectangle, shifted so it
// matches what surrounds that rectangle. That image is then scaled into OldPic's full picture
// area. For example, a 200x150 display showing a 400x300 picture gets its background doubled.
void TTransView::BuildDynamicOldPic() {
    // What the background looks like behind the display rectangle, so that a
    // run that does not draw over a previous picture starts from it.
    if (fDisplayRect.width() > 0 && fDisplayRect.height() > 0) {
        QImage behind(fDisplayRect.size(), QImage::Format_RGB32);
        {
            QPainter p(&behind);
            p.translate(-fDisplayRect.topLeft());
            PaintBackground(p, rect());
        }
        QPainter p(&OldPic);
        p.drawImage(PicRect, behind);
    } else {
        OldPic.fill(fColor);
    }
    // A paused manual run picks up the new starting picture immediately.
    RecomposeWhilePaused();
}

void TTransView::PaintBackground(QPainter& painter, const QRect& rect) {
    if (rect.isEmpty()) return;
    // A null picture counts as no background, whatever mode is set.
    const TBackgroundMode mode = fBgPicture.isNull() ? bmNone : fBgMode;
    switch (mode) {
    case bmTiled: {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
        const int tw = fBgPicture.width(), th = fBgPicture.height();
        // Only the tiles that meet both the clip and rect are drawn.
        const QRect area = painter.clipBoundingRect().toAlignedRect().intersected(rect);
        // The first tile lines up with the rectangle's corner.
        const int x0 = area.left() - (area.left() - rect.left()) % tw;
        const int y0 = area.top() - (area.top() - rect.top()) % th;
        for (int y = y0; y <= area.bottom(); y += th)
            for (int x = x0; x <= area.right(); x += tw) painter.drawImage(x, y, fBgPicture);
        painter.restore();
        break;
    }
    case bmStretched:
        painter.drawImage(rect, fBgPicture);
        break;
    case bmCentered: {
        const QRect pic(rect.left() + (rect.width() - fBgPicture.width()) / 2,
                        rect.top() + (rect.height() - fBgPicture.height()) / 2, fBgPicture.width(),
                        fBgPicture.height());
        painter.drawImage(pic.topLeft(), fBgPicture);
        painter.save();
        // The colour fills only around the centred picture so it does not paint over it.
        painter.setClipRegion(QRegion(rect).subtracted(QRegion(pic)), Qt::IntersectClip);
        painter.fillRect(rect, fColor);
        painter.restore();
        break;
    }
    case bmNone:
        painter.fillRect(rect, fColor);
        break;
    }
}

void TTransView::PaintDisplay(QPainter& painter) {
    if (fDisplay.isNull()) {
        PaintBackground(painter, rect());
        return;
    }
    // Scales the whole picture area PicRect of fDisplay into fDisplayRect.
    painter.drawImage(fDisplayRect, fDisplay, PicRect);
    QRect r = fDisplayRect;
    if (fFrameWidth > 0) {
        r.adjust(-fFrameWidth, -fFrameWidth, fFrameWidth, fFrameWidth);
        painter.save();
        painter.setClipRegion(QRegion(r).subtracted(QRegion(fDisplayRect)), Qt::IntersectClip);
        painter.fillRect(r, fFrameColor);
        painter.restore();
    }
    painter.save();
    // The background is clipped away from the display and its frame, so every pixel is painted
    // exactly once, as the opaque attribute requires.
    painter.setClipRegion(QRegion(rect()).subtracted(QRegion(r)), Qt::IntersectClip);
    PaintBackground(painter, rect());
    painter.restore();
}

void TTransView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintDisplay(painter);
}

void TTransView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    CalculateRect();
    if (!fDisplay.isNull()) update();
}

void TTransView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    emit OnMouseEnter();
}

void TTransView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    emit OnMouseLeave();
}

// ---- playing ----

void TTransView::Execute() {
    if (fPicture.isNull() || fBusy) return;
    fBusy = true;
    // If preparation or the first animation throws, both working images are dropped and the view
    // is marked idle before the exception is passed on.
    try {
        PrepareImages();
        // A manual run just waits for setProgress.
        if (!fManual && !Stopping) Animate();
    } catch (...) {
        Pic = QImage();
        OldPic = QImage();
        fBusy = false;
        throw;
    }
}

void TTransView::PrepareImages() {
    const QSize size = fPicture.size();
    // OldPic reuses the previous display only when overdrawing is on and the size matches.
    // Otherwise a new image is marked dynamic, and CalculateRect below replaces its fill with the
    // background.
    if (!fOverDraw || fDisplay.isNull() || fDisplay.size() != size) {
        DynamicOldPic = true;
        OldPic = QImage(size, QImage::Format_RGB32);
        OldPic.fill(fColor);  // replaced by the background below
    } else {
        DynamicOldPic = false;
        OldPic = fDisplay.convertToFormat(QImage::Format_RGB32);
    }
    Pic = QImage(size, QImage::Format_RGB32);
    Pic.fill(fColor);
    {
        QPainter p(&Pic);
        // Transparent parts of the picture show fColor, and the result is always RGB32.
        p.drawImage(0, 0, fPicture);
    }
    // The same for every frame of this run, and new for the next picture.
    PatternKey = uint32_t(Pic.cacheKey() ^ (Pic.cacheKey() >> 32));
    fDisplay = QImage(size, QImage::Format_RGB32);
    PicRect = QRect(QPoint(0, 0), size);
    CalculateRect();
    // The display starts as an exact copy of OldPic, which is the frame at progress 0.
    fDisplay = OldPic.copy();
    fProgress = fReverse ? 100 : 0;
    update();
    DoStart(&Pic, &OldPic);
}

void TTransView::Animate() {
    // The first increment is counted from now rather than from an earlier run.
    LastUpdateTime = Tick();
    if (fThreaded) {
        StartTimer();
        return;
    }
    // A handler may delete the control while events run between steps.
    QPointer<TTransView> alive(this);
    for (;;) {
        const bool goesOn = AdvanceProgress();
        if (!alive) return;
        if (!goesOn || fManual || Stopping || !fBusy) break;
        Wait(fDelay);
        if (!alive) return;
        if (fManual || Stopping || !fBusy) break;
    }
    // Finishes when the progress reached its end or a stop was requested. A break caused by
    // switching to manual leaves the run busy and paused.
    if (fBusy && (Stopping || !fManual)) FinishTransition();
}

bool TTransView::AdvanceProgress() {
    const uint32_t now = Tick();
    // Unsigned subtraction gives the elapsed milliseconds even across a tick wrap.
    const int32_t d = effects::ProgressIncrement(fStep, fDelay, fExactTiming, now - LastUpdateTime);
    LastUpdateTime = now;
    setProgress(effects::NextProgress(fProgress, d, fReverse));
    // Read again: a progress handler may have turned the run round.
    return effects::RunGoesOn(fProgress, fReverse);
}

void TTransView::setProgress(effects::TPercent value) {
    // Values are clamped to 0..100, so 130 becomes 100. Nothing happens when idle or when the
    // value is unchanged, so no hook fires twice for the same value.
    value = std::clamp(value, 0, 100);
    if (!fBusy || value == fProgress) return;
    fProgress = value;
    UpdateDisplay();
    ShowFrame();
    DoProgress();
}

void TTransView::ShowFrame() {
    // Paints synchronously, not through the queued update(), so every step becomes visible even
    // inside the blocking loop.
    if (isVisible()) repaint(fDisplayRect);
}

void TTransView::UpdateDisplay() {
    if (OldPic.isNull() || Pic.isNull()) return;
    if (fDisplay.size() != OldPic.size() || fDisplay.format() != QImage::Format_RGB32)
        fDisplay = QImage(OldPic.size(), QImage::Format_RGB32);
    const size_t rowBytes = size_t(OldPic.width()) * 4;
    // Copies row by row because each row may be padded beyond width times 4 bytes, and every frame
    // starts again from OldPic.
    for (int y = 0; y < OldPic.height(); ++y) std::memcpy(fDisplay.scanLine(y), OldPic.constScanLine(y), rowBytes);
    DoBeforeNewFrame(&Pic, &fDisplay);
    // Style 0 uses the custom hook only strictly between 0 and 100; at either end it also goes
    // through DrawTransition.
    if (fStyle == 0 && fProgress > 0 && fProgress < 100) {
        DoCustomDraw(&Pic, &fDisplay);
    } else {
        // Built for each frame; the context only refers to it for the length of this call.
        ProgramEffectRandom random;
        const effects::EffectContext context{PatternKey, random};
        effects::DrawTransition(frameOf(fDisplay), constFrameOf(Pic), effects::TransitionEffects[size_t(fStyle)].Proc,
                                fProgress, context);
    }
    DoAfterNewFrame(&Pic, &fDisplay);
}

void TTransView::FinishTransition() {
    // Cleared first, so handlers called from the hooks see the view as idle and may start a new
    // run.
    fBusy = false;
    Pic = QImage();
    OldPic = QImage();
    if (Destroying) return;
    if (!Stopping) DoComplete();
    DoStop();
}

void TTransView::Stop() {
    if (!fBusy || Stopping) return;
    // Stopping suppresses the completion hook and blocks re-entry, and it is reset even when
    // finishing throws.
    Stopping = true;
    try {
        StopTimer();
        FinishTransition();
    } catch (...) {
        Stopping = false;
        throw;
    }
    Stopping = false;
}

void TTransView::StartTimer() {
    if (Timer.isActive()) return;
    // Raises fDelay itself to at least 1 ms, so the change stays for later runs.
    if (fDelay < 1) fDelay = 1;  // the timer's shortest period
    Timer.start(fDelay);
}

void TTransView::StopTimer() { Timer.stop(); }
