// Song lyrics burnt into the frames of a whole export.
#include "tests/slideshow/export/ExportEndToEndFixture.h"

#include <map>

using namespace export_end_to_end;

TEST_F(ExportEndToEnd, SongLyricsAppearOnTheFramesFromTheirTime) {
    addPicture(writeSolidPicture(dir, QStringLiteral("black.png"), qRgb(0, 0, 0)), 3 * kSecond, 0, 119);
    PMyRec song = addSong(writeTone(dir, QStringLiteral("song.wav"), 440, 3.0), 3 * kSecond);
    const QString lrc = dir.write(QStringLiteral("song.lrc"), QByteArray("[00:01.00]HELLO WORLD\r\n"));
    song->LrcFileName = lrc;

    const encoder::TerminateInfo end = exportWith(kRawAviProfile, 1, QStringLiteral("lyrics.avi"));
    ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();

    // Counts the frame's pixels that are not black: only the lyric line draws any.
    // The line shows from 1 s until the song's last second (2 s): frame 35 is 1.4 s.
    std::map<int64_t, int> lit;
    const ReadBack r = readBack(output, [&](int64_t index, const QImage& img) {
        if (index != 10 && index != 35) return;
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) != 0;
        lit[index] = n;
    });
    ASSERT_TRUE(r.opened);
    ASSERT_TRUE(lit.count(10) && lit.count(35));
    EXPECT_EQ(lit[10], 0) << "before its time the line is not drawn";
    EXPECT_GT(lit[35], 100) << "after its time the line is drawn";
}

// Consecutive lyric lines follow each other without a frame between them that
// shows none.
TEST_F(ExportEndToEnd, LyricLinesFollowWithoutABlankFrame) {
    addPicture(writeSolidPicture(dir, QStringLiteral("black.png"), qRgb(0, 0, 0)), 3 * kSecond, 0, 119);
    PMyRec song = addSong(writeTone(dir, QStringLiteral("song.wav"), 440, 3.0), 3 * kSecond);
    song->LrcFileName = dir.write(QStringLiteral("song.lrc"),
                                  QByteArray("[00:01.00]HELLO\r\n[00:01.20]WORLD\r\n[00:01.52]AGAIN\r\n"));
    const encoder::TerminateInfo end = exportWith(kRawAviProfile, 1, QStringLiteral("lines.avi"));
    ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();
    std::vector<int64_t> dark;
    const ReadBack r = readBack(output, [&](int64_t index, const QImage& img) {
        if (index <= 25 || index >= 50) return;  // the lines show from 1 s to the song's last second
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) != 0;
        if (n < 50) dark.push_back(index);
    });
    ASSERT_TRUE(r.opened);
    EXPECT_TRUE(dark.empty()) << "frames without a line: " << ::testing::PrintToString(dark);
}

// The closing's frames are made ahead of the frames being encoded; the lyric
// line stays on every frame before the closing's first one.
TEST_F(ExportEndToEnd, LyricLineStaysUpToTheClosingsFirstFrame) {
    const QString black = writeSolidPicture(dir, QStringLiteral("black.png"), qRgb(0, 0, 0));
    addPicture(black, 2 * kSecond, 0, 119);
    PMyRec song = addSong(writeTone(dir, QStringLiteral("song.wav"), 440, 4.0), 4 * kSecond);
    song->LrcFileName = dir.write(QStringLiteral("song.lrc"), QByteArray("[00:00.50]HELLO WORLD\r\n"));
    ExportRunner runner(runnerServices());
    ExportOrder order = orderFor(kRawAviProfile, 1, QStringLiteral("closing.avi"));
    order.Extras.TrailerEnabled = true;
    order.Extras.TrailerMode = 0;
    order.Extras.TrailerFileName = black;
    order.Extras.TrailerDuration = kSecond;
    const encoder::TerminateInfo end = RunExportToEnd(runner, order);
    ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();

    // 2 s of picture, then the closing from frame 50.
    std::vector<int64_t> wrong;
    const ReadBack r = readBack(output, [&](int64_t index, const QImage& img) {
        if (index < 20) return;
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) != 0;
        if ((n > 50) != (index < 50)) wrong.push_back(index);
    });
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(r.video.frames, 75);
    EXPECT_TRUE(wrong.empty()) << "frames with the line where it does not belong or without it where it does: "
                               << ::testing::PrintToString(wrong);
}

// A line wider than a VCD frame is drawn smaller, whole inside the frame (the
// outline is white in the settings' style).
TEST_F(ExportEndToEnd, LongLyricLineIsDrawnWithinAVcdFrame) {
    QString vcd;
    for (const ProfileRow& row : ReadShippedProfiles(AppPaths::programFile(QStringLiteral("KVTP.kvp"))))
        if (row.shipped.startsWith(QLatin1String("VCD"))) vcd = row.shipped;
    ASSERT_FALSE(vcd.isEmpty());
    addPicture(writeSolidPicture(dir, QStringLiteral("black.png"), qRgb(0, 0, 0)), 3 * kSecond, 0, 119);
    PMyRec song = addSong(writeTone(dir, QStringLiteral("song.wav"), 440, 3.0), 3 * kSecond);
    song->LrcFileName = dir.write(QStringLiteral("song.lrc"), QString::fromUtf8("[00:01.00]ほのかな予感から始まりました今日の空へと\r\n").toUtf8());
    const encoder::TerminateInfo end = exportWith(vcd, 5, QStringLiteral("vcd") + GetOutputFileExt(vcd));
    ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();

    QImage shown;
    const ReadBack r = readBack(output, [&](int64_t index, const QImage& img) {
        if (index == 40) shown = img;  // 1.6 s
    });
    ASSERT_TRUE(r.opened);
    ASSERT_FALSE(shown.isNull());
    QRect box;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb p = shown.pixel(x, y);
            if (qRed(p) + qGreen(p) + qBlue(p) > 300) box |= QRect(x, y, 1, 1);
        }
    ASSERT_FALSE(box.isEmpty());
    EXPECT_GT(box.left(), 2) << "the line's start is cut";
    EXPECT_LT(box.right(), shown.width() - 3) << "the line's end is cut";
    EXPECT_GT(box.width(), shown.width() * 3 / 4) << "the line is smaller than it has to be";
}
