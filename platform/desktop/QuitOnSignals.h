#pragma once
#include <QObject>

class QSocketNotifier;

// Ends the program cleanly on SIGTERM and SIGINT: the signal handler only
// writes a byte into a socket pair; on the GUI thread the application's event
// loops are ended with exit code 0, so main returns and every window and
// device is released by its destructor. A signal that arrives while a
// nested loop (a splash, a modal box) runs still ends the main loop later.
// One instance per program, created after the QCoreApplication.
class QuitOnSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignals(QObject* parent = nullptr);
    ~QuitOnSignals() override;

    bool installed() const { return notifier_ != nullptr; }
    bool requested() const { return requested_; }

private:
    void readSignal();

    QSocketNotifier* notifier_ = nullptr;
    bool requested_ = false;
};
