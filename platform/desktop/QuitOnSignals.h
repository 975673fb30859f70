#pragma once
#include <QObject>

#include <thread>

class QSocketNotifier;

// Ends the program cleanly on SIGTERM and SIGINT: the signal handler only
// writes a byte into a socket pair; on the GUI thread the application's event
// loops are ended with exit code 0, so main returns and every window and
// device is released by its destructor. A signal that arrives while a
// nested loop (a splash, a modal box) runs still ends the main loop later.
// One instance per program, created after the QCoreApplication.
//
// That answer needs the GUI thread. With a grace period a watchdog thread,
// told by the same handler, ends the program by the signal's default action
// when it is still running that long after the signal: a GUI thread held up
// (a sound server that does not answer) cannot keep it alive. The grace runs
// until this object is destroyed, so it covers the windows' destructors too.
class QuitOnSignals : public QObject {
    Q_OBJECT
public:
    // How long a desktop program may take to end after SIGTERM or SIGINT
    // before the signal ends it without its clean-up: well within the time a
    // session manager waits before it ends a program by force.
    static constexpr int DefaultGraceMs = 5000;

    explicit QuitOnSignals(int graceMs = 0, QObject* parent = nullptr);
    ~QuitOnSignals() override;

    bool installed() const { return notifier_ != nullptr; }
    bool requested() const { return requested_; }

private:
    void readSignal();

    QSocketNotifier* notifier_ = nullptr;
    bool requested_ = false;
    std::thread watchdog_;
};
