/*
 * Shows encoder frames in a black tab page that it adds to a page control, which it gets from a
 * callback on each use. paintFrame may be called from any thread. Off the GUI thread it blocks
 * until the GUI thread has run paintOnGuiThread. That method limits painting to one frame per
 * kPreviewInterval and builds a fresh page whenever the control differs from the one last used. It
 * hands PreviewImage a copy of the frame and places the image inside the page with imageRect.
 * close and the destructor release the page on the GUI thread.
 */
#include "slideshow/ui/output/PreviewPage.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QPalette>
#include <QTabWidget>
#include <QThread>
#include <chrono>
#include <cmath>

PreviewImage::PreviewImage(QWidget* parent) : QWidget(parent) {
    // paintEvent covers every pixel, with black or with the stretched image, so Qt need not erase
    // the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PreviewImage::setFrame(QImage frame) {
    frame_ = std::move(frame);
    update();
}

void PreviewImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (frame_.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The image is stretched over the whole widget; the aspect ratio comes from the geometry that
    // imageRect gives the widget.
    painter.drawImage(rect(), frame_);
}

namespace {

// Tells the previewer when its page is shown again (its on-show handler).
class ShowWatcher : public QObject {
public:
    // Parented to the page, so the watcher is deleted together with it.
    ShowWatcher(QWidget* page, std::function<void(QWidget*)> onShow) : QObject(page), onShow_(std::move(onShow)) {
        page->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && onShow_) onShow_(static_cast<QWidget*>(watched));
        // Returning false lets the Show event still reach the page.
        return false;
    }

private:
    std::function<void(QWidget*)> onShow_;
};

int64_t steadyMicroseconds() {
    using namespace std::chrono;
    // Microseconds, the unit of kPreviewInterval (100000 µs, so at most ten painted frames a
    // second).
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

PreviewPage::PreviewPage(PageControlSource pageControl, TabSheetShowEvent onShow, QString hint, Clock clock)
    : FPagectrl(std::move(pageControl)),
      Ffn(std::move(hint)),
      FTabSheetShowEvent(std::move(onShow)),
      clock_(clock ? std::move(clock) : Clock(steadyMicroseconds)) {}

PreviewPage::~PreviewPage() { close(); }

QRect PreviewPage::imageRect(QSize frame, QSize page) {
    const double w = frame.width(), h = frame.height();
    const int W = page.width(), H = page.height();
    // An empty or negative frame size fills the whole page.
    if (w <= 0 || h <= 0) return QRect(0, 0, W, H);
    // std::nearbyint rounds halves to even under the default rounding mode.
    if (w / h <= 16.0 / 9.0) {
        // Frame no wider than 16:9 gets full height: 1440x1080 in a 640x360 page gives width 480
        // and x 80, so QRect(80,0,480,360).
        const int width = static_cast<int>(std::nearbyint(w * H / h));
        return QRect((W - width) / 2, 0, width, H);
    }
    // Wider frames get full width: 2560x1080 in 640x360 gives height 270 and y 45.
    const int height = static_cast<int>(std::nearbyint(h * W / w));
    return QRect(0, (H - height) / 2, W, height);
}

bool PreviewPage::paintFrame(encoder::FrameView frame, int64_t frameNumber, int64_t pts) {
    if (FClosed) return false;
    QCoreApplication* app = QCoreApplication::instance();
    // Invoking with a blocking connection from the GUI thread itself would deadlock, hence the
    // direct call there; elsewhere the caller waits, so the captured frame stays valid.
    if (!app || QThread::currentThread() == app->thread()) return paintOnGuiThread(frame, frameNumber, pts);
    bool open = false;
    QMetaObject::invokeMethod(
        app, [&] { open = paintOnGuiThread(frame, frameNumber, pts); }, Qt::BlockingQueuedConnection);
    return open;
}

bool PreviewPage::paintOnGuiThread(const encoder::FrameView& frame, int64_t frameNumber, int64_t pts) {
    if (FClosed) return false;
    // A page made earlier whose window has gone: nothing left to paint into.
    if (madePage_ && FPagectrlUsed.isNull()) {
        FClosed = true;
        return false;
    }
    const int64_t now = clock_();
    // Skipped frames still return true, so the encoder keeps sending: last shown at 1,000,000 and
    // now 1,050,000 gives 50,000 < 100,000, so the frame is skipped.
    if (shownOnce_ && now - lastShown_ < kPreviewInterval) return true;

    QTabWidget* pageControl = FPagectrl ? FPagectrl() : nullptr;
    if (!pageControl) return true;  // no window yet: nothing to show it in
    if (!TabSheet || FPagectrlUsed != pageControl) {
        // Deletes the page left in the previous control before a new one is made in the current
        // one.
        releasePage();
        createPage(pageControl);
    }
    // Each row needs width*4 bytes (RGB32). A bad frame is not painted and does not advance the
    // throttle, so the next frame is tried at once.
    if (!frame.data || frame.width <= 0 || frame.height <= 0 || frame.stride < frame.width * 4) return true;

    FFrameNumber = static_cast<int32_t>(frameNumber);
    FPTS = pts;
    shownOnce_ = true;
    lastShown_ = now;

    // Recomputed for each frame, so the picture follows the page's current size.
    FImage->setGeometry(imageRect(QSize(frame.width, frame.height), TabSheet->size()));
    // The encoder's picture is borrowed for this call only: keep a copy.
    const QImage borrowed(frame.data, frame.width, frame.height, frame.stride, QImage::Format_RGB32);
    FImage->setFrame(borrowed.copy());
    return true;
}

void PreviewPage::createPage(QTabWidget* pageControl) {
    auto* page = new QWidget(pageControl);
    page->setObjectName(QStringLiteral("PreviewTabSheet"));
    page->setToolTip(Ffn);
    // Black behind the picture where the aspect leaves bars.
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, Qt::black);
    page->setPalette(palette);
    const int index = pageControl->addTab(page, QString());
    // Records the tab index the page had when it was added.
    page->setProperty("Tag", index);
    if (FTabSheetShowEvent) new ShowWatcher(page, FTabSheetShowEvent);
    TabSheet = page;
    FPagectrlUsed = pageControl;
    madePage_ = true;

    pageControl->setCurrentIndex(index);
    pageControl->setVisible(true);
    // The page takes its size from the control once it is laid out; until
    // then (hidden window) it takes the control's.
    if (!page->isVisible()) page->resize(pageControl->contentsRect().size());
    page->raise();

    // A child of the page, so deleting the page also deletes the image; FImage is a QPointer.
    FImage = new PreviewImage(page);
    FImage->setObjectName(QStringLiteral("PreviewImage"));
    FImage->setGeometry(0, 0, page->width(), page->height());
    FImage->show();
}

void PreviewPage::releasePage() {
    QPointer<QWidget> page = TabSheet;
    // The fields are cleared before the delete, so no member points at a deleted widget.
    TabSheet = nullptr;
    FImage = nullptr;
    QPointer<QTabWidget> pageControl = FPagectrlUsed;
    FPagectrlUsed = nullptr;
    if (!page) return;
    delete page.data();
    // Hides the control once it has no tabs left.
    if (pageControl) pageControl->setVisible(pageControl->count() > 0);
}

void PreviewPage::close() {
    // Set first, so any later paintFrame returns false even before the page is gone.
    FClosed = true;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        releasePage();
        return;
    }
    QMetaObject::invokeMethod(app, [this] { releasePage(); }, Qt::BlockingQueuedConnection);
}
