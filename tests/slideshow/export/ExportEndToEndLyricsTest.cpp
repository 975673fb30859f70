// Song lyrics burnt into the frames of a whole export.
#include "common/MyloadFile.h"
#include "platform/base/DelphiFormat.h"
#include "slideshow/project/Language.h"
#include "tests/slideshow/export/ExportEndToEndFixture.h"

#include <QDir>
#include <QFile>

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
    // The line shows from 1 s: frame 35 is 1.4 s.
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
        if (index <= 25 || index >= 50) return;  // the lines show from 1 s on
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
    const encoder::TerminateInfo end =
        exportWithClosing(kRawAviProfile, 1, QStringLiteral("closing.avi"), black, kSecond);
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

// ---- lyrics where the music moves on ----------------------------------------

namespace {

// A white line drawn at the top (position 6) or the bottom (position 0).
QString lineStyleAt(int position) {
    return QStringLiteral("0-Noto Sans CJK JP|30|1|%1|3|16777215|16777215|0|100").arg(position);
}

// One character per frame of the file: 'T' a line lit at the top, 'B' at the
// bottom, '-' no line.
std::string lyricRowsOf(const QString& file, int64_t* frames = nullptr) {
    std::string rows;
    const ReadBack r = readBack(file, [&](int64_t, const QImage& img) {
        int top = 0, bottom = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if ((img.pixel(x, y) & 0xFFFFFF) != 0) ++(y < img.height() / 2 ? top : bottom);
        rows += top > 50 ? 'T' : bottom > 50 ? 'B' : '-';
    });
    if (frames) *frames = r.video.frames;
    return rows;
}

// n times c.
std::string run(int n, char c) { return std::string(size_t(n), c); }

}  // namespace

// The next song's lyrics and clock take over on the frame where that song is
// heard, and the last line of the song before stays up to that frame.
TEST_F(ExportEndToEnd, LyricsSwitchOnTheFrameWhereTheNextSongStarts) {
    addPicture(writeSolidPicture(dir, QStringLiteral("black.png"), qRgb(0, 0, 0)), 5 * kSecond, 0, 119);
    PMyRec first = addSong(writeTone(dir, QStringLiteral("one.wav"), 440, 2.0), 2 * kSecond);
    first->LrcFileName = dir.write(QStringLiteral("one.lrc"), QByteArray("[00:01.00]FIRST SONG\r\n"));
    first->LrcTextProperty = lineStyleAt(6);
    PMyRec second = addSong(writeTone(dir, QStringLiteral("two.wav"), 660, 3.0), 3 * kSecond);
    second->LrcFileName = dir.write(QStringLiteral("two.lrc"), QByteArray("[00:00.50]SECOND SONG\r\n"));
    second->LrcTextProperty = lineStyleAt(0);

    // Mode 2: the video lasts as long as the music, 5 s.
    const encoder::TerminateInfo end = exportWith(kRawAviProfile, 2, QStringLiteral("two.avi"));
    ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();

    // Frame n is n / 25 s. The first song's line from 1.04 s to its last frame
    // (1.96 s); the second song starts on frame 50, its line shows from 2.52 s.
    int64_t frames = 0;
    const std::string rows = lyricRowsOf(output, &frames);
    EXPECT_EQ(frames, 125);
    EXPECT_EQ(rows, run(26, '-') + run(24, 'T') + run(13, '-') + run(62, 'B'));
}

// A song of 10.24 s at 44.1 kHz ends exactly on the time of frame 256 at 25
// frames a second, and on the end of a packet of 1024 samples: at that tie
// the sound is read first, so the next song's lyrics and clock take over on
// that very frame. The list gives the first song a little more than the sound
// it holds (a container rounds its length): the export plans it at what
// decodes, and its last line, which would last to the listed length, ends
// with the sound.
TEST_F(ExportEndToEnd, LyricsSwitchOnTheFrameWhenTheSongEndsExactlyOnItsTime) {
    addPicture(writeSolidPicture(dir, QStringLiteral("black.png"), qRgb(0, 0, 0)), 12 * kSecond, 0, 119);
    // 451584 samples: 441 packets, 256 frames.
    PMyRec first = addSong(writeTone(dir, QStringLiteral("one.wav"), 440, 451584.5 / 44100), 10'400'000);
    first->LrcFileName = dir.write(QStringLiteral("one.lrc"), QByteArray("[00:09.00]ONE\r\n"));
    first->LrcTextProperty = lineStyleAt(6);
    PMyRec second = addSong(writeTone(dir, QStringLiteral("two.wav"), 660, 1.0), kSecond);
    second->LrcFileName = dir.write(QStringLiteral("two.lrc"), QByteArray("[00:00.50]TWO\r\n"));
    second->LrcTextProperty = lineStyleAt(0);

    // Small raw frames keep the file small; mode 2: the video lasts as long as the music.
    const QString smallRawAvi =
        QStringLiteral("Raw AVI||avi&avi@160*120&rawvideo -pix_fmt bgra&25&pcm_s16le+160*120&rawvideo&25&pcm_s16le");
    const encoder::TerminateInfo end = exportWith(smallRawAvi, 2, QStringLiteral("tie.avi"));
    ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();

    // 11.24 s planned. The first song's line from 9.04 s to its last frame
    // (10.20 s); the second song from frame 256 (10.24 s), its line from
    // 10.76 s to its last frame (11.20 s), the video's last.
    int64_t frames = 0;
    const std::string rows = lyricRowsOf(output, &frames);
    EXPECT_EQ(frames, 281);
    EXPECT_EQ(rows, run(226, '-') + run(30, 'T') + run(13, '-') + run(12, 'B'));
}

// Output mode 1 plays the only song again: each time from the frame where it
// starts over, a line in the song's last second included.
TEST_F(ExportEndToEnd, LoopedSongShowsItsLyricsAgainFromEachStart) {
    addPicture(writeSolidPicture(dir, QStringLiteral("black.png"), qRgb(0, 0, 0)), 5 * kSecond, 0, 119);
    PMyRec song = addSong(writeTone(dir, QStringLiteral("loop.wav"), 440, 2.0), 2 * kSecond);
    song->LrcFileName = dir.write(QStringLiteral("loop.lrc"), QByteArray("[00:00.40]START\r\n[00:01.50]LAST\r\n"));

    const encoder::TerminateInfo end = exportWith(kRawAviProfile, 1, QStringLiteral("loop.avi"));
    ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();

    // Each play: nothing up to 0.4 s, then the lines up to its last frame.
    int64_t frames = 0;
    const std::string rows = lyricRowsOf(output, &frames);
    EXPECT_EQ(frames, 125);
    const std::string play = run(11, '-') + run(39, 'B');
    EXPECT_EQ(rows, play + play + play.substr(0, 25));
}

// The music ends before the pictures and the closing: its last line stays
// to its end and no lyrics follow it.
TEST_F(ExportEndToEnd, LastLineStaysUntilTheMusicEndsBeforeTheClosing) {
    const QString black = writeSolidPicture(dir, QStringLiteral("black.png"), qRgb(0, 0, 0));
    addPicture(black, 3 * kSecond, 0, 119);
    PMyRec song = addSong(writeTone(dir, QStringLiteral("short.wav"), 440, 2.0), 2 * kSecond);
    song->LrcFileName = dir.write(QStringLiteral("short.lrc"), QByteArray("[00:01.20]THE END\r\n"));
    // Mode 4: every picture, the music once.
    const encoder::TerminateInfo end = exportWithClosing(kRawAviProfile, 4, QStringLiteral("ends.avi"), black, kSecond);
    ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();

    int64_t frames = 0;
    const std::string rows = lyricRowsOf(output, &frames);
    EXPECT_EQ(frames, 100);
    EXPECT_EQ(rows, run(31, '-') + run(19, 'B') + run(50, '-'));
}

// A lyrics file too large to read is named in the question about the files
// the video would be made without; the video is made, without those lyrics,
// only when the user goes on.
TEST_F(ExportEndToEnd, OversizedLyricsAreNamedAndLeftOutOnlyAfterYes) {
    addPicture(writeSolidPicture(dir, QStringLiteral("black.png"), qRgb(0, 0, 0)), 2 * kSecond, 0, 119);
    PMyRec song = addSong(writeTone(dir, QStringLiteral("song.wav"), 440, 2.0), 2 * kSecond);
    const QString big = dir.write(QStringLiteral("song.lrc"), QByteArray("[00:00.50]HELLO\r\n"));
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(100 * 1024 * 1024));  // sparse: no disk
    }
    song->LrcFileName = big;
    const QString named = DelphiFormat::format(LangDialogFileTooLarge, {QDir::toNativeSeparators(big), MaxTextFileSizeMiB});

    struct Case {
        const char* name;
        Prompts::Answer answer;
        bool made;
    };
    for (const Case& c : {Case{"No", Prompts::Answer::No, false}, Case{"Yes", Prompts::Answer::Yes, true}}) {
        SCOPED_TRACE(c.name);
        prompts.shown.clear();
        prompts.queue(c.answer);
        const QString name = QStringLiteral("big-%1.avi").arg(QLatin1String(c.name));
        const encoder::TerminateInfo end = exportWith(kRawAviProfile, 1, name);
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_TRUE(prompts.shown[0].text.contains(named)) << prompts.shown[0].text.toStdString();
        EXPECT_EQ(prompts.shown[0].buttons, Prompts::Buttons::YesNo);
        EXPECT_EQ(end.finished, c.made);
        EXPECT_EQ(QFileInfo::exists(output), c.made);
        EXPECT_EQ(song->LrcFileName, big) << "the list keeps the song's lyrics file";
    }
    int64_t frames = 0;
    EXPECT_EQ(lyricRowsOf(output, &frames), run(50, '-'));
}
