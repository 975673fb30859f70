// Nothing the user made is lost or replaced without a word, through the main
// window as main() builds it: a stopped export and an earlier video of the
// same name, settings that cannot be written, a recovery copy that cannot be
// read, and the temporaries a killed save leaves beside a document.
#include "platform/base/DelphiFormat.h"
#include "platform/media/MediaProbe.h"
#include "platform/storage/CompoundFile.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/ListStatus.h"
#include "slideshow/project/Settings.h"
#include "slideshow/ui/main/ExportCommand.h"
#include "slideshow/ui/main/SorvelLifeCycle.h"
#include "slideshow/ui/output/OutputFrm.h"
#include "slideshow/ui/output/ProgressFrm.h"
#include "tests/slideshow/ui/main/RealWindowFixture.h"
#include "tests/support/FullDisk.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

using namespace real_window;

namespace {

// Runs the event loop until done() or a generous cap.
bool waitFor(const std::function<bool()>& done, int capMs = 60000) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < capMs) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

// "mm:ss" or "hh:mm:ss" in seconds.
int seconds(const QString& clock) {
    int total = 0;
    for (const QString& part : clock.split(':')) total = total * 60 + part.toInt();
    return total;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QStringList errorsShown(const testing_support::FakeServiceSet& fakes) {
    QStringList texts;
    for (const auto& shown : fakes.prompts.shown)
        if (shown.icon == Prompts::Icon::Error) texts << shown.text;
    return texts;
}

}  // namespace

// Exported twice to names the user typed and stopped at the Stop button each
// time: where a video of that name came while the export ran (Start refuses a
// name that is taken already) it stays byte for byte
// and the cut one is gone; where the name was free the cut video keeps it,
// and the status line says so, where it ends and which video it is.
TEST_F(RealWindowTest, AStoppedExportKeepsAnEarlierVideoOfTheSameName) {
    TfrmSorvel& w = open();
    addPictures(w, 2);
    // Long enough that it cannot end by itself while the test runs.
    for (int i = 0; i < 2; ++i) w.project().vsttree.at(i)->PictureDelay = 3 * 3600LL * 1000000;
    const QString out = dir.file(QStringLiteral("出力"));
    ASSERT_TRUE(QDir().mkpath(out));
    w.edtOutput->setText(out + QLatin1Char('/'));
    fakes.prompts.defaultAnswer = Answer::Yes;
    const QByteArray earlier("a finished video made before, kept byte for byte");

    struct Case {
        const char* name;
        bool earlierThere;
    };
    for (const Case c : {Case{"full", true}, Case{"free", false}}) {
        SCOPED_TRACE(c.name);
        QString target;
        QTimer okOutput;
        okOutput.setInterval(2);
        QObject::connect(&okOutput, &QTimer::timeout, [&] {
            auto* d = qobject_cast<OutputFrm*>(QApplication::activeModalWidget());
            if (!d) return;
            okOutput.stop();
            // The name typed with the profile's extension, the way it is offered.
            const QString name = QString::fromLatin1(c.name) + '.' + QFileInfo(d->edtOutputFile->text()).suffix();
            target = QDir(out).filePath(name);
            d->edtOutputFile->setText(name);
            d->btnOK->click();
        });
        okOutput.start();
        w.btnStartConvert->click();
        okOutput.stop();
        ASSERT_TRUE(w.exportCommand->running()) << qPrintable(fakes.prompts.texts().join('\n'));

        // Some seconds of frames reach the file being written under its temporary name.
        const auto partial = [&] {
            for (const QFileInfo& f : QDir(out).entryInfoList(QDir::Files | QDir::Hidden))
                if (f.fileName().endsWith(QLatin1String(".partial")) && f.size() > 64 * 1024) return true;
            return false;
        };
        ASSERT_TRUE(waitFor(partial));
        if (c.earlierThere) dir.write(QStringLiteral("出力/") + QFileInfo(target).fileName(), earlier);
        // The main window is disabled meanwhile: the progress window's button stops.
        auto* progress = qobject_cast<TPregressFrm*>(w.progressWindow.data());
        ASSERT_NE(progress, nullptr);
        fakes.prompts.queue(Answer::Yes);  // stop the current conversion
        progress->btnOK->click();
        ASSERT_TRUE(waitFor([&] { return !w.exportCommand->running(); }));
        ASSERT_TRUE(waitFor([&] { return w.statusPanels[0]->text() != LangStatusStoped; }, 5000));
        const QString status = w.statusPanels[0]->text();

        // Only the one video in the folder: no temporary is left.
        EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("partial")), QStringList());
        if (c.earlierThere) {
            EXPECT_EQ(dir.read(target), earlier);
            EXPECT_EQ(status, DelphiFormat::format(LangStatusStopedEarlierKept, {QFileInfo(target).fileName()}));
            continue;
        }
        const auto probed = MediaProbe::read(target);
        ASSERT_TRUE(probed && probed->videoDurationUs) << target.toStdString();
        QString pattern = QRegularExpression::escape(
            DelphiFormat::format(LangStatusStopedCutShort, {QStringLiteral("CUTAT"), QStringLiteral("WHOLE"),
                                                            QFileInfo(target).fileName()}));
        pattern.replace(QStringLiteral("CUTAT"), QStringLiteral("(\\d\\d:\\d\\d)"));
        pattern.replace(QStringLiteral("WHOLE"), QStringLiteral("(\\d\\d:\\d\\d:\\d\\d)"));
        const QRegularExpressionMatch m = QRegularExpression('^' + pattern + '$').match(status);
        ASSERT_TRUE(m.hasMatch()) << status.toStdString();
        // Where it ends: the video's own length, well short of the whole.
        EXPECT_NEAR(seconds(m.captured(1)), *probed->videoDurationUs / 1000000.0, 1.0);
        EXPECT_GE(seconds(m.captured(2)), 6 * 3600);
    }
    EXPECT_NE(LangStatusStopedCutShort, QStringLiteral("Stopped: the video ends at %s of %s (%s)"))
        << "the status line speaks the shipped language";
}

// With the settings file unwritable (a file size limit that anyone may set),
// the user hears of it once a run, with the file and the reason: at the exit
// of a run that wrote nothing before, or at the start of an export that sets
// the crash marker; the file keeps its bytes.
TEST_F(RealWindowTest, FailedSettingsWritesAreToldOnceARunWithTheFileAndTheReason) {
    const QString file = SlideshowSettings::settingsFile();
    struct Case {
        const char* what;
        bool exportFirst;
    };
    for (const Case c : {Case{"exit", false}, Case{"export start, then exit", true}}) {
        SCOPED_TRACE(c.what);
        TfrmSorvel& w = open();
        // In the language the window has loaded.
        const QString expected =
            SafeWrite::userMessage(Language::writeFailureTexts(), file, SafeWrite::Failure::TooLarge);
        // The export start's recovery copy fails too and is told apart.
        const auto settingsErrors = [&] { return errorsShown(fakes).filter(QDir::toNativeSeparators(file)); };
        if (c.exportFirst) {
            addPictures(w, 1);
            w.edtOutput->setText(dir.file(QStringLiteral("out")) + QLatin1Char('/'));
            QDir().mkpath(dir.file(QStringLiteral("out")));
        }
        settle();
        const QByteArray before = dir.read(file);
        ASSERT_FALSE(before.isEmpty());
        fakes.prompts.shown.clear();
        fakes.prompts.defaultAnswer = Answer::No;  // no document is saved at the exit
        {
            testing_support::FileSizeLimit full(16);
            if (c.exportFirst) {
                ModalDriver okOutput([](QWidget* modal) {
                    if (auto* d = qobject_cast<OutputFrm*>(modal)) d->btnOK->click();
                });
                w.btnStartConvert->click();
                ASSERT_EQ(settingsErrors(), QStringList{expected}) << "told as the export starts";
                // The video cannot be written either; the run ends with its own message.
                ASSERT_TRUE(waitFor([&] { return !w.exportCommand->running(); }));
            }
            EXPECT_TRUE(w.close());
        }
        EXPECT_EQ(settingsErrors(), QStringList{expected});
        EXPECT_TRUE(expected.contains(LangDialogWriteTooLarge));
        EXPECT_EQ(dir.read(file), before);
    }
}

// A recovery copy that cannot be read: the start says in the user's language
// that the last lists could not be restored and why, and moves the copy aside
// whole, so that the next start neither fails again nor has lost it.
TEST_F(RealWindowTest, ADamagedRecoveryCopyIsToldAndSetAside) {
    const QString lastPad = SorvelFolders::recoveryDocument();
    const QString source = dir.file(QStringLiteral("lists"));
    dir.write(QStringLiteral("lists/image.lif"), "[0]\r\n3=Pictrues1\r\n");
    ASSERT_TRUE(CompoundFile::packFolder(source, lastPad));
    const QByteArray whole = dir.read(lastPad);

    QByteArray chain = whole;  // the directory starts past the end of the file
    chain.replace(0x30, 4, QByteArray("\xF0\xFF\xFF\x00", 4));
    QByteArray hostile = whole;  // "image.lif" renamed "../ge.lif" in its directory entry
    const qsizetype at = hostile.indexOf(QByteArray("i\0m\0a\0g\0e\0", 10));
    ASSERT_GT(at, 0);
    hostile.replace(at, 6, QByteArray(".\0.\0/\0", 6));

    struct Case {
        const char* what;
        QByteArray bytes;
        QString reason;
    };
    const auto cases = [&] {
        return std::vector<Case>{
            {"directory chain", chain,
             DelphiFormat::format(LangDialogDocNotReadable, {lastPad, LangDialogDocDirectoryChain})},
            {"stream name", hostile, DelphiFormat::format(LangDialogDocStreamNameRefused, {QStringLiteral("../ge.lif")})},
        };
    };
    LoadLanguage(program + QStringLiteral("/Languages/Sorvel_JPN.lang"));
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        writeFile(lastPad, c.bytes);
        fakes.prompts.shown.clear();
        TfrmSorvel& w = open();
        const QStringList aside = QDir(SorvelFolders::programTemp()).entryList({QStringLiteral("Last.damaged-*.pad")});
        ASSERT_EQ(aside.size(), 1);
        const QString asidePath = QDir(SorvelFolders::programTemp()).filePath(aside.first());
        EXPECT_EQ(errorsShown(fakes),
                  QStringList{DelphiFormat::format(LangDialogRecoveryFailed, {'\n' + c.reason + '\n',
                                                                              QDir::toNativeSeparators(asidePath)})});
        EXPECT_FALSE(errorsShown(fakes).value(0).contains(QStringLiteral("damaged: directory chain")));
        EXPECT_FALSE(errorsShown(fakes).value(0).contains(QStringLiteral("not allowed")));
        EXPECT_EQ(dir.read(asidePath), c.bytes);
        EXPECT_FALSE(QFileInfo::exists(lastPad));
        EXPECT_TRUE(w.project().vsttree.isEmpty());

        // The next start finds nothing to restore and says nothing.
        fakes.prompts.shown.clear();
        open();
        EXPECT_EQ(errorsShown(fakes), QStringList());
        QFile::remove(asidePath);
    }
    EXPECT_NE(LangDialogDocDirectoryChain, QStringLiteral("damaged: directory chain")) << "read from the language file";
}

// A sound recovery copy that cannot be unpacked because of the disk (here its
// unpacking folder cannot be made) is not called damaged and stays where it
// is: the next start, with the disk mended, restores its lists.
TEST_F(RealWindowTest, ARecoveryCopyThatFailsOnTheDiskStaysForTheNextStart) {
    {
        TfrmSorvel& w = open();
        addPictures(w, 1);
        const QString document = dir.file(QStringLiteral("album.pad"));
        fakes.fileDialogs.saveFileResults.push_back(document);
        w.menuSaveDoc->trigger();
        ASSERT_TRUE(QFileInfo::exists(document));
        const QString lastPad = SorvelFolders::recoveryDocument();
        QDir().mkpath(QFileInfo(lastPad).path());
        ASSERT_TRUE(QFile::copy(document, lastPad));
    }
    const QString lastPad = SorvelFolders::recoveryDocument();
    const QByteArray copy = dir.read(lastPad);
    // A file where the unpacking folder goes.
    const QString staging = QDir::cleanPath(SorvelFolders::openedDocumentWork()) + QStringLiteral(".unpacking");
    writeFile(staging, "in the way");

    LoadLanguage(program + QStringLiteral("/Languages/Sorvel_JPN.lang"));
    fakes.prompts.shown.clear();
    TfrmSorvel& failed = open();
    EXPECT_EQ(errorsShown(fakes), QStringList{LangOpenError + QLatin1Char('\n') +
                                              DelphiFormat::format(LangDialogDocCannotCreateFolder, {staging})});
    EXPECT_TRUE(failed.project().vsttree.isEmpty());
    EXPECT_EQ(dir.read(lastPad), copy);
    EXPECT_EQ(QDir(SorvelFolders::programTemp()).entryList({QStringLiteral("Last.damaged-*")}), QStringList());

    ASSERT_TRUE(QFile::remove(staging));
    fakes.prompts.shown.clear();
    TfrmSorvel& restored = open();
    EXPECT_EQ(errorsShown(fakes), QStringList());
    EXPECT_EQ(restored.project().vsttree.count(), 1);
}

// A save killed mid-way left its hidden temporary beside the document: the
// next open or save of that document removes it, and no other file.
TEST_F(RealWindowTest, OpeningOrSavingADocumentRemovesItsStaleTemporariesOnly) {
    TfrmSorvel& w = open();
    addPictures(w, 1);
    const QString document = dir.file(QStringLiteral("docs/album.pad"));
    QDir().mkpath(dir.file(QStringLiteral("docs")));
    fakes.fileDialogs.saveFileResults.push_back(document);
    w.UpdateStatus(0);
    w.menuSaveDoc->trigger();
    ASSERT_TRUE(QFileInfo::exists(document));

    const QStringList others = {".album.pad.notes.tmp", ".album.pad.0BADF00D.tmp", ".album.pad.0badf00d1.tmp",
                                ".other.pad.0badf00d.tmp", "album.pad.0badf00d.tmp", ".album.pad.0badf00d.tmp.bak",
                                ".album.padx.0badf00d.tmp"};
    for (const QString& name : others) dir.write(QStringLiteral("docs/") + name, "another file");
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"open",
         [&] {
             fakes.fileDialogs.openFileResults.push_back(document);
             w.menuOpenDoc->trigger();
         }},
        {"save",
         [&] {
             fakes.fileDialogs.saveFileResults.push_back(document);
             fakes.prompts.queue(Answer::Yes);  // replace it
             w.menuSaveDoc->trigger();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString stale = dir.write(QStringLiteral("docs/.album.pad.0badf00d.tmp"), QByteArray(12 * 1024, 'x'));
        fakes.prompts.shown.clear();
        w.project().ProjectModified = false;
        w.UpdateStatus(0);
        c.act();
        EXPECT_EQ(errorsShown(fakes), QStringList());
        EXPECT_EQ(w.project().CurrentDocPath, document);
        EXPECT_FALSE(QFileInfo::exists(stale));
        for (const QString& name : others)
            EXPECT_EQ(dir.read(QStringLiteral("docs/") + name), QByteArray("another file")) << name.toStdString();
    }
}
