// Exports started from the main window: the start button's checks, the output
// dialog's totals and closing the window while the encoder runs.
#include "platform/base/DelphiFormat.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/ListStatus.h"
#include "slideshow/ui/main/CommandTable.h"
#include "slideshow/ui/main/ExportCommand.h"
#include "slideshow/ui/main/SorvelLifeCycle.h"
#include "slideshow/ui/output/OutputFrm.h"
#include "slideshow/ui/output/ProgressFrm.h"
#include "tests/slideshow/ui/main/RealWindowFixture.h"
#include "tests/support/WavFile.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>

using namespace real_window;

namespace {

// A real export through the window: Pause and Resume follow the encoder, the
// start button reads Stop, and closing the window (Yes to the stop question)
// stops the encoder and waits for it, with the run reported as stopped and the
// recovery copy gone only after that.
TEST_F(RealWindowTest, ClosingDuringAnExportStopsTheEncoderFirst) {
    TfrmSorvel& w = open();
    addPictures(w, 2);
    // Long enough that it cannot end by itself while the test runs.
    for (int i = 0; i < 2; ++i) w.project().vsttree.at(i)->PictureDelay = 600LL * 1000000;
    const QString out = dir.file(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    w.edtOutput->setText(out + QLatin1Char('/'));
    fakes.prompts.defaultAnswer = Answer::Yes;
    // A 16:9 profile (1280*720): the progress window's preview takes that shape.
    w.cbxProfile->setCurrentIndex(1);
    EXPECT_EQ(w.project().Profile, w.project().Settings.Profiles.at(1).current);

    ASSERT_TRUE(w.commands().isEnabled(QStringLiteral("startExport")));
    startThroughOutputDialog(w);
    ASSERT_TRUE(w.exportCommand->running()) << qPrintable(fakes.prompts.texts().join(QLatin1Char('\n')));
    EXPECT_EQ(w.btnStartConvert->text(), LangToolBarStopConvert);
    EXPECT_EQ(w.menuStartConverter->text(), LangMenuStopConverter);
    EXPECT_TRUE(w.commands().isEnabled(QStringLiteral("startExport")));
    EXPECT_FALSE(w.commands().isEnabled(QStringLiteral("addPictures")));
    auto* progress = qobject_cast<TPregressFrm*>(w.progressWindow.data());
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->Panel2->size(), QSize(640, 360));
    // The export hooks bring the advertisement download: its panel is there
    // (without them the window would leave it out).
    EXPECT_FALSE(progress->gbAD->isHidden());

    // Frames are being written.
    QElapsedTimer waited;
    waited.start();
    const auto outputFiles = [&] { return QDir(out).entryInfoList(QDir::Files | QDir::Hidden); };
    while ((outputFiles().isEmpty() || outputFiles().first().size() == 0) && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_FALSE(outputFiles().isEmpty());

    ASSERT_TRUE(w.commands().isEnabled(QStringLiteral("pause")));
    EXPECT_FALSE(w.commands().isEnabled(QStringLiteral("resume")));
    w.menuPause->trigger();
    EXPECT_TRUE(w.exportCommand->paused());
    EXPECT_FALSE(w.menuPause->isEnabled());
    EXPECT_TRUE(w.menuResume->isEnabled());
    w.menuResume->trigger();
    EXPECT_FALSE(w.exportCommand->paused());
    EXPECT_TRUE(w.menuPause->isEnabled());

    // A close called off at the save question: the encoder waited while that
    // question was open (an export ending behind it would run its after-done
    // step), and goes on once the close is off.
    fakes.prompts.shown.clear();
    bool pausedAtSave = false;
    fakes.prompts.onShow = [&](const testing_support::FakePrompts::Shown& box) {
        if (box.text == LangAskSaveAsDocument) pausedAtSave = w.exportCommand->paused();
    };
    fakes.prompts.queue(Answer::Yes);
    fakes.prompts.queue(Answer::Cancel);
    EXPECT_FALSE(w.close());
    fakes.prompts.onShow = nullptr;
    EXPECT_EQ(fakes.prompts.texts(), (QStringList{LangDialogStopCurConver, LangAskSaveAsDocument}));
    EXPECT_TRUE(pausedAtSave);
    EXPECT_TRUE(w.exportCommand->running());
    EXPECT_FALSE(w.exportCommand->paused());

    // Close: Yes to the stop question, No to saving the lists.
    const QString recovery = SorvelFolders::recoveryDocument();
    fakes.prompts.shown.clear();
    fakes.prompts.queue(Answer::Yes);
    fakes.prompts.queue(Answer::No);
    EXPECT_TRUE(w.close());
    EXPECT_EQ(fakes.prompts.texts().value(0), LangDialogStopCurConver);
    EXPECT_FALSE(w.exportCommand->running());
    EXPECT_FALSE(w.project().Converting);
    // Stopped, and where the cut video ends.
    EXPECT_TRUE(w.statusPanels[0]->text().startsWith(LangStatusStoped)) << qPrintable(w.statusPanels[0]->text());
    EXPECT_FALSE(QFileInfo::exists(recovery));
    // The partial file is there and closed: its size no longer changes.
    const qint64 size = outputFiles().value(0).size();
    EXPECT_GT(size, 0);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(outputFiles().value(0).size(), size);
}

// The start button names pictures that are gone before anything else; the user
// may stop there. An output folder that is not there is refused after the
// output dialog's OK, before an export starts.
TEST_F(RealWindowTest, StartNamesMissingFilesAndRefusesAnUnwritableFolder) {
    TfrmSorvel& w = open();
    arrange(w, State::Pictures);
    const QString gone = w.project().vsttree.at(1)->ImageFileName;
    ASSERT_TRUE(QFile::remove(gone));

    // No: the export stops before the output dialog.
    fakes.prompts.shown.clear();
    fakes.prompts.queue(Answer::No);
    {
        ModalWatcher watcher;
        w.btnStartConvert->click();
        settle();
        EXPECT_TRUE(watcher.shown.isEmpty()) << qPrintable(watcher.shown.join(QLatin1Char(',')));
    }
    ASSERT_EQ(fakes.prompts.shown.size(), 1u);
    EXPECT_TRUE(fakes.prompts.shown[0].text.contains(QDir::toNativeSeparators(gone)));

    // Yes, then OK in the output dialog with a folder that is not there.
    w.edtOutput->setText(dir.file(QStringLiteral("nowhere/")));
    fakes.prompts.shown.clear();
    fakes.prompts.queue(Answer::Yes);
    QTimer accept;
    accept.setInterval(2);
    QObject::connect(&accept, &QTimer::timeout, [] {
        if (auto* frm = qobject_cast<OutputFrm*>(QApplication::activeModalWidget())) frm->btnOK->click();
    });
    accept.start();
    w.btnStartConvert->click();
    settle();
    accept.stop();
    ASSERT_EQ(fakes.prompts.shown.size(), 2u);
    EXPECT_TRUE(fakes.prompts.shown[1].text.startsWith(LangDialogOutputFolderNotFound))
        << fakes.prompts.shown[1].text.toStdString();
    EXPECT_FALSE(w.project().Converting);
    EXPECT_FALSE(QDir(dir.file(QStringLiteral("nowhere"))).exists());
}

// Files that are gone or cannot be read are named once; on Yes the output
// dialog's totals count only the readable items, and the lists keep them all.
TEST_F(RealWindowTest, OutputDialogTotalsCountOnlyTheReadableItems) {
    TfrmSorvel& w = open();
    addPictures(w, 3);
    for (int i = 0; i < 3; ++i) {
        w.project().vsttree.at(i)->PictureDelay = 4 * 1000000LL;
        w.project().vsttree.at(i)->TransitionDelay = 1000000LL;
    }
    const QString gone = w.project().vsttree.at(1)->ImageFileName;
    ASSERT_TRUE(QFile::remove(gone));
    // As long as its record says: a song is planned at the length it holds.
    const QString song = dir.file(QStringLiteral("song.wav"));
    ASSERT_TRUE(testing_support::writeSilentWav(song, 20 * 1000000LL));
    const QString noSong = dir.write(QStringLiteral("noise.mp3"), QByteArray(4096, 'x'));
    for (const QString& file : {song, noSong}) {
        TMyRec* rec = w.project().vsttree1.append();
        rec->Text = QFileInfo(file).fileName();
        rec->OriginalImageFileName = rec->ImageFileName = file;
        rec->MusicDuration = (file == song ? 20 : 50) * 1000000LL;
    }
    w.UpdateStatus(0);

    QString imageTotal, musicTotal;
    QTimer look;
    look.setInterval(2);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (auto* frm = qobject_cast<OutputFrm*>(QApplication::activeModalWidget())) {
            imageTotal = frm->lblImageTotal->text();
            musicTotal = frm->lblMusicTotal->text();
            frm->btnCancel->click();
        }
    });
    fakes.prompts.shown.clear();
    fakes.prompts.queue(Answer::Yes);
    look.start();
    w.btnStartConvert->click();
    settle();
    look.stop();

    ASSERT_EQ(fakes.prompts.shown.size(), 1u);
    EXPECT_TRUE(fakes.prompts.shown[0].text.contains(QDir::toNativeSeparators(gone)));
    EXPECT_TRUE(fakes.prompts.shown[0].text.contains(QDir::toNativeSeparators(noSong)));
    EXPECT_FALSE(fakes.prompts.shown[0].text.contains(QDir::toNativeSeparators(song)));
    EXPECT_EQ(imageTotal, DelphiFormat::format(LangSelectfrmImageTotal, {FormatDuration(1, 10 * 1000000LL), 2, 0}));
    EXPECT_EQ(musicTotal, DelphiFormat::format(LangSelectfrmMusicTotal, {FormatDuration(1, 20 * 1000000LL), 1}));
    EXPECT_EQ(w.project().vsttree.count(), 3);
    EXPECT_EQ(w.project().vsttree1.count(), 2);
    EXPECT_FALSE(w.project().Converting);
}

}  // namespace
