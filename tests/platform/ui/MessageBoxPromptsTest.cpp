#include "platform/ui/MessageBoxPrompts.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using Icon = Prompts::Icon;
using Buttons = Prompts::Buttons;
using Answer = Prompts::Answer;

TEST(MessageBoxPrompts, BoxCarriesTitleIconAndButtons) {
    QGuiApplication::setApplicationDisplayName(QStringLiteral("TavorinFelvora"));
    struct Case {
        Icon icon;
        Buttons buttons;
        QMessageBox::Icon boxIcon;
        QMessageBox::StandardButtons standard;
        QMessageBox::StandardButton byDefault;
        QStringList captions;  // in the order Ok, Yes, No, Cancel
    };
    const Case cases[] = {
        {Icon::Warning, Buttons::Ok, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok, {"OK"}},
        {Icon::Error, Buttons::Ok, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok, {"OK"}},
        {Icon::Information, Buttons::Ok, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok, {"OK"}},
        {Icon::Confirmation, Buttons::YesNo, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::Yes, {"はい(&Y)", "いいえ(&N)"}},
        {Icon::Confirmation, Buttons::YesNoCancel, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes,
         {"はい(&Y)", "いいえ(&N)", "キャンセル"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.boxIcon) * 10 + int(c.buttons));
        auto box = MessageBoxPrompts::build(QStringLiteral("<b>not markup</b>\nsecond line"), c.icon, c.buttons, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("TavorinFelvora"));
        EXPECT_EQ(box->icon(), c.boxIcon);
        EXPECT_EQ(box->standardButtons(), c.standard);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(c.byDefault));
        QStringList captions;
        for (auto b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
            if (box->button(b)) captions << box->button(b)->text();
        EXPECT_EQ(captions, c.captions);
    }
}

TEST(MessageBoxPrompts, AnswerIsTheClickedButtonOrTheEscapeButton) {
    struct Case {
        Buttons buttons;
        QMessageBox::StandardButton click;  // NoButton: closed without a button
        Answer answer;
    };
    const Case cases[] = {
        {Buttons::Ok, QMessageBox::Ok, Answer::Ok},
        {Buttons::Ok, QMessageBox::NoButton, Answer::Ok},
        {Buttons::YesNo, QMessageBox::Yes, Answer::Yes},
        {Buttons::YesNo, QMessageBox::No, Answer::No},
        {Buttons::YesNo, QMessageBox::NoButton, Answer::No},
        {Buttons::YesNoCancel, QMessageBox::Yes, Answer::Yes},
        {Buttons::YesNoCancel, QMessageBox::No, Answer::No},
        {Buttons::YesNoCancel, QMessageBox::Cancel, Answer::Cancel},
        {Buttons::YesNoCancel, QMessageBox::NoButton, Answer::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.buttons) << " click " << int(c.click));
        auto box = MessageBoxPrompts::build(QStringLiteral("?"), Icon::Confirmation, c.buttons, nullptr);
        if (c.click != QMessageBox::NoButton) box->button(c.click)->click();
        EXPECT_EQ(MessageBoxPrompts::answerOf(*box, c.buttons), c.answer);
    }
}

namespace {

// Acts on each message box once its exec() waits for an answer (the show
// event comes from exec() itself, before its event loop runs).
class OnEachBox : public QObject {
public:
    explicit OnEachBox(std::function<void(QMessageBox&)> act) : act_(std::move(act)) { qApp->installEventFilter(this); }
    ~OnEachBox() override { qApp->removeEventFilter(this); }
    QList<QPointer<QMessageBox>> boxes;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box && event->type() == QEvent::Show && !boxes.contains(box)) {
            boxes << box;
            QTimer::singleShot(0, this, [this, box = QPointer<QMessageBox>(box)] {
                if (box) act_(*box);
            });
        }
        return false;
    }

private:
    std::function<void(QMessageBox&)> act_;
};

}  // namespace

// A box asked from a window, or from a widget inside it, is that window's;
// without a widget to ask from it goes over the prompts' own parent.
TEST(MessageBoxPrompts, ShowOverPutsTheBoxOverTheWindowItWasAskedFrom) {
    QWidget main;
    QWidget other;
    auto* button = new QPushButton(&other);
    QObject notAWidget;
    MessageBoxPrompts prompts(&main);
    const struct {
        const char* name;
        QObject* owner;
        QWidget* window;
    } cases[] = {
        {"a window", &other, &other},
        {"a widget inside a window", button, &other},
        {"no owner", nullptr, &main},
        {"an owner that is no widget", &notAWidget, &main},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* parent = nullptr;
        QString text;
        OnEachBox answer([&](QMessageBox& box) {
            parent = box.parentWidget();
            text = box.text();
            box.button(QMessageBox::Yes)->click();
        });
        EXPECT_EQ(prompts.showOver(c.owner, QStringLiteral("Go on?"), Icon::Confirmation, Buttons::YesNo), Answer::Yes);
        EXPECT_EQ(parent, c.window);
        EXPECT_EQ(text, QStringLiteral("Go on?"));
    }
    // show() is showOver() without an owner.
    QWidget* parent = nullptr;
    OnEachBox answer([&](QMessageBox& box) {
        parent = box.parentWidget();
        box.button(QMessageBox::No)->click();
    });
    EXPECT_EQ(prompts.show(QStringLiteral("Go on?"), Icon::Confirmation, Buttons::YesNo), Answer::No);
    EXPECT_EQ(parent, &main);
}

// dismissOpen closes the questions asked with showDismissible that wait for
// their answer, each with its escape answer, one opened while another waits
// too; every other box stays open until it is answered, and a box shown later
// is answered by its own click.
TEST(MessageBoxPrompts, DismissOpenClosesOnlyTheWaitingDismissibleQuestions) {
    QWidget main;
    MessageBoxPrompts prompts(&main);
    struct Case {
        const char* name;
        Buttons outer, inner;
        bool outerDismissible, innerDismissible;
        QStringList stayed;  // the boxes still open after dismissOpen, clicked then (Yes, or OK)
        Answer outerAnswer, innerAnswer;
    };
    const Case cases[] = {
        {"two questions", Buttons::YesNoCancel, Buttons::YesNo, true, true, {}, Answer::Cancel, Answer::No},
        {"a question, then a message", Buttons::YesNo, Buttons::Ok, true, false, {"inner"}, Answer::No, Answer::Ok},
        {"a message, then a question", Buttons::Ok, Buttons::YesNo, false, true, {"outer"}, Answer::Ok, Answer::No},
        {"two plain boxes", Buttons::YesNo, Buttons::YesNo, false, false, {"outer", "inner"}, Answer::Yes,
         Answer::Yes},
    };
    const auto ask = [&](bool dismissible, QObject* owner, const char* text, Buttons buttons) {
        const QString t = QString::fromLatin1(text);
        const Icon icon = buttons == Buttons::Ok ? Icon::Error : Icon::Confirmation;
        return dismissible ? prompts.showDismissible(owner, t, icon, buttons) : prompts.showOver(owner, t, icon, buttons);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer inner = Answer::Cancel;
        QStringList stayed;
        int shown = 0;
        OnEachBox onBox([&](QMessageBox& box) {
            if (++shown == 1) {
                // A second box comes up while the first waits.
                inner = ask(c.innerDismissible, &box, "inner", c.inner);
                return;
            }
            prompts.dismissOpen();
            for (const QPointer<QMessageBox>& up : QList<QPointer<QMessageBox>>(onBox.boxes))
                if (up && up->isVisible()) {
                    stayed << up->text();
                    up->button(up->standardButtons().testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok)
                        ->click();
                }
        });
        const Answer outer = ask(c.outerDismissible, nullptr, "outer", c.outer);
        EXPECT_EQ(shown, 2);
        EXPECT_EQ(stayed, c.stayed);
        EXPECT_EQ(outer, c.outerAnswer);
        EXPECT_EQ(inner, c.innerAnswer);
    }
    // Nothing waits: nothing happens, and the next question is not closed by it.
    prompts.dismissOpen();
    OnEachBox answer([&](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
    EXPECT_EQ(prompts.showDismissible(nullptr, QStringLiteral("again?"), Icon::Confirmation, Buttons::YesNo),
              Answer::Yes);
}

// A window destroyed while a box waits over it takes the box with it: the
// call returns the escape answer and reads nothing of the freed box.
TEST(MessageBoxPrompts, AWindowDestroyedUnderItsBoxEndsItWithTheEscapeAnswer) {
    MessageBoxPrompts prompts;
    auto* window = new QWidget;
    auto* button = new QPushButton(window);
    OnEachBox destroy([&](QMessageBox& box) {
        ASSERT_EQ(box.parentWidget(), window);
        delete window;
    });
    EXPECT_EQ(prompts.showOver(button, QStringLiteral("Go on?"), Icon::Confirmation, Buttons::YesNo), Answer::No);
    ASSERT_EQ(destroy.boxes.size(), 1);
    EXPECT_TRUE(destroy.boxes[0].isNull());
}
