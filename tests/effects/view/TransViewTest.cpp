/*
 * Exercises TTransView as a widget on a fake clock while the fixture records its progress, start,
 * complete and stop signals. The cases cover loop and timer runs, manual stepping, stopping and
 * deletion mid-run, the starting frame of the next run, style lookup, and where frame, picture and
 * background are painted. In loop mode Execute returns only when the run ends, with every wait
 * going through the injected pause. In timer mode Execute returns at once and the test pumps
 * events until Busy turns false.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <vector>

#include "effects/view/TransView.h"

namespace {

QImage Solid(QSize size, QColor color) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(color);
    return img;
}

// Every pixel of the image has this colour.
bool AllOf(const QImage& img, QColor color) {
    // A null image counts as a mismatch, so a missing frame fails the check instead of passing
    // with no pixels.
    if (img.isNull()) return false;
    const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if (rgb.pixelColor(x, y) != color) return false;
    return true;
}

// Unlike AllOf, it compares pixels in the image's own format without converting first.
int CountOf(const QImage& img, QColor color) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) == color;
    return n;
}

const QColor kOld = Qt::black;  // the control's colour: where a run starts without a previous frame
const QColor kNew = Qt::red;
const QColor kNewer = Qt::blue;

// A control played on a fake clock: each wait between steps moves the clock
// on by the wait and lets pending events run, so nothing really waits.
class TransViewTest : public ::testing::Test {
protected:
    // Called again at the top of looped cases: the vectors are emptied, and a fresh view replaces
    // the old one and takes the old connections with it, so each case starts from the same
    // settings.
    void SetUp() override {
        pauses.clear();
        progress.clear();
        events.clear();
        view = std::make_unique<TTransView>();
        TTransView* v = view.get();
        view->resize(40, 30);
        view->setColor(kOld);
        view->setThreaded(false);
        // The view reads time only through this source, so the clock moves only when a pause adds
        // to now.
        view->setTickSource([this] { return now; });
        view->setPause([this](int ms) {
            pauses.push_back(ms);
            now += uint32_t(ms);
            // Running pending events inside the wait lets queued work, such as a handler's Stop,
            // take effect between steps.
            QCoreApplication::processEvents();
        });
        // Progress is read when the signal fires, so each entry is the value after that step.
        QObject::connect(view.get(), &TTransView::OnProgress, [this, v] { progress.push_back(v->Progress()); });
        QObject::connect(view.get(), &TTransView::OnStart, [this](QImage* picture, QImage* screen) {
            events.push_back("start");
            // Copies are kept so the starting images can be checked after the run.
            startPicture = *picture;
            startScreen = *screen;
        });
        QObject::connect(view.get(), &TTransView::OnComplete, [this] { events.push_back("complete"); });
        QObject::connect(view.get(), &TTransView::OnStop, [this] { events.push_back("stop"); });
    }

    std::unique_ptr<TTransView> view;
    uint32_t now = 1000;
    std::vector<int> pauses;
    std::vector<int> progress;
    QStringList events;
    QImage startPicture, startScreen;
};

TEST_F(TransViewTest, PlayedRunReachesTheIncomingPictureAndReportsInOrder) {
    struct Case {
        bool reverse;
        int first, last;
        QColor endColour;
    } cases[] = {{false, 4, 100, kNew}, {true, 96, 0, kOld}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reverse ? "reverse" : "forward");
        SetUp();
        view->setReverse(c.reverse);
        view->setStyle(4);  // slide in from the left
        // A frame in the middle holds some of each picture.
        int midNew = -1, midOld = -1;
        QObject::connect(view.get(), &TTransView::OnAfterNewFrame, [&](QImage*, QImage* screen) {
            // 48 is reached in both directions with step 4: forward as 12*4, backward as 100-13*4.
            if (view->Progress() == 48) {
                midNew = CountOf(*screen, kNew);
                midOld = CountOf(*screen, kOld);
            }
        });
        view->setPicture(Solid({40, 30}, kNew));
        view->show();
        view->Execute();

        EXPECT_FALSE(view->Busy());
        // The default step of 4 gives 25 frames: 4..100 forward, 96..0 backward.
        ASSERT_EQ(progress.size(), 25u);
        EXPECT_EQ(progress.front(), c.first);
        EXPECT_EQ(progress.back(), c.last);
        EXPECT_EQ(events, (QStringList{"start", "complete", "stop"}));
        // The first step comes at once; each later one after a wait of the delay.
        EXPECT_EQ(pauses, std::vector<int>(24, 40));
        EXPECT_TRUE(AllOf(startPicture, kNew));
        EXPECT_TRUE(AllOf(startScreen, kOld));
        EXPECT_GT(midNew, 0);
        EXPECT_GT(midOld, 0);
        EXPECT_TRUE(AllOf(view->Display(), c.endColour));
        // grab repaints the widget, so this checks what is drawn and not only the stored frame.
        EXPECT_TRUE(AllOf(view->grab().toImage(), c.endColour));
    }
}

TEST_F(TransViewTest, TimerRunReturnsAtOnceAndEndsOnTheIncomingPicture) {
    view->setThreaded(true);
    view->setDelay(1);
    view->setStep(25);
    view->setPicture(Solid({40, 30}, kNew));
    view->Execute();
    // In timer mode no step runs during Execute itself.
    EXPECT_TRUE(view->Busy());
    EXPECT_TRUE(progress.empty());
    while (view->Busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(progress, (std::vector<int>{25, 50, 75, 100}));
    EXPECT_EQ(events, (QStringList{"start", "complete", "stop"}));
    EXPECT_TRUE(AllOf(view->Display(), kNew));
}

TEST_F(TransViewTest, StopFromAHandlerKeepsTheFrameAndRaisesOnlyStop) {
    for (const bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "timer" : "loop");
        SetUp();
        QImage atStop;
        QObject::connect(view.get(), &TTransView::OnProgress, [&] {
            // 40 is the tenth step of 4, so the stop lands mid-run.
            if (view->Progress() == 40) {
                atStop = view->Display();
                view->Stop();
            }
        });
        view->setThreaded(threaded);
        view->setDelay(1);
        view->setStyle(4);
        view->setPicture(Solid({40, 30}, kNew));
        view->Execute();
        while (view->Busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Nothing is stepped after the stop, also not by a timer tick already due.
        QCoreApplication::processEvents();
        EXPECT_EQ(progress.back(), 40);
        // A stopped run raises no complete.
        EXPECT_EQ(events, (QStringList{"start", "stop"}));
        EXPECT_EQ(view->Display(), atStop);
        EXPECT_FALSE(AllOf(view->Display(), kNew));
    }
}

TEST_F(TransViewTest, ManualPausesATimerRunAndClearingItResumes) {
    view->setThreaded(true);
    view->setDelay(1);
    view->setStep(10);
    QObject::connect(view.get(), &TTransView::OnProgress, [&] {
        if (view->Progress() == 30) view->setManual(true);
    });
    view->setPicture(Solid({40, 30}, kNew));
    view->Execute();
    while (progress.empty() || progress.back() != 30) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // An extra pass gives any due tick its chance; the run stays busy and progress stays at 30.
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->Busy());
    EXPECT_EQ(progress, (std::vector<int>{10, 20, 30}));
    // Clearing manual restarts the ticks from where the run paused.
    view->setManual(false);
    while (view->Busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(progress.back(), 100);
    EXPECT_EQ(events, (QStringList{"start", "complete", "stop"}));
}

TEST_F(TransViewTest, ProgressHandlerCanTurnTheRunRound) {
    QObject::connect(view.get(), &TTransView::OnProgress, [&] {
        // The guard on Reverse makes the turn happen once; the run then goes back down to 0.
        if (view->Progress() == 100 && !view->Reverse()) view->setReverse(true);
    });
    view->setStep(6);
    view->setPicture(Solid({40, 30}, kNew));
    view->Execute();
    // Step 6 gives 17 frames up to 100 and 17 more from 94 down to 0, with only one complete.
    ASSERT_EQ(progress.size(), 17u + 17u);
    EXPECT_EQ(progress[16], 100);
    EXPECT_EQ(progress[17], 94);
    EXPECT_EQ(progress.back(), 0);
    EXPECT_EQ(events, (QStringList{"start", "complete", "stop"}));
    EXPECT_TRUE(AllOf(view->Display(), kOld));
}

TEST_F(TransViewTest, ExactTimingCatchesUpALateStep) {
    view->setExactTiming(true);
    view->setPause([this](int ms) {
        // This pause runs no events and doubles the clock, so each step after a wait sees 80 ms
        // against a 40 ms delay.
        now += uint32_t(2 * ms);  // every wait takes twice as long as asked
    });
    view->setPicture(Solid({40, 30}, kNew));
    view->Execute();
    // The first step comes at once and, with no time passed, moves nothing;
    // every later one makes up for the wait it really had.
    ASSERT_GE(progress.size(), 3u);
    // 80 ms over a 40 ms delay doubles the default step of 4.
    EXPECT_EQ(progress[0], 8);
    EXPECT_EQ(progress[1], 16);
    EXPECT_EQ(progress.back(), 100);
}

TEST_F(TransViewTest, ExecuteDoesNothingWhenBusyOrWithoutAPicture) {
    // No picture has been set, so nothing starts and no signal fires.
    view->Execute();
    EXPECT_TRUE(events.isEmpty());

    int nested = 0;
    QObject::connect(view.get(), &TTransView::OnStart, [&] {
        ++nested;
        // The nested call arrives while the view is busy and is ignored, so there is one run and
        // one start.
        view->Execute();
    });
    view->setPicture(Solid({40, 30}, kNew));
    view->Execute();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(events, (QStringList{"start", "complete", "stop"}));
}

TEST_F(TransViewTest, NextRunStartsFromTheLastFrameUnlessClearedOrNotOverDrawing) {
    struct Case {
        const char* name;
        bool overDraw, clear;
        QSize second;
        QColor startsFrom;
    } cases[] = {
        {"over the last frame", true, false, {40, 30}, kNew},
        {"after Clear", true, true, {40, 30}, kOld},
        {"OverDraw off", false, false, {40, 30}, kOld},
        {"another size", true, false, {20, 30}, kOld},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        view->setOverDraw(c.overDraw);
        view->setPicture(Solid({40, 30}, kNew));
        view->Execute();
        if (c.clear) {
            view->Clear();
            EXPECT_TRUE(view->Display().isNull());
        }
        // In the last case a 20x30 picture does not match the 40x30 frame, so that run starts from
        // the control's colour too.
        view->setPicture(Solid(c.second, kNewer));
        view->Execute();
        // startScreen is the screen handed to OnStart, which is the starting point of the second
        // run.
        EXPECT_TRUE(AllOf(startScreen, c.startsFrom));
        EXPECT_TRUE(AllOf(view->Display(), kNewer));
    }
}

TEST_F(TransViewTest, ManualRunShowsTheFrameThatProgressAsksFor) {
    view->setManual(true);
    view->setStyle(4);
    view->setPicture(Solid({40, 30}, kNew));
    view->Execute();
    // With manual set, Execute starts the run and returns busy at progress 0 without stepping.
    EXPECT_TRUE(view->Busy());
    EXPECT_EQ(view->Progress(), 0);
    EXPECT_TRUE(AllOf(view->Display(), kOld));
    // Each setProgress composes that frame and reports it; the list holds only these three calls
    // and not the starting 0.
    view->setProgress(50);
    const int atHalf = CountOf(view->Display(), kNew);
    EXPECT_GT(atHalf, 0);
    EXPECT_LT(atHalf, 40 * 30);
    // A new style recomposes the paused frame.
    view->setStyle(5);
    EXPECT_EQ(view->Style(), 5);
    view->setProgress(150);
    EXPECT_EQ(view->Progress(), 100);
    EXPECT_TRUE(AllOf(view->Display(), kNew));
    view->setProgress(30);
    // Clear does nothing during a run.
    view->Clear();
    EXPECT_FALSE(view->Display().isNull());
    view->Stop();
    EXPECT_FALSE(view->Busy());
    EXPECT_EQ(events, (QStringList{"start", "stop"}));
    EXPECT_EQ(progress, (std::vector<int>{50, 100, 30}));
}

TEST_F(TransViewTest, ClearingManualResumesAPausedRun) {
    view->setManual(true);
    view->setPicture(Solid({40, 30}, kNew));
    view->Execute();
    view->setProgress(50);
    // In loop mode, clearing manual plays the rest at once: Busy is false on return, and steps
    // continue from 50 by 4, so the second entry is 54.
    view->setManual(false);
    EXPECT_FALSE(view->Busy());
    EXPECT_EQ(progress.back(), 100);
    EXPECT_EQ(progress[1], 54);
    EXPECT_EQ(events, (QStringList{"start", "complete", "stop"}));
}

TEST_F(TransViewTest, PictureChangeIsReportedAndNothingIsPlayedByIt) {
    int changes = 0;
    QObject::connect(view.get(), &TTransView::OnChange, [&] { ++changes; });
    EXPECT_TRUE(view->Empty());
    // Setting a picture reports a change but composes nothing; Display stays null until a run.
    view->setPicture(Solid({40, 30}, kNew));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(view->Empty());
    EXPECT_TRUE(view->Display().isNull());
    EXPECT_FALSE(view->Busy());
}

TEST_F(TransViewTest, StyleAndStyleNameIgnoreWhatTheTableDoesNotHave) {
    view->setStyle(52);
    // 177 is past the last index, 176, and is ignored, as is -1 below.
    view->setStyle(177);
    EXPECT_EQ(view->Style(), 52);
    view->setStyle(-1);
    EXPECT_EQ(view->Style(), 52);
    view->setStyleName("no such transition");
    EXPECT_EQ(view->Style(), 52);
    // Name lookup ignores case, while StyleName gives the table's own spelling.
    view->setStyleName("slide in from left");
    EXPECT_EQ(view->Style(), 4);
    EXPECT_EQ(view->StyleName(), "Slide in from left");
    view->setStyle(0);
    EXPECT_EQ(view->StyleName(), "Custom");
    QStringList names{"kept"};
    TTransView::GetStyleNames(names);
    ASSERT_EQ(names.size(), 177);
    EXPECT_EQ(names[0], "kept");
    EXPECT_EQ(names[4], "Slide in from left");
}

TEST_F(TransViewTest, CustomStyleDrawsTheMiddleFrames) {
    std::vector<int> drawnAt;
    QObject::connect(view.get(), &TTransView::OnCustomDraw, [&](QImage*, QImage* screen) {
        drawnAt.push_back(view->Progress());
        screen->fill(Qt::green);
    });
    view->setStyle(0);
    view->setStep(25);
    view->setPicture(Solid({40, 30}, kNew));
    QImage at50;
    QObject::connect(view.get(), &TTransView::OnProgress, [&] {
        if (view->Progress() == 50) at50 = view->Display();
    });
    view->Execute();
    // Called only for frames between the ends; at 100 the incoming picture is shown instead.
    EXPECT_EQ(drawnAt, (std::vector<int>{25, 50, 75}));
    EXPECT_TRUE(AllOf(at50, Qt::green));
    EXPECT_TRUE(AllOf(view->Display(), kNew));
}

TEST_F(TransViewTest, DeletedBetweenStepsEndsTheLoopSafely) {
    // Ownership leaves the unique_ptr so that deleteLater can destroy the view without a second
    // delete.
    auto* raw = view.release();
    QPointer<TTransView> watched(raw);
    // Flushing deferred deletes inside the wait destroys the view between two steps, while its
    // loop is still running.
    raw->setPause([](int) { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); });
    QObject::connect(raw, &TTransView::OnProgress, raw, [raw] {
        // 8 is the second step of 4.
        if (raw->Progress() == 8) raw->deleteLater();
    });
    raw->setPicture(Solid({40, 30}, kNew));
    raw->Execute();
    EXPECT_TRUE(watched.isNull());
    // Neither complete nor stop reaches the handlers once the view is gone.
    EXPECT_EQ(events, (QStringList{"start"}));
}

// ---- painting ----

TEST(TransViewPaint, FrameDisplayAndBackgroundLandWhereTheyBelong) {
    TTransView view;
    view.setThreaded(false);
    view.setPause([](int) {});
    view.resize(60, 50);
    view.setColor(Qt::black);
    view.setCenter(true);
    view.setFrameWidth(3);
    view.setFrameColor(Qt::yellow);
    // With step 100 the run is a single frame, and the pause does nothing.
    view.setStep(100);
    view.setPicture(Solid({20, 10}, Qt::red));
    view.Execute();
    // (60-20)/2 = 20 and (50-10)/2 = 20. The 3-pixel frame then covers 17..19 and 40..42 around
    // the picture, and 16 and 43 are background.
    ASSERT_EQ(view.DisplayRect(), QRect(20, 20, 20, 10));
    const QImage shot = view.grab().toImage();
    struct Case {
        QPoint at;
        QColor colour;
    } cases[] = {
        {{20, 20}, Qt::red},    {{39, 29}, Qt::red},     {{17, 17}, Qt::yellow}, {{19, 25}, Qt::yellow},
        {{42, 32}, Qt::yellow}, {{16, 16}, Qt::black},   {{43, 33}, Qt::black},  {{0, 0}, Qt::black},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
        EXPECT_EQ(shot.pixelColor(c.at), c.colour);
    }
}

TEST(TransViewPaint, BackgroundModes) {
    // A 4x4 background: left half green, right half blue, one white pixel at (1, 1).
    QImage bg = Solid({4, 4}, Qt::green);
    for (int y = 0; y < 4; ++y)
        for (int x = 2; x < 4; ++x) bg.setPixelColor(x, y, Qt::blue);
    bg.setPixelColor(1, 1, Qt::white);

    struct Case {
        const char* name;
        TTransView::TBackgroundMode mode;
        QSize client;
        std::vector<std::pair<QPoint, QColor>> pixels;
    } cases[] = {
        {"none", TTransView::bmNone, {10, 6}, {{{0, 0}, Qt::black}, {{9, 5}, Qt::black}}},
        {"tiled from the corner",
         TTransView::bmTiled,
         {10, 6},
         {{{1, 1}, Qt::white}, {{5, 5}, Qt::white}, {{9, 1}, Qt::white}, {{2, 0}, Qt::blue}, {{8, 4}, Qt::green}}},
        {"stretched", TTransView::bmStretched, {8, 8}, {{{0, 0}, Qt::green}, {{7, 7}, Qt::blue}, {{3, 3}, Qt::white}}},
        {"centred with a border", TTransView::bmCentered, {8, 8},
         {{{0, 0}, Qt::black}, {{3, 3}, Qt::white}, {{2, 2}, Qt::green}, {{5, 5}, Qt::blue}, {{6, 6}, Qt::black}}},
        {"centred larger than the client is cut on all sides", TTransView::bmCentered, {2, 2},
         {{{0, 0}, Qt::white}, {{1, 0}, Qt::blue}, {{0, 1}, Qt::green}}},
    };
    // Tiled repeats every 4 pixels from (0,0), so (5,5) and (9,1) map to the white (1,1).
    // Stretched doubles each pixel. Centred offsets by (8-4)/2 = 2, which puts white at (3,3); in
    // a 2x2 client the offset is -1, so (0,0) shows (1,1).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTransView view;
        view.setColor(Qt::black);
        view.resize(c.client);
        view.setBgPicture(bg);
        view.setBgMode(c.mode);
        const QImage shot = view.grab().toImage();
        for (const auto& [at, colour] : c.pixels) {
            SCOPED_TRACE(testing::Message() << at.x() << "," << at.y());
            EXPECT_EQ(shot.pixelColor(at), colour);
        }
    }
}

TEST(TransViewPaint, RunWithoutAPreviousFrameStartsFromTheBackgroundBehindIt) {
    // Client 8x8 with the 2x2 background stretched: the top-left quarter is
    // green. A 4x4 picture at the corner therefore starts from all green.
    QImage bg = Solid({2, 2}, Qt::blue);
    bg.setPixelColor(0, 0, Qt::green);
    TTransView view;
    view.setThreaded(false);
    view.setPause([](int) {});
    view.resize(8, 8);
    view.setBgMode(TTransView::bmStretched);
    view.setBgPicture(bg);
    QImage start;
    QObject::connect(&view, &TTransView::OnStart, [&](QImage*, QImage* screen) { start = *screen; });
    view.setPicture(Solid({4, 4}, Qt::red));
    view.Execute();
    // The starting screen is the background behind the picture's rectangle, not the plain control
    // colour.
    EXPECT_TRUE(AllOf(start, Qt::green));
    EXPECT_TRUE(AllOf(view.Display(), Qt::red));
}

}  // namespace
