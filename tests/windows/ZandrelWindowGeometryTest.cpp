// Every window and dialog of Zandrel, opened as a user opens it, on a
// 1280x720 and on a 1366x768 screen: its frame (title bar included) lies
// inside the screen's available area. The program sits at the screen's top
// left corner, where dialogs centred on it reach furthest up and left.
#include "slideshow/ui/main/ExportCommand.h"
#include "slideshow/ui/main/ImageListUnit.h"
#include "slideshow/ui/main/MainWindowBuilder.h"
#include "slideshow/ui/main/SongListView.h"
#include "slideshow/ui/main/SorvelFrm.h"
#include "slideshow/ui/main/SorvelLifeCycle.h"
#include "slideshow/ui/output/OutputFrm.h"
#include "tests/common/TinyHttpServer.h"
#include "tests/slideshow/ui/main/ProgramWindow.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavFile.h"
#include "tests/windows/WindowGeometry.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

namespace {

using namespace window_geometry;
using Answer = Prompts::Answer;

class ZandrelWindowGeometry : public testing::Test {
protected:
    void SetUp() override {
        testing_support::prepareProgramFolders(dir);
        fakes.prompts.defaultAnswer = Answer::No;
        TinyHttpServer::Answer silent;
        silent.silent = true;
        web.answer("/update/newver.php", silent);
        fakes.web.base = web.base();
    }
    void TearDown() override { AppPaths::reset(); }

    QString picture(int i) { return testing_support::writePicture(dir, i); }

    testing_support::TempDir dir;
    testing_support::FakeServiceSet fakes;
    TinyHttpServer web;
};

TEST_F(ZandrelWindowGeometry, ZandrelsWindowsAndDialogsLieInsideTheScreen) {
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(s.name);
        MainWindowParts parts = buildMainWindow(fakes.services(), {});
        TfrmSorvel& w = *parts.window;
        placeAtCorner(&w, s.area);
        w.show();
        settle();
        ASSERT_EQ(QGuiApplication::screenAt(w.frameGeometry().center())->geometry(), s.area);
        expectInside(&w, s.area, QStringLiteral("main window"));

        // Two pictures, one of them a clip for the clip dialog, and a song.
        fakes.fileDialogs.openFilesResults.push_back({picture(0), picture(1), picture(2)});
        w.btnAddImageFile->click();
        while (w.frmImageList->isLoading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        settle();
        TMyRec* song = w.project().vsttree1.append();
        song->Text = QStringLiteral("song.wav");
        song->OriginalImageFileName = song->ImageFileName =
            dir.write(QStringLiteral("song.wav"), testing_support::silentWav(44100));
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
                 w.vsttree1View->selectRows({0});
                 w.btnLRCSet->click();
             }},
            {"TfrmEditVideo",
             [&] {
                 w.project().vsttree.at(2)->isVideo = true;
                 emit w.frmImageList->editImage(2);
             }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.className);
            const QStringList opened = modalsOpenedBy(s.area, c.open);
            ASSERT_FALSE(opened.isEmpty());
            EXPECT_TRUE(opened.first().contains(QLatin1String(c.className))) << qPrintable(opened.join(QLatin1Char(',')));
        }

        // The progress window of a running export: taller than the main window
        // it is centred on.
        w.project().vsttree.at(2)->isVideo = false;
        for (int i = 0; i < 3; ++i) w.project().vsttree.at(i)->PictureDelay = 600LL * 1000000;
        w.project().vsttree1.clear();
        w.UpdateStatus(0);
        const QString out = dir.file(QStringLiteral("out%1").arg(s.area.x()));
        ASSERT_TRUE(QDir().mkpath(out));
        w.edtOutput->setText(out + QLatin1Char('/'));
        fakes.prompts.defaultAnswer = Answer::Yes;
        w.refreshCommands();
        modalsOpenedBy(s.area, [&] { w.btnStartConvert->click(); },
                       [](QWidget* modal) {
                           if (auto* output = qobject_cast<OutputFrm*>(modal)) output->btnOK->click();
                       });
        ASSERT_TRUE(w.exportCommand->running()) << qPrintable(fakes.prompts.texts().join(QLatin1Char('\n')));
        QWidget* progress = w.progressWindow.data();
        ASSERT_NE(progress, nullptr);
        settle();
        EXPECT_GT(progress->height(), w.height());
        expectInside(progress, s.area, QStringLiteral("progress window"));

        w.btnStartConvert->click();  // Stop, and Yes to the question
        QElapsedTimer waited;
        waited.start();
        while (w.exportCommand->running() && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        EXPECT_FALSE(w.exportCommand->running());
        fakes.prompts.defaultAnswer = Answer::No;
        fakes.prompts.queue(Answer::No);  // do not save the lists
        w.close();
        parts = MainWindowParts();
        settle();
    }
}

}  // namespace
