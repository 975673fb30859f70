#include "platform/ui/MessageBoxPrompts.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>

std::unique_ptr<QMessageBox> MessageBoxPrompts::build(const QString& text, Icon icon, Buttons buttons,
                                                      QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(QGuiApplication::applicationDisplayName());
    box->setText(text);
    box->setTextFormat(Qt::PlainText);  // texts come from files and paths, never markup
    switch (icon) {
    case Icon::Information: box->setIcon(QMessageBox::Information); break;
    case Icon::Warning: box->setIcon(QMessageBox::Warning); break;
    case Icon::Error: box->setIcon(QMessageBox::Critical); break;
    case Icon::Confirmation: box->setIcon(QMessageBox::Question); break;
    }
    switch (buttons) {
    case Buttons::Ok:
        box->setStandardButtons(QMessageBox::Ok);
        box->setDefaultButton(QMessageBox::Ok);
        box->setEscapeButton(QMessageBox::Ok);
        break;
    case Buttons::YesNo:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton(QMessageBox::Yes);
        box->setEscapeButton(QMessageBox::No);
        break;
    case Buttons::YesNoCancel:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box->setDefaultButton(QMessageBox::Yes);
        box->setEscapeButton(QMessageBox::Cancel);
        break;
    }
    // The programs speak Japanese in their boxes whatever the language file says.
    if (auto* b = box->button(QMessageBox::Ok)) b->setText(QStringLiteral("OK"));
    if (auto* b = box->button(QMessageBox::Yes)) b->setText(QStringLiteral("はい(&Y)"));
    if (auto* b = box->button(QMessageBox::No)) b->setText(QStringLiteral("いいえ(&N)"));
    if (auto* b = box->button(QMessageBox::Cancel)) b->setText(QStringLiteral("キャンセル"));
    return box;
}

Prompts::Answer MessageBoxPrompts::answerOf(const QMessageBox& box, Buttons buttons) {
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    default: break;
    }
    switch (buttons) {
    case Buttons::Ok: return Answer::Ok;
    case Buttons::YesNo: return Answer::No;
    case Buttons::YesNoCancel: return Answer::Cancel;
    }
    return Answer::Cancel;
}

Prompts::Answer MessageBoxPrompts::show(const QString& text, Icon icon, Buttons buttons) {
    return showOver(nullptr, text, icon, buttons);
}

Prompts::Answer MessageBoxPrompts::showOver(QObject* owner, const QString& text, Icon icon, Buttons buttons) {
    // A box belongs to the window it was asked from: the window manager keeps
    // it with that window and gives that window the focus back afterwards,
    // rather than raising another over it.
    QWidget* over = qobject_cast<QWidget*>(owner);
    auto box = build(text, icon, buttons, over ? over->window() : parent_.data());
    open_.append(box.get());
    box->exec();
    open_.removeAll(box.get());
    return answerOf(*box, buttons);
}

void MessageBoxPrompts::dismissOpen() {
    for (const QPointer<QMessageBox>& box : QList<QPointer<QMessageBox>>(open_))
        if (box) box->reject();
}
