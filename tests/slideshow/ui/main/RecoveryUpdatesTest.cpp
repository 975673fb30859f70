// The recovery copy the main window keeps: a run killed before it ever exports
// comes back whole, and a copy the disk does not take is told.
#include "platform/base/AppPaths.h"
#include "slideshow/project/DocumentPackage.h"
#include "slideshow/project/Recovery.h"
#include "slideshow/ui/main/ExportCommand.h"
#include "slideshow/ui/main/ImageListUnit.h"
#include "slideshow/ui/main/MainWindowBuilder.h"
#include "tests/slideshow/ui/main/RealWindowFixture.h"
#include "tests/slideshow/ui/main/helpers/ListDescription.h"
#include "tests/slideshow/ui/main/ProgramWindow.h"
#include "tests/support/FakeServices.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

TEST(RecoveryUpdates, ListsArrangedAndKilledBeforeAnyExportComeBackWhole) {
    testing_support::TempDir dir;
    testing_support::prepareProgramFolders(dir);
    QDir().mkpath(dir.file(QStringLiteral("media")));
    QStringList added;
    for (int i = 0; i < 6; ++i) {
        QImage img(160 + 10 * i, 120, QImage::Format_RGB32);
        img.fill(QColor(30 * i, 90, 200 - 20 * i));
        const QString name = QStringLiteral("photo%1.png").arg(i);
        ASSERT_TRUE(img.save(dir.file(QStringLiteral("media/") + name)));
        added << name;
    }

    const QString child = QCoreApplication::applicationDirPath() + QStringLiteral("/autosave_child");
    ASSERT_TRUE(QFileInfo(child).isExecutable()) << child.toStdString();
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(child, {dir.path()});
    ASSERT_TRUE(process.waitForStarted(10000));
    QStringList lists;
    bool ready = false;
    while (!ready && process.state() == QProcess::Running) {
        if (!process.canReadLine() && !process.waitForReadyRead(60000)) break;
        while (process.canReadLine()) {
            const QString line = QString::fromUtf8(process.readLine()).trimmed();
            if (line == QLatin1String("ready"))
                ready = true;
            else
                lists << line;
        }
    }
    ASSERT_TRUE(ready) << "exit code " << process.exitCode();
    process.kill();  // SIGKILL: no normal exit, no export ever ran
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);

    ASSERT_EQ(lists.size(), 6);
    QStringList order;
    for (const QString& line : lists) order << line.section(QLatin1Char('|'), 0, 0);
    EXPECT_NE(order, added) << "the child arranged the pictures";
    EXPECT_TRUE(lists.at(1).contains(QStringLiteral("|9000000|42|"))) << "and changed one of them";

    // The next start restores them, thumbnails and all.
    testing_support::FakeServiceSet fakes;
    MainWindowParts parts = buildMainWindow(fakes.services(), {});
    TfrmSorvel* w = parts.window.get();
    w->show();
    while (!w->frmImageList) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    while (w->frmImageList->isLoading() || w->project().Opening)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(test_lists::describe(w->project().vsttree), lists);
    EXPECT_EQ(w->frmImageList->ImageTotalCount(), 6);
    parts = MainWindowParts();
    AppPaths::reset();
}

namespace {

using namespace real_window;

// The recovery copy on a disk that takes no more: what the window tells, and
// what is left of the copy.
class RecoveryCopyFailure : public RealWindowTest {
protected:
    QString lastPad() const { return Recovery::defaultFiles().lastPad; }
    // The error boxes naming the copy, one line each.
    std::string recoveryErrors() const {
        QStringList texts;
        for (const auto& shown : fakes.prompts.shown)
            if (shown.icon == Prompts::Icon::Error && shown.text.contains(QDir::toNativeSeparators(lastPad())))
                texts << shown.text;
        return texts.join(u'\n').toStdString();
    }
    // Pictures made beforehand: under a file-size limit they could not be.
    QStringList pictures(int from, int count) {
        QStringList files;
        for (int i = from; i < from + count; ++i) files << picture(i);
        return files;
    }
    void add(TfrmSorvel& w, const QStringList& files) {
        fakes.fileDialogs.openFilesResults.push_back(files);
        w.btnAddImageFile->click();
        while (w.frmImageList->isLoading() || w.project().Opening)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        settle();
    }
    // The window's looks at the lists, hastened, until done.
    void lookUntil(RecoveryAutoSave& updates, const std::function<bool()>& done) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 60000) {
            updates.check();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
        ASSERT_TRUE(done());
    }
    // The pictures the copy would restore.
    int picturesInCopy() {
        const QString unpacked = dir.file(QStringLiteral("unpacked"));
        QDir(unpacked).removeRecursively();
        if (!DocumentPackage::UnpackDocument(lastPad(), unpacked)) return -1;
        MyRecList restored;
        ItemIdCounters ids;
        ItemListLoadContext context;
        context.ids = &ids;
        return AutoLoadLastImage(restored, unpacked + QStringLiteral("/image.lif"), 0, context).added;
    }
    // Files beside the copy: a failed write leaves no temporary behind.
    QStringList filesBesideTheCopy() const {
        const QDir temp = QFileInfo(lastPad()).dir();
        QStringList files = temp.entryList(QDir::Files | QDir::Hidden);
        for (const QString& name : QDir(temp.filePath(QStringLiteral("RXTmp2"))).entryList(QDir::Files | QDir::Hidden))
            files << QStringLiteral("RXTmp2/") + name;
        return files;
    }
};

// The lists' own files fail (nothing may grow beyond 16 bytes), or only the
// packed copy does (no file may be larger than the copy before): the first
// failure of the run is told with the copy's name and the reason, and neither
// the retries nor a failure after a later success tell it again. The older
// copy keeps its bytes and the lists come into the copy once it can be written.
TEST_F(RecoveryCopyFailure, IsToldOnceARunAndTheOlderCopyStaysWhole) {
    const struct Case {
        const char* name;
        bool packOnly;
    } cases[] = {{"the lists' files", false}, {"the packed copy", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes.prompts.shown.clear();
        QFile::remove(lastPad());
        TfrmSorvel& w = open();
        while (!w.frmImageList || !w.exportCommand->recoveryUpdates())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        RecoveryAutoSave& updates = *w.exportCommand->recoveryUpdates();
        int failures = 0, successes = 0;
        QObject::connect(&updates, &RecoveryAutoSave::copyWritten, &updates,
                         [&](bool ok) { ++(ok ? successes : failures); });

        add(w, pictures(0, 1));
        lookUntil(updates, [&] { return successes == 1 && updates.isUpToDate(); });
        const QByteArray old = dir.read(lastPad());
        ASSERT_EQ(picturesInCopy(), 1);
        const QStringList more = pictures(1, 5), last = pictures(6, 1);
        const std::string expected =
            Recovery::notWrittenMessage(lastPad(), SafeWrite::Failure::TooLarge).toStdString();
        ASSERT_EQ(expected, QStringLiteral("クラッシュに備えたリストのコピーを %1 に保存できませんでした："
                                           "このディスクには大きすぎるファイルです。以前のコピーがあれば、"
                                           "そのまま残してあります。")
                                .arg(QDir::toNativeSeparators(lastPad()))
                                .toStdString());
        {
            testing_support::FileSizeLimit full(c.packOnly ? old.size() : 16);
            add(w, more);
            lookUntil(updates, [&] { return failures == 1; });
            EXPECT_EQ(recoveryErrors(), expected) << "the first failure of the run";
            lookUntil(updates, [&] { return failures == 2; });
        }
        if (c.packOnly) {
            // The premise: the picture list as the copy holds it fits under the limit.
            const QString probe = dir.file(QStringLiteral("probe.lif"));
            const ItemListProject project = w.exportCommand->projectSettings();
            ItemListSaveOptions options;
            options.project = &project;
            ASSERT_TRUE(AutoSaveLastImageAudio(w.project().vsttree, ItemListKind::Pictures, probe, options).written);
            EXPECT_LT(QFileInfo(probe).size(), old.size());
        }
        EXPECT_EQ(recoveryErrors(), expected) << "a retry that fails again is not told";
        EXPECT_EQ(dir.read(lastPad()), old);
        EXPECT_EQ(filesBesideTheCopy(), QStringList{QStringLiteral("Last.pad")});

        // The disk has room again: the copy follows the lists.
        lookUntil(updates, [&] { return successes == 2 && updates.isUpToDate(); });
        EXPECT_EQ(picturesInCopy(), 6);
        {
            testing_support::FileSizeLimit full(16);
            add(w, last);
            lookUntil(updates, [&] { return failures == 3; });
        }
        EXPECT_EQ(recoveryErrors(), expected) << "told once a run";
        EXPECT_EQ(picturesInCopy(), 6);
        Recovery::WaitForRunningCopies();
        parts = MainWindowParts();
    }
}

// The copy the export start writes reports to the same notice.
TEST_F(RecoveryCopyFailure, TheExportStartsCopyIsToldLikeTheOthers) {
    TfrmSorvel& w = open();
    while (!w.frmImageList || !w.exportCommand->recoveryUpdates())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    add(w, pictures(0, 2));
    RecoveryAutoSave& updates = *w.exportCommand->recoveryUpdates();
    lookUntil(updates, [&] { return updates.isUpToDate() && QFileInfo::exists(lastPad()); });
    const QByteArray old = dir.read(lastPad());
    const QString out = dir.file(QStringLiteral("videos"));
    ASSERT_TRUE(QDir().mkpath(out));
    w.edtOutput->setText(out + QLatin1Char('/'));
    fakes.prompts.shown.clear();
    {
        testing_support::FileSizeLimit full(16);
        startThroughOutputDialog(w);
        // The video cannot be written either; the run ends with its own message.
        QElapsedTimer waited;
        waited.start();
        while (w.exportCommand->running() && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        ASSERT_FALSE(w.exportCommand->running());
        Recovery::WaitForRunningCopies();
        settle();
    }
    EXPECT_EQ(recoveryErrors(), Recovery::notWrittenMessage(lastPad(), SafeWrite::Failure::TooLarge).toStdString());
    EXPECT_EQ(dir.read(lastPad()), old);
    EXPECT_EQ(filesBesideTheCopy(), QStringList{QStringLiteral("Last.pad")});
}

}  // namespace
