#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QWidget;

namespace testing_support {

// Ends the wait of a test for a modal window that nothing answers. A real box
// that no test expected (a failure shown while the test waits for something
// else) would otherwise hold the test in its exec() until the run is killed.
// The watch looks at the active modal window a few times a second; one that
// stays up longer than its patience is recorded as a failure of the running
// test, naming its text, and closed (its escape answer).
//
// Tests that drive real modal windows answer them at once; a test that keeps
// one open on purpose (waiting under it for something to happen) marks it
// with keptOpenByTest.
class UnansweredBoxWatch : public QObject {
public:
    // The GUI tests' main() keeps one for the whole run, after the application object.
    UnansweredBoxWatch();
    ~UnansweredBoxWatch() override;

    // How long a modal window may stay up unanswered, by default.
    static constexpr int DefaultPatienceMs = 15000;
    // A shorter patience while a test of the watch itself runs; 0 restores the default.
    static void setPatience(int ms);

    // What the failure names of a modal window: its class and, for a message
    // box, its text; else its title and the texts of its labels.
    static QString describe(QWidget* modal);

private:
    void look();

    QTimer timer_;
    QPointer<QWidget> watched_;
    QElapsedTimer since_;
    int looks_ = 0;
    int patienceMs_ = DefaultPatienceMs;
};

// The test answers this modal window itself, later than at once (it waits
// under it for an export to end): the watch leaves it alone.
void keptOpenByTest(QWidget* modal);

}  // namespace testing_support
