#pragma once
// Helpers of the window geometry tests: the desktop the test programs run on
// (DesktopMain.cpp: Xvfb with a window manager, one screen of the size the
// test is started with), the check of a window's frame against the screen,
// and a recorder of the modal windows a command opens.
#include "tests/support/XDesktop.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLayout>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>

namespace window_geometry {

// The desktop of DesktopMain.cpp; null while only listing the tests.
testing_support::XDesktop* desktop();

// Fails the test when the X server (Xvfb, which scripts/install-deps
// installs) did not start or the window manager did not take its screen.
#define REQUIRE_DESKTOP()                                                                                    \
    do {                                                                                                     \
        testing_support::XDesktop* d_ = window_geometry::desktop();                                          \
        ASSERT_TRUE(d_ && d_->serverStarted())                                                               \
            << "no X server for the window tests: " << (d_ ? qPrintable(d_->problem()) : "");                \
        ASSERT_TRUE(d_->managed()) << qPrintable(d_->problem());                                             \
    } while (false)

inline void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Handles events until done() holds, for at most ten seconds; says whether it held.
inline bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > 10000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

inline std::string describe(const QRect& r) {
    return QStringLiteral("%1x%2%3%4%5%6")
        .arg(r.width())
        .arg(r.height())
        .arg(r.x() < 0 ? QString() : QStringLiteral("+"))
        .arg(r.x())
        .arg(r.y() < 0 ? QString() : QStringLiteral("+"))
        .arg(r.y())
        .toStdString();
}

// The screen's available area, as the window manager announces it.
inline QRect screenArea() { return desktop()->workArea(); }

// The window manager's frame around window, title bar included, as the X server has it.
inline QRect frameOf(QWidget* window) { return desktop()->frameOf(window->winId()); }

// The window's frame, once the window manager framed it at the window's
// present size, lies inside the area.
inline void expectInside(QWidget* window, const QRect& area, const QString& what) {
    QRect frame;
    const auto placed = [&] {
        frame = frameOf(window);
        const QRect client = window->geometry();
        return frame.isValid() && frame.contains(client) && area.contains(frame);
    };
    if (waitFor(placed)) return;
    ADD_FAILURE() << qPrintable(what) << ": frame " << describe(frame) << " (client " << describe(window->geometry())
                  << ") on " << describe(area);
}

// Puts a main window at the top left corner of the screen, where dialogs
// centred on it reach furthest up and left.
inline void placeAtCorner(QWidget* window, const QRect& area) { window->move(area.topLeft()); }

// Hands each modal window to handle once, as soon as it is up, then closes it.
class ModalFrames {
public:
    explicit ModalFrames(std::function<void(QWidget*)> handle = {}) : handle_(std::move(handle)) {
        // A window that is up already belongs to whoever opened it (a dialog's own question box is looked for inside it).
        if (QWidget* up = QApplication::activeModalWidget()) seen_ << up;
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }

    // Handles the modal window that is up now, if it is a new one. The timer
    // catches those that run their own event loop; a window that is only
    // shown (the About box) is caught by a poll after the command returns.
    bool poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || seen_.contains(modal)) return false;
        seen_ << modal;
        if (handle_) handle_(modal);
        if (!modal->isVisible()) return true;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        else modal->close();
        return true;
    }

private:
    std::function<void(QWidget*)> handle_;
    QList<QPointer<QWidget>> seen_;
    QTimer timer_;
};

// Runs open and gives the class (and C++ type) of each modal window it opened, in order;
// each is checked against area while it is up, handed to inside, then closed.
inline QStringList modalsOpenedBy(const QRect& area, const std::function<void()>& open,
                           const std::function<void(QWidget*)>& inside = {}) {
    QStringList opened;
    ModalFrames frames([&](QWidget* modal) {
        // The C++ type too: a form without its own meta object shows its base's class name.
        opened << QString::fromLatin1(modal->metaObject()->className()) + QLatin1Char('|') +
                      QString::fromLatin1(typeid(*modal).name());
        expectInside(modal, area, opened.last());
        if (inside) inside(modal);
    });
    open();
    settle();
    while (frames.poll()) settle();
    return opened;
}


}  // namespace window_geometry
