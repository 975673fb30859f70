#pragma once
// Helpers of the window geometry tests: the screens the test programs start
// with (ScreenMain.cpp), the check of a window's frame against a screen, and
// a recorder of the modal windows a command opens.
#include <QApplication>
#include <QDialog>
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

struct Screen {
    const char* name;
    QRect area;
};
// The screens ScreenMain.cpp starts the platform with.
inline const Screen kScreens[] = {{"1280x720", QRect(0, 0, 1280, 720)}, {"1366x768", QRect(1280, 0, 1366, 768)}};

inline void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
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

// The window's frame lies inside the area.
inline void expectInside(QWidget* window, const QRect& area, const QString& what) {
    const QRect frame = window->frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << qPrintable(what) << ": frame " << describe(frame) << " on "
                                      << describe(area);
}

// Puts a main window at the top left corner of the screen with area, as a
// desktop that moved it there would (the offscreen platform does not follow
// a window from one screen to another by itself).
inline void placeAtCorner(QWidget* window, const QRect& area) {
    window->setScreen(QGuiApplication::screenAt(area.center()));
    window->move(area.topLeft());
}

// Hands each modal window to handle once, as soon as it is up, then closes it.
class ModalFrames {
public:
    explicit ModalFrames(std::function<void(QWidget*)> handle = {}) : handle_(std::move(handle)) {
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
