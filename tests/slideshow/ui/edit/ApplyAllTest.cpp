/*
 * Tests the TApplyToAll worker, which applies a source's groups to a live MyRecList and reports
 * through hooks. The fixture builds four pictures, with index 2 a clip, and makes index 0 the
 * source. The worker then runs inside a local event loop until its finished signal, whose argument
 * says whether the window is to close. The redraw hook records which indexes were rendered and on
 * which thread; the progress hook records value and maximum pairs.
 */
#include "slideshow/ui/edit/ApplyAll.h"

#include <QEventLoop>
#include <QThread>
#include <gtest/gtest.h>

namespace {

struct ApplyAllFixture : ::testing::Test {
    MyRecList list;
    std::vector<int> redrawn;
    std::vector<std::pair<int, int>> progress;
    std::vector<Qt::HANDLE> writerThreads;

    void SetUp() override
    {
        for (int i = 1; i <= 4; ++i) {
            PMyRec r = list.append();
            r->Id = QStringLiteral("Pictrues%1").arg(i);
            r->TransitionDelay = 1000;
        }
        // Index 2 is a clip, which the worker passes over.
        list.at(2)->isVideo = true;
    }

    bool run(unsigned groups, bool closeWindow)
    {
        ApplyAllSource src;
        // Source and entry 0 are made equal, so entry 0 is the edited picture that is neither
        // changed nor redrawn.
        src.rec = *list.at(0);
        src.rec.TransitionDelay = 5000;
        src.rec.Rotate = 180;
        *list.at(0) = src.rec;
        TApplyToAll::Hooks hooks;
        hooks.redraw = [this](int index, PMyRec rec) {
            // The hook gets the list's own record at that index, not a copy.
            EXPECT_EQ(list.at(index), rec);
            redrawn.push_back(index);
            writerThreads.push_back(QThread::currentThreadId());
        };
        hooks.progress = [this](int v, int m) { progress.emplace_back(v, m); };
        TApplyToAll worker(list, src, groups, closeWindow, hooks);
        // Starts as the opposite of the expected result, so the return matches only if finished
        // delivered it.
        bool closed = !closeWindow;
        QEventLoop loop;
        QObject::connect(&worker, &TApplyToAll::finished, &loop, [&](bool c) {
            closed = c;
            loop.quit();
        });
        worker.start();
        // The worker's signals are delivered while this loop runs; finished ends it.
        loop.exec();
        return closed;
    }
};

}  // namespace

TEST_F(ApplyAllFixture, AllGroupsReachEveryOtherPictureOnTheGuiThreadInOrder)
{
    EXPECT_TRUE(run(ApplyAllGroups, true));
    EXPECT_EQ(list.at(1)->TransitionDelay, 5000);
    EXPECT_EQ(list.at(3)->Rotate, 180);
    // The clip is left alone.
    EXPECT_EQ(list.at(2)->TransitionDelay, 1000);
    EXPECT_EQ(list.at(2)->Rotate, 0);
    // The edited picture is not rendered again.
    EXPECT_EQ(redrawn, (std::vector<int>{1, 3}));
    // Two targets, indexes 1 and 3: progress goes 1 of 3, then 2 of 3.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}}));
    // Every redraw ran on the test's thread, the thread that owns the list.
    for (Qt::HANDLE h : writerThreads)
        EXPECT_EQ(h, QThread::currentThreadId());
}

TEST_F(ApplyAllFixture, TransitionTimeAloneRendersNothing)
{
    // With the transition delay alone, nothing is redrawn, yet both targets change and are counted
    // in progress.
    EXPECT_FALSE(run(ApplyTransitionDelay, false));
    EXPECT_EQ(list.at(1)->TransitionDelay, 5000);
    EXPECT_EQ(list.at(3)->TransitionDelay, 5000);
    EXPECT_EQ(list.at(3)->Rotate, 0);
    EXPECT_TRUE(redrawn.empty());
    EXPECT_EQ(progress.size(), 2u);
}

// The program told to quit ends the event loop while a target is rendered:
// the loop ends after that target instead of rendering all the others first,
// and the worker is let go with the targets left undone.
TEST_F(ApplyAllFixture, ALoopEndedDuringATargetLeavesTheOthers)
{
    // Twelve pictures in all, so many targets remain after the first.
    for (int i = 5; i <= 12; ++i)
        list.append()->Id = QStringLiteral("Pictrues%1").arg(i);
    ApplyAllSource src;
    src.rec = *list.at(0);
    src.rec.Rotate = 90;
    QEventLoop loop;
    TApplyToAll::Hooks hooks;
    hooks.redraw = [&](int index, PMyRec) {
        redrawn.push_back(index);
        // Ends the outer loop from inside the first redraw, as a request to quit would.
        loop.exit(0);
    };
    bool finished = false;
    {
        TApplyToAll worker(list, src, ApplyRotate, false, hooks);
        QObject::connect(&worker, &TApplyToAll::finished, [&] { finished = true; });
        worker.start();
        loop.exec();
    }
    EXPECT_EQ(redrawn, (std::vector<int>{1}));
    EXPECT_FALSE(finished);
    EXPECT_EQ(list.at(1)->Rotate, 90);
    // Index 11 never got the rotation: work stopped after index 1.
    EXPECT_EQ(list.at(11)->Rotate, 0);
}
