// A run that adds and arranges pictures and is killed (SIGKILL) before it ever
// exports: the next start shows the lists as they were.
#include "platform/base/AppPaths.h"
#include "slideshow/ui/main/ImageListUnit.h"
#include "slideshow/ui/main/MainWindowBuilder.h"
#include "tests/slideshow/ui/main/helpers/ListDescription.h"
#include "tests/slideshow/ui/main/ProgramWindow.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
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
