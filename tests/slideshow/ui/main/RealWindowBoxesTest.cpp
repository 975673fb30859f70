// Real message boxes left open over the windows of a running export while the
// export ends: the windows under them stay until they are answered, and the
// end closes only the question it settles.
#include "platform/base/DelphiFormat.h"
#include "platform/ui/MessageBoxPrompts.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/Recovery.h"
#include "slideshow/ui/main/ExportCommand.h"
#include "slideshow/ui/main/WebShellCommands.h"
#include "slideshow/ui/output/OutputFrm.h"
#include "slideshow/ui/output/ProgressFrm.h"
#include "tests/slideshow/ui/main/RealWindowFixture.h"
#include "tests/support/EventLoop.h"
#include "tests/support/FullDisk.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>

#include <optional>

using namespace real_window;
using testing_support::runUntil;

namespace {

// The window as main() builds it, with the program's own message boxes.
class RealBoxesTest : public RealWindowTest {
protected:
    // The output dialog is accepted as it stands; any other modal window
    // must be a message box, which is handed back to the test.
    static QMessageBox* acceptOutputOrBox(QWidget* modal) {
        if (auto* output = qobject_cast<OutputFrm*>(modal)) {
            output->btnOK->click();
            return nullptr;
        }
        auto* box = qobject_cast<QMessageBox*>(modal);
        EXPECT_NE(box, nullptr) << modal->metaObject()->className();
        return box;
    }
    // Two pictures of 1.5 s, each with a 0.5 s transition in: a 4 s video.
    void shortShow(TfrmSorvel& w) {
        addPictures(w, 2);
        for (int i = 0; i < 2; ++i) {
            w.project().vsttree.at(i)->PictureDelay = 1500000;
            w.project().vsttree.at(i)->TransitionDelay = 500000;
        }
    }
    QString outputFolder(TfrmSorvel& w) {
        const QString out = dir.file(QStringLiteral("out"));
        EXPECT_TRUE(QDir().mkpath(out));
        w.edtOutput->setText(out + QLatin1Char('/'));
        return out;
    }
    // Bytes of the video written so far in folder.
    static qint64 videoBytes(const QString& folder) {
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
            if (f.size() > 0 && !f.fileName().startsWith(QLatin1String(".filler"))) return f.size();
        return 0;
    }
    // Whether another message box is on screen beside box.
    static bool anotherBoxShown(const QWidget* box) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != box && qobject_cast<QMessageBox*>(top) && top->isVisible()) return true;
        return false;
    }
    // Runs the event loop until a timer armed now has fired: every timer armed
    // before it with the same interval (the after-done step's) has had its turn.
    static void letArmedTimersFire(QObject* context) {
        bool fired = false;
        QTimer::singleShot(1, context, [&] { fired = true; });
        EXPECT_TRUE(runUntil([&] { return fired; }));
        settle();
    }
    static void clickAdvertisement(TPregressFrm& progress) {
        const QPointF at(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, progress.ImageAD->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, progress.ImageAD->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(progress.ImageAD, &press);
        QCoreApplication::sendEvent(progress.ImageAD, &release);
    }
};

// With no browser, a click on the advertisement puts a box over the progress
// window; the export ends while it is open. The progress window stays under
// it, its pause and stop buttons off, and the after-done step (the finished
// box) waits; once it is answered the window goes, the finished box follows,
// and the video is whole.
TEST_F(RealBoxesTest, AnExportEndingUnderTheNoBrowserBoxLeavesTheProgramAndTheVideoWhole) {
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    ASSERT_FALSE(ffprobe.isEmpty()) << "ffprobe is not installed (scripts/install-deps installs it)";
    TfrmSorvel& w = openWithRealBoxes();
    shortShow(w);
    const QString out = outputFolder(w);
    fakes.opener.result = false;  // no browser

    QStringList texts;  // the boxes in the order they came up
    QList<bool> enabled;
    QPointer<TPregressFrm> progress;
    bool windowStayed = false, boxStayed = false;
    int boxesAtEnd = 0;
    // Pause and stop of the window under the box: while the export runs, and once it has ended.
    QList<bool> buttonsRunning, buttonsEnded;
    const auto buttons = [&] {
        return progress ? QList<bool>{progress->btnPause->isEnabled(), progress->btnOK->isEnabled()} : QList<bool>{};
    };
    ModalDriver driver([&](QWidget* modal) {
        auto* box = acceptOutputOrBox(modal);
        if (!box) return;
        texts << box->text();
        enabled << box->isEnabled();
        if (!progress || box->parentWidget() != progress.data()) {
            (box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok) : box->button(QMessageBox::No))->click();
            return;
        }
        // The no-browser box stays open until the export has ended and what
        // the end posted (the window's deletion, the after-done timer) has run.
        const QPointer<QMessageBox> open(box);
        buttonsRunning = buttons();
        testing_support::keptOpenByTest(box);
        EXPECT_TRUE(runUntil([&] { return !w.exportCommand->running(); }, 120000));
        settle();
        buttonsEnded = buttons();
        windowStayed = progress && progress->isVisible();
        boxStayed = open && open->isVisible();
        boxesAtEnd = texts.size();
        if (open) open->button(QMessageBox::Ok)->click();
    });

    w.btnStartConvert->click();
    ASSERT_TRUE(w.exportCommand->running());
    progress = qobject_cast<TPregressFrm*>(w.progressWindow.data());
    ASSERT_NE(progress, nullptr);
    ASSERT_TRUE(progress->gbAD->isVisibleTo(progress));
    clickAdvertisement(*progress);
    // The folder the after-done step opens cannot be shown either: that is told last.
    ASSERT_TRUE(runUntil([&] { return texts.size() == 3; })) << qPrintable(texts.join(QLatin1Char('|')));
    // Closed, and deleted once back in the outermost loop.
    EXPECT_TRUE(progress.isNull() || !progress->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(progress.isNull());

    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0], DelphiFormat::format(LangDialogNoBrowser,
                                             {QLatin1Char('\n') + parts.hooks->web().advertisementPage().toDisplayString()}));
    EXPECT_EQ(texts[1], LangDialogFinished);
    EXPECT_EQ(texts[2], DelphiFormat::format(LangDialogNoFileManager, {QLatin1Char('\n') + QDir::toNativeSeparators(out + QLatin1Char('/'))}));
    EXPECT_EQ(enabled, (QList<bool>{true, true, true}));
    EXPECT_TRUE(windowStayed);
    EXPECT_EQ(buttonsRunning, (QList<bool>{true, true}));
    EXPECT_EQ(buttonsEnded, (QList<bool>{false, false})) << "pause and stop still offered after the end";
    EXPECT_TRUE(boxStayed);
    EXPECT_EQ(boxesAtEnd, 1) << "the after-done step ran under the box";
    // The program goes on with its lists, ready for the next export.
    EXPECT_TRUE(w.isEnabled());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.project().vsttree.count(), 2);
    EXPECT_EQ(w.statusPanels[0]->text(), LangStatusFinished);
    EXPECT_EQ(w.btnStartConvert->text(), LangToolBarStartConvert);
    EXPECT_EQ(fakes.opener.folders.size(), 1);

    const QFileInfoList videos = QDir(out).entryInfoList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(videos.size(), 1);
    EXPECT_FALSE(videos[0].fileName().endsWith(QLatin1String(".partial")));
    QProcess probe;
    probe.start(ffprobe, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                          QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("default=nw=1"),
                          videos[0].filePath()});
    ASSERT_TRUE(probe.waitForFinished(60000));
    EXPECT_TRUE(probe.readAllStandardError().isEmpty());
    const QString text = QString::fromUtf8(probe.readAllStandardOutput());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("duration=([0-9.]+)")).match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    EXPECT_NEAR(m.captured(1).toDouble(), 4.0, 0.1);
}

// Closing the main window asks whether to stop; meanwhile the output disk
// fills. The box telling so comes up over the question, and the end of the
// job closes the question alone: the failure stays until it is read, and
// the window stays open.
TEST_F(RealBoxesTest, ADiskFullBoxStaysWhenTheEndClosesTheStopQuestion) {
    TfrmSorvel& w = openWithRealBoxes();
    addPictures(w, 2);
    // Long enough that it cannot end by itself while the test runs.
    for (int i = 0; i < 2; ++i) w.project().vsttree.at(i)->PictureDelay = 600LL * 1000000;
    const QString out = outputFolder(w);
    const auto written = [&]() -> qint64 {
        for (const QFileInfo& f : QDir(out).entryInfoList(QDir::Files | QDir::Hidden))
            if (f.size() > 0) return f.size();
        return 0;
    };

    QStringList texts;
    QList<bool> enabled;
    QPointer<QMessageBox> question;
    bool questionStayed = true, failureStayed = false;
    std::optional<testing_support::FileSizeLimit> full;
    ModalDriver driver([&](QWidget* modal) {
        auto* box = acceptOutputOrBox(modal);
        if (!box) return;
        texts << box->text();
        enabled << box->isEnabled();
        if (texts.size() == 1) {
            // The stop question waits; the file cannot grow any more.
            question = box;
            testing_support::keptOpenByTest(box);
            full.emplace(written());
            return;
        }
        const QPointer<QMessageBox> failure(box);
        testing_support::keptOpenByTest(box);
        testing_support::keptOpenByTest(box);
        EXPECT_TRUE(runUntil([&] { return !w.exportCommand->running(); }, 120000));
        settle();
        questionStayed = question && question->isVisible();
        failureStayed = failure && failure->isVisible();
        if (failure) failure->button(QMessageBox::Ok)->click();
        // Left open, the question would hold the test: answer it, wrongly.
        if (question && question->isVisible()) question->button(QMessageBox::No)->click();
    });

    w.btnStartConvert->click();
    ASSERT_TRUE(w.exportCommand->running());
    ASSERT_TRUE(runUntil([&] { return written() > 0; }, 60000));
    // The disk that fills is the output folder's. The limit holds for every
    // file of the process: the recovery copy the start writes beside the
    // export (in the cache folder, on a disk of its own) is written first.
    Recovery::WaitForRunningCopies();
    // The job ended before the close was through: the close is called off.
    EXPECT_FALSE(w.close());
    full.reset();

    ASSERT_EQ(texts.size(), 2) << qPrintable(texts.join(QLatin1Char('\n')));
    EXPECT_EQ(texts[0], LangDialogStopCurConver);
    EXPECT_EQ(texts[1], LangDialogOutputDiskFull);
    EXPECT_EQ(enabled, (QList<bool>{true, true}));
    EXPECT_FALSE(questionStayed);
    EXPECT_TRUE(failureStayed);
    EXPECT_FALSE(w.exportCommand->running());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.project().vsttree.count(), 2);
    EXPECT_TRUE(runUntil([&] { return w.statusPanels[0]->text() == LangDialogError; }, 5000))
        << w.statusPanels[0]->text().toStdString();
    // The failed video leaves nothing behind.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// The output disk fills during an export whose after-done step opens the
// output folder, and nothing can show folders. The failure is told alone; the
// folder step, and its box, come once it has been answered, not over it.
TEST_F(RealBoxesTest, TheFolderStepFollowsTheDiskFullBoxOnceItIsAnswered) {
    testing_support::writeOption(QStringLiteral("AfterDone"), QStringLiteral("1"));
    TfrmSorvel& w = openWithRealBoxes();
    addPictures(w, 2);
    // Long enough that only the full disk ends it.
    for (int i = 0; i < 2; ++i) w.project().vsttree.at(i)->PictureDelay = 600LL * 1000000;
    // The output folder on a small disk with little room left; where this
    // process may not mount one, a file size limit the video reaches.
    const QString out = dir.file(QStringLiteral("out"));
    testing_support::SmallDisk disk(out, "1m");
    if (disk.mounted()) disk.fill(64 * 1024);
    w.edtOutput->setText(out + QLatin1Char('/'));
    fakes.opener.result = false;  // no file manager

    QStringList texts;        // the boxes in the order they came up
    QList<bool> overAnother;  // another box was still on screen when it came
    int boxesWhileFailureOpen = 0;
    bool failureStayed = false;
    std::optional<testing_support::FileSizeLimit> full;
    ModalDriver driver([&](QWidget* modal) {
        auto* box = acceptOutputOrBox(modal);
        if (!box) return;
        texts << box->text();
        overAnother << anotherBoxShown(box);
        if (box->text() != LangDialogOutputDiskFull) {
            box->button(QMessageBox::Ok)->click();
            return;
        }
        // Read slowly: the export ends, and the timer its end armed fires, while it is open.
        const QPointer<QMessageBox> failure(box);
        testing_support::keptOpenByTest(box);
        full.reset();
        EXPECT_TRUE(runUntil([&] { return !w.exportCommand->running(); }, 120000));
        letArmedTimersFire(box);
        boxesWhileFailureOpen = texts.size();
        failureStayed = failure && failure->isVisible();
        if (failure) failure->button(QMessageBox::Ok)->click();
    });

    w.btnStartConvert->click();
    ASSERT_TRUE(w.exportCommand->running());
    if (!disk.mounted()) {
        ASSERT_TRUE(runUntil([&] { return videoBytes(out) > 0; }, 60000)) << qPrintable(disk.whyNot());
        Recovery::WaitForRunningCopies();  // the limit would stop the recovery copy too
        full.emplace(videoBytes(out));
    }
    ASSERT_TRUE(runUntil([&] { return texts.size() == 2; }, 120000)) << qPrintable(texts.join(QLatin1Char('|')));
    full.reset();

    EXPECT_EQ(texts, (QStringList{LangDialogOutputDiskFull,
                                  DelphiFormat::format(LangDialogNoFileManager,
                                                       {QLatin1Char('\n') + QDir::toNativeSeparators(out + QLatin1Char('/'))})}));
    EXPECT_EQ(overAnother, (QList<bool>{false, false}));
    EXPECT_EQ(boxesWhileFailureOpen, 1) << "the folder step ran under the failure box";
    EXPECT_TRUE(failureStayed);
    EXPECT_EQ(fakes.opener.folders.size(), 1);
    EXPECT_FALSE(w.exportCommand->running());
    EXPECT_TRUE(w.isEnabled());
    EXPECT_EQ(w.project().vsttree.count(), 2);
    EXPECT_EQ(w.statusPanels[0]->text(), LangDialogError);
    EXPECT_EQ(w.btnStartConvert->text(), LangToolBarStartConvert);
}

// An export runs to its end: the progress window goes, the main window is
// usable again, and only then does the after-done step tell the end.
TEST_F(RealBoxesTest, TheFinishedBoxComesOnceTheProgressWindowHasGone) {
    TfrmSorvel& w = openWithRealBoxes();
    shortShow(w);
    outputFolder(w);

    QStringList texts;
    QPointer<TPregressFrm> progress;
    bool progressShown = true, mainEnabled = false, running = true;
    ModalDriver driver([&](QWidget* modal) {
        auto* box = acceptOutputOrBox(modal);
        if (!box) return;
        texts << box->text();
        progressShown = progress && progress->isVisible();
        mainEnabled = w.isEnabled();
        running = w.exportCommand->running();
        box->button(QMessageBox::Ok)->click();
    });

    w.btnStartConvert->click();
    ASSERT_TRUE(w.exportCommand->running());
    progress = qobject_cast<TPregressFrm*>(w.progressWindow.data());
    ASSERT_NE(progress, nullptr);
    ASSERT_TRUE(runUntil([&] { return !texts.isEmpty(); }, 120000));

    EXPECT_EQ(texts, QStringList{LangDialogFinished});
    EXPECT_FALSE(progressShown) << "the after-done step ran with the progress window still up";
    EXPECT_TRUE(mainEnabled);
    EXPECT_FALSE(running);
    EXPECT_EQ(fakes.opener.folders.size(), 1);
    EXPECT_EQ(w.statusPanels[0]->text(), LangStatusFinished);
}

}  // namespace
