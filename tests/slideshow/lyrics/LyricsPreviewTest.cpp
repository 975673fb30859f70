/*
 * Checks that the LyricsPreview sample picture agrees with the frame the export draws. Each test
 * writes an LRC or KSC file into a temporary directory and exports a frame at a song time. It then
 * builds a preview for the same frame size, sets a black background, loads the file, applies a
 * style parsed from the same style string and renders at that time. The lit bounding boxes must
 * agree within two pixels, and the mean channel difference inside them must stay under 12. Further
 * tests check that jumping between times matches playing up to them, and that the idle sample
 * shows before the first line or without lyrics.
 */
#include "slideshow/lyrics/LyricsPreview.h"

#include "slideshow/lyrics/LrcLyrics.h"
#include "tests/slideshow/export/LyricFrames.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using testing_support::TempDir;
using namespace lyric_frames;

namespace {

// One second in the time unit used by songs and rendering: 2 * S + 300000 is 2.3 s.
constexpr int64_t S = 1000000;
const QSize kFrame(1280, 720);

// Builds an LrcStyle and serializes it to the style string that SetLrcProperty parses below. The
// export and the preview therefore read one identical description, and the shadow is fixed at 2.
QString lineStyle(int size, int position, int fColor, int tColor, int direction) {
    LrcStyle s;
    s.Name = QStringLiteral("DejaVu Sans");
    s.Size = size;
    s.Position = position;
    s.fColor = fColor;
    s.tColor = tColor;
    s.Direction = uint8_t(direction);
    s.Shadow = 2;
    return LineLyricsStyle(s);
}

// Same as lineStyle for karaoke. The sung-part check further down finds the sung part by
// red-dominant pixels and the unsung part by near-white ones.
QString karaokeStyle(int size) {
    KscStyle s;
    s.Name = QStringLiteral("DejaVu Sans");
    s.Size = size;
    s.AfterfColor = 0x0000FF;
    s.AftertColor = 0x00FFFF;
    s.fColor = 0xFFFFFF;
    s.tColor = 0xC0C0C0;
    s.Shadow = 1;
    return KaraokeLyricsStyle(s);
}

// Mean difference per channel over box, 0..255.
double meanDifference(const QImage& a, const QImage& b, const QRect& box) {
    double sum = 0;
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            count += 3;
        }
    // An empty box runs no iterations and reports 0 rather than dividing by zero.
    return count ? sum / count : 0;
}

}  // namespace

// The sample picture at a song time is the exported frame at that time,
// shrunk: the same place, size, colours and karaoke wipe.
TEST(LyricsPreview, PictureIsTheExportedFrameShrunk) {
    TempDir dir;
    const QString lrc = dir.write(QStringLiteral("song.lrc"), "[00:01.00]Hello preview\n[00:04.00]Second line\n");
    const QString ksc = dir.write(
        QStringLiteral("song.ksc"),
        "karaoke.add('00:01.000', '00:03.000', '[Sing ][along ][now]', '600,700,700');\n"
        "karaoke.add('00:03.200', '00:05.000', '[second ][line]', '900,900');\n"
        "karaoke.add('00:05.200', '00:07.000', '[third]', '1800');\n");
    struct Case {
        const char* name;
        QString file;
        QString style;
        int64_t delay;  // the song's LrcDelayTime
        int64_t t;
    };
    // The second case shifts the song by half a second and samples at 5 s. The karaoke cases fall
    // inside a sung unit and on the second line.
    const Case cases[] = {
        {"line at the bottom", lrc, lineStyle(60, 0, 0x0000FF, 0xFF0000, 0), 0, 2 * S},
        {"line at the top, shown later", lrc, lineStyle(80, 6, 0x00FFFF, 0x00FF00, 1), S / 2, 5 * S},
        {"karaoke in the middle of a unit", ksc, karaokeStyle(50), 0, 2 * S + 300000},
        {"karaoke on the lower line", ksc, karaokeStyle(50), 0, 4 * S + 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LyricSong song;
        song.LrcFileName = c.file;
        song.LrcDelayTime = c.delay;
        song.MusicDuration = 20 * S;
        const QImage exported = exportFrameAt(song, c.style, kFrame, c.t);

        LyricsPreview preview(kFrame);
        // For a 1280x720 frame the sample is 632x356, about the same 16:9 shape at roughly half
        // the size.
        EXPECT_EQ(preview.pictureSize(), QSize(632, 356));
        // A black background means the lit box comes from the lyrics alone, matching how the
        // exported frame is judged.
        preview.setBackground(blackImage(preview.pictureSize()));
        ASSERT_TRUE(preview.load(c.file, c.delay, song.MusicDuration));
        LyricStyleSettings style;
        ASSERT_TRUE(SetLrcProperty(style, c.style));
        preview.setStyle(style);
        // Renders in the mode that `load` found for the file.
        const QImage picture = preview.render(c.t, preview.isKaraoke());

        // The export is shrunk smoothly to the sample's size, so the two-pixel tolerance below
        // absorbs the blur at the edges.
        const QImage shrunk = exported.scaled(preview.pictureSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QRect want = litBox(shrunk), got = litBox(picture);
        ASSERT_FALSE(want.isEmpty());
        EXPECT_LE(std::abs(want.left() - got.left()), 2) << want.left() << " " << got.left();
        EXPECT_LE(std::abs(want.top() - got.top()), 2) << want.top() << " " << got.top();
        EXPECT_LE(std::abs(want.right() - got.right()), 2) << want.right() << " " << got.right();
        EXPECT_LE(std::abs(want.bottom() - got.bottom()), 2) << want.bottom() << " " << got.bottom();
        // The difference is averaged over the union of both boxes, so lyrics drawn in only one
        // picture still count.
        EXPECT_LT(meanDifference(shrunk, picture, want | got), 12.0);
    }
}

// Lines wider than a VCD frame are drawn smaller, whole inside it, in the
// exported frame and in the sample picture alike.
TEST(LyricsPreview, LinesWiderThanTheFrameAreDrawnWithinIt) {
    TempDir dir;
    const QString lrc = dir.write(QStringLiteral("song.lrc"), "[00:01.00]ほのかな予感から始まりました今日の空へと\n");
    const QString ksc = dir.write(
        QStringLiteral("song.ksc"),
        "karaoke.add('00:01.000', '00:03.000', '[ほの][かな][予感から始まりました今日の空]', '600,700,700');\n"
        "karaoke.add('00:03.200', '00:05.000', '[やよいの空は見わたす限り][かすみか雲か]', '900,900');\n");
    const QSize vcd(352, 240);
    struct Case {
        const char* name;
        QString file;
        QString style;
        int64_t t;
        // Set for lines placed at an edge: their lit box may touch that edge, so the cut check
        // skips it.
        bool leftEdge, rightEdge;  // the line stands at this edge of the frame
    };
    const Case cases[] = {
        {"line in the middle", lrc, lineStyle(30, 0, 0x0000FF, 0xFF0000, 0), 2 * S, false, false},
        {"line at the left", lrc, lineStyle(30, 4, 0x0000FF, 0xFF0000, 0), 2 * S, true, false},
        {"line at the right", lrc, lineStyle(30, 5, 0x0000FF, 0xFF0000, 0), 2 * S, false, true},
        {"karaoke, both lines, the upper one being sung", ksc, karaokeStyle(40), 2 * S + 300000, false, false},
        {"karaoke, the lower one being sung", ksc, karaokeStyle(40), 3 * S + 800000, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LyricSong song;
        song.LrcFileName = c.file;
        song.MusicDuration = 20 * S;
        const QImage exported = exportFrameAt(song, c.style, vcd, c.t);
        const QRect box = litBox(exported);
        ASSERT_FALSE(box.isEmpty());
        // Cut at neither side (a line placed at an edge stands right at it),
        // and not shrunk further than it must be.
        if (!c.leftEdge) {
            EXPECT_GT(box.left(), 0);
        }
        if (!c.rightEdge) {
            EXPECT_LT(box.right(), vcd.width() - 1);
        }
        // The line must keep more than three quarters of the 352-pixel width, more than 264
        // pixels, so it is not shrunk further than needed.
        EXPECT_GT(box.width(), vcd.width() * 3 / 4);
        if (c.file == ksc) {
            // The sung part at the size of its line's unsung part.
            QRect sung;
            // Collects the bounding box of red-dominant pixels, taken to be the part already sung.
            for (int y = 0; y < exported.height(); ++y)
                for (int x = 0; x < exported.width(); ++x) {
                    const QRgb p = exported.pixel(x, y);
                    if (qRed(p) > 150 && qGreen(p) < 100 && qBlue(p) < 100) sung |= QRect(x, y, 1, 1);
                }
            ASSERT_FALSE(sung.isEmpty());
            QRect unsung;
            // Near-white pixels are searched only within the rows the sung part covers.
            for (int y = sung.top(); y <= sung.bottom(); ++y)
                for (int x = 0; x < exported.width(); ++x) {
                    const QRgb p = exported.pixel(x, y);
                    if (qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200) unsung |= QRect(x, y, 1, 1);
                }
            ASSERT_FALSE(unsung.isEmpty());
            // The sung part may be at most 1.3 times as tall as the unsung part plus two pixels:
            // an unsung height of 30 allows 41.
            EXPECT_LE(sung.height(), unsung.height() * 13 / 10 + 2);
        }

        LyricsPreview preview(vcd);
        preview.setBackground(blackImage(preview.pictureSize()));
        ASSERT_TRUE(preview.load(c.file, 0, song.MusicDuration));
        LyricStyleSettings style;
        ASSERT_TRUE(SetLrcProperty(style, c.style));
        preview.setStyle(style);
        const QImage picture = preview.render(c.t, preview.isKaraoke());
        // The sample picture is larger than a VCD frame: compared at the frame's size.
        const QImage sample = picture.scaled(vcd, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QRect got = litBox(sample);
        EXPECT_LE(std::abs(box.left() - got.left()), 2) << box.left() << " " << got.left();
        EXPECT_LE(std::abs(box.right() - got.right()), 2) << box.right() << " " << got.right();
        EXPECT_LE(std::abs(box.top() - got.top()), 2) << box.top() << " " << got.top();
        EXPECT_LT(meanDifference(exported, sample, box | got), 12.0);
    }
}

// Jumping back and forth shows what playing from the start shows.
TEST(LyricsPreview, JumpsShowWhatPlayingShows) {
    TempDir dir;
    const QString ksc = dir.write(QStringLiteral("song.ksc"),
                                  "karaoke.add('00:01.000', '00:03.000', '[Sing ][along ][now]', '600,700,700');\n"
                                  "karaoke.add('00:03.200', '00:05.000', '[second ][line]', '900,900');\n");
    LyricStyleSettings style;
    ASSERT_TRUE(SetLrcProperty(style, karaokeStyle(50)));
    // Each call gives a preview with no history, loaded and styled like the one that jumps.
    auto fresh = [&] {
        auto p = std::make_unique<LyricsPreview>(kFrame);
        p->setBackground(blackImage(p->pictureSize()));
        p->load(ksc, 0, 20 * S);
        p->setStyle(style);
        return p;
    };
    const int64_t times[] = {2 * S + 300000, 1 * S + 500000, 4 * S + 100000};
    auto jumping = fresh();
    // The jumping preview starts from a later time, so each following render is a jump backward or
    // forward.
    jumping->render(4 * S + 600000, true);  // somewhere else first
    for (int64_t t : times) {
        SCOPED_TRACE(t);
        auto played = fresh();
        QImage want;
        // The reference preview plays from zero in 30 ms steps up to t.
        for (int64_t u = 0; u <= t; u += 30000) want = played->render(u, true);
        // A time between steps gets one more render at t itself: 2,300,000 leaves 20,000 over,
        // while 1,500,000 needs none.
        if (t % 30000) want = played->render(t, true);
        const QImage got = jumping->render(t, true);
        // Below half a level on average, so a jump must show what playing shows.
        EXPECT_LT(meanDifference(want, got, want.rect()), 0.5);
    }
}

// Before the first line, or without lyrics, the idle sample shows the kind.
TEST(LyricsPreview, IdleSampleBeforeTheFirstLine) {
    TempDir dir;
    const QString lrc = dir.write(QStringLiteral("song.lrc"), "[00:02.00]Later\n");
    LyricsPreview preview(QSize(640, 480));
    // A 4:3 frame gives a 475x356 sample, as high as the 16:9 sample of 632x356.
    EXPECT_EQ(preview.pictureSize(), QSize(475, 356)) << "as high as a 16:9 sample";
    preview.setBackground(blackImage(preview.pictureSize()));
    preview.idleLineText = QStringLiteral("Sample");
    preview.idleUpperText = QStringLiteral("Upper");
    preview.idleLowerText = QStringLiteral("Lower");
    // Loading with no file name fails and leaves the idle sample in place.
    EXPECT_FALSE(preview.load(QString(), 0, 10 * S));
    const QRect line = litBox(preview.render(0, false));
    const QRect karaoke = litBox(preview.render(0, true));
    ASSERT_FALSE(line.isEmpty());
    ASSERT_FALSE(karaoke.isEmpty());
    // The line and karaoke idle samples differ in the area they light.
    EXPECT_NE(line, karaoke);
    ASSERT_TRUE(preview.load(lrc, 0, 10 * S));
    // At 1 s, before the first line at 2 s, the idle sample is still shown; at 3 s the lyric has
    // replaced it.
    EXPECT_EQ(litBox(preview.render(S, false)), line);
    EXPECT_NE(litBox(preview.render(3 * S, false)), line);
}
