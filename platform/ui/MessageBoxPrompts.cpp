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

namespace {

// What a box closed without a button answers.
Prompts::Answer escapeAnswer(Prompts::Buttons buttons) {
    switch (buttons) {
    case Prompts::Buttons::Ok: return Prompts::Answer::Ok;
    case Prompts::Buttons::YesNo: return Prompts::Answer::No;
    case Prompts::Buttons::YesNoCancel: return Prompts::Answer::Cancel;
    }
    return Prompts::Answer::Cancel;
}

}  // namespace

Prompts::Answer MessageBoxPrompts::answerOf(const QMessageBox& box, Buttons buttons) {
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    default: break;
    }
    return escapeAnswer(buttons);
}

Prompts::Answer MessageBoxPrompts::show(const QString& text, Icon icon, Buttons buttons) {
    return run(nullptr, text, icon, buttons, false);
}

Prompts::Answer MessageBoxPrompts::showOver(QObject* owner, const QString& text, Icon icon, Buttons buttons) {
    return run(owner, text, icon, buttons, false);
}

Prompts::Answer MessageBoxPrompts::showDismissible(QObject* owner, const QString& text, Icon icon,
                                                   Buttons buttons) {
    return run(owner, text, icon, buttons, true);
}

Prompts::Answer MessageBoxPrompts::run(QObject* owner, const QString& text, Icon icon, Buttons buttons,
                                       bool dismissible) {
    // A box belongs to the window it was asked from: the window manager keeps
    // it with that window and gives that window the focus back afterwards,
    // rather than raising another over it.
    QWidget* over = qobject_cast<QWidget*>(owner);
    std::unique_ptr<QMessageBox> box = build(text, icon, buttons, over ? over->window() : parent_.data());
    const QPointer<QMessageBox> alive(box.get());
    open_.append({alive, dismissible});
    box->exec();
    open_.removeIf([&](const OpenBox& o) { return o.box == alive || o.box.isNull(); });
    if (!alive) {
        // Its window was destroyed under it, and the box with it as its child.
        // The windows wait for their boxes; this only keeps a stray one from
        // being freed twice.
        (void)box.release();
        return escapeAnswer(buttons);
    }
    return answerOf(*box, buttons);
}

void MessageBoxPrompts::dismissOpen() {
    for (const OpenBox& o : QList<OpenBox>(open_))
        if (o.dismissible && o.box) o.box->reject();
}
