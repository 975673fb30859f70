/*
 * Drives ExportProgress through fake services, a fake encoder and scripted prompt answers, and
 * checks the text, gauge and signals it produces while an export runs and what it does once the
 * job ends. The fixture replaces the after-done timer with a queue of deferred calls, so each test
 * decides when that step fires. It also sets the fake clock before each progress event, so elapsed
 * time comes from chosen ticks. A run starts with begin(), and encoder events then arrive through
 * FFEncoderProgress and FFEncoderTerminate, where one task's end differs from the whole job's end.
 * Stop and pause commands can be mixed in between them. The free functions for clock text, time
 * estimates and power actions are checked from case tables.
 */
#include "slideshow/export/ExportProgress.h"
#include "platform/base/DelphiFormat.h"
#include "platform/encoder/EncoderError.h"

#include "slideshow/project/Language.h"
#include "tests/slideshow/export/ProgressFakes.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <climits>
#include <functional>
#include <vector>

using testing_support::FakeServiceSet;
using Answer = Prompts::Answer;

namespace {

using progress_fakes::FakeEncoder;
using progress_fakes::OpenBoxPrompts;
using progress_fakes::jobEnd;

// Durations given to begin() and to the encoder events use this unit: 60 * kSecond shows as 01:00
// in the Duration field, and 75 * kSecond as 01:15.
constexpr int64_t kSecond = 1000000;

// Builds an error report for task 0, which is not the end of the whole job. A later jobEnd still
// has to close the run, and this error decides the run's outcome even when that end claims the job
// finished.
encoder::TerminateInfo taskError(const char* message) {
    encoder::TerminateInfo info;
    info.task = 0;
    info.exception = true;
    info.message = message;
    return info;
}

// Builds the encoder's position, total and bytes written. With total 0, the percentage falls back
// to the length given to begin(). 3 * 1048576 bytes show as 3.00 MB.
encoder::ProgressInfo progressAt(int64_t current, int64_t total = 0, int64_t size = 0) {
    encoder::ProgressInfo info;
    info.currentDuration = current;
    info.totalDuration = total;
    info.currentSize = size;
    return info;
}

class ExportProgressTest : public testing::Test {
protected:
    // Each test gets a fresh ExportProgress that uses the scripted prompts in place of the fake
    // set's own. Every signal is recorded in a member, so tests can compare what was emitted and
    // in what order.
    ExportProgressTest() {
        // English texts, whatever another test loaded before.
        LoadLanguage(dir.file(QStringLiteral("missing.lang")));
        Services services = fakes.services();
        services.prompts = &prompts;
        progress = std::make_unique<ExportProgress>(services);
        // Replacing defer stops the after-done step from firing by itself. It waits in deferred
        // until runDeferred(), which lets tests look at the state between the job's end and that
        // step.
        progress->defer = [this](std::function<void()> call) { deferred.push_back(std::move(call)); };
        QObject::connect(progress.get(), &ExportProgress::statusChanged,
                         [this](const QString& text) { statuses << text; });
        QObject::connect(progress.get(), &ExportProgress::exitRequested, [this] { ++exits; });
        QObject::connect(progress.get(), &ExportProgress::exportEnded,
                         [this](ExportOutcome outcome) { ended.push_back(outcome); });
    }

    // By default there is no after-done action and the length is 60 s. The folder passed here is
    // the one the open-folder step opens and the one error boxes name.
    void begin(int afterDone = AfterDoneNothing, int64_t timeLength = 60 * kSecond) {
        progress->begin(encoder, timeLength, afterDone, QStringLiteral("/videos/out"));
    }
    // The after-done timer firing.
    void runDeferred() {
        // The calls are moved out first, so a call that defers again lands in a fresh list and
        // runs only on the next runDeferred(). The clear() makes sure the moved-from vector is
        // empty.
        auto calls = std::move(deferred);
        deferred.clear();
        for (auto& call : calls) call();
    }
    void progressAtTick(uint32_t tickMs, const encoder::ProgressInfo& info) {
        // The fake clock gets the tick times 1000: tick 1500 sets it to 1500000, and
        // ExportProgress reports BTime back as 1500.
        fakes.clock.now = int64_t(tickMs) * 1000;
        progress->FFEncoderProgress(info);
    }

    testing_support::TempDir dir;
    FakeServiceSet fakes;
    OpenBoxPrompts prompts;
    FakeEncoder encoder;
    std::unique_ptr<ExportProgress> progress;
    std::vector<std::function<void()>> deferred;
    QStringList statuses;
    int exits = 0;
    // Holds every outcome sent by exportEnded. A second entry would mean the end was reported
    // twice.
    std::vector<ExportOutcome> ended;
};

}  // namespace

// Zero and negative counts have no clock text. Under an hour the form is MM:SS. From 3600 s on,
// the hours come first without padding, so 3661 gives 1:01:01, and even LLONG_MAX formats without
// overflowing.
TEST(FormatClockTest, MinutesAndSecondsThenHoursWithAsManyDigitsAsNeeded) {
    struct Case {
        int64_t seconds;
        const char* expected;
    };
    const Case cases[] = {
        {0, "--:--"},
        {-1, "--:--"},
        {LLONG_MIN, "--:--"},
        {1, "00:01"},
        {59, "00:59"},
        {60, "01:00"},
        {605, "10:05"},
        {3599, "59:59"},
        {3600, "1:00:00"},
        {3661, "1:01:01"},
        {36000 + 59 * 60 + 9, "10:59:09"},
        {360000, "100:00:00"},
        {LLONG_MAX, "2562047788015215:30:07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(FormatClock(c.seconds), QLatin1String(c.expected));
    }
}

// Remaining time is elapsed × (total − current) / current, cut to whole seconds: 10 × 70 / 30 =
// 23.3 gives 00:23. With no elapsed time both halves are --:--, and a finished run shows --:-- as
// its remaining time. An unknown or negative total, or a position past the total, shows 00:00
// remaining. Nothing written yet, and an estimate that would not fit in 64 bits, show 00:00 in
// both halves.
TEST(FormatTimeProgressTest, ElapsedAndLinearlyExtrapolatedRemainingTime) {
    struct Case {
        const char* name;
        int64_t total, current, elapsed;
        const char* expected;
    };
    const Case cases[] = {
        {"half done", 100 * kSecond, 50 * kSecond, 10, "00:10 / 00:10"},
        {"a quarter done", 100 * kSecond, 25 * kSecond, 30, "00:30 / 01:30"},
        {"remaining truncated", 100, 30, 10, "00:10 / 00:23"},
        {"all done", 80 * kSecond, 80 * kSecond, 20, "00:20 / --:--"},
        {"hours", 3 * 3600 * kSecond, 3600 * kSecond, 3600, "1:00:00 / 2:00:00"},
        {"no elapsed time yet", 100, 50, 0, "--:-- / --:--"},
        {"nothing written yet", 100 * kSecond, 0, 5, "00:00 / 00:00"},
        {"all zero", 0, 0, 0, "00:00 / 00:00"},
        {"total unknown", 0, 10 * kSecond, 5, "00:05 / 00:00"},
        {"past the total", 10 * kSecond, 11 * kSecond, 65, "01:05 / 00:00"},
        {"negative total", -1, -5, 5, "00:05 / 00:00"},
        {"estimate beyond 64 bits", LLONG_MAX, 1, 1000, "00:00 / 00:00"},
        {"huge but representable", LLONG_MAX / 2, LLONG_MAX / 4, 4000000, "1111:06:40 / 1111:06:40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatTimeProgress(c.total, c.current, c.elapsed), QLatin1String(c.expected));
    }
}

// Utime adds the real gap between events in milliseconds, but a gap of 3000 ms or more counts as
// 1000 ms, so a pause or a stall does not inflate the elapsed time. For example, 3499 to 6499 adds
// 1000 and gives 3499, and the following 5000 ms gap adds only 1000 more. Each event after the
// first emits progressChanged once.
TEST_F(ExportProgressTest, AGapOfThreeSecondsOrMoreCountsAsOneSecondOfWork) {
    begin();
    int changes = 0;
    QObject::connect(progress.get(), &ExportProgress::progressChanged, [&] { ++changes; });
    struct Step {
        uint32_t tick;
        int64_t utime;
        int changes;
    };
    const Step steps[] = {
        {1000, 0, 0},      // the first event only starts the clock
        {1500, 500, 1},    // short gaps count as they are
        {3499, 2499, 2},
        {6499, 3499, 3},   // exactly 3 s: a pause or a stall
        {11499, 4499, 4},  // 5 s after the user resumed: still one second
        {11500, 4500, 5},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.tick);
        // The position stays at 1 s in every step, so only the ticks drive the counting.
        progressAtTick(s.tick, progressAt(kSecond));
        EXPECT_EQ(progress->Utime, s.utime);
        EXPECT_EQ(progress->BTime, s.tick);
        EXPECT_EQ(changes, s.changes);
        EXPECT_TRUE(progress->Converting);
    }
}

// The tick is a 32-bit millisecond count. From UINT32_MAX − 499 to 500 is 500 + 500 = 1000 ms,
// taken modulo 2^32 rather than as a negative gap.
TEST_F(ExportProgressTest, TickCountWrappingDoesNotStallTheClock) {
    begin();
    progressAtTick(UINT32_MAX - 499, progressAt(kSecond));
    progressAtTick(500, progressAt(kSecond));  // 1000 ms later, past the wrap
    EXPECT_EQ(progress->Utime, 1000);
}

// The percentage uses the length given to begin() when it is set and the encoder's total
// otherwise, capped at 100, and the gauge is its whole part (49.97 gives 49). The remaining time
// comes only from the encoder's total, so the long export, whose total is 0, shows 00:00 although
// its length is known. Duration shows the length, here 02:00:05 with two-digit hours.
TEST_F(ExportProgressTest, PercentageGaugeAndText) {
    struct Case {
        const char* name;
        int64_t timeLength, current, total;
        int gauge;
        double percent;
        const char* text;
    };
    const Case cases[] = {
        {"from the whole length", 60 * kSecond, 15 * kSecond, 60 * kSecond, 25, 25.0,
         "Progress: 25.00% , Duration: 01:00 , Time Elapsed / Remaining: 00:02 / 00:06 , Size: 3.00 MB"},
        {"from the encoder's total without a length", 0, 10 * kSecond, 40 * kSecond, 25, 25.0,
         "Progress: 25.00% , Duration: 00:00 , Time Elapsed / Remaining: 00:02 / 00:06 , Size: 3.00 MB"},
        {"last packets past the length", 60 * kSecond, 66 * kSecond, 0, 100, 100.0,
         "Progress: 100.00% , Duration: 01:00 , Time Elapsed / Remaining: 00:02 / 00:00 , Size: 3.00 MB"},
        {"long export", 2 * 3600 * kSecond + 5 * kSecond, 3600 * kSecond, 0, 49, 3600.0 / 72.05,
         "Progress: 49.97% , Duration: 02:00:05 , Time Elapsed / Remaining: 00:02 / 00:00 , Size: 3.00 MB"},
        {"no length known at all", 0, 10 * kSecond, 0, 0, 0.0,
         "Progress: 0.00% , Duration: 00:00 , Time Elapsed / Remaining: 00:02 / 00:00 , Size: 3.00 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin(AfterDoneNothing, c.timeLength);
        int gauge = -1;
        QString text;
        auto connection = QObject::connect(progress.get(), &ExportProgress::progressChanged,
                                           [&](int position, const QString& t) {
                                               gauge = position;
                                               text = t;
                                           });
        // Two events are needed because the first only starts the clock and emits nothing. The
        // second, 2 s later, reports 00:02 elapsed; for example, 2 × (60 − 15) / 15 = 6 s
        // remaining.
        progressAtTick(10000, progressAt(c.current, c.total, 3 * 1048576));
        progressAtTick(12000, progressAt(c.current, c.total, 3 * 1048576));
        // Disconnecting keeps this case's lambda, which refers to loop locals, from running in
        // later cases.
        QObject::disconnect(connection);
        EXPECT_EQ(gauge, c.gauge);
        EXPECT_EQ(progress->gaugePosition(), c.gauge);
        EXPECT_DOUBLE_EQ(progress->ProgressProcent, c.percent);
        EXPECT_EQ(text, QLatin1String(c.text));
        EXPECT_EQ(progress->progressText(), text);
    }
}

TEST_F(ExportProgressTest, BeginGivesTheStartingTextAndClearsTheLastRun) {
    // The stopped first run leaves an open-folder step queued. The second begin() must reset the
    // running, stop, conversion, time and gauge state, and the stale step must then find no
    // after-done work to do.
    begin(AfterDoneOpenFolder, 75 * kSecond);
    EXPECT_EQ(progress->progressText(),
              QStringLiteral("Progress: 0.00% , Duration: 01:15 , Time Elapsed / Remaining: 00:00 / 00:00 , "
                             "Size: 0.00 MB"));
    progressAtTick(1000, progressAt(kSecond));
    progressAtTick(2000, progressAt(2 * kSecond));
    prompts.queue(Answer::Yes);
    progress->StopConverter();
    progress->FFEncoderTerminate(jobEnd(false));

    begin();
    EXPECT_TRUE(progress->isRunning());
    EXPECT_FALSE(progress->UserStop);
    EXPECT_FALSE(progress->Converting);
    EXPECT_EQ(progress->Utime, 0);
    EXPECT_EQ(progress->gaugePosition(), 0);
    EXPECT_FALSE(progress->afterDonePending());
    // The last run's pending after-done step does nothing for the new run.
    runDeferred();
    EXPECT_TRUE(fakes.opener.folders.isEmpty());
}

// A task's end with task 0 and finished set leaves the job running and queues nothing; only jobEnd
// closes the run. The first progress event turns the preview commands off and the end turns them
// back on, leaving both pause and resume menus disabled.
TEST_F(ExportProgressTest, ProgressTurnsThePreviewCommandsOffAndTheEndTurnsThemOn) {
    begin();
    std::vector<bool> preview;
    std::vector<std::pair<bool, bool>> pauseMenus;
    QObject::connect(progress.get(), &ExportProgress::previewCommandsEnabled,
                     [&](bool on) { preview.push_back(on); });
    QObject::connect(progress.get(), &ExportProgress::pauseCommandsChanged,
                     [&](bool p, bool r) { pauseMenus.emplace_back(p, r); });
    progressAtTick(1000, progressAt(kSecond));
    encoder::TerminateInfo taskEnd;
    taskEnd.task = 0;
    taskEnd.finished = true;
    progress->FFEncoderTerminate(taskEnd);  // one task's end: the job goes on
    EXPECT_TRUE(progress->isRunning());
    EXPECT_TRUE(ended.empty());
    EXPECT_TRUE(deferred.empty());

    progress->FFEncoderTerminate(jobEnd(true));
    EXPECT_EQ(preview, (std::vector<bool>{false, true}));
    EXPECT_EQ(pauseMenus, (std::vector<std::pair<bool, bool>>{{false, false}}));
    EXPECT_EQ(ended, std::vector<ExportOutcome>{ExportOutcome::Finished});
    EXPECT_FALSE(progress->Converting);
    EXPECT_FALSE(progress->isRunning());
    EXPECT_TRUE(progress->afterDonePending());
    EXPECT_EQ(deferred.size(), 1u);

    // Events queued behind the end change nothing.
    progressAtTick(1500, progressAt(2 * kSecond));
    progress->FFEncoderTerminate(jobEnd(true));
    EXPECT_FALSE(progress->Converting);
    EXPECT_EQ(ended.size(), 1u);
    EXPECT_EQ(deferred.size(), 1u);
}

// Asking pauses a running encoder first, so it does not go on writing while the box is open. A No
// resumes it but leaves a user's own pause in place. A Yes calls stop without waiting for the
// encoder, sets UserStop, and emits stopConfirmed and the Stopped status. StopConverter returns
// whether the stop was confirmed.
TEST_F(ExportProgressTest, StopQuestionPausesTheEncoderAndStopsWithoutWaiting) {
    struct Case {
        const char* name;
        bool pausedBefore;
        Answer answer;
        QStringList calls;
        bool pausedAfter;
        bool userStop;
    };
    const Case cases[] = {
        {"declined while running: resumed", false, Answer::No, {"pause", "resume"}, false, false},
        {"declined while paused by the user: stays paused", true, Answer::No, {}, true, false},
        {"confirmed while running", false, Answer::Yes, {"pause", "stop"}, true, true},
        {"confirmed while paused", true, Answer::Yes, {"stop"}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin();
        encoder.calls.clear();
        // Setting the fake's flag here makes the encoder look paused by the user before the
        // question.
        encoder.paused = c.pausedBefore;
        statuses.clear();
        prompts.shown.clear();
        int confirmed = 0;
        auto connection = QObject::connect(progress.get(), &ExportProgress::stopConfirmed, [&] { ++confirmed; });
        prompts.queue(c.answer);

        EXPECT_EQ(progress->StopConverter(), c.userStop);
        QObject::disconnect(connection);

        EXPECT_EQ(encoder.calls, c.calls);
        EXPECT_EQ(encoder.paused, c.pausedAfter);
        EXPECT_EQ(progress->UserStop, c.userStop);
        EXPECT_EQ(confirmed, c.userStop ? 1 : 0);
        EXPECT_EQ(statuses, c.userStop ? QStringList{QStringLiteral("Stopped")} : QStringList{});
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].text, LangDialogStopCurConver);
        EXPECT_EQ(prompts.shown[0].icon, Prompts::Icon::Confirmation);
        EXPECT_EQ(prompts.shown[0].buttons, Prompts::Buttons::YesNo);
        // The job is not over until the encoder says so.
        EXPECT_TRUE(progress->isRunning());
        EXPECT_TRUE(ended.empty());
    }
}

// Before begin() and after the job's end, StopConverter returns false and asks nothing. While a
// confirmed stop is under way, it returns true again with no second question and no second stop
// call.
TEST_F(ExportProgressTest, AConfirmedStopIsNotAskedAgainAndNothingIsAskedOutsideAnExport) {
    EXPECT_FALSE(progress->StopConverter());  // before begin()
    begin();
    prompts.queue(Answer::Yes);
    EXPECT_TRUE(progress->StopConverter());
    EXPECT_TRUE(progress->StopConverter());
    EXPECT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(encoder.calls.count(QStringLiteral("stop")), 1);
    // Pause and resume while stopping would wake the worker for nothing.
    EXPECT_TRUE(progress->btnPauseClick());
    EXPECT_EQ(encoder.calls, (QStringList{"pause", "stop"}));

    // After this end, asking again shows no question, so the box count stays at 1.
    progress->FFEncoderTerminate(jobEnd(false));
    EXPECT_FALSE(progress->StopConverter());
    EXPECT_EQ(prompts.shown.size(), 1u);
}

// The menu commands pause and resume the encoder and report which of the two menus is enabled. The
// button toggles on the encoder's own paused flag and returns the new state. After the job's end
// none of them reaches the encoder, so the call count stays at 4.
TEST_F(ExportProgressTest, PauseAndResumeCommands) {
    begin();
    std::vector<std::pair<bool, bool>> menus;
    std::vector<bool> button;
    QObject::connect(progress.get(), &ExportProgress::pauseCommandsChanged,
                     [&](bool p, bool r) { menus.emplace_back(p, r); });
    QObject::connect(progress.get(), &ExportProgress::pausedChanged, [&](bool paused) { button.push_back(paused); });

    progress->menuPauseClick();
    EXPECT_TRUE(progress->isPaused());
    progress->menuResumeClick();
    EXPECT_FALSE(progress->isPaused());
    EXPECT_EQ(menus, (std::vector<std::pair<bool, bool>>{{false, true}, {true, false}}));
    EXPECT_TRUE(button.empty());

    // The window's button toggles on the encoder's state and leaves the menus alone.
    EXPECT_TRUE(progress->btnPauseClick());
    EXPECT_TRUE(encoder.paused);
    EXPECT_FALSE(progress->btnPauseClick());
    EXPECT_FALSE(encoder.paused);
    EXPECT_EQ(button, (std::vector<bool>{true, false}));
    EXPECT_EQ(menus.size(), 2u);
    EXPECT_EQ(encoder.calls, (QStringList{"pause", "resume", "pause", "resume"}));
    // The caption names what a click would do, so a paused run shows Resume.
    EXPECT_EQ(ExportProgress::pauseCaption(true), LangMenuResume);
    EXPECT_EQ(ExportProgress::pauseCaption(false), LangMenuPause);

    progress->FFEncoderTerminate(jobEnd(true));
    progress->menuPauseClick();
    progress->btnPauseClick();
    EXPECT_EQ(encoder.calls.size(), 4);
}

// The open-folder step first shows the finished box. When the opener fails, it then shows an error
// box with the folder on its own line in native separators.
TEST_F(ExportProgressTest, AFolderThatNothingCanShowAfterTheExportIsToldWithItsPath) {
    begin(AfterDoneOpenFolder);
    fakes.opener.result = false;
    progressAtTick(1000, progressAt(kSecond));
    progress->FFEncoderTerminate(jobEnd(true));
    // Dropping the boxes shown so far leaves only the after-done step's boxes to compare.
    prompts.shown.clear();
    runDeferred();
    EXPECT_EQ(fakes.opener.folders, QStringList{QStringLiteral("/videos/out")});
    ASSERT_EQ(prompts.texts(),
              (QStringList{LangDialogFinished,
                           DelphiFormat::format(LangDialogNoFileManager,
                                                {QLatin1Char('\n') + QDir::toNativeSeparators(QStringLiteral("/videos/out"))})}));
    EXPECT_EQ(prompts.shown[1].icon, Prompts::Icon::Error);
}

// The after-done action applies in full only to a finished run. There, open-folder shows the
// finished box and opens the folder, exit asks to exit, and each power choice requests its action,
// while 9 and −1 do nothing. A stopped or failed run still opens the folder, without the box, but
// skips exit and power. In every case the alert comes once, and the status is set when the step
// runs.
TEST_F(ExportProgressTest, AfterDoneActsOnlyAsTheOutcomeAllows) {
    using PA = PowerActions::Action;
    enum Ending { Finished, UserStopped, Failed };
    struct Case {
        int action;
        Ending ending;
        bool finishedBox;
        bool folder;
        bool exit;
        std::vector<PA> power;
        const char* status;
    };
    const Case cases[] = {
        {AfterDoneNothing, Finished, false, false, false, {}, "Finished"},
        {AfterDoneOpenFolder, Finished, true, true, false, {}, "Finished"},
        {AfterDoneExit, Finished, false, false, true, {}, "Finished"},
        {AfterDoneShutdown, Finished, false, false, false, {PA::Shutdown}, "Finished"},
        {AfterDoneHibernate, Finished, false, false, false, {PA::Hibernate}, "Finished"},
        {AfterDoneStandby, Finished, false, false, false, {PA::Standby}, "Finished"},
        {9, Finished, false, false, false, {}, "Finished"},
        {-1, Finished, false, false, false, {}, "Finished"},

        {AfterDoneNothing, UserStopped, false, false, false, {}, "Stopped"},
        {AfterDoneOpenFolder, UserStopped, false, true, false, {}, "Stopped"},
        {AfterDoneExit, UserStopped, false, false, false, {}, "Stopped"},
        {AfterDoneShutdown, UserStopped, false, false, false, {}, "Stopped"},
        {AfterDoneHibernate, UserStopped, false, false, false, {}, "Stopped"},
        {AfterDoneStandby, UserStopped, false, false, false, {}, "Stopped"},

        {AfterDoneNothing, Failed, false, false, false, {}, "Error"},
        {AfterDoneOpenFolder, Failed, false, true, false, {}, "Error"},
        {AfterDoneExit, Failed, false, false, false, {}, "Error"},
        {AfterDoneShutdown, Failed, false, false, false, {}, "Error"},
        {AfterDoneHibernate, Failed, false, false, false, {}, "Error"},
        {AfterDoneStandby, Failed, false, false, false, {}, "Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "action " << c.action << ", ending " << c.ending);
        begin(c.action);
        fakes.opener.folders.clear();
        fakes.power.requested.clear();
        exits = 0;
        int alerts = 0;
        auto connection = QObject::connect(progress.get(), &ExportProgress::alertRequested, [&] { ++alerts; });
        progressAtTick(1000, progressAt(kSecond));
        switch (c.ending) {
        case Finished: progress->FFEncoderTerminate(jobEnd(true)); break;
        case UserStopped:
            prompts.queue(Answer::Yes);
            progress->StopConverter();
            progress->FFEncoderTerminate(jobEnd(false));
            break;
        case Failed:
            // A failed run here is a task error followed by the job's end.
            progress->FFEncoderTerminate(taskError("disk full"));
            progress->FFEncoderTerminate(jobEnd(false));
            break;
        }
        // Nothing happens before the timer fires.
        prompts.shown.clear();
        // Statuses from the job's end are dropped so that only the step's own status is compared.
        statuses.clear();
        EXPECT_EQ(alerts, 0);
        EXPECT_TRUE(fakes.opener.folders.isEmpty());

        runDeferred();
        QObject::disconnect(connection);
        EXPECT_EQ(alerts, 1);
        EXPECT_EQ(prompts.texts(), c.finishedBox ? QStringList{LangDialogFinished} : QStringList{});
        if (c.finishedBox) {
            EXPECT_EQ(prompts.shown[0].icon, Prompts::Icon::Information);
        }
        EXPECT_EQ(fakes.opener.folders, c.folder ? QStringList{QStringLiteral("/videos/out")} : QStringList{});
        EXPECT_EQ(exits, c.exit ? 1 : 0);
        EXPECT_EQ(fakes.power.requested, c.power);
        EXPECT_EQ(statuses, QStringList{QLatin1String(c.status)});
        EXPECT_FALSE(progress->afterDonePending());

        // The step runs once.
        progress->TimerAfterDoneTimer();
        EXPECT_EQ(alerts, 1);
        EXPECT_EQ(fakes.power.requested.size(), c.power.size());
    }
}

// The task error is shown at once as a warning with an OK button, but the run goes on. The job's
// end then reports Failed even though it claims success, and the shutdown chosen as after-done is
// not requested.
TEST_F(ExportProgressTest, AnEncoderErrorIsShownAndTheJobEndsAsFailed) {
    begin(AfterDoneShutdown);
    progressAtTick(1000, progressAt(kSecond));
    progress->FFEncoderTerminate(taskError("Could not write the output file"));
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Could not write the output file"));
    EXPECT_EQ(prompts.shown[0].icon, Prompts::Icon::Warning);
    EXPECT_EQ(prompts.shown[0].buttons, Prompts::Buttons::Ok);
    EXPECT_TRUE(progress->isRunning());

    // The job's end claims to have finished; the task's error decides.
    progress->FFEncoderTerminate(jobEnd(true));
    EXPECT_EQ(progress->outcome(), ExportOutcome::Failed);
    EXPECT_EQ(ended, std::vector<ExportOutcome>{ExportOutcome::Failed});
    runDeferred();
    EXPECT_TRUE(fakes.power.requested.empty());
}

// When the encoder refuses to start, its error text is shown, the run ends as Failed at once, and
// the exit step is skipped. The fake's calls are not cleared, so the successful start in the next
// run brings the start count to 2.
TEST_F(ExportProgressTest, ARefusedStartEndsTheRunAsFailedWithTheEncodersReason) {
    begin(AfterDoneExit);
    encoder.startResult = false;
    encoder.error = QStringLiteral("A task has no output");
    EXPECT_FALSE(progress->startEncoder());
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("A task has no output")});
    EXPECT_EQ(ended, std::vector<ExportOutcome>{ExportOutcome::Failed});
    EXPECT_FALSE(progress->isRunning());
    runDeferred();
    EXPECT_EQ(exits, 0);

    begin();
    encoder.startResult = true;
    EXPECT_TRUE(progress->startEncoder());
    EXPECT_EQ(encoder.calls.count(QStringLiteral("start")), 2);
}

// The stop question of the stop command (which pauses the encoder) and the
// one of closing the main window: the end of the job closes it unanswered,
// nothing is stopped, and the after-done step waits for it to close.
TEST_F(ExportProgressTest, AJobThatEndsWhileTheStopQuestionIsOpenClosesItAndAfterDoneWaits) {
    const struct {
        const char* name;
        std::function<bool()> ask;
    } cases[] = {
        {"stop command", [this] { return progress->StopConverter(); }},
        {"closing", [this] { return progress->askStop(nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        begin(AfterDoneOpenFolder);
        fakes.opener.folders.clear();
        prompts.shown.clear();
        prompts.dismissed = 0;
        encoder.calls.clear();
        // This runs while the question box is open, so the job's end and the after-done timer both
        // happen inside the box's event loop.
        prompts.whileOpen = [this] {
            progress->FFEncoderTerminate(jobEnd(true));
            EXPECT_EQ(prompts.dismissed, 1);
            runDeferred();  // the timer fires inside the box's event loop
            EXPECT_TRUE(fakes.opener.folders.isEmpty());
        };
        prompts.queue(Answer::Yes);  // what the user would have answered
        // The queued Yes never counts because the box was dismissed. The question returns false,
        // UserStop stays off, and no stop reaches the encoder.
        EXPECT_FALSE(c.ask());
        EXPECT_FALSE(progress->UserStop);
        EXPECT_FALSE(encoder.calls.contains(QStringLiteral("stop")));
        EXPECT_EQ(progress->outcome(), ExportOutcome::Finished);
        // The waiting after-done step ran when the question closed: the end told once, after it.
        EXPECT_EQ(fakes.opener.folders, QStringList{QStringLiteral("/videos/out")});
        EXPECT_EQ(prompts.texts(), (QStringList{LangDialogStopCurConver, LangDialogFinished}));
        EXPECT_EQ(statuses.last(), QStringLiteral("Finished"));
        // Any answer left in the queue is dropped so it cannot answer a box in the next case.
        prompts.answers.clear();
    }
}

// The output disk fills while the stop question is open: the failure box
// comes up over it, and the end of the job closes the question alone. The
// failure stays until it is read; the after-done step follows both, once.
TEST_F(ExportProgressTest, AFailureUnderTheStopQuestionClosesOnlyTheQuestion) {
    const struct {
        const char* name;
        std::function<bool()> ask;
    } cases[] = {
        {"stop command", [this] { return progress->StopConverter(); }},
        {"closing", [this] { return progress->askStop(nullptr); }},
    };
    // A disk-full output failure: the box shows the language's disk-full text rather than the
    // encoder's message.
    encoder::TerminateInfo full = taskError("Could not write to '/videos/out/show.mp4': File too large");
    full.outputFailure = int(encoder::OutputFailure::DiskFull);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        begin(AfterDoneOpenFolder);
        fakes.opener.folders.clear();
        prompts.shown.clear();
        prompts.dismissedTexts.clear();
        encoder.calls.clear();
        // The inner handler is set before the failure is reported, so it runs while the failure
        // box sits over the question. The job ends there, and only the question is dismissed.
        prompts.whileOpen = [&] {  // the stop question is open
            prompts.whileOpen = [&] {  // and the failure box over it
                progress->FFEncoderTerminate(jobEnd(false));
                runDeferred();
                EXPECT_TRUE(fakes.opener.folders.isEmpty());
            };
            progress->FFEncoderTerminate(full);
        };
        prompts.queue(Answer::Yes);
        EXPECT_FALSE(c.ask());
        EXPECT_EQ(prompts.dismissedTexts, QStringList{LangDialogStopCurConver});
        EXPECT_EQ(prompts.texts(), (QStringList{LangDialogStopCurConver, LangDialogOutputDiskFull}));
        EXPECT_FALSE(encoder.calls.contains(QStringLiteral("stop")));
        EXPECT_EQ(progress->outcome(), ExportOutcome::Failed);
        EXPECT_EQ(statuses.last(), LangDialogError);
        // A failed run opens the folder without the finished box, once, after both boxes have
        // closed.
        EXPECT_EQ(fakes.opener.folders, QStringList{QStringLiteral("/videos/out")});
        prompts.answers.clear();
    }
}

// Action numbers 3 and 4 request shutdown, 5 requests standby, and 6 and 7 request hibernate; the
// others request nothing and show nothing. The return value says whether a request was made and
// granted, so a refused shutdown returns false and shows one error box.
TEST(DoPowerActionTest, OldActionNumbersBecomeRequestsAndRefusalsAreShown) {
    using PA = PowerActions::Action;
    struct Case {
        int action;
        std::vector<PA> requested;
    };
    const Case cases[] = {
        {3, {PA::Shutdown}}, {4, {PA::Shutdown}}, {5, {PA::Standby}}, {6, {PA::Hibernate}},
        {7, {PA::Hibernate}}, {0, {}},           {1, {}},             {2, {}},
        {-3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        testing_support::FakePower power;
        testing_support::FakePrompts prompts;
        EXPECT_EQ(DoPowerAction(c.action, power, prompts), !c.requested.empty());
        EXPECT_EQ(power.requested, c.requested);
        EXPECT_TRUE(prompts.shown.empty());
    }

    testing_support::FakePower refusing;
    refusing.result = false;
    testing_support::FakePrompts prompts;
    EXPECT_FALSE(DoPowerAction(4, refusing, prompts));
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("error: Shutdown Failed"));
    EXPECT_EQ(prompts.shown[0].icon, Prompts::Icon::Error);
}

// A failure of the output file is told in the user's language, not in the encoder's words.
TEST_F(ExportProgressTest, OutputFileFailuresAreToldInTheUsersLanguage) {
    struct Case {
        encoder::OutputFailure failure;
        QString shown;
    };
    // Only the two known failure kinds are replaced by the user's language; with None, the
    // encoder's own message is shown.
    const Case cases[] = {
        {encoder::OutputFailure::DiskFull, LangDialogOutputDiskFull},
        {encoder::OutputFailure::NotWritable, LangDialogOutputNotWritable},
        {encoder::OutputFailure::None, QStringLiteral("Could not write to '/v/out.mp4': Invalid argument")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        prompts.shown.clear();
        begin();
        encoder::TerminateInfo info = taskError("Could not write to '/v/out.mp4': Invalid argument");
        info.outputFailure = int(c.failure);
        progress->FFEncoderTerminate(info);
        progress->FFEncoderTerminate(jobEnd(false));
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].text, c.shown);
        runDeferred();
    }
}

// A finished video whose name was taken while it was written went elsewhere:
// the status line names where, and so does the finished box with the whole
// path, which then comes also when nothing else follows the export (the status
// line may cut a long name). Under its own name the video is just finished.
TEST_F(ExportProgressTest, TheStatusLineAndTheFinishedBoxNameWhereAFinishedVideoWent) {
    // The renamed box is the finished text, a blank line, and then the renamed text with the whole
    // path on its own line. The status line gives only the file name, show1.mp4.
    const QString renamedBox = LangDialogFinished + QStringLiteral("\n\n") +
                               DelphiFormat::format(LangDialogFinishedRenamed, {QStringLiteral("\n/videos/out/show1.mp4")});
    const QString renamedStatus = DelphiFormat::format(LangStatusFinishedRenamed, {QStringLiteral("show1.mp4")});
    struct Case {
        encoder::OutputKept kept;
        const char* placed;
        int afterDone;
        QString status;
        QStringList boxes;
        int exits;
    };
    const Case cases[] = {
        {encoder::OutputKept::Complete, "/videos/out/show.mp4", AfterDoneOpenFolder, LangStatusFinished,
         {LangDialogFinished}, 0},
        {encoder::OutputKept::Complete, "/videos/out/show.mp4", AfterDoneNothing, LangStatusFinished, {}, 0},
        {encoder::OutputKept::Renamed, "/videos/out/show1.mp4", AfterDoneOpenFolder, renamedStatus, {renamedBox}, 0},
        {encoder::OutputKept::Renamed, "/videos/out/show1.mp4", AfterDoneNothing, renamedStatus, {renamedBox}, 0},
        // The program closes by itself: no box holds it open.
        {encoder::OutputKept::Renamed, "/videos/out/show1.mp4", AfterDoneExit, renamedStatus, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.placed << ", after-done " << c.afterDone);
        statuses.clear();
        prompts.shown.clear();
        exits = 0;
        begin(c.afterDone);
        // This is the name chosen for the output. A task that reports OutputKept::Renamed with
        // another path means the video was written there instead.
        progress->setOutputFile(QStringLiteral("/videos/out/show.mp4"));
        encoder::TerminateInfo task;
        task.task = 0;
        task.finished = true;
        task.output = c.kept;
        task.outputPath = c.placed;
        progress->FFEncoderTerminate(task);
        progress->FFEncoderTerminate(jobEnd(true));
        runDeferred();
        // outputPlaced follows the task's report, so it is show1.mp4 after a rename and the chosen
        // name otherwise.
        EXPECT_EQ(progress->outputPlaced(), QString::fromLatin1(c.placed));
        ASSERT_FALSE(statuses.isEmpty());
        EXPECT_EQ(statuses.last(), c.status);
        EXPECT_EQ(prompts.texts(), c.boxes);
        for (const auto& box : prompts.shown) EXPECT_EQ(box.icon, Prompts::Icon::Information);
        EXPECT_EQ(exits, c.exits);
    }
}
