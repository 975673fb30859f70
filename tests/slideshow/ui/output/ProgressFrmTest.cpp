/*
 * Tests the export progress window against an ExportProgress driven by a fake encoder and fake
 * services, so nothing is really encoded, browsed or opened. The fixture begins a 75-second export
 * and builds the window through make() with hooks that record encoder starts and each ready or
 * enabled call on the main window. It keeps the export's deferred after-done calls in a list that
 * only runDeferred() runs. Tests drive the job through the export's progress and terminate
 * handlers and answer prompts through queued answers and whileOpen callbacks that run while a box
 * is open. deleteLaterNow() flushes deleteLater so a test can see the window actually go.
 */
#include "slideshow/ui/output/ProgressFrm.h"

#include "platform/base/DelphiFormat.h"
#include "slideshow/export/ExportProgress.h"
#include "slideshow/project/Language.h"
#include "tests/slideshow/export/ProgressFakes.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using Answer = Prompts::Answer;

namespace {

using progress_fakes::FakeEncoder;
using progress_fakes::OpenBoxPrompts;
using progress_fakes::jobEnd;

// Times are in microseconds, as FakeClock counts them; 75 * kSecond is the length the gauge's
// starting text shows as Duration 01:15.
constexpr int64_t kSecond = 1000000;

class ProgressFrmTest : public testing::Test {
protected:
    ProgressFrmTest() {
        // The language file named here is never written in the temp dir; the captions the tests
        // expect are the texts in force without one.
        LoadLanguage(dir.file(QStringLiteral("missing.lang")));
        Services services = fakes.services();
        // Swaps in the prompts fake that can run code while a box is open, so prompts from both
        // the export and the window reach it.
        services.prompts = &prompts;
        progress = std::make_unique<ExportProgress>(services);
        // The after-done timer: what it would run waits for runDeferred().
        progress->defer = [this](std::function<void()> call) { deferred.push_back(std::move(call)); };
        // The export is begun before any window is made; tests needing another after-done step or
        // a fresh job call begin() again before make().
        progress->begin(encoder, 75 * kSecond, AfterDoneNothing, QStringLiteral("/videos/out"));
        // Kept equal to the export length given to begin().
        setup.TimeLength = 75 * kSecond;
        setup.advertisementPage = QUrl(QStringLiteral("http://127.0.0.1/myad/index.php?refer=sorvelprogress"));
    }
    // window is a QPointer, so once the window has deleted itself this deletes nothing.
    ~ProgressFrmTest() override { delete window; }

    // With countStarts false no startEncoder hook is given, and the window then starts the
    // export's encoder itself.
    TPregressFrm* make(bool countStarts = true) {
        ProgressWindowHooks hooks;
        if (countStarts) hooks.startEncoder = [this] { ++starts; };
        hooks.setMainWindowReady = [this](bool on) { ready.push_back(on); };
        hooks.setMainWindowEnabled = [this](bool on) { enabled.push_back(on); };
        window = new TPregressFrm(*progress, fakes.opener, setup, hooks);
        return window;
    }
    // Several passes let events posted while earlier ones were handled, such as show and
    // activation, be handled too.
    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    void runDeferred() {
        // The list is swapped out before the calls run, so a call that defers again lands in the
        // fresh list and waits for the next runDeferred() instead of altering the list being
        // walked.
        for (auto& call : std::exchange(deferred, {})) call();
    }
    // Deletes every object with a pending deleteLater now, so a test can check through the
    // QPointer that the window has gone.
    static void deleteLaterNow() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    static void clickAdvertisement(TPregressFrm* w) {
        const QPointF at(5, 5);
        // Press then release at (5, 5) go straight to the picture through sendEvent, so its click
        // handling, including any prompt, has finished when this returns.
        QMouseEvent press(QEvent::MouseButtonPress, at, w->ImageAD->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->ImageAD->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w->ImageAD, &press);
        QCoreApplication::sendEvent(w->ImageAD, &release);
    }

    testing_support::TempDir dir;
    testing_support::FakeServiceSet fakes;
    OpenBoxPrompts prompts;
    FakeEncoder encoder;
    std::unique_ptr<ExportProgress> progress;
    std::vector<std::function<void()>> deferred;
    ProgressWindowSetup setup;
    QPointer<TPregressFrm> window;
    int starts = 0;
    // Every call of the main-window hooks, in order, so tests see both the values and how many
    // calls came.
    std::vector<bool> ready;
    std::vector<bool> enabled;
};

}  // namespace

TEST_F(ProgressFrmTest, CreationHoldsTheDocumentMessagesAndShowsTheStartingTexts) {
    TPregressFrm* w = make();
    // Making the window tells the main window once that it is not ready and leaves its enabled
    // state alone.
    EXPECT_EQ(ready, std::vector<bool>{false});
    EXPECT_TRUE(enabled.empty());
    EXPECT_TRUE(w->isWindow());
    EXPECT_EQ(w->parentWidget(), nullptr);
    EXPECT_TRUE(w->UseCloseWindow);
    EXPECT_FALSE(w->encoderStarted());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("The photo video is making ..."));
    EXPECT_EQ(w->btnOK->text(), QStringLiteral("Stop"));
    EXPECT_EQ(w->btnPause->text(), LangMenuPause);
    EXPECT_EQ(w->spSkinGauge1->value(), 0);
    EXPECT_EQ(w->spSkinGauge1->text(),
              QStringLiteral("Progress: 0.00% , Duration: 01:15 , Time Elapsed / Remaining: 00:00 / 00:00 , "
                             "Size: 0.00 MB"));
    EXPECT_FALSE(w->PageControlFPreview->isVisibleTo(w));
    EXPECT_FALSE(w->PageControlFPreview->isEnabled());
    // The 4:3 design area centred in 640 by 360: 80 + 480 + 80 = 640.
    EXPECT_EQ(w->Panel2->geometry(), QRect(80, 0, 480, 360));
}

TEST_F(ProgressFrmTest, OnlyTheFirstActivationStartsTheEncoder) {
    TPregressFrm* w = make();
    // The encoder starts on the first activation after showing; repeated activation events and a
    // second show must not start it again.
    w->show();
    settle();
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(w->encoderStarted());
    for (int i = 0; i < 3; ++i) {
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(w, &activate);
    }
    w->hide();
    w->show();
    settle();
    EXPECT_EQ(starts, 1);
}

TEST_F(ProgressFrmTest, WithoutItsOwnStartTheWindowStartsTheExportsEncoder) {
    TPregressFrm* w = make(false);
    w->show();
    settle();
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(w, &activate);
    EXPECT_EQ(encoder.calls, QStringList{QStringLiteral("start")});
}

TEST_F(ProgressFrmTest, AdvertisementGroupAndPicture) {
    QImage still(120, 40, QImage::Format_RGB32);
    still.fill(Qt::red);
    const QString stillFile = dir.file(QStringLiteral("ad.png"));
    ASSERT_TRUE(still.save(stillFile));
    // One-pixel GIF.
    const QString gifFile = dir.write(
        QStringLiteral("ad.gif"),
        testing_support::hexBytes("47 49 46 38 39 61 01 00 01 00 80 00 00 00 00 00 FF FF FF 21 F9 04 01 00 00 00 00 "
                                  "2C 00 00 00 00 01 00 01 00 00 02 02 44 01 00 3B"));
    enum Picture { BuiltIn, Still, Animated };
    struct Case {
        const char* name;
        bool hide;
        QString text;
        QString file;
        int tag;
        bool visible;
        int height;
        QString title;
        Picture picture;
    };
    // A tag of -1 keeps the built-in picture even with a readable file, and so does a tag with an
    // unreadable file; hiding the group takes 196 pixels off the 648-pixel height.
    const Case cases[] = {
        {"no reply yet", false, {}, {}, -1, true, 648, QStringLiteral("Recommended products"), BuiltIn},
        {"service text and still picture", false, QStringLiteral("Spring sale"), stillFile, 100, true, 648,
         QStringLiteral("Spring sale"), Still},
        {"GIF is animated", false, {}, gifFile, 101, true, 648, QStringLiteral("Recommended products"), Animated},
        {"nothing downloaded keeps the built-in picture", false, {}, stillFile, -1, true, 648,
         QStringLiteral("Recommended products"), BuiltIn},
        {"unreadable picture keeps the built-in picture", false, {}, dir.file(QStringLiteral("gone.png")), 100, true,
         648, QStringLiteral("Recommended products"), BuiltIn},
        {"switched off by the service", true, {}, {}, -1, false, 648 - 196, QStringLiteral("Recommended products"),
         BuiltIn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setup.hideAdvertisement = c.hide;
        setup.advertisementText = c.text;
        setup.advertisementPicture = c.file;
        setup.advertisementTag = c.tag;
        // Each case builds a new window from the updated setup; the previous one is deleted first.
        delete window;
        TPregressFrm* w = make();
        EXPECT_EQ(w->gbAD->isVisibleTo(w), c.visible);
        EXPECT_EQ(w->height(), c.height);
        EXPECT_EQ(w->width(), TPregressFrm::kDesignWidth);
        EXPECT_EQ(w->gbAD->title(), c.title);
        EXPECT_EQ(w->gbAD->geometry().left(), 10);
        EXPECT_EQ(w->gbAD->width(), w->spSkinGauge1->width());
        switch (c.picture) {
        case BuiltIn:
            EXPECT_EQ(w->ImageAD->movie(), nullptr);
            // The built-in picture's pixmap has exactly the label's size, while a still file keeps
            // its own 120 by 40.
            EXPECT_EQ(w->ImageAD->pixmap().size(), w->ImageAD->size());
            break;
        case Still:
            EXPECT_EQ(w->ImageAD->movie(), nullptr);
            EXPECT_EQ(w->ImageAD->pixmap().size(), QSize(120, 40));
            break;
        case Animated:
            ASSERT_NE(w->ImageAD->movie(), nullptr);
            EXPECT_EQ(w->ImageAD->movie()->state(), QMovie::Running);
            break;
        }
    }
}

// The page opens in the browser; when none can be started the user is told,
// with the address, over this window (the main window is disabled meanwhile).
TEST_F(ProgressFrmTest, ClickOnTheAdvertisementOpensItsPage) {
    TPregressFrm* w = make();
    const auto click = [&] { clickAdvertisement(w); };
    click();
    // The opener reports success by default, so the page opens and no prompt is shown.
    EXPECT_EQ(fakes.opener.urls, QList<QUrl>{setup.advertisementPage});
    EXPECT_TRUE(prompts.shown.empty());

    // From here the opener fails: the click still asks for the page, then the no-browser text with
    // a newline and the address is shown, owned by this window.
    fakes.opener.result = false;
    click();
    EXPECT_EQ(fakes.opener.urls.size(), 2);
    const QString told = DelphiFormat::format(LangDialogNoBrowser,
                                              {QLatin1Char('\n') + setup.advertisementPage.toDisplayString()});
    EXPECT_EQ(prompts.texts(), QStringList{told});
    EXPECT_EQ(prompts.owners, QList<QObject*>{w});
}

TEST_F(ProgressFrmTest, PauseButtonTogglesTheEncoderAndItsCaption) {
    TPregressFrm* w = make();
    w->btnPause->click();
    EXPECT_TRUE(encoder.paused);
    EXPECT_EQ(w->btnPause->text(), LangMenuResume);
    w->btnPause->click();
    EXPECT_FALSE(encoder.paused);
    EXPECT_EQ(w->btnPause->text(), LangMenuPause);
    EXPECT_EQ(encoder.calls, (QStringList{"pause", "resume"}));
}

TEST_F(ProgressFrmTest, ProgressEventsMoveTheGaugeAndItsTextIsShownAsGiven) {
    TPregressFrm* w = make();
    encoder::ProgressInfo info;
    info.currentDuration = 30 * kSecond;
    info.currentSize = 1048576;
    fakes.clock.now = 1000000;
    progress->FFEncoderProgress(info);
    fakes.clock.now = 2000000;
    progress->FFEncoderProgress(info);
    // 30 of the 75 seconds encoded gives 30 / 75 = 40%; the window shows the export's own text
    // unchanged.
    EXPECT_EQ(w->spSkinGauge1->value(), 40);
    EXPECT_EQ(w->spSkinGauge1->text(), progress->progressText());
    EXPECT_TRUE(w->spSkinGauge1->text().startsWith(QStringLiteral("Progress: 40.00% ")));

    // Language files may hold what the bar's own format would replace.
    w->setProgress(250, QStringLiteral("%p %v %m 50%"));
    // A value of 250 ends up as 100, and the text is shown literally, with the bar's %p, %v and %m
    // placeholders left unexpanded.
    EXPECT_EQ(w->spSkinGauge1->value(), 100);
    EXPECT_EQ(w->spSkinGauge1->text(), QStringLiteral("%p %v %m 50%"));
}

TEST_F(ProgressFrmTest, CloseRequestAsksToStopAndTheEndOfTheJobClosesTheWindow) {
    struct Case {
        const char* name;
        Answer answer;
        QStringList calls;
        bool buttonsEnabled;
    };
    const Case cases[] = {
        {"declined: the export goes on", Answer::No, {"pause", "resume"}, true},
        {"confirmed: stopping, the window waits for the end", Answer::Yes, {"pause", "stop"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts a fresh job and clears the records, so the window made next is judged
        // on its own calls only.
        progress->begin(encoder, 75 * kSecond, AfterDoneNothing, QString());
        encoder.calls.clear();
        encoder.paused = false;
        ready.clear();
        enabled.clear();
        delete window;
        TPregressFrm* w = make();
        w->show();
        settle();
        // Drops the false sent at creation so that only calls during and after the question are
        // seen.
        ready.clear();
        prompts.queue(c.answer);

        // Close is refused while the question is asked: the encoder is paused for it, resumed on
        // No, or stopped on Yes with both buttons disabled until the job ends.
        EXPECT_FALSE(w->close());
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(encoder.calls, c.calls);
        EXPECT_EQ(w->btnOK->isEnabled(), c.buttonsEnabled);
        EXPECT_EQ(w->btnPause->isEnabled(), c.buttonsEnabled);
        // The main window stays disabled and keeps document messages waiting.
        EXPECT_TRUE(enabled.empty());
        EXPECT_TRUE(ready.empty());

        // The end of the job closes the window whatever was answered: UseCloseWindow is cleared,
        // the window hides and deletes itself later, and the main window is enabled and marked
        // ready once each.
        progress->FFEncoderTerminate(jobEnd(c.answer == Answer::No));
        EXPECT_FALSE(w->UseCloseWindow);
        EXPECT_FALSE(w->isVisible());
        deleteLaterNow();
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(enabled, std::vector<bool>{true});
        EXPECT_EQ(ready, std::vector<bool>{true});
        EXPECT_EQ(prompts.shown.size(), 1u);
        prompts.shown.clear();
    }
}

TEST_F(ProgressFrmTest, AJobEndingWhileTheStopQuestionIsOpenClosesTheWindowAfterwards) {
    TPregressFrm* w = make();
    w->show();
    settle();
    // The job ends while the stop question is still open.
    prompts.whileOpen = [&] {
        progress->FFEncoderTerminate(jobEnd(true));
        deleteLaterNow();
        // Still there: its stop handler waits for the answer.
        EXPECT_FALSE(window.isNull());
    };
    prompts.queue(Answer::Yes);
    w->btnOK->click();
    // Yes arrives after the job has ended, so no stop is sent; the window then deletes itself and
    // the main window is enabled once.
    EXPECT_FALSE(encoder.calls.contains(QStringLiteral("stop")));
    deleteLaterNow();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(enabled, std::vector<bool>{true});
}

// The box saying that no browser opened the advertisement may still be open
// when the job ends: the window stays with it, and the after-done step waits
// too; once it is answered the window goes, then the step runs.
TEST_F(ProgressFrmTest, AJobEndingUnderTheNoBrowserBoxWaitsForItsAnswer) {
    // The after-done step opens the output folder; below, the opener fails for both the page and
    // the folder.
    progress->begin(encoder, 75 * kSecond, AfterDoneOpenFolder, QStringLiteral("/videos/out"));
    TPregressFrm* w = make();
    w->show();
    settle();
    fakes.opener.result = false;
    prompts.whileOpen = [&] {
        progress->FFEncoderTerminate(jobEnd(true));
        runDeferred();  // the after-done timer fires inside the box's event loop
        deleteLaterNow();
        ASSERT_FALSE(window.isNull());
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(fakes.opener.folders.isEmpty());
        EXPECT_EQ(prompts.shown.size(), 1u);
    };
    clickAdvertisement(w);
    // The box was answered, not dismissed; after it the window hides but is deleted only when
    // pending deletes are flushed.
    EXPECT_EQ(prompts.dismissed, 0);
    ASSERT_FALSE(window.isNull());
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(enabled, std::vector<bool>{true});
    deleteLaterNow();
    EXPECT_TRUE(window.isNull());

    // Only now does the after-done step run: opening the folder fails, so the prompts end with the
    // finished text and the no-file-manager text holding the native path.
    runDeferred();
    EXPECT_EQ(fakes.opener.folders, QStringList{QStringLiteral("/videos/out")});
    EXPECT_EQ(prompts.texts(),
              (QStringList{DelphiFormat::format(LangDialogNoBrowser,
                                                {QLatin1Char('\n') + setup.advertisementPage.toDisplayString()}),
                           LangDialogFinished,
                           // Nothing shows folders either, and the user is told so.
                           DelphiFormat::format(LangDialogNoFileManager,
                                                {QLatin1Char('\n') + QDir::toNativeSeparators(QStringLiteral("/videos/out"))})}));
}

// The user closes the window and the job ends before the stop question is
// answered (its last frame was written as the encoder paused): the question
// goes, the window closes, and only then does the after-done step tell the end.
TEST_F(ProgressFrmTest, AJobEndingUnderTheCloseQuestionIsToldOnceTheWindowHasClosed) {
    progress->begin(encoder, 75 * kSecond, AfterDoneOpenFolder, QStringLiteral("/videos/out"));
    TPregressFrm* w = make();
    w->show();
    settle();
    // Starts true so the check below fails if the finished box never shows.
    bool shownAtFinished = true;
    std::vector<bool> enabledAtFinished;
    prompts.whileOpen = [&] {  // the stop question
        progress->FFEncoderTerminate(jobEnd(true));
        runDeferred();  // the after-done timer fires inside the question's event loop
        prompts.whileOpen = [&] {  // the finished box
            shownAtFinished = !window.isNull() && w->isVisible();
            enabledAtFinished = enabled;
        };
    };
    prompts.queue(Answer::Yes);
    // This close succeeds, unlike a declined one, because the job ended before the question was
    // answered.
    EXPECT_TRUE(w->close());
    // Runs what the after-done step deferred while the question was open, so it shows the finished
    // box after the window has closed.
    runDeferred();

    EXPECT_EQ(prompts.texts(), (QStringList{LangDialogStopCurConver, LangDialogFinished}));
    // The question was taken down rather than answered, and the finished box saw the window gone
    // and the main window already enabled once.
    EXPECT_EQ(prompts.dismissed, 1);
    EXPECT_FALSE(shownAtFinished) << "the after-done step ran with the window still up";
    EXPECT_EQ(enabledAtFinished, std::vector<bool>{true});
    EXPECT_FALSE(encoder.calls.contains(QStringLiteral("stop")));
    EXPECT_EQ(fakes.opener.folders, QStringList{QStringLiteral("/videos/out")});
    deleteLaterNow();
    EXPECT_TRUE(window.isNull());
}

TEST_F(ProgressFrmTest, PreviewAreaFollowsTheFrameRatio) {
    struct Case {
        int width, height;
        QRect area;
    };
    // The area keeps the frame's ratio inside 640 by 360: 1080x1920 gives width 360 * 1080 / 1920
    // = 202.5, kept as 202, left (640 - 202) / 2 = 219; 2560x1080 gives height 640 * 1080 / 2560 =
    // 270, top (360 - 270) / 2 = 45.
    const Case cases[] = {
        {1920, 1080, {0, 0, 640, 360}},    // 16:9 fills the frame
        {640, 480, {80, 0, 480, 360}},     // 4:3 keeps the design
        {1080, 1920, {219, 0, 202, 360}},  // narrow: width rounded down to even, centred
        {1000, 1000, {140, 0, 360, 360}},
        {2560, 1080, {0, 45, 640, 270}},   // wider than 16:9: full width, centred vertically
        {0, 1080, {80, 0, 480, 360}},      // no size: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        delete window;
        TPregressFrm* w = make();
        w->layoutPanel2(c.width, c.height);
        EXPECT_EQ(w->Panel2->geometry(), c.area);
        // The preview page sits 2 pixels left and 3 above the area's corner and is 4 pixels wider
        // and 5 taller than it.
        EXPECT_EQ(w->PageControlFPreview->geometry(), QRect(-2, -3, c.area.width() + 4, c.area.height() + 5));
    }
}
