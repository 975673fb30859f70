// Every window and dialog of Zandrel, opened as a user opens it, on a desktop
// with a window manager (1280x720 and 1366x768 screens): its frame, title bar
// included, lies inside the screen's available area when it shows and again
// after each change that resizes it. The program sits at the screen's top
// left corner, where dialogs centred on it reach furthest up and left.
#include "platform/ui/MessageBoxPrompts.h"
#include "slideshow/ui/edit/EditFrm.h"
#include "slideshow/ui/lyrics/LRCUnit.h"
#include "slideshow/ui/main/ExportCommand.h"
#include "slideshow/ui/main/ImageListUnit.h"
#include "slideshow/ui/main/MainWindowBuilder.h"
#include "slideshow/ui/main/SongListView.h"
#include "slideshow/ui/main/SorvelFrm.h"
#include "slideshow/ui/main/SorvelLifeCycle.h"
#include "slideshow/ui/output/OutputFrm.h"
#include "slideshow/ui/output/ProgressFrm.h"
#include "tests/common/TinyHttpServer.h"
#include "tests/slideshow/ui/main/ProgramWindow.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavFile.h"
#include "tests/windows/WindowGeometry.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>

namespace {

using namespace window_geometry;
using Answer = Prompts::Answer;

// The program's questions go to the recording fake, or to the real message
// box where a test looks at the box itself.
class SwitchPrompts : public Prompts {
public:
    explicit SwitchPrompts(Prompts* target) : target(target) {}
    Answer show(const QString& text, Icon icon, Buttons buttons) override { return target->show(text, icon, buttons); }
    Prompts* target;
};

class ZandrelWindowGeometry : public testing::Test {
protected:
    void SetUp() override {
        testing_support::prepareProgramFolders(dir);
        fakes.prompts.defaultAnswer = Answer::No;
        TinyHttpServer::Answer silent;
        silent.silent = true;
        web.answer("/update/newver.php", silent);
        fakes.web.base = web.base();
        if (desktop()) fakes.screen.size = desktop()->size();
    }
    void TearDown() override {
        if (parts.window) {
            fakes.prompts.defaultAnswer = Answer::No;  // do not save the lists
            prompts.target = &fakes.prompts;
            parts.window->close();
        }
        parts = MainWindowParts();
        settle();
        AppPaths::reset();
    }

    // The program at the screen's corner with three pictures (the last one
    // larger than the others) and a song.
    TfrmSorvel& openProgram() {
        Services services = fakes.services();
        services.prompts = &prompts;
        parts = buildMainWindow(services, {});
        TfrmSorvel& w = *parts.window;
        placeAtCorner(&w, area);
        w.show();
        expectInside(&w, area, QStringLiteral("main window"));
        // The program builds its lists once it is first activated.
        EXPECT_TRUE(waitFor([&] { return w.frmImageList != nullptr; }));

        QImage large(96, 80, QImage::Format_RGB32);
        large.fill(Qt::darkGreen);
        const QString larger = dir.file(QStringLiteral("large.png"));
        large.save(larger);
        fakes.fileDialogs.openFilesResults.push_back({picture(0), picture(1), larger});
        w.btnAddImageFile->click();
        while (w.frmImageList->isLoading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        settle();
        TMyRec* song = w.project().vsttree1.append();
        song->Text = QStringLiteral("song.wav");
        song->OriginalImageFileName = song->ImageFileName =
            dir.write(QStringLiteral("song.wav"), testing_support::silentWav(44100));
        w.UpdateStatus(0);
        w.frmImageList->ImageSelectedID = 0;
        w.vsttree1View->selectRows({0});
        w.refreshCommands();
        return w;
    }

    QString picture(int i) { return testing_support::writePicture(dir, i); }

    testing_support::TempDir dir;
    testing_support::FakeServiceSet fakes;
    SwitchPrompts prompts{&fakes.prompts};
    TinyHttpServer web;
    QRect area = desktop() ? screenArea() : QRect();
    MainWindowParts parts;
};

TEST_F(ZandrelWindowGeometry, ZandrelsWindowsAndDialogsLieInsideTheScreen) {
    REQUIRE_DESKTOP();
    ASSERT_EQ(area, QRect(QPoint(0, 0), desktop()->size()));
    TfrmSorvel& w = openProgram();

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
        {"TLRCFrm", [&] { w.btnLRCSet->click(); }},
        {"TfrmEditVideo",
         [&] {
             w.project().vsttree.at(2)->isVideo = true;
             emit w.frmImageList->editImage(2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        const QStringList opened = modalsOpenedBy(area, c.open);
        ASSERT_FALSE(opened.isEmpty());
        EXPECT_TRUE(opened.first().contains(QLatin1String(c.className))) << qPrintable(opened.join(QLatin1Char(',')));
    }

    // The progress window of a running export: taller than the main window
    // it is centred on.
    w.project().vsttree.at(2)->isVideo = false;
    for (int i = 0; i < 3; ++i) w.project().vsttree.at(i)->PictureDelay = 600LL * 1000000;
    w.project().vsttree1.clear();
    w.UpdateStatus(0);
    const QString out = dir.file(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    w.edtOutput->setText(out + QLatin1Char('/'));
    fakes.prompts.defaultAnswer = Answer::Yes;
    w.refreshCommands();
    modalsOpenedBy(area, [&] { w.btnStartConvert->click(); },
                   [](QWidget* modal) {
                       if (auto* output = qobject_cast<OutputFrm*>(modal)) output->btnOK->click();
                   });
    ASSERT_TRUE(w.exportCommand->running()) << qPrintable(fakes.prompts.texts().join(QLatin1Char('\n')));
    // The end of the export deletes it.
    const QPointer<QWidget> progress = w.progressWindow;
    ASSERT_NE(progress, nullptr);
    settle();
    EXPECT_GT(progress->height(), w.height());
    expectInside(progress, area, QStringLiteral("progress window"));

    // Closing the main window asks in boxes of its own; when the close is
    // called off the export goes on, and the progress window in front has the
    // keys again, not the main window, which is disabled while the export runs.
    const auto active = [] { return desktop()->activeWindow(); };
    ASSERT_TRUE(waitFor([&] { return progress && active() == progress->winId(); }));
    MessageBoxPrompts boxes(&w);
    const struct {
        const char* name;
        QList<QMessageBox::StandardButton> answers;
    } closes[] = {
        {"No to stopping the export", {QMessageBox::No}},
        {"Cancel to saving the lists", {QMessageBox::Yes, QMessageBox::Cancel}},
    };
    for (const auto& c : closes) {
        SCOPED_TRACE(c.name);
        QList<QMessageBox::StandardButton> answers = c.answers;
        WId box = 0;
        {
            prompts.target = &boxes;
            ModalFrames questions([&](QWidget* modal) {
                auto* question = qobject_cast<QMessageBox*>(modal);
                ASSERT_NE(question, nullptr);
                ASSERT_FALSE(answers.isEmpty()) << qPrintable(question->text());
                ASSERT_TRUE(waitFor([&] { return active() == question->winId(); }));
                box = question->winId();
                question->button(answers.takeFirst())->click();
            });
            EXPECT_FALSE(w.close());
            prompts.target = &fakes.prompts;
        }
        EXPECT_TRUE(answers.isEmpty());
        ASSERT_NE(box, 0u);
        ASSERT_TRUE(w.exportCommand->running());
        EXPECT_TRUE(waitFor([&] { return progress && active() == progress->winId(); }))
            << "active: " << active() << ", the main window: " << w.winId() << ", the last box: " << box;
    }

    // Stopped from the progress window, which is in front of the main window.
    auto* progressForm = dynamic_cast<TPregressFrm*>(progress.data());
    ASSERT_NE(progressForm, nullptr);
    progressForm->btnOK->click();  // and Yes to the question
    EXPECT_TRUE(waitFor([&] { return !w.exportCommand->running(); }));
}

// Windows whose content changes size while they are up: the lyrics dialog
// switching to karaoke settings, the dialogs of each output size, the edit
// dialog while apply to all runs and under its picture-size warning.
TEST_F(ZandrelWindowGeometry, WindowsThatChangeSizeStayInsideTheScreen) {
    REQUIRE_DESKTOP();
    TfrmSorvel& w = openProgram();

    // A karaoke file chosen in the open lyrics dialog shows the wider karaoke
    // settings; a line file chosen after it, the line settings again.
    const QString ksc =
        dir.write(QStringLiteral("song.ksc"), "karaoke.add('00:01.000', '00:03.000', 'la', '500');\n");
    const QString lrc = dir.write(QStringLiteral("song.lrc"), "[00:01.00]la\n");
    // None asked for before the dialog shows, then the files.
    fakes.fileDialogs.openFileResults = {QString(), ksc, lrc};
    bool karaoke = false;
    modalsOpenedBy(area, [&] { w.btnLRCSet->click(); },
                   [&](QWidget* modal) {
                       auto* lyrics = dynamic_cast<TLRCFrm*>(modal);
                       ASSERT_NE(lyrics, nullptr);
                       // Where the user may have dragged it: against the right edge of the screen.
                       lyrics->move(area.right() + 1 - frameOf(lyrics).width(), lyrics->frameGeometry().top());
                       ASSERT_TRUE(waitFor([&] { return frameOf(lyrics).right() >= area.right() - 2; }))
                           << describe(frameOf(lyrics));
                       const int lineWidth = lyrics->width();
                       const int lineHeight = lyrics->height();
                       lyrics->btnAddLRC->click();
                       ASSERT_EQ(lyrics->LyricsMode, lyrics_dialog::KaraokeMode);
                       karaoke = waitFor([&] { return lyrics->width() > lineWidth; });
                       expectInside(lyrics, area, QStringLiteral("lyrics dialog in karaoke mode"));
                       // Back to lines: as tall as one of the two modes needs, not as both together.
                       const int tallest = std::max(lineHeight, lyrics->height());
                       lyrics->btnAddLRC->click();
                       ASSERT_EQ(lyrics->LyricsMode, lyrics_dialog::LineMode);
                       settle();
                       EXPECT_LE(lyrics->height(), tallest);
                       expectInside(lyrics, area, QStringLiteral("lyrics dialog back in line mode"));
                   });
    EXPECT_TRUE(karaoke) << "the karaoke settings were to widen the dialog";

    // Each output size the profiles offer gives the lyrics preview and the
    // encoder settings their own shape.
    QStringList sizes;
    for (int row = 0; row < w.cbxProfile->count(); ++row) {
        QString width, height;
        w.exportCommand->outputSizeTexts(row, width, height);
        if (sizes.contains(width + QLatin1Char('x') + height)) continue;
        sizes << width + QLatin1Char('x') + height;
        SCOPED_TRACE(qPrintable(w.cbxProfile->itemText(row) + QLatin1Char(' ') + sizes.last()));
        w.cbxProfile->setCurrentIndex(row);
        for (QAbstractButton* open : {static_cast<QAbstractButton*>(w.btnLRCSet), static_cast<QAbstractButton*>(w.btnSettings),
                                      static_cast<QAbstractButton*>(w.btnStartConvert)})
            EXPECT_EQ(modalsOpenedBy(area, [&] { open->click(); }).size(), 1);
    }
    EXPECT_GT(sizes.size(), 1);

    // Apply to all with a text on pictures of two sizes: the warning box, then
    // the worker's waiting panel, which must not make the dialog taller.
    w.cbxProfile->setCurrentIndex(0);
    MessageBoxPrompts boxes(&w);
    modalsOpenedBy(area, [&] { w.btnAddText->click(); },
                   [&](QWidget* modal) {
                       auto* edit = dynamic_cast<TfrmEdit*>(modal);
                       ASSERT_NE(edit, nullptr);
                       const QSize before = edit->size();
                       edit->PageControl1->setCurrentIndex(TfrmEdit::PageText);
                       edit->edtAddText->setText(QStringLiteral("字幕"));
                       edit->btnAddText->click();
                       edit->popupAll->trigger();
                       ASSERT_TRUE(edit->btnApplication->isEnabled());

                       QList<QSize> whileRunning;
                       QObject::connect(edit->spSkinGauge1, &QProgressBar::valueChanged, edit, [&] {
                           edit->layout()->activate();  // as the pending layout request would
                           whileRunning << edit->size();
                       });
                       prompts.target = &boxes;
                       const QStringList boxesShown = modalsOpenedBy(area, [&] { edit->btnApplication->click(); });
                       prompts.target = &fakes.prompts;
                       ASSERT_EQ(boxesShown.size(), 1);
                       EXPECT_TRUE(boxesShown.first().startsWith(QLatin1String("QMessageBox")));
                       ASSERT_TRUE(waitFor([&] { return !edit->applyToAllRunning(); }));
                       EXPECT_FALSE(whileRunning.isEmpty());
                       for (const QSize& size : whileRunning) EXPECT_EQ(size, before) << "while applying to all";
                       settle();
                       EXPECT_EQ(edit->size(), before) << "after applying to all";
                       expectInside(edit, area, QStringLiteral("edit dialog after applying to all"));
                       // The button row keeps its height inside the dialog.
                       const QRect ok(edit->btnOk->mapTo(edit, QPoint(0, 0)), edit->btnOk->size());
                       EXPECT_TRUE(edit->rect().contains(ok));
                       EXPECT_GE(ok.height(), edit->btnOk->sizeHint().height());
                   });
}

}  // namespace
