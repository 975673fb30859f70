#pragma once
#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <sys/types.h>

#include <memory>

class QTemporaryFile;

struct xcb_connection_t;

namespace testing_support {

// An X server of the test's own (Xvfb with one screen of the given size) and
// the openbox window manager on it, so that windows get title bars and
// borders and are placed as on a desktop. Start it before the application
// object, then run the application on display().
class XDesktop {
public:
    explicit XDesktop(QSize size);
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    // The X server is up; without it, problem() says why.
    bool serverStarted() const { return display_ >= 0; }
    // The window manager has taken the screen; without it, problem() says why.
    bool managed() const { return managed_; }
    QString problem() const { return problem_; }
    QByteArray display() const { return ":" + QByteArray::number(display_); }
    QSize size() const { return size_; }

    // Where the window manager's frame around the client window lies on the
    // screen: the client area grown by the borders it announces in
    // _NET_FRAME_EXTENTS. Null while the window is unmapped or not yet framed.
    QRect frameOf(unsigned long window) const;
    // The work area the window manager announces (_NET_WORKAREA), the screen less its panels.
    QRect workArea() const;
    // The window the window manager has given the focus (_NET_ACTIVE_WINDOW); 0 for none.
    unsigned long activeWindow() const;
    // Asks the window manager to move the frame of the client window to
    // topLeft, as a user's drag of its title bar does (_NET_MOVERESIZE_WINDOW).
    void moveFrame(unsigned long window, QPoint topLeft) const;

private:
    void startServer();
    void startManager();
    bool writeManagerConfig();
    bool waitForManager();

    QSize size_;
    pid_t server_ = -1;
    pid_t manager_ = -1;
    int display_ = -1;
    bool managed_ = false;
    QString problem_;
    xcb_connection_t* connection_ = nullptr;
    std::unique_ptr<QTemporaryFile> managerConfig_;
};

}  // namespace testing_support
