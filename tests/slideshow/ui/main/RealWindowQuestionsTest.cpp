// The stop questions of a running export as the program shows them: real
// message boxes, painted through the platform's own paint path while the
// encoder works, each over the window it was asked from, and closed by the
// end of the export.
#include "platform/ui/MessageBoxPrompts.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/Recovery.h"
#include "slideshow/ui/main/ExportCommand.h"
#include "slideshow/ui/main/SorvelLifeCycle.h"
#include "slideshow/ui/output/ProgressFrm.h"
#include "tests/slideshow/ui/main/RealWindowFixture.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

using namespace real_window;

namespace {

// Every message box the program shows, as it is shown (the show event comes
// from exec() itself, before any event loop runs), and how long ago.
class BoxLog : public QObject {
public:
    BoxLog() { qApp->installEventFilter(this); }
    ~BoxLog() override { qApp->removeEventFilter(this); }
    struct Shown {
        QPointer<QMessageBox> box;
        QString text;
        QElapsedTimer since;
    };
    QList<Shown> shown;
    QStringList texts() const {
        QStringList out;
        for (const Shown& s : shown) out << s.text;
        return out;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box && event->type() == QEvent::Show) {
            shown.append({box, box->text(), {}});
            shown.last().since.start();
        }
        return false;
    }
};

// The box's text as the screen holds it: the platform's grab of the window
// reads its backing store, which only the event loop's paint and flush fill.
// Compared with the text label drawn on its own.
bool textOnScreen(QMessageBox& box) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label || !box.windowHandle() || !box.windowHandle()->isExposed()) return false;
    const QRect area(label->mapTo(&box, QPoint(0, 0)), label->size());
    const QImage onScreen =
        box.screen()->grabWindow(box.winId()).toImage().copy(area).convertToFormat(QImage::Format_RGB32);
    const QImage drawn = box.grab().toImage().copy(area).convertToFormat(QImage::Format_RGB32);
    return !onScreen.isNull() && onScreen == drawn;
}

class ExportQuestionsTest : public RealWindowTest {
protected:
    // Starts an export of two pictures of `seconds` each in profile row `row`
    // through the start button and its output dialog, and waits until frames
    // are being written.
    void startExport(TfrmSorvel& w, int row, int64_t seconds) {
        addPictures(w, 2);
        for (int i = 0; i < 2; ++i) w.project().vsttree.at(i)->PictureDelay = seconds * 1000000;
        // A folder of its own for each export, so that the first frames written are this export's.
        out = dir.file(QStringLiteral("out%1").arg(++exports));
        ASSERT_TRUE(QDir().mkpath(out));
        w.edtOutput->setText(out + QLatin1Char('/'));
        w.cbxProfile->setCurrentIndex(row);
        startThroughOutputDialog(w);
        ASSERT_TRUE(w.exportCommand->running());
        QElapsedTimer waited;
        waited.start();
        const auto written = [&] {
            const QFileInfoList files = QDir(out).entryInfoList(QDir::Files | QDir::Hidden);
            return !files.isEmpty() && files.first().size() > 0;
        };
        while (!written() && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        ASSERT_TRUE(written());
    }

    QString out;
    int exports = 0;
};

// While a 1080p export runs, the stop question of the progress window's stop
// button and the one of closing the main window show their text on screen
// within half a second; each belongs to the window it was asked from, and
// after No the export goes on with the progress window in front of the main
// window (its transient).
TEST_F(ExportQuestionsTest, StopQuestionsArePaintedAtOnceOverTheWindowAskedFrom) {
    TfrmSorvel& w = openWithRealBoxes();
    const int fullHd = 2;
    ASSERT_TRUE(w.project().Settings.Profiles.at(fullHd).current.contains(QLatin1String("1920*1080")));
    startExport(w, fullHd, 600);
    if (HasFatalFailure()) return;
    auto* progress = qobject_cast<TPregressFrm*>(w.progressWindow.data());
    ASSERT_NE(progress, nullptr);
    ASSERT_NE(progress->windowHandle(), nullptr);
    EXPECT_EQ(progress->windowHandle()->transientParent(), w.windowHandle());

    const struct {
        const char* name;
        std::function<void()> ask;
        QWidget* owner;
    } cases[] = {
        {"stop button", [&] { progress->btnOK->click(); }, progress},
        {"closing the main window", [&] { EXPECT_FALSE(w.close()); }, &w},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoxLog log;
        qint64 paintedAfter = -1;
        QWidget* parent = nullptr;
        QTimer look;
        look.setInterval(5);
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (log.shown.isEmpty() || !log.shown[0].box) return;
            QMessageBox& box = *log.shown[0].box;
            if (paintedAfter < 0 && !textOnScreen(box)) {
                if (log.shown[0].since.elapsed() < 5000) return;
            } else if (paintedAfter < 0) {
                paintedAfter = log.shown[0].since.elapsed();
            }
            parent = box.parentWidget();
            look.stop();
            box.button(QMessageBox::No)->click();
        });
        look.start();
        c.ask();
        look.stop();
        ASSERT_EQ(log.texts(), QStringList{LangDialogStopCurConver});
        EXPECT_GE(paintedAfter, 0) << "the text never reached the screen";
        EXPECT_LT(paintedAfter, 500);
        EXPECT_EQ(parent, c.owner);
        // No: the export goes on, not paused, its window still there and the main window's transient.
        EXPECT_TRUE(w.exportCommand->running());
        EXPECT_FALSE(w.exportCommand->paused());
        ASSERT_EQ(w.progressWindow.data(), progress);
        EXPECT_EQ(progress->windowHandle()->transientParent(), w.windowHandle());
    }
    EXPECT_TRUE(w.exportCommand->stopForClose());
    settle();
}

// Closing the main window while a short export runs, the stop question left
// unanswered until the export ends; the boxes that follow get their escape
// answer (OK, No).
struct CloseUnderTheEnd {
    QStringList boxes;               // the texts of the boxes shown, in order
    bool answeredByTest = false;     // the question was still open 3 s after the end
    bool questionGoneFirst = false;  // the question had gone when the next box came
    bool closeAccepted = true;
};

CloseUnderTheEnd closeWhileTheExportEnds(TfrmSorvel& w) {
    CloseUnderTheEnd result;
    BoxLog log;
    QElapsedTimer sinceEnd;
    QTimer look;
    look.setInterval(5);
    QObject::connect(&look, &QTimer::timeout, [&] {
        // The question waits for the end of the export, however long that takes.
        if (!log.shown.isEmpty() && log.shown[0].box) testing_support::keptOpenByTest(log.shown[0].box);
        if (log.shown.size() == 1 && log.shown[0].box && !w.exportCommand->running()) {
            if (!sinceEnd.isValid()) sinceEnd.start();
            if (sinceEnd.elapsed() > 3000) {
                result.answeredByTest = true;
                log.shown[0].box->button(QMessageBox::No)->click();
            }
        }
        if (log.shown.size() >= 2 && log.shown.last().box) {
            result.questionGoneFirst = !log.shown[0].box || !log.shown[0].box->isVisible();
            QMessageBox& next = *log.shown.last().box;
            (next.button(QMessageBox::No) ? next.button(QMessageBox::No) : next.button(QMessageBox::Ok))->click();
        }
    });
    look.start();
    result.closeAccepted = w.close();
    settle();
    look.stop();
    result.boxes = log.texts();
    return result;
}

// The export ends while the question of closing the main window waits for an
// answer: the question goes by itself and the end is told once, after it. By
// default the finished box tells it and the window stays; with "exit" as the
// after-done action the program closes through its normal close (the save
// question) instead.
TEST_F(ExportQuestionsTest, TheEndOfTheExportClosesTheOpenStopQuestion) {
    const struct {
        const char* afterDone;
        const QString* next;  // the box after the question (the texts are read when the window loads them)
        bool windowStays;
    } cases[] = {
        {"1", &LangDialogFinished, true},
        {"2", &LangAskSaveAsDocument, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.afterDone);
        parts = MainWindowParts();
        // Each case starts as the program does after a normal exit, which takes
        // the recovery copy of the former case's lists away.
        Recovery::WaitForRunningCopies();
        QFile::remove(SorvelFolders::recoveryDocument());
        testing_support::writeOption(QStringLiteral("AfterDone"), QLatin1String(c.afterDone));
        fakes.opener.folders.clear();
        TfrmSorvel& w = openWithRealBoxes();
        startExport(w, 0, 4);
        if (HasFatalFailure()) return;
        const CloseUnderTheEnd r = closeWhileTheExportEnds(w);
        EXPECT_EQ(r.boxes, (QStringList{LangDialogStopCurConver, *c.next}));
        EXPECT_FALSE(r.answeredByTest);
        EXPECT_TRUE(r.questionGoneFirst);
        EXPECT_FALSE(r.closeAccepted);
        EXPECT_FALSE(w.exportCommand->running());
        EXPECT_EQ(w.isVisible(), c.windowStays);
        if (c.windowStays) {
            EXPECT_EQ(w.statusPanels[0]->text(), LangStatusFinished);
            EXPECT_EQ(fakes.opener.folders.size(), 1);
        }
    }
}

}  // namespace
