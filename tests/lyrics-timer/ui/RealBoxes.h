#pragma once
// The program's own message boxes and dialogs, driven as a user answers them.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace real_boxes {

// Acts on each real modal box or dialog once its exec() waits for an answer.
class OnEachBox : public QObject {
public:
    explicit OnEachBox(std::function<void(QDialog&)> act) : act_(std::move(act)) { qApp->installEventFilter(this); }
    ~OnEachBox() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QDialog*>(watched);
        if (box && box->isModal() && event->type() == QEvent::Show && !seen_.contains(box)) {
            seen_ << box;
            QTimer::singleShot(0, this, [this, box = QPointer<QDialog>(box)] {
                if (box) act_(*box);
            });
        }
        return false;
    }

private:
    std::function<void(QDialog&)> act_;
    QList<QPointer<QDialog>> seen_;
};

// The text of a message box; empty for another dialog.
inline QString boxText(QDialog& box) {
    auto* message = qobject_cast<QMessageBox*>(&box);
    return message ? message->text() : QString();
}

// Answers a question with the button, a message with OK, and closes another
// dialog as Cancel does.
inline void answer(QDialog& box, QMessageBox::StandardButton button) {
    auto* message = qobject_cast<QMessageBox*>(&box);
    if (!message) {
        box.reject();
        return;
    }
    QAbstractButton* b = message->button(button);
    if (!b) b = message->button(QMessageBox::Ok);
    ASSERT_NE(b, nullptr) << message->text().toStdString();
    b->click();
}

}  // namespace real_boxes
