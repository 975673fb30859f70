#pragma once
#include "platform/base/Services.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

class QMessageBox;

// The programs' message box: the application title as caption, a warning,
// error, confirmation or information icon and OK, Yes/No or Yes/No/Cancel
// buttons captioned in Japanese, shown modally over the given parent.
class MessageBoxPrompts : public Prompts {
public:
    explicit MessageBoxPrompts(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    Answer show(const QString& text, Icon icon, Buttons buttons) override;
    Answer showOver(QObject* owner, const QString& text, Icon icon, Buttons buttons) override;
    Answer showDismissible(QObject* owner, const QString& text, Icon icon, Buttons buttons) override;
    void dismissOpen() override;

    // The box as show() presents it, not yet shown.
    static std::unique_ptr<QMessageBox> build(const QString& text, Icon icon, Buttons buttons, QWidget* parent);
    // The answer a finished box gives; closing it without a button counts as
    // its escape button (No or Cancel; OK for a box with OK alone).
    static Answer answerOf(const QMessageBox& box, Buttons buttons);

private:
    Answer run(QObject* owner, const QString& text, Icon icon, Buttons buttons, bool dismissible);

    struct OpenBox {
        QPointer<QMessageBox> box;
        bool dismissible = false;
    };
    QPointer<QWidget> parent_;
    QList<OpenBox> open_;  // the boxes whose exec() runs, innermost last
};
