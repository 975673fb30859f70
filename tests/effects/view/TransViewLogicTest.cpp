/*
 * Tests the arithmetic behind the view's stepping without a widget. ClampedStep bounds the step,
 * and ProgressIncrement turns step, delay and elapsed time into one move. NextProgress applies
 * that move within 0..100, and RunGoesOn says whether another frame follows. ComputeDisplayRect
 * places the picture from a DisplayLayout.
 */
#include <gtest/gtest.h>

#include <vector>

#include "effects/view/TransViewLogic.h"

using namespace effects;

namespace {

// Progress values of one whole run, as the control steps it.
std::vector<int> RunOf(uint16_t step, bool reverse) {
    std::vector<int> seen;
    TPercent p = reverse ? 100 : 0;
    do {
        // Delay and elapsed are both 40 and exact timing is off, so each move is the plain step.
        // The 1000-frame cap ends the loop should RunGoesOn never turn false.
        p = NextProgress(p, ProgressIncrement(step, 40, false, 40), reverse);
        seen.push_back(p);
    } while (RunGoesOn(p, reverse) && seen.size() < 1000);
    return seen;
}

}  // namespace

TEST(TransViewLogic, StepIsKeptBetweenOneAndAWholeRun) {
    struct Case {
        uint16_t in, out;
    } cases[] = {{0, 1}, {1, 1}, {6, 6}, {100, 100}, {101, 99}, {150, 99}, {65535, 99}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // Zero is raised to 1, and anything above 100 comes back as 99, while 100 itself is kept.
        EXPECT_EQ(ClampedStep(c.in), c.out);
    }
}

TEST(TransViewLogic, RunsStepThroughToTheEnd) {
    struct Case {
        uint16_t step;
        bool reverse;
        size_t frames;
        int first, second, beforeLast, last;
    } cases[] = {
        {4, false, 25, 4, 8, 96, 100},
        {4, true, 25, 96, 92, 4, 0},
        {6, false, 17, 6, 12, 96, 100},
        {6, true, 17, 94, 88, 4, 0},
        {100, false, 1, 100, 100, 100, 100},
        {99, true, 2, 1, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << (c.reverse ? " reverse" : " forward"));
        // Step 6 forward gives 6, 12, …, 96, which is 16 frames; then 96+6 is clamped to 100 for
        // the 17th. Backward it runs 94 down to 4 and ends on 0. Step 99 backward gives 1, then 0.
        const auto run = RunOf(c.step, c.reverse);
        ASSERT_EQ(run.size(), c.frames);
        EXPECT_EQ(run.front(), c.first);
        if (run.size() > 1) {
            EXPECT_EQ(run[1], c.second);
            EXPECT_EQ(run[run.size() - 2], c.beforeLast);
        }
        EXPECT_EQ(run.back(), c.last);
    }
}

TEST(TransViewLogic, ExactTimingFollowsTheElapsedTime) {
    struct Case {
        const char* name;
        uint16_t step, delay;
        bool exact;
        uint32_t elapsed;
        int32_t d;
    } cases[] = {
        {"plain step ignores time", 4, 40, false, 400, 4},
        {"on time", 4, 40, true, 40, 4},
        {"twice the delay", 4, 40, true, 80, 8},
        {"half the delay rounds", 6, 30, true, 15, 3},
        {"no time passed", 4, 40, true, 0, 0},
        {"no delay takes the step", 4, 0, true, 25, 4},
        {"a clock that went back looks huge and still ends in range", 4, 40, true, 0xFFFFFFF0u, 214748365},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With exact timing the step is scaled by elapsed over delay: 4*80/40 = 8 and 6*15/30 = 3,
        // rounded. Zero delay falls back to the plain step, and without exact timing the elapsed
        // time is ignored.
        const int32_t d = ProgressIncrement(c.step, c.delay, c.exact, c.elapsed);
        EXPECT_EQ(d, c.d);
        // The progress never leaves 0..100 whatever the increment.
        EXPECT_EQ(NextProgress(50, d, false), std::min<int64_t>(100, int64_t(50) + d));
        EXPECT_EQ(NextProgress(50, d, true), std::max<int64_t>(0, int64_t(50) - d));
    }
}

TEST(TransViewLogic, DisplayRectangleFollowsTheLayout) {
    struct Case {
        const char* name;
        DisplayLayout layout;
        ViewRect expected;
    } cases[] = {
        {"own size at the corner", {100, 80, 0, 40, 30, false, false, false}, {0, 0, 40, 30}},
        {"frame moves it in", {100, 80, 5, 40, 30, false, false, false}, {5, 5, 40, 30}},
        {"centred", {100, 80, 0, 40, 30, true, false, false}, {30, 25, 40, 30}},
        {"centred inside a frame", {100, 80, 5, 40, 30, true, false, false}, {30, 25, 40, 30}},
        {"larger picture keeps its size", {100, 80, 0, 200, 50, false, false, false}, {0, 0, 200, 50}},
        {"larger picture centred goes negative", {100, 80, 0, 200, 100, true, false, false}, {-50, -10, 200, 100}},
        {"stretch fills", {100, 80, 2, 40, 30, false, true, false}, {2, 2, 96, 76}},
        {"proportional keeps a small picture", {100, 80, 0, 40, 30, false, false, true}, {0, 0, 40, 30}},
        {"proportional fits a wide picture", {100, 80, 0, 200, 50, true, false, true}, {0, 27, 100, 25}},
        {"proportional fits a tall picture", {100, 80, 0, 50, 160, true, false, true}, {37, 0, 25, 80}},
        {"proportional stretch grows a small one", {100, 80, 0, 10, 10, true, true, true}, {10, 0, 80, 80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Layout fields as the cases read them: client width and height, frame width, picture
        // width and height, then the centre, stretch and proportional flags. Centring uses the
        // whole client, so a frame does not shift a centred picture. Proportional fitting halves
        // 200x50 to 100x25 and puts its top at (80-25)/2 = 27, and 50x160 becomes 25x80 with its
        // left at 37.
        const ViewRect r = ComputeDisplayRect(c.layout);
        EXPECT_EQ(r.Left, c.expected.Left);
        EXPECT_EQ(r.Top, c.expected.Top);
        EXPECT_EQ(r.Width, c.expected.Width);
        EXPECT_EQ(r.Height, c.expected.Height);
    }
}
