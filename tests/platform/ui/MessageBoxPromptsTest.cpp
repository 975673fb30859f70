#include "platform/ui/MessageBoxPrompts.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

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
