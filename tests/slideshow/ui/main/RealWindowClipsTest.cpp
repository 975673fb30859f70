// A phone's clip (1080x1920, a width no multiple of 16) through the main
// window as main() builds it: added with the clip button, shown in the
// thumbnail window and exported with the start button to a video that shows
// it; also as most phones store it, on its side with a display matrix.
#include "platform/media/VideoDecoder.h"
#include "slideshow/ui/main/ExportCommand.h"
#include "slideshow/ui/main/ImageListUnit.h"
#include "tests/slideshow/ui/main/RealWindowFixture.h"
#include "tests/support/EventLoop.h"
#include "tests/support/FfmpegTool.h"

#include <QFileInfo>

using namespace real_window;

namespace {

bool isRed(QRgb p) { return qRed(p) > 150 && qGreen(p) < 100 && qBlue(p) < 100; }
bool isBlue(QRgb p) { return qBlue(p) > 150 && qRed(p) < 100 && qGreen(p) < 100; }

TEST_F(RealWindowTest, APhoneClipIsAddedShownAndExported) {
    // Blue with a red band down its right edge, and sound, as a phone films.
    const QString clip = dir.file(QStringLiteral("phone.mp4"));
    QString log;
    ASSERT_TRUE(testing_support::runFfmpeg(
        {"-f", "lavfi", "-i", "color=c=0x283CDC:s=1080x1920:r=30,drawbox=x=iw-135:y=0:w=135:h=ih:color=0xE61E1E:t=fill",
         "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000", "-t", "0.5", "-c:v", "libx264", "-preset",
         "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"},
        clip, &log))
        << log.toStdString();
    expectPhoneClipAddedShownAndExported(clip);
}

// As most phones record it: the sensor's 1920x1080 frames, the red band along
// their top, with a display matrix that turns them a quarter clockwise.
TEST_F(RealWindowTest, APhoneClipRecordedOnItsSideIsShownAndExportedUpright) {
    const QString stored = dir.file(QStringLiteral("sideways.mp4"));
    QString log;
    ASSERT_TRUE(testing_support::runFfmpeg(
        {"-f", "lavfi", "-i", "color=c=0x283CDC:s=1920x1080:r=30,drawbox=x=0:y=0:w=iw:h=135:color=0xE61E1E:t=fill",
         "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000", "-t", "0.5", "-c:v", "libx264", "-preset",
         "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"},
        stored, &log))
        << log.toStdString();
    // The ffmpeg program of FFmpeg 5.1 writes this tag, when it copies, as a
    // matrix that turns the clip clockwise.
    const QString clip = dir.file(QStringLiteral("phone.mp4"));
    ASSERT_TRUE(testing_support::runFfmpeg({"-i", stored, "-c", "copy", "-metadata:s:v:0", "rotate=270"}, clip, &log))
        << log.toStdString();
    expectPhoneClipAddedShownAndExported(clip);
}

}  // namespace

void real_window::RealWindowTest::expectPhoneClipAddedShownAndExported(const QString& clip) {
    TfrmSorvel& w = open();
    fakes.fileDialogs.openFilesResults.push_back({clip});
    w.btnAddVideoFiles->click();
    ASSERT_TRUE(testing_support::runUntil([&] { return !w.frmImageList->isLoading() && w.project().vsttree.count() == 1; }, 120000));
    settle();

    EXPECT_TRUE(fakes.prompts.shown.empty()) << qPrintable(fakes.prompts.texts().join('\n'));
    const PMyRec item = w.project().vsttree.at(0);
    EXPECT_TRUE(item->isVideo);
    EXPECT_EQ(item->ImageSizeW, 1080);
    EXPECT_EQ(item->ImageSizeH, 1920);
    EXPECT_TRUE(item->hasAudio);
    // Its thumbnail is the middle square of the first frame: blue, red at the right.
    ASSERT_EQ(w.frmImageList->items().count(), 1);
    const QImage thumbnail = w.frmImageList->items().at(0).picture;
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_EQ(w.frmImageList->items().at(0).size, QStringLiteral("1080*1920"));
    EXPECT_TRUE(isBlue(thumbnail.pixel(kThumbnailSide / 2, kThumbnailSide / 3))) << std::hex << thumbnail.pixel(48, 32);
    EXPECT_TRUE(isRed(thumbnail.pixel(kThumbnailSide - 3, kThumbnailSide / 3))) << std::hex << thumbnail.pixel(93, 32);

    // Exported with the start button to the first profile.
    const QString out = dir.file(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    w.edtOutput->setText(out + QLatin1Char('/'));
    startThroughOutputDialog(w);
    ASSERT_TRUE(w.exportCommand->running()) << qPrintable(fakes.prompts.texts().join('\n'));
    ASSERT_TRUE(testing_support::runUntil([&] { return !w.exportCommand->running(); }, 120000));
    settle();
    const QStringList videos = QDir(out).entryList(QDir::Files);
    ASSERT_EQ(videos.size(), 1) << qPrintable(videos.join(' '));

    // Its first frame shows the clip, fitted: blue in the middle, and the last
    // column that is not black is red.
    QString error;
    const QImage first = VideoDecoder::firstFrame(QDir(out).filePath(videos.first()), &error);
    ASSERT_FALSE(first.isNull()) << error.toStdString();
    const int y = first.height() / 2;
    EXPECT_TRUE(isBlue(first.pixel(first.width() / 2, y))) << std::hex << first.pixel(first.width() / 2, y);
    int x = first.width() - 1;
    while (x > 0 && qGray(first.pixel(x, y)) < 40) --x;
    EXPECT_TRUE(isRed(first.pixel(x - 1, y))) << "column " << x << ": " << std::hex << first.pixel(x - 1, y);
    EXPECT_TRUE(w.isVisible());
}
