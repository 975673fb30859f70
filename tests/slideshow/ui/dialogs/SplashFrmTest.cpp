/*
 * Tests the splash form TSplashForm. Given arguments, it shows nothing but still loads its
 * picture. Otherwise Play grabs the desktop behind the form and runs a transition to the product
 * picture, holds, and runs back to the desktop. The transition is chosen from a fixed table with
 * the program's random generator. The same form serves as an About box that closes on a click. A
 * fake clock records the hold's sleep, and a pause hook replaces the frame waits, so the animation
 * runs without real waiting.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <algorithm>
#include <set>
#include <vector>

#include "platform/base/ProgramRandom.h"
#include "slideshow/ui/dialogs/SplashFrm.h"
#include "tests/support/FakeServices.h"

namespace {

// True only when every pixel equals color; a null image returns false, so an empty display cannot
// pass.
bool AllOf(const QImage& img, QColor color) {
    if (img.isNull()) return false;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) != color) return false;
    return true;
}

// Puts the program generator's clock and seed back after a test.
struct RandomClockGuard {
    ProgramRandom::SeedGuard seed;
    // The clock is cleared on destruction and the SeedGuard member puts the seed back, so a
    // failing test leaves no fixed clock for the next one.
    ~RandomClockGuard() { ProgramRandom::setClock(nullptr); }
};

TEST(SplashFrm, ArgumentsShowNothing) {
    testing_support::FakeClock clock;
    // An argument list: the form is created but not played, so no sleep is recorded.
    auto form = TSplashForm::Execute({QStringLiteral("/tmp/show.pad")}, clock);
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->ID, 0);
    EXPECT_FALSE(form->TransView->Busy());
    EXPECT_TRUE(form->TransView->Display().isNull());
    EXPECT_TRUE(clock.sleeps.empty());
    // The picture is loaded all the same, for the About box.
    EXPECT_FALSE(form->TransView->Empty());
}

TEST(SplashFrm, PlaysFromTheDesktopToThePictureAndBack) {
    RandomClockGuard guard;
    // A fixed clock value makes the random choice of transition repeatable.
    ProgramRandom::setClock([] { return 12345u; });
    testing_support::FakeClock clock;
    TSplashForm form;
    QRect grabbed;
    // Stands in for the screen grab with a dark cyan image of the requested size and records the
    // area asked for.
    form.GrabScreen = [&](const QRect& area) {
        grabbed = area;
        QImage desk(area.size(), QImage::Format_RGB32);
        desk.fill(Qt::darkCyan);
        return desk;
    };
    std::vector<int> pauses;
    // Each pause advances the fake clock by ms times 1000 and pumps events in place of waiting, so
    // the progress signals arrive in order.
    form.TransView->setPause([&](int ms) {
        pauses.push_back(ms);
        clock.advance(int64_t(ms) * 1000);
        QCoreApplication::processEvents();
    });
    std::vector<int> progress;
    QImage atFull;
    int completes = 0;
    QObject::connect(form.TransView, &TTransView::OnProgress, [&] {
        progress.push_back(form.TransView->Progress());
        // Keeps the frame shown at full progress, to compare with the product picture.
        if (progress.back() == 100) atFull = form.TransView->Display();
    });
    QObject::connect(form.TransView, &TTransView::OnComplete, [&] { ++completes; });

    form.Play(clock);

    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(grabbed.size(), QSize(TSplashForm::kWidth, TSplashForm::kHeight));
    EXPECT_EQ(grabbed.topLeft(), form.pos());
    const auto& table = TSplashForm::SplashTransitions;
    // The chosen id comes from the table and is the style the transition view runs.
    EXPECT_NE(std::find(table.begin(), table.end(), form.ID), table.end());
    EXPECT_EQ(form.TransView->Style(), form.ID);

    // 6, 12, ..., 96, 100, one hold of two seconds, then 94, ..., 4, 0.
    std::vector<int> expected;
    // Up in steps of 6 from 6 to 96 (16 values), then 100; down from 94 to 4 (16 values), then 0:
    // 34 progress events in all.
    for (int p = 6; p < 100; p += 6) expected.push_back(p);
    expected.push_back(100);
    for (int p = 94; p > 0; p -= 6) expected.push_back(p);
    expected.push_back(0);
    EXPECT_EQ(progress, expected);
    EXPECT_EQ(clock.sleeps, std::vector<int>{TSplashForm::kHoldMs});
    // A pause of 30 ms between each two progress steps, 33 in all; the two-second hold goes
    // through the clock's sleep instead.
    EXPECT_EQ(pauses, std::vector<int>(expected.size() - 1, 30));
    EXPECT_EQ(completes, 1);

    EXPECT_EQ(atFull, TSplashForm::ProductPicture());
    EXPECT_FALSE(form.TransView->Busy());
    // After the run back, the display is the grabbed desktop again.
    EXPECT_TRUE(AllOf(form.TransView->Display(), Qt::darkCyan));
}

TEST(SplashFrm, EveryListedTransitionComesUpAndNothingElse) {
    RandomClockGuard guard;
    uint32_t tick = 0;
    // The clock lambda reads tick by reference, so each change of tick in the loop gives
    // ChooseTransition a new seed.
    ProgramRandom::setClock([&] { return tick; });
    std::set<int> seen;
    const auto& table = TSplashForm::SplashTransitions;
    // Ticks 0, 7, ..., 2996 give 429 choices.
    for (tick = 0; tick < 3000; tick += 7) {
        const int id = TSplashForm::ChooseTransition();
        ASSERT_NE(std::find(table.begin(), table.end(), id), table.end()) << id;
        seen.insert(id);
    }
    // The set of ids seen is as large as the table.
    EXPECT_EQ(seen.size(), table.size());
}

TEST(SplashFrm, AboutBoxShowsThePictureAndClosesOnAClick) {
    QWidget owner;
    owner.resize(800, 600);
    QPointer<TSplashForm> about = TSplashForm::ShowAbout(&owner);
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->isVisible());
    // The About box shows the still picture in Image1 and does not run the transition view.
    EXPECT_FALSE(about->TransView->isVisible());
    EXPECT_FALSE(about->TransView->Busy());
    EXPECT_EQ(about->Image1->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
              TSplashForm::ProductPicture());

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(about->Image1, &press);
    // The click schedules deletion; delivering the deferred deletes lets the QPointer see the form
    // gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(about.isNull());
}

}  // namespace
