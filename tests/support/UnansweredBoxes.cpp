/*
 * Watches for modal windows that tests leave open. Every 100 ms a timer looks at the active modal
 * widget; once the same one has stayed past the patience, with enough looks actually run, the
 * watch records a test failure (or prints a note outside a test) and closes it. Windows marked by
 * keptOpenByTest are left alone. setPatience reaches the current watch through theWatch and does
 * nothing when there is none.
 */
#include "tests/support/UnansweredBoxes.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>

namespace testing_support {

namespace {

constexpr char KeptOpen[] = "testing_support_keptOpen";
constexpr int LookEveryMs = 100;

UnansweredBoxWatch* theWatch = nullptr;

}  // namespace

UnansweredBoxWatch::UnansweredBoxWatch() {
    theWatch = this;
    timer_.setInterval(LookEveryMs);
    connect(&timer_, &QTimer::timeout, this, &UnansweredBoxWatch::look);
    timer_.start();
}

UnansweredBoxWatch::~UnansweredBoxWatch() {
    if (theWatch == this) theWatch = nullptr;
}

void UnansweredBoxWatch::setPatience(int ms) {
    // Zero or a negative value restores the default patience.
    if (theWatch) theWatch->patienceMs_ = ms > 0 ? ms : DefaultPatienceMs;
}

void keptOpenByTest(QWidget* modal) {
    if (modal) modal->setProperty(KeptOpen, true);
}

QString UnansweredBoxWatch::describe(QWidget* modal) {
    const QString kind = QString::fromLatin1(modal->metaObject()->className());
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        QString text = box->text();
        if (!box->informativeText().isEmpty()) text += QLatin1Char('\n') + box->informativeText();
        return kind + QStringLiteral(" \"") + text + QLatin1Char('"');
    }
    QStringList labels;
    for (QLabel* label : modal->findChildren<QLabel*>())
        if (label->isVisibleTo(modal) && !label->text().isEmpty()) labels << label->text();
    return kind + QStringLiteral(" \"") + modal->windowTitle() + QStringLiteral("\" ") + labels.join(QLatin1String(" | "));
}

void UnansweredBoxWatch::look() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) {
        watched_ = nullptr;
        return;
    }
    // A new modal window restarts the clock and the count of looks.
    if (modal != watched_) {
        watched_ = modal;
        since_.start();
        looks_ = 0;
        return;
    }
    if (modal->property(KeptOpen).toBool()) return;
    ++looks_;
    // Time the event loop stood still (the test was busy, the machine loaded)
    // is no time the box was left unanswered: half the looks must have come.
    if (since_.elapsed() < patienceMs_ || looks_ < patienceMs_ / LookEveryMs / 2) return;

    // Guarded, because reject or close may delete the window.
    const QPointer<QWidget> box(modal);
    const QString what = describe(modal);
    // Cleared so that a window that stays active is timed afresh on the next look.
    watched_ = nullptr;
    if (::testing::UnitTest::GetInstance()->current_test_info())
        ADD_FAILURE() << "A modal window that the test did not answer was open for " << since_.elapsed() / 1000
                      << " s and was closed: " << what.toStdString();
    else
        std::fprintf(stderr, "A modal window outside any test was closed: %s\n", what.toUtf8().constData());
    // Closed as by its escape key: the code that opened it goes on with that answer.
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
    // A window that ignored the close is hidden, so the next look does not find it again.
    if (box && box->isVisible()) box->hide();
}

}  // namespace testing_support
