// Every window and dialog of both programs, opened as a user opens it, on a
// 1280x720 and on a 1366x768 screen: its frame (title bar included) lies inside
// the screen's available area. The program sits at the screen's top left
// corner, where dialogs centred on it reach furthest up and left.
#include "lyrics-timer/ui/MainWindow.h"
#include "platform/player/AudioPlayer.h"
#include "slideshow/ui/ExportCommand.h"
#include "slideshow/ui/ImageListUnit.h"
#include "slideshow/ui/MainWindowBuilder.h"
#include "slideshow/ui/OutputFrm.h"
#include "slideshow/ui/SongListView.h"
#include "slideshow/ui/SorvelFrm.h"
#include "slideshow/ui/SorvelLifeCycle.h"
#include "tests/common/TinyHttpServer.h"
#include "tests/slideshow/ui/ProgramWindow.h"
#include "tests/support/FakeServices.h"
#include "tests/support/SilentAudioOutput.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavFile.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

using Answer = Prompts::Answer;

// Each screen is tested under its name as the trace label; the area is in desktop coordinates, so
// the second screen's area starts at x 1280, and both must match the platform's screens or the
// check that the main window landed on its screen fails.
struct Screen {
    const char* name;
    QRect area;
};
// The screens ScreenMain.cpp starts the platform with.
const Screen kScreens[] = {{"1280x720", QRect(0, 0, 1280, 720)}, {"1366x768", QRect(1280, 0, 1366, 768)}};

// Five rounds of processEvents without waiting: events that post further events (a show, then its
// layout) get handled, but nothing that only arrives later.
void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Formats as WIDTHxHEIGHT+X+Y; a negative coordinate carries its own minus sign, so no plus is
// added: QRect(-8, 0, 100, 50) gives "100x50-8+0".
std::string describe(const QRect& r) {
    return QStringLiteral("%1x%2%3%4%5%6")
        .arg(r.width())
        .arg(r.height())
        .arg(r.x() < 0 ? QString() : QStringLiteral("+"))
        .arg(r.x())
        .arg(r.y() < 0 ? QString() : QStringLiteral("+"))
        .arg(r.y())
        .toStdString();
}

// The window lies inside the area and is no larger than its content needs: a
// window whose layout sizes it is not stretched beyond what the layout asks.
void expectInside(QWidget* window, const QRect& area, const QString& what) {
    // frameGeometry includes the window frame, so the title bar must fit in the area too.
    const QRect frame = window->frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << qPrintable(what) << ": frame " << describe(frame) << " on "
                                      << describe(area);
    // Only a window with a layout has a size hint taken from its content; others are checked for
    // position alone.
    if (window->layout()) {
        // A minimum size larger than the hint is allowed: hint 400x300 and minimum 500x200 give
        // 500x300 as the most the window may be.
        const QSize needed = window->sizeHint().expandedTo(window->minimumSize());
        EXPECT_LE(window->width(), needed.width()) << qPrintable(what) << ": wider than its content";
        EXPECT_LE(window->height(), needed.height()) << qPrintable(what) << ": taller than its content";
    }
}

// Hands each modal window to handle once, as soon as it is up, then closes it.
class ModalFrames {
public:
    // The timer fires every 2 ms, also inside a modal window's own event loop, so the handler runs
    // while exec() is still blocking the command that opened the window.
    explicit ModalFrames(std::function<void(QWidget*)> handle = {}) : handle_(std::move(handle)) {
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // seen_ holds QPointers: a destroyed window's entry turns null, so a new window that
            // reuses its address is not taken for one already handled.
            if (!modal || seen_.contains(modal)) return;
            seen_ << modal;
            if (handle_) handle_(modal);
            // The handler may have closed the window itself (OK clicked), leaving nothing to
            // close.
            if (!modal->isVisible()) return;
            // reject() makes exec() return, so the blocked command goes on; other widgets are
            // closed.
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
            else modal->close();
        });
        timer_.start();
    }

private:
    // May be empty; then windows are only recorded as seen and closed.
    std::function<void(QWidget*)> handle_;
    QList<QPointer<QWidget>> seen_;
    // Polls until the ModalFrames is destroyed, which in modalsOpenedBy is when it returns.
    QTimer timer_;
};

class WindowGeometry : public testing::Test {
protected:
    // Each test gets fresh program folders, fakes and a local web server.
    void SetUp() override {
        testing_support::prepareProgramFolders(dir);
        // Any question without a queued answer gets No.
        fakes.prompts.defaultAnswer = Answer::No;
        TinyHttpServer::Answer silent;
        silent.silent = true;
        // The update check is served the silent answer by the local server, and the fake web
        // service is pointed at that server.
        web.answer("/update/newver.php", silent);
        fakes.web.base = web.base();
    }
    void TearDown() override { AppPaths::reset(); }

    QString picture(int i) {
        // The colour depends on i, so the files differ: i 0 gives (0, 120, 200), i 2 gives (80,
        // 120, 200).
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(QColor(40 * i, 120, 200));
        const QString file = dir.file(QStringLiteral("pic%1.png").arg(i));
        img.save(file);
        return file;
    }

    testing_support::TempDir dir;
    testing_support::FakeServiceSet fakes;
    TinyHttpServer web;
};

// Runs open and gives the class of each modal window it opened, in order;
// each is checked against area while it is up, handed to inside, then closed.
QStringList modalsOpenedBy(const QRect& area, const std::function<void()>& open,
                           const std::function<void(QWidget*)>& inside = {}) {
    QStringList opened;
    // The class name is recorded before the check, so a failure message names the window.
    ModalFrames frames([&](QWidget* modal) {
        opened << QString::fromLatin1(modal->metaObject()->className());
        expectInside(modal, area, opened.last());
        if (inside) inside(modal);
    });
    // A window that runs its own loop is handled during open(); settle() then gives the timer a
    // chance at windows that were only shown.
    open();
    settle();
    return opened;
}

TEST_F(WindowGeometry, ZandrelsWindowsAndDialogsLieInsideTheScreen) {
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(s.name);
        // Each screen gets a new main window; the parts are dropped at the end of the pass.
        MainWindowParts parts = buildMainWindow(fakes.services(), {});
        TfrmSorvel& w = *parts.window;
        w.move(s.area.topLeft());
        w.show();
        settle();
        // Guards the checks below: were the window on the other screen, every area test would
        // compare against the wrong screen.
        ASSERT_EQ(QGuiApplication::screenAt(w.frameGeometry().center())->geometry(), s.area);
        expectInside(&w, s.area, QStringLiteral("main window"));

        // Two pictures, one of them a clip for the clip dialog, and a song.
        fakes.fileDialogs.openFilesResults.push_back({picture(0), picture(1), picture(2)});
        // The click takes the queued file-dialog result; the pictures load asynchronously, so the
        // loop waits until loading ends.
        w.btnAddImageFile->click();
        while (w.frmImageList->isLoading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        settle();
        TMyRec* song = w.project().vsttree1.append();
        song->Text = QStringLiteral("song.wav");
        song->OriginalImageFileName = song->ImageFileName =
            dir.write(QStringLiteral("song.wav"), testing_support::silentWav(44100));
        // Status and commands are refreshed so the buttons reflect the song added straight into
        // the list.
        w.UpdateStatus(0);
        w.frmImageList->ImageSelectedID = 0;
        w.refreshCommands();

        const struct Case {
            const char* className;
            std::function<void()> open;
        } cases[] = {
            {"TfrmOptions", [&] { w.btnOptions->click(); }},
            {"TfrmSettings", [&] { w.btnSettings->click(); }},
            {"TfrmShare", [&] { w.btnShare->click(); }},
            {"TfrmTemplate", [&] { w.btnTemplate->click(); }},
            {"TSplashForm", [&] { w.menuAbout->trigger(); }},
            {"TfrmEdit", [&] { w.btnAddText->click(); }},
            {"TfrmMoreSet", [&] { w.menuStartPreview->trigger(); }},
            {"OutputFrm", [&] { w.btnStartConvert->click(); }},
            {"TLRCFrm",
             [&] {
                 // The lyrics button works on the selected song, row 0.
                 w.vsttree1View->selectRows({0});
                 w.btnLRCSet->click();
             }},
            {"TfrmEditVideo",
             [&] {
                 // Marks the third picture (index 2) as a video so that editing it opens
                 // TfrmEditVideo; it is reset before the export.
                 w.project().vsttree.at(2)->isVideo = true;
                 emit w.frmImageList->editImage(2);
             }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.className);
            const QStringList opened = modalsOpenedBy(s.area, c.open);
            // Stops here when nothing opened, since first() needs an entry.
            ASSERT_FALSE(opened.isEmpty());
            EXPECT_EQ(opened.first(), QLatin1String(c.className));
        }

        // The progress window of a running export: taller than the main window
        // it is centred on.
        w.project().vsttree.at(2)->isVideo = false;
        // Long picture delays with no song keep the export busy while the progress window is
        // checked.
        for (int i = 0; i < 3; ++i) w.project().vsttree.at(i)->PictureDelay = 600LL * 1000000;
        w.project().vsttree1.clear();
        w.UpdateStatus(0);
        // The folder is named by the screen's x (out0, out1280), so the two passes do not share
        // one.
        const QString out = dir.file(QStringLiteral("out%1").arg(s.area.x()));
        ASSERT_TRUE(QDir().mkpath(out));
        w.edtOutput->setText(out + QLatin1Char('/'));
        // From here the export's questions are answered Yes.
        fakes.prompts.defaultAnswer = Answer::Yes;
        w.refreshCommands();
        modalsOpenedBy(s.area, [&] { w.btnStartConvert->click(); },
                       [](QWidget* modal) {
                           // OK in the output dialog starts the export; other windows are just
                           // closed.
                           if (auto* output = qobject_cast<OutputFrm*>(modal)) output->btnOK->click();
                       });
        // On failure, the questions the program asked show why the export did not start.
        ASSERT_TRUE(w.exportCommand->running()) << qPrintable(fakes.prompts.texts().join(QLatin1Char('\n')));
        QWidget* progress = w.progressWindow.data();
        ASSERT_NE(progress, nullptr);
        settle();
        // Being taller than the main window, the centred progress window reaches above the main
        // window's top, the case most likely to leave the screen at the corner.
        EXPECT_GT(progress->height(), w.height());
        expectInside(progress, s.area, QStringLiteral("progress window"));

        // The same button stops a running export; the default Yes answers its question.
        w.btnStartConvert->click();  // Stop, and Yes to the question
        QElapsedTimer waited;
        waited.start();
        while (w.exportCommand->running() && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        EXPECT_FALSE(w.exportCommand->running());
        fakes.prompts.defaultAnswer = Answer::No;
        // The one queued No goes to the question on close; later ones get the default No.
        fakes.prompts.queue(Answer::No);  // do not save the lists
        w.close();
        // Assigning empty parts destroys the window before the next screen's pass.
        parts = MainWindowParts();
        settle();
    }
}

TEST_F(WindowGeometry, CorvisksWindowAndDialogsLieInsideTheScreen) {
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(s.name);
        auto player = std::make_unique<AudioPlayer>(std::make_unique<testing_support::SilentAudioOutput>());
        player->setPumpInterval(0);
        // The options file lives in the test's temporary folder.
        TfrmMain window(fakes.services(), LyricsSettings(), dir.file(QStringLiteral("Options.rxs")),
                        std::move(player));
        window.move(s.area.topLeft());
        window.show();
        settle();
        expectInside(&window, s.area, QStringLiteral("main window"));

        const struct Case {
            const char* className;
            std::function<void()> open;
        } cases[] = {
            {"TfrmOptions", [&] { window.optionsItem()->trigger(); }},
            {"QMessageBox", [&] { window.aboutItem()->trigger(); }},
            {"TfrmConvert", [&] { window.conversionMenu()->actions().first()->trigger(); }},
            {"TfrmLRCInfo",
             [&] {
                 // An ASSERT failing in here only returns from the lambda; no dialog then opens,
                 // and the check on the empty list stops the test.
                 window.chooseMode(KaraokeMode);
                 window.wizard().AudioFilename = dir.write(QStringLiteral("song.wav"), testing_support::silentWav(44100));
                 ASSERT_TRUE(window.wizard().next());
                 auto* info = window.findChild<QPushButton*>(QStringLiteral("btnAddLyricsInfo"));
                 ASSERT_NE(info, nullptr);
                 info->click();
             }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.className);
            const QStringList opened = modalsOpenedBy(s.area, c.open);
            ASSERT_FALSE(opened.isEmpty());
            EXPECT_EQ(opened.first(), QLatin1String(c.className));
        }
    }
}

}  // namespace
