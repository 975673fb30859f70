#include "platform/ui/WindowPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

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

void keepOnScreen(QWidget* window) {
    if (!window || !window->isWindow()) return;
    const QRect frame = window->frameGeometry();
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen) screen = window->screen();
    if (!screen) return;
    const QRect client = window->geometry();
    // The frame's borders; zero before a window manager has framed the window.
    const QMargins borders(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                           frame.bottom() - client.bottom());
    const QSize minimumFrame = window->minimumSize().grownBy(borders);
    const QRect fitted = fitInside(frame, screen->availableGeometry(), minimumFrame);
    if (fitted == frame) return;
    const QSize size = fitted.size().shrunkBy(borders);
    if (size != window->size()) window->resize(size.boundedTo(window->maximumSize()).expandedTo(window->minimumSize()));
    window->move(fitted.topLeft());  // move() places the frame
}

void centreOnOwner(QWidget* window) {
    if (!window || !window->isWindow()) return;
    QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (!owner || !owner->isVisible()) return;
    const QRect ownerFrame = owner->frameGeometry();
    const QSize size = window->frameGeometry().size();
    if (QScreen* screen = QGuiApplication::screenAt(ownerFrame.center())) window->setScreen(screen);
    window->move(ownerFrame.center() - QPoint(size.width() / 2, size.height() / 2));
}

namespace {

class ShowFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            // Menus, lists of combo boxes and tips place themselves on the screen.
            const Qt::WindowType type = widget->windowType();
            if (widget->isWindow() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop) {
                // A dialog nobody placed is centred on its owner here, before
                // the dialog's own centring, which knows nothing of the screen
                // once the owner is smaller than the dialog; moved, it keeps this place.
                if (qobject_cast<QDialog*>(widget) && !widget->testAttribute(Qt::WA_Moved)) centreOnOwner(widget);
                keepOnScreen(widget);
            }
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
