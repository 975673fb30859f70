/*
 * Starts an Xvfb server and openbox on it for the window tests, then reads the window manager's
 * state over its own xcb connection. The constructor runs startServer, which learns the display
 * number through a pipe and connects. Only if that works does startManager write an openbox
 * configuration and wait until the manager announces itself on the root window. The queries read
 * EWMH properties through cardinals and return an empty value when there is no connection. The
 * destructor disconnects, then stops the manager before the server.
 */
#include "tests/support/XDesktop.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>
#include <QThread>

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testing_support {

namespace {

constexpr int kStartMs = 15000;  // generous: a loaded machine starts the server slowly

// xcb allocates its replies with malloc; this pointer frees them with free when it goes out of
// scope.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> owned(T* reply) {
    return Reply<T>(reply, &std::free);
}

// Runs program with its output thrown away; the child keeps the descriptor keep open.
pid_t spawn(const char* const* argv, const QByteArray& display, int keep) {
    // The parent gets the child's pid, or -1 if fork failed, and returns at once; only the child
    // runs the rest.
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
    }
    // Its own process group, away from the terminal's signals; ended with the test however the test ends.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The pipe is close-on-exec, so this clears that flag on keep alone, letting Xvfb inherit the
    // write end through exec.
    if (keep >= 0) fcntl(keep, F_SETFD, 0);
    if (!display.isEmpty()) setenv("DISPLAY", display.constData(), 1);
    execvp(argv[0], const_cast<char* const*>(argv));
    // Reached only when exec fails; _exit skips the atexit handlers and buffered output the child
    // shares with the test.
    _exit(127);
}

// Reaps the child so no zombie stays behind, and sets pid to -1 so a second stop does nothing.
void stop(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    // The atom is created if it does not exist yet; a failed request gives XCB_ATOM_NONE.
    auto reply = owned(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The 32-bit values of a property, empty when it is not set.
std::vector<uint32_t> cardinals(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    // Reads at most 64 32-bit values; a reply of another format counts as unset. The value length
    // is in bytes, hence the division by 4.
    auto reply = owned(xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 64), nullptr));
    if (!reply || reply->format != 32) return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

// The root window of the first screen, the only one Xvfb is given here.
xcb_window_t rootOf(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

}  // namespace

XDesktop::XDesktop(QSize size) : size_(size) {
    startServer();
    // Without a server there is no connection on which to wait for the manager.
    if (!serverStarted()) return;
    startManager();
}

XDesktop::~XDesktop() {
    // Closes the connection while the server is still up, then stops the manager before the
    // server.
    if (connection_) xcb_disconnect(connection_);
    stop(manager_);
    stop(server_);
}

void XDesktop::startServer() {
    int fds[2];
    // Close-on-exec keeps the read end out of every child; the write end is handed on only to
    // Xvfb.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        problem_ = QStringLiteral("no pipe for Xvfb: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return;
    }
    // Xvfb takes the first free display and writes its number to the pipe once it accepts clients.
    const QByteArray fd = QByteArray::number(fds[1]);
    const QByteArray screen = QByteArray::number(size_.width()) + 'x' + QByteArray::number(size_.height()) + "x24";
    const char* const argv[] = {"Xvfb", "-displayfd", fd.constData(), "-screen", "0", screen.constData(),
                                "-nolisten", "tcp", "-noreset", nullptr};
    server_ = spawn(argv, {}, fds[1]);
    // With the parent's write end closed, read returns end-of-file once Xvfb exits without
    // writing, which ends the loop below.
    close(fds[1]);
    QByteArray number;
    QElapsedTimer waited;
    waited.start();
    // Stops at the newline, after kStartMs, or when the pipe closes.
    while (!number.endsWith('\n') && waited.elapsed() < kStartMs) {
        pollfd p{fds[0], POLLIN, 0};
        // A poll that times out or fails goes round again, so the deadline is still checked every
        // 200 ms.
        if (poll(&p, 1, 200) <= 0) continue;
        char c = 0;
        if (read(fds[0], &c, 1) != 1) break;  // the server ended without a display
        number += c;
    }
    close(fds[0]);
    bool ok = false;
    // For example, "1\n" becomes 1, and display() gives ":1".
    const int found = number.trimmed().toInt(&ok);
    if (!ok) {
        stop(server_);
        problem_ = QStringLiteral("Xvfb did not start (is it installed? scripts/install-deps installs it)");
        return;
    }
    display_ = found;
    connection_ = xcb_connect(display().constData(), nullptr);
    // xcb_connect returns a connection object even when it fails, so it is freed here too.
    if (xcb_connection_has_error(connection_)) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        stop(server_);
        display_ = -1;
        problem_ = QStringLiteral("Xvfb started but takes no connection");
    }
}

// The installed openbox configuration, less the animation of minimising and
// restoring: while it runs, the frame of a window coming back travels from the
// bottom of the screen to its place, and a test reading the frame as soon as
// the window is up could see it a pixel short of where it ends.
bool XDesktop::writeManagerConfig() {
    QByteArray dirs = qgetenv("XDG_CONFIG_DIRS");
    // XDG_CONFIG_DIRS is read as a colon-separated list, with /etc/xdg when the variable is unset.
    if (dirs.isEmpty()) dirs = "/etc/xdg";
    for (const QByteArray& dir : dirs.split(':')) {
        QFile installed(QString::fromLocal8Bit(dir + "/openbox/rc.xml"));
        if (!installed.open(QIODevice::ReadOnly)) continue;
        QByteArray config = installed.readAll();
        // Only this exact spelling is replaced; a file written any other way is copied unchanged.
        config.replace("<animateIconify>yes</animateIconify>", "<animateIconify>no</animateIconify>");
        // Kept as a member so the file lasts as long as openbox may read it; it is deleted with
        // the XDesktop.
        managerConfig_ = std::make_unique<QTemporaryFile>();
        return managerConfig_->open() && managerConfig_->write(config) == config.size() && managerConfig_->flush();
    }
    return false;
}

void XDesktop::startManager() {
    // When no configuration was written, openbox starts with its own defaults instead.
    const QByteArray config = writeManagerConfig() ? QFile::encodeName(managerConfig_->fileName()) : QByteArray();
    const char* const withConfig[] = {"openbox", "--sm-disable", "--config-file", config.constData(), nullptr};
    const char* const plain[] = {"openbox", "--sm-disable", nullptr};
    manager_ = spawn(config.isEmpty() ? plain : withConfig, display(), -1);
    managed_ = waitForManager();
    if (!managed_) problem_ = QStringLiteral("openbox did not take the screen of Xvfb %1").arg(QString::fromLatin1(display()));
}

bool XDesktop::waitForManager() {
    // A manager announces itself with a check window on the root and its work area.
    const xcb_window_t root = rootOf(connection_);
    const xcb_atom_t check = atom(connection_, "_NET_SUPPORTING_WM_CHECK");
    const xcb_atom_t area = atom(connection_, "_NET_WORKAREA");
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kStartMs) {
        int status = 0;
        // The manager has exited; it is reaped here and its pid cleared, so stop() skips it.
        if (waitpid(manager_, &status, WNOHANG) == manager_) {
            manager_ = -1;
            return false;
        }
        // Both properties are needed: the check window and at least the four values of a work
        // area.
        if (!cardinals(connection_, root, check, XCB_ATOM_WINDOW).empty() &&
            cardinals(connection_, root, area, XCB_ATOM_CARDINAL).size() >= 4)
            return true;
        QThread::msleep(20);
    }
    return false;
}

QRect XDesktop::frameOf(unsigned long window) const {
    if (!connection_) return {};
    xcb_connection_t* c = connection_;
    const auto w = xcb_window_t(window);
    auto attributes = owned(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
    // An unmapped or minimised window gives a null rectangle.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) return {};
    const std::vector<uint32_t> extents = cardinals(c, w, atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    if (extents.size() != 4) return {};
    auto geometry = owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
    // The client area's origin on the root window, since the frame reparents the window.
    auto place = owned(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, rootOf(c), 0, 0), nullptr));
    if (!geometry || !place) return {};
    // In EWMH order. With extents 1,1,20,4 and a 500x300 client at (100,120), the frame is 502x324
    // at (99,100).
    const int left = int(extents[0]), right = int(extents[1]), top = int(extents[2]), bottom = int(extents[3]);
    return QRect(place->dst_x - left, place->dst_y - top, geometry->width + left + right,
                 geometry->height + top + bottom);
}

QRect XDesktop::workArea() const {
    if (!connection_) return {};
    const std::vector<uint32_t> v =
        cardinals(connection_, rootOf(connection_), atom(connection_, "_NET_WORKAREA"), XCB_ATOM_CARDINAL);
    // Only the first four values, those of the first desktop, are used.
    return v.size() >= 4 ? QRect(int(v[0]), int(v[1]), int(v[2]), int(v[3])) : QRect();
}

unsigned long XDesktop::activeWindow() const {
    if (!connection_) return 0;
    const std::vector<uint32_t> v =
        cardinals(connection_, rootOf(connection_), atom(connection_, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    // The first value is the focused window; 0 when the property is unset.
    return v.empty() ? 0 : v[0];
}

void XDesktop::moveFrame(unsigned long window, QPoint topLeft) const {
    if (!connection_) return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window);
    message.type = atom(connection_, "_NET_MOVERESIZE_WINDOW");
    // North-west gravity (the frame's corner), x and y given, from a user's tool.
    message.data.data32[0] = 1u | (1u << 8) | (1u << 9) | (2u << 12);
    message.data.data32[1] = uint32_t(topLeft.x());
    message.data.data32[2] = uint32_t(topLeft.y());
    // Sent to the root with the substructure masks so that the window manager receives the
    // request.
    xcb_send_event(connection_, 0, rootOf(connection_),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // Sends the request now; nothing else flushes this connection.
    xcb_flush(connection_);
}

}  // namespace testing_support
