#include "platform/ui/WindowPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWindow>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace WindowPlacement {

QRect fitInside(const QRect& frame, const QRect& available, const QSize& minimumFrame) {
    if (!available.isValid()) return frame;
    QRect out = frame;
    out.setWidth(std::max(std::min(frame.width(), available.width()), minimumFrame.width()));
    out.setHeight(std::max(std::min(frame.height(), available.height()), minimumFrame.height()));
    // Right and bottom first, then left and top: a frame wider or taller than
    // the area keeps its title bar and left edge on the screen.
    if (out.right() > available.right()) out.moveRight(available.right());
    if (out.bottom() > available.bottom()) out.moveBottom(available.bottom());
    if (out.left() < available.left()) out.moveLeft(available.left());
    if (out.top() < available.top()) out.moveTop(available.top());
    return out;
}

namespace {

// The windows placement looks after: menus, lists of combo boxes and tips place themselves.
bool placedByUs(const QWidget* window) {
    const Qt::WindowType type = window->windowType();
    return window->isWindow() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop;
}

bool framedByManager(const QWidget* window) {
    return placedByUs(window) && window->windowType() != Qt::SplashScreen &&
           !window->windowFlags().testFlag(Qt::FramelessWindowHint);
}

// The borders of the frame around window as the window system has them now.
// QWidget::frameGeometry() keeps the borders read at the window's last move
// or resize: a window manager that frames a window where the program put it
// moves nothing, and when that move was seen before the framing (on a busy
// machine) the widget goes on telling no frame. The native window reads them
// again each time the manager announces its frame.
QMargins bordersOfFrame(const QWidget* window) {
    if (const QWindow* native = window->windowHandle()) return native->frameMargins();
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

// The frame around window, title bar included, as bordersOfFrame() has it.
QRect frameNow(const QWidget* window) { return window->geometry().marginsAdded(bordersOfFrame(window)); }

// Whether the window manager's frame around window is known: a frame that
// holds the window. While the manager puts the window into a frame it has
// not yet sized, the program sees a frame smaller than the window (and the
// window's place inside it for its place on the screen): no frame to place by.
bool frameKnown(const QWidget* window) {
    const QMargins m = bordersOfFrame(window);
    return !m.isNull() && m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0;
}

// The frame's borders (title bar included). A window manager frames a window
// only once it is on the screen, after it was placed: until then another
// framed window of the program tells what its frame will be.
QMargins bordersOf(const QWidget* window) {
    if (frameKnown(window)) return bordersOfFrame(window);
    if (!framedByManager(window)) return {};
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == window || !other->isVisible() || !framedByManager(other)) continue;
        if (frameKnown(other)) return bordersOfFrame(other);
    }
    return {};
}

// Puts the frame of window at frame. The client area inside the borders is
// what is placed: a position given for the frame is taken for the client
// area itself as long as the window manager has not framed the window.
void placeFrame(QWidget* window, const QRect& frame, const QMargins& borders) {
    const QRect client = frame.marginsRemoved(borders);
    const QSize size = client.size().boundedTo(window->maximumSize()).expandedTo(window->minimumSize());
    // A window only moved is still sized to its content when it is shown again.
    const bool sizedBefore = window->testAttribute(Qt::WA_Resized) || size != window->size();
    window->setGeometry(QRect(client.topLeft(), size));
    if (!sizedBefore) window->setAttribute(Qt::WA_Resized, false);
}

}  // namespace

void keepOnScreen(QWidget* window) {
    if (!window || !window->isWindow()) return;
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
    const QMargins borders = bordersOf(window);
    const QRect frame = window->geometry().marginsAdded(borders);
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen) screen = window->screen();
    if (!screen) return;
    const QSize minimumFrame = window->minimumSize().grownBy(borders);
    const QRect fitted = fitInside(frame, screen->availableGeometry(), minimumFrame);
    if (fitted != frame) placeFrame(window, fitted, borders);
}

void centreIn(QWidget* window, const QRect& area) {
    if (!window || !window->isWindow()) return;
    const QMargins borders = bordersOf(window);
    const QSize size = window->size().grownBy(borders);
    placeFrame(window, QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size), borders);
}

void centreOnOwner(QWidget* window) {
    if (!window || !window->isWindow()) return;
    QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (!owner || !owner->isVisible()) return;
    const QRect ownerFrame = frameNow(owner);
    if (QScreen* screen = QGuiApplication::screenAt(ownerFrame.center())) window->setScreen(screen);
    centreIn(window, ownerFrame);
}

namespace {

// Set on a dialog that was centred on its owner as it showed: until the window
// manager frames it, its borders are a guess (those of another window, whose
// bottom border may be thicker than a dialog's).
constexpr const char* kCentredOnOwner = "WindowPlacementCentredOnOwner";

// A shown window whose frame is not there yet was placed with a guess of its
// borders: once the window manager has framed it, it is kept on the screen
// with the real ones, for a while, as requests sent before the framing
// (a resize takes the position given for the client area) may still move it.
// Such a request shifts the frame by its borders at most: a window moved
// further meanwhile was moved by the user (or placed by the window manager),
// and stays where it was put.
// Looked at every few milliseconds, for a few seconds at most.
class FrameWatch : public QObject {
public:
    static constexpr const char* kName = "WindowPlacementFrameWatch";

    static void start(QWidget* window) {
        // Only X11 window managers frame windows after they are shown and let the program place them.
        if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
        if (!framedByManager(window) || frameKnown(window)) return;
        if (window->findChild<QObject*>(QLatin1String(kName), Qt::FindDirectChildrenOnly)) return;
        new FrameWatch(window);
    }

private:
    explicit FrameWatch(QWidget* window) : QObject(window), window_(window), placed_(window->pos()) {
        setObjectName(QLatin1String(kName));
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, [this] { check(); });
        timer_.start();
    }

    void check() {
        constexpr int kLongest = 250, kAfterFraming = 50;
        if (!window_->isVisible() || ++ticks_ > kLongest || (framedAt_ > 0 && ticks_ > framedAt_ + kAfterFraming)) {
            stop();
            return;
        }
        if (!frameKnown(window_)) {
            // Before the framing only the program moves the window. A frame
            // half made tells no place: the next look finds the real one.
            if (bordersOfFrame(window_).isNull()) placed_ = frameNow(window_).topLeft();
            return;
        }
        // A move further than the borders, seen on two looks running, is the
        // user's (or the window manager's own placing), and stays. Seen once,
        // it may be a place the window system reported on the way, while the
        // window manager was still framing the window.
        if (movedByUser()) {
            if (farSeen_) stop();
            farSeen_ = true;
            return;
        }
        farSeen_ = false;
        if (framedAt_ == 0) {
            framedAt_ = ticks_;
            // Centred again with the borders it has: it sits in the middle
            // of its owner, not off by the difference of the guess.
            if (window_->property(kCentredOnOwner).toBool()) centreOnOwner(window_);
        }
        keepOnScreen(window_);
        placed_ = frameNow(window_).topLeft();
    }

    void stop() {
        timer_.stop();
        deleteLater();
    }

    bool movedByUser() const {
        const QMargins borders = bordersOfFrame(window_);
        const QPoint shift = frameNow(window_).topLeft() - placed_;
        return std::abs(shift.x()) > std::max(borders.left(), borders.right()) ||
               std::abs(shift.y()) > std::max(borders.top(), borders.bottom());
    }

    QWidget* window_;
    QTimer timer_;
    int ticks_ = 0;
    int framedAt_ = 0;
    bool farSeen_ = false;  // the last look found the frame moved further than the borders
    QPoint placed_;  // the frame's place after the last look (the client area's before the framing)
};

}  // namespace

bool settling(const QWidget* window) {
    return window && window->findChild<QObject*>(QLatin1String(FrameWatch::kName), Qt::FindDirectChildrenOnly);
}

namespace {

// A dialog centred as it shows may still size itself to its content in its own
// show handler, after ours (a message box wraps a long text there), before it
// reaches the screen: until the event loop runs again it is centred at each
// new size.
constexpr const char* kCentringOnShow = "WindowPlacementCentringOnShow";

void startCentringOnShow(QWidget* window) {
    window->setProperty(kCentringOnShow, true);
    QTimer::singleShot(0, window, [window] { window->setProperty(kCentringOnShow, QVariant()); });
}

bool centringOnShow(const QWidget* window) { return window->property(kCentringOnShow).toBool(); }

class ShowFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Show && type != QEvent::Resize) || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        // Menus, lists of combo boxes and tips place themselves on the screen.
        if (!placedByUs(widget)) return false;
        if (type == QEvent::Show) {
            // The window system's own show (a window restored from minimised)
            // finds the window where the user left it.
            if (event->spontaneous()) return false;
            // A dialog nobody placed is centred on its owner here, before
            // the dialog's own centring, which knows nothing of the screen
            // once the owner is smaller than the dialog; moved, it keeps this place.
            const bool centred = qobject_cast<QDialog*>(widget) && !widget->testAttribute(Qt::WA_Moved);
            widget->setProperty(kCentredOnOwner, centred);
            if (centred) {
                centreOnOwner(widget);
                startCentringOnShow(widget);
            }
            keepOnScreen(widget);
            FrameWatch::start(widget);
        } else if (widget->isVisible() && !event->spontaneous()) {
            if (centringOnShow(widget)) centreOnOwner(widget);
            // A window the program makes larger while it is up stays on the
            // screen as well. Sizes the window system reports are left alone:
            // they are the user's, or ones the program has asked to change since.
            keepOnScreen(widget);
        }
        return false;
    }
};

}  // namespace

void install(QApplication& app) {
    static const char* const kName = "WindowPlacement";
    if (app.findChild<QObject*>(QLatin1String(kName), Qt::FindDirectChildrenOnly)) return;
    auto* filter = new ShowFilter(&app);
    filter->setObjectName(QLatin1String(kName));
    app.installEventFilter(filter);
}

}  // namespace WindowPlacement
