// The output file's name through the main window as main() builds it: a file
// that another program makes under the name while the output dialog is open
// or while the video is written is never replaced (and the user is told where
// the video went), names up to the file system's limit export, what the
// encoder says about a name reaches the user in Japanese, in a box that fits
// the screen, and a folder that cannot take the video is told for what it is.
#include "platform/base/DelphiFormat.h"
#include "platform/media/MediaProbe.h"
#include "platform/ui/MessageBoxPrompts.h"
#include "slideshow/export/EncoderJob.h"
#include "slideshow/project/Language.h"
#include "slideshow/ui/main/ExportCommand.h"
#include "slideshow/ui/output/OutputFrm.h"
#include "tests/slideshow/ui/main/RealWindowFixture.h"
#include "tests/support/FullDisk.h"
#include "tests/support/WavFile.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

using namespace real_window;

namespace {

// Runs the event loop until done() or a generous cap.
bool waitFor(const std::function<bool()>& done, int capMs = 120000) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < capMs) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

// The warnings and errors the user was shown from the given one on.
QStringList problemsTold(const testing_support::FakeServiceSet& fakes, size_t from = 0) {
    QStringList texts;
    for (size_t i = from; i < fakes.prompts.shown.size(); ++i)
        if (fakes.prompts.shown[i].icon == Prompts::Icon::Error || fakes.prompts.shown[i].icon == Prompts::Icon::Warning)
            texts << fakes.prompts.shown[i].text;
    return texts;
}

// The box as the user sees it fits the screen, and the whole text is there to
// read, not cut off at its edge.
void expectFits(QWidget& over, const QString& text) {
    SCOPED_TRACE(text.toStdString());
    const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
    auto box = MessageBoxPrompts::build(text, Prompts::Icon::Warning, Prompts::Buttons::Ok, &over);
    box->show();
    QCoreApplication::processEvents();
    EXPECT_LE(box->frameGeometry().width(), std::min(screenWidth, 700));
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_LE(label->minimumSizeHint().width(), label->width());
    box->close();
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Clicks into the field and types text over what it holds, as an input
// method gives it (Japanese is not typed key by key).
void typeName(QLineEdit* field, const QString& text) {
    QTest::mouseClick(field, Qt::LeftButton);
    field->selectAll();
    QInputMethodEvent typed;
    typed.setCommitString(text);
    QApplication::sendEvent(field, &typed);
}

// The window manager gives a dialog its focus back when a box over it closes.
void activate(QWidget* dialog) {
    dialog->activateWindow();
    QApplication::setActiveWindow(dialog);
    settle();
}

// A click on a mode button's round mark (its caption may end before the middle).
void clickMode(QRadioButton* mode) { QTest::mouseClick(mode, Qt::LeftButton, {}, QPoint(8, mode->height() / 2)); }

class OutputNameTest : public RealWindowTest {
protected:
    // Two pictures of the given seconds each, exported into a folder of its own.
    TfrmSorvel& openWithPictures(int seconds) {
        TfrmSorvel& w = open();
        addPictures(w, 2);
        for (int i = 0; i < 2; ++i) w.project().vsttree.at(i)->PictureDelay = seconds * 1000000LL;
        out = dir.file(QStringLiteral("出力"));
        QDir().mkpath(out);
        w.edtOutput->setText(out + QLatin1Char('/'));
        fakes.prompts.defaultAnswer = Answer::Yes;
        return w;
    }
    // The start button, with handle() given the output dialog.
    void start(TfrmSorvel& w, const std::function<void(OutputFrm*)>& handle) {
        ModalDriver driver([&](QWidget* modal) {
            if (auto* d = qobject_cast<OutputFrm*>(modal)) handle(d);
        });
        w.btnStartConvert->click();
    }
    bool playable(const QString& file) {
        const auto probed = MediaProbe::read(file);
        return probed && probed->videoDurationUs && *probed->videoDurationUs > 0;
    }

    QString out;
    const QByteArray others = QByteArrayLiteral("another program's file, byte for byte");
};

}  // namespace

// The proposed name is taken while the dialog is open: Start says so and
// stays; the next name proposed is free and the video goes there.
TEST_F(OutputNameTest, AFileMadeWhileTheOutputDialogIsOpenIsNeverReplaced) {
    TfrmSorvel& w = openWithPictures(1);
    QString proposed, chosen;
    bool stayedOpen = false;
    QStringList errorsAtStart;
    start(w, [&](OutputFrm* d) {
        proposed = d->edtOutputFile->text();
        dir.write(QStringLiteral("出力/") + proposed, others);
        const size_t before = fakes.prompts.shown.size();
        d->btnOK->click();
        stayedOpen = d->isVisible() && QApplication::activeModalWidget() == d;
        errorsAtStart = problemsTold(fakes, before);
        // The user empties the field and leaves it: a free name is proposed.
        d->edtOutputFile->setFocus(Qt::OtherFocusReason);
        d->edtOutputFile->clear();
        QTest::keyClick(d->edtOutputFile, Qt::Key_Return);
        chosen = d->edtOutputFile->text();
        d->btnOK->click();
    });
    ASSERT_EQ(proposed, LangSelectfrmMyVideoAlbum + QStringLiteral(".mp4"));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(errorsAtStart, QStringList{DelphiFormat::format(LangSelectfrmFileExist, {proposed})});
    EXPECT_EQ(chosen, LangSelectfrmMyVideoAlbum + QStringLiteral("1.mp4"));
    ASSERT_TRUE(w.exportCommand->running()) << qPrintable(fakes.prompts.texts().join('\n'));
    ASSERT_TRUE(waitFor([&] { return !w.exportCommand->running(); }));
    ASSERT_TRUE(waitFor([&] { return w.statusPanels[0]->text() == LangStatusFinished; }, 10000))
        << w.statusPanels[0]->text().toStdString();

    EXPECT_EQ(dir.read(QStringLiteral("出力/") + proposed), others);
    EXPECT_TRUE(playable(QDir(out).filePath(chosen)));
    EXPECT_EQ(filesIn(out), (QStringList{proposed, chosen}));
}

// The name is taken while the video is written: the other file keeps its
// bytes, the video goes under the next free numbered name and the status
// line says which.
TEST_F(OutputNameTest, AFileMadeDuringTheExportIsNeverReplaced) {
    TfrmSorvel& w = openWithPictures(5);
    QString target;
    start(w, [&](OutputFrm* d) {
        target = QDir(out).filePath(d->edtOutputFile->text());
        d->btnOK->click();
    });
    ASSERT_TRUE(w.exportCommand->running()) << qPrintable(fakes.prompts.texts().join('\n'));
    // While the video is written under its temporary name, the other program writes.
    ASSERT_TRUE(waitFor([&] {
        return !filesIn(out).filter(QStringLiteral(".partial")).isEmpty() || !w.exportCommand->running();
    }));
    ASSERT_TRUE(w.exportCommand->running()) << "the export ended before the other file could be made";
    dir.write(QStringLiteral("出力/") + QFileInfo(target).fileName(), others);
    ASSERT_TRUE(waitFor([&] { return !w.exportCommand->running(); }));

    const QString numbered = LangSelectfrmMyVideoAlbum + QStringLiteral("1.mp4");
    const QString status = DelphiFormat::format(LangStatusFinishedRenamed, {numbered});
    ASSERT_TRUE(waitFor([&] { return w.statusPanels[0]->text() == status; }, 10000))
        << w.statusPanels[0]->text().toStdString();
    // The finished box says it whole, with the folder: the status line is cut
    // at the window's width.
    const QString placed = QDir::toNativeSeparators(QDir(out).filePath(numbered));
    const QString box = LangDialogFinished + QStringLiteral("\n\n") +
                        DelphiFormat::format(LangDialogFinishedRenamed, {QStringLiteral("\n") + placed});
    ASSERT_TRUE(waitFor([&] { return fakes.prompts.texts().contains(box); }, 10000))
        << qPrintable(fakes.prompts.texts().join('\n'));
    expectFits(w, box);
    EXPECT_EQ(dir.read(QStringLiteral("出力/") + QFileInfo(target).fileName()), others);
    EXPECT_TRUE(playable(QDir(out).filePath(numbered)));
    EXPECT_EQ(filesIn(out), (QStringList{QFileInfo(target).fileName(), numbered}));
    EXPECT_NE(LangStatusFinishedRenamed, QStringLiteral("Finished: the video was saved as %s (another file took its name meanwhile)"))
        << "the status line speaks the shipped language";
}

// A name of 247 bytes, and one of 255 (the most the folder takes) with
// Japanese in it, export. The box of every encoder message about a name too
// long fits the screen, in Japanese.
TEST_F(OutputNameTest, LongNamesExportAndEncoderMessagesAreJapaneseInABoxThatFits) {
    TfrmSorvel& w = openWithPictures(1);
    const QString names[] = {
        QString(243, QLatin1Char('a')) + QStringLiteral(".mp4"),
        QString(83, QChar(0x5199)) + QStringLiteral("ab.mp4"),  // 写, three bytes each
    };
    QStringList written;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toUtf8().size());
        fakes.prompts.shown.clear();
        start(w, [&](OutputFrm* d) {
            d->edtOutputFile->setText(name);
            d->btnOK->click();
        });
        ASSERT_TRUE(waitFor([&] { return !w.exportCommand->running(); }));
        const QStringList told = problemsTold(fakes);
        EXPECT_TRUE(told.isEmpty()) << told.join('\n').toStdString();
        EXPECT_TRUE(playable(QDir(out).filePath(name)));
        written << name;
    }
    written.sort();
    EXPECT_EQ(filesIn(out), written);
    EXPECT_NE(LangDialogOutputNameTooLong, QStringLiteral("The video could not be written: the file name is too long. Choose a shorter name."))
        << "the message speaks the shipped language";

    // The engine's words about a name that long, as the box shows them.
    const QString path = QDir(out).filePath(QString(243, QLatin1Char('a')) + QStringLiteral(".mp4"));
    const QString texts[] = {
        LangDialogOutputNameTooLong,
        EncoderMessageForUser("Could not write the header of '" + path.toStdString() + "': Invalid argument", {}),
    };
    for (const QString& text : texts) expectFits(w, text);
}

// With the program's own boxes: a name the output folder cannot take (one
// byte over, in Japanese) is refused in the output dialog when the field is
// left, as a name a file has is, in one box; the mode buttons clicked after
// it ask nothing more; the start button refuses it again and nothing is
// written. The name shortened to what the folder takes exports under it.
TEST_F(OutputNameTest, ANameTheFolderCannotTakeIsRefusedInTheDialogOnce) {
    TfrmSorvel& w = openWithRealBoxes();
    addPictures(w, 2);
    for (int i = 0; i < 2; ++i) w.project().vsttree.at(i)->PictureDelay = 1000000;
    // A song longer than the pictures: the dialog shows the modes for a longer song.
    const QString song = dir.file(QStringLiteral("song.wav"));
    ASSERT_TRUE(testing_support::writeSilentWav(song, 4 * 1000000LL));
    fakes.fileDialogs.openFilesResults.push_back({song});
    w.btnAddAudioFile->click();
    settle();
    ASSERT_EQ(w.project().vsttree1.count(), 1);
    out = dir.file(QStringLiteral("出力"));
    QDir().mkpath(out);
    w.edtOutput->setText(out + QLatin1Char('/'));
    dir.write(QStringLiteral("出力/Trip.mp4"), others);

    const QString tooLong = QString(84, QChar(0x5199)) + QStringLiteral(".mp4");  // 256 bytes
    const QString fits = QString(83, QChar(0x5199)) + QStringLiteral("ab.mp4");   // 255 bytes
    struct Case {
        const char* name;
        QString typed;
        QString told;
        bool cancel;  // else the name is shortened and the video made
    };
    const Case cases[] = {
        {"a file has the name", QStringLiteral("Trip"),
         DelphiFormat::format(LangSelectfrmFileExist, {QStringLiteral("Trip.mp4")}), true},
        {"one byte too long", tooLong, LangDialogOutputNameTooLong, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList texts;  // the boxes, as they came up
        int modes = 0;
        bool stayedAfterStart = false;
        QStringList filesAtStart;
        ModalDriver driver([&](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                texts << box->text();
                box->button(QMessageBox::Ok)->click();
                return;
            }
            auto* d = qobject_cast<OutputFrm*>(modal);
            ASSERT_NE(d, nullptr) << modal->metaObject()->className();
            ASSERT_TRUE(d->gbMusicFirst->isVisible());
            typeName(d->edtOutputFile, c.typed);
            // Leaving the field for a mode button tells it, in a box that takes
            // that click; the field has the focus again when the box is gone.
            clickMode(d->RadioButtons[5]);
            settle();
            activate(d);
            EXPECT_EQ(QApplication::focusWidget(), d->edtOutputFile);
            // The next clicks leave the field again: they check their buttons and ask nothing.
            for (QRadioButton* mode : {d->RadioButtons[4], d->RadioButtons[5]}) {
                clickMode(mode);
                settle();
                if (mode->isChecked() && QApplication::focusWidget() == mode) ++modes;
                d->edtOutputFile->setFocus(Qt::MouseFocusReason);
            }
            QTest::mouseClick(d->btnOK, Qt::LeftButton);
            settle();
            stayedAfterStart = d->isVisible() && QApplication::activeModalWidget() == d;
            filesAtStart = filesIn(out);
            activate(d);
            if (c.cancel) {
                QTest::mouseClick(d->btnCancel, Qt::LeftButton);
                return;
            }
            typeName(d->edtOutputFile, fits);
            QTest::mouseClick(d->btnOK, Qt::LeftButton);
        });
        w.btnStartConvert->click();
        ASSERT_TRUE(waitFor([&] { return !w.exportCommand->running(); }));
        EXPECT_EQ(modes, 2);
        EXPECT_TRUE(stayedAfterStart);
        EXPECT_EQ(filesAtStart, QStringList{QStringLiteral("Trip.mp4")}) << "nothing written";
        if (c.cancel) {
            EXPECT_EQ(texts, (QStringList{c.told, c.told}));
            continue;
        }
        // The end of the export is told in a box of its own.
        ASSERT_TRUE(waitFor([&] { return texts.size() >= 3; })) << qPrintable(texts.join('|'));
        EXPECT_EQ(texts, (QStringList{c.told, c.told, LangDialogFinished}));
        EXPECT_EQ(w.statusPanels[0]->text(), LangStatusFinished);
        EXPECT_TRUE(playable(QDir(out).filePath(fits)));
    }
    EXPECT_EQ(dir.read(QStringLiteral("出力/Trip.mp4")), others);
    EXPECT_EQ(filesIn(out), (QStringList{QStringLiteral("Trip.mp4"), fits}));
}

// A start refused for its folder says why in the box, in words that fit it
// however long the folder's name, and in the status line, where the end of the
// export before stood; a start refused for another reason says there that it
// did not start. Nothing is written.
TEST_F(OutputNameTest, ARefusedStartSaysWhyInTheBoxAndTheStatusLine) {
    testing_support::mayMount();
    TfrmSorvel& w = openWithPictures(1);
    start(w, [](OutputFrm* d) { d->btnOK->click(); });
    ASSERT_TRUE(waitFor([&] { return w.statusPanels[0]->text() == LangStatusFinished; }))
        << w.statusPanels[0]->text().toStdString();

    // A folder name of 200 bytes without a slash, not there; then one on a read-only disk.
    const QString longName = QString(200, QLatin1Char('d'));
    testing_support::SmallDisk readOnly(dir.file(QStringLiteral("read-only")));
    struct Case {
        QString folder;
        QString told;
        QString status;
    };
    QList<Case> cases{
        {dir.file(QStringLiteral("出力/") + longName + QLatin1Char('/')), LangDialogOutputFolderNotFound,
         LangStatusNotStartedFolderMissing},
    };
    if (readOnly.makeReadOnly())
        cases.append({readOnly.path() + QLatin1Char('/'), LangDialogOutputFolderUnwritable,
                      LangStatusNotStartedFolderUnwritable});
    const QStringList before = filesIn(out);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        fakes.prompts.shown.clear();
        w.edtOutput->setText(c.folder);
        start(w, [](OutputFrm* d) { d->btnOK->click(); });
        EXPECT_FALSE(w.exportCommand->running());
        const QString told = problemsTold(fakes).value(0);
        EXPECT_EQ(told, c.told + QLatin1Char('\n') + BreakableForBox(QDir::toNativeSeparators(c.folder)));
        EXPECT_EQ(QString(told).remove(QChar(0x200B)), c.told + QLatin1Char('\n') + QDir::toNativeSeparators(c.folder));
        expectFits(w, told);
        EXPECT_EQ(w.statusPanels[0]->text(), c.status);
        EXPECT_EQ(QDir(c.folder).entryList(QDir::Files | QDir::Hidden), QStringList{});
        w.edtOutput->setText(out + QLatin1Char('/'));
    }
    // Refused for another reason, in a folder that takes the video: the
    // pictures last no time at all.
    for (int i = 0; i < 2; ++i) {
        w.project().vsttree.at(i)->PictureDelay = 0;
        w.project().vsttree.at(i)->TransitionDelay = 0;
    }
    fakes.prompts.shown.clear();
    start(w, [](OutputFrm* d) { d->btnOK->click(); });
    EXPECT_FALSE(w.exportCommand->running());
    EXPECT_EQ(problemsTold(fakes).size(), 1);
    EXPECT_EQ(w.statusPanels[0]->text(), LangStatusNotStarted);
    EXPECT_EQ(filesIn(out), before);
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("出力/") + longName)));
    if (cases.size() < 2) GTEST_SKIP() << "no read-only disk could be made here: " << readOnly.whyNot().toStdString();
}

// An export into a folder other than the settings' one is killed: its hidden
// temporary output stays there. The next start removes it, and only it,
// though the settings name another folder.
TEST_F(OutputNameTest, TheNextStartCleansTheFolderAKilledExportWroteInto) {
    TfrmSorvel& w = openWithPictures(1);
    ASSERT_NE(QDir::cleanPath(w.project().Settings.OutputPath), QDir::cleanPath(out));
    start(w, [](OutputFrm* d) { d->btnOK->click(); });
    ASSERT_TRUE(waitFor([&] { return !w.exportCommand->running(); }));
    const QStringList made = filesIn(out);
    ASSERT_EQ(made.size(), 1) << made.join('|').toStdString();
    // What the killed export left: its temporary output, of a process that has ended.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    const QString leftover = QDir(out).filePath(QStringLiteral(".0123456789abcdef.%1.partial").arg(child));
    dir.write(QStringLiteral("出力/") + QFileInfo(leftover).fileName(), "half a video");
    const QString mine = dir.write(QStringLiteral("出力/.notes.partial"), others);

    parts = MainWindowParts();
    parts = buildMainWindow(fakes.services(), {});
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_EQ(dir.read(QStringLiteral("出力/.notes.partial")), others);
    EXPECT_TRUE(QFileInfo::exists(QDir(out).filePath(made[0])));
}
