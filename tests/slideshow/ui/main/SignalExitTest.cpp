// Zandrel started as main() starts it, in a child: SIGTERM ends it cleanly and
// at once while it is busy, well within the grace after which the signal would
// end it by force; and its boxes carry its name from the first one on.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <gtest/gtest.h>

#include "tests/support/FfmpegTool.h"
#include "tests/support/SignalledChild.h"
#include "tests/support/TempDir.h"

namespace {

using testing_support::Ended;

// A camera's photo: large enough that rendering each flipped copy takes a
// noticeable while, so that rendering all of them takes longer than the grace.
void writePhotos(const testing_support::TempDir& dir, int count) {
    QImage photo(4000, 3000, QImage::Format_RGB32);
    QPainter p(&photo);
    for (int x = 0; x < 8; ++x) p.fillRect(x * 500, 0, 500, 3000, QColor::fromHsv(x * 45, 200, 230));
    p.end();
    const QString first = dir.file(QStringLiteral("media/photo00.jpg"));
    ASSERT_TRUE(photo.save(first, "JPEG", 90));
    for (int i = 1; i < count; ++i)
        ASSERT_TRUE(QFile::copy(first, dir.file(QStringLiteral("media/photo%1.jpg").arg(i, 2, 10, QLatin1Char('0')))));
}

// Apply to all over 40 photos and 11 clips: the signal ends the program with
// 0 after the photo being written, with the others left as they were.
TEST(ZandrelSignalExit, TermDuringApplyToAllEndsTheProgramCleanlyAtOnce) {
    testing_support::TempDir dir;
    QDir().mkpath(dir.file(QStringLiteral("media")));
    writePhotos(dir, 40);
    const QString clip = dir.file(QStringLiteral("media/clip00.mp4"));
    ASSERT_TRUE(testing_support::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2",
                                            "-c:v", "libx264", "-pix_fmt", "yuv420p"},
                                           clip));
    for (int i = 1; i < 11; ++i)
        ASSERT_TRUE(QFile::copy(clip, dir.file(QStringLiteral("media/clip%1.mp4").arg(i, 2, 10, QLatin1Char('0')))));

    QProcess child;
    child.setProcessEnvironment(testing_support::childEnvironment(dir));
    child.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zandrel_signal_child")),
                {QStringLiteral("apply-all"), dir.file(QStringLiteral("media"))});
    ASSERT_TRUE(child.waitForStarted());
    const Ended e = testing_support::signalChild(child, SIGTERM, true, 180000);
    ASSERT_TRUE(e.output.contains("ready")) << e.output.constData() << e.errors.constData();
    EXPECT_TRUE(e.finished) << "still running 15 s after the signal";
    EXPECT_EQ(e.status, QProcess::NormalExit) << e.errors.constData();
    EXPECT_EQ(e.exitCode, 0);
    EXPECT_FALSE(e.errors.contains("grace period")) << "ended by force";
    // The photos after the one being written when the signal came stay undone.
    const qsizetype ended = e.output.indexOf("ended ");
    ASSERT_GE(ended, 0) << e.output.constData();
    const int written = e.output.mid(ended + 6).trimmed().toInt();
    EXPECT_GE(written, 1);
    EXPECT_LT(written, 39) << "every other photo was written before the program ended";
}

// A full disk: the first box of the run, raised while the settings load and
// before the window exists, carries the program's name as every later box does.
TEST(ZandrelProgram, TheFirstBoxOfARunOnAFullDiskHasTheProgramsName) {
    testing_support::TempDir dir;
    QProcess child;
    child.setProcessEnvironment(testing_support::childEnvironment(dir));
    child.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zandrel_signal_child")),
                {QStringLiteral("first-box")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAllStandardOutput();
    EXPECT_TRUE(output.contains("box TavorinFelvora\n")) << output.constData() << child.readAllStandardError().constData();
}

}  // namespace
