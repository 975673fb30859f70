// The watch that every GUI test program runs: a real box that nothing answers
// ends as a failure of the test naming its text, instead of holding the run.
#include "platform/ui/MessageBoxPrompts.h"
#include "tests/support/UnansweredBoxes.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using testing_support::UnansweredBoxWatch;

namespace {

class UnansweredBoxesTest : public testing::Test {
protected:
    void SetUp() override { UnansweredBoxWatch::setPatience(300); }
    void TearDown() override { UnansweredBoxWatch::setPatience(0); }
};

}  // namespace

// A failure box and a plain dialog shown where the test waits for something
// else: each is closed with its escape answer and named in the failure.
TEST_F(UnansweredBoxesTest, ABoxNothingAnswersFailsTheTestNamingItsTextAndIsClosed) {
    MessageBoxPrompts boxes;
    Prompts::Answer answer = Prompts::Answer::Yes;
    EXPECT_NONFATAL_FAILURE(
        answer = boxes.show(QStringLiteral("pic0.png could not be read"), Prompts::Icon::Confirmation,
                            Prompts::Buttons::YesNo),
        "QMessageBox \"pic0.png could not be read\"");
    EXPECT_EQ(answer, Prompts::Answer::No);

    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Output"));
    auto* label = new QLabel(QStringLiteral("Choose a folder"), &dialog);
    label->show();
    int result = QDialog::Accepted;
    EXPECT_NONFATAL_FAILURE(result = dialog.exec(), "QDialog \"Output\" Choose a folder");
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Boxes that a test answers are left to it: at once, or, once it has marked
// the box, long after the watch's patience has run out.
TEST_F(UnansweredBoxesTest, ABoxTheTestAnswersIsLeftToIt) {
    MessageBoxPrompts boxes;
    struct Case {
        const char* name;
        bool kept;  // else answered at once
    };
    const Case cases[] = {{"answered at once", false}, {"kept open on purpose", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer open;
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            if (c.kept && !open.isValid()) {
                testing_support::keptOpenByTest(box);
                open.start();
            }
            // Kept: under the box until the watch has looked many times past its patience.
            if (c.kept && open.elapsed() < 2000) return;
            box->button(QMessageBox::Yes)->click();
        });
        answer.start();
        EXPECT_EQ(boxes.show(QStringLiteral("Go on?"), Prompts::Icon::Confirmation, Prompts::Buttons::YesNo),
                  Prompts::Answer::Yes);
    }
}
