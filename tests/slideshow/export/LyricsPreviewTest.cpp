#include "slideshow/export/LyricsPreview.h"

#include "slideshow/export/LrcLyrics.h"
#include "tests/slideshow/export/LyricFrames.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using testing_support::TempDir;
using namespace lyric_frames;

namespace {

// S is one second in the lyric clock, which counts 1000000 per second, so 2 * S + 300000 is 2.3 s.
constexpr int64_t S = 1000000;
const QSize kFrame(1280, 720);

// Builds a line-lyrics style string; position and direction are passed through as raw numbers, and
// the same string is given to the export hook and parsed for the preview.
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

// Karaoke style whose After colours are for the sung part of a line and whose fColor and tColor
// are for the part not yet sung.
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
    // Each pixel adds three channel differences and three to the count, so the result is per
    // channel; an empty box leaves count at 0 and gives 0 rather than dividing by zero.
    double sum = 0;
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            count += 3;
        }
    return count ? sum / count : 0;
}

}  // namespace

// The sample picture at a song time is the exported frame at that time,
// shrunk: the same place, size, colours and karaoke wipe.
TEST(LyricsPreview, PictureIsTheExportedFrameShrunk) {
    TempDir dir;
    const QString lrc = dir.write(QStringLiteral("song.lrc"), "[00:01.00]Hello preview\n[00:04.00]Second line\n");
    // The durations of each add's syllables fill its span: 600 + 700 + 700 ms is the 2 s from
    // 00:01.000 to 00:03.000.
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
    // The karaoke times fall inside an add's span: 2.3 s is 1.3 s into the first, past its 600 and
    // 700 ms syllables; 4.1 s is 0.9 s into the second, which runs from 3.2 to 5.0 s.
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
        // The width is 632 for both frames and the height keeps the frame's aspect: 632 * 720 /
        // 1280 = 355.5, so 356.
        EXPECT_EQ(preview.pictureSize(), QSize(632, 356));
        preview.setBackground(blackImage(preview.pictureSize()));
        ASSERT_TRUE(preview.load(c.file, c.delay, song.MusicDuration));
        LyricStyleSettings style;
        // The export hook takes the style string, while the preview takes the settings parsed from
        // that same string.
        ASSERT_TRUE(SetLrcProperty(style, c.style));
        preview.setStyle(style);
        const QImage picture = preview.render(c.t, preview.isKaraoke());

        // Smooth scaling blurs the edges, so each box edge may be off by 2 pixels and the mean
        // difference over both boxes together may be under 12.
        const QImage shrunk = exported.scaled(preview.pictureSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QRect want = litBox(shrunk), got = litBox(picture);
        // Without this guard, an export that drew nothing would match a preview that drew nothing.
        ASSERT_FALSE(want.isEmpty());
        EXPECT_LE(std::abs(want.left() - got.left()), 2) << want.left() << " " << got.left();
        EXPECT_LE(std::abs(want.top() - got.top()), 2) << want.top() << " " << got.top();
        EXPECT_LE(std::abs(want.right() - got.right()), 2) << want.right() << " " << got.right();
        EXPECT_LE(std::abs(want.bottom() - got.bottom()), 2) << want.bottom() << " " << got.bottom();
        EXPECT_LT(meanDifference(shrunk, picture, want | got), 12.0);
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
    // Every preview built here is alike, so each reference starts from time 0 and differs from the
    // jumping one only in the order of its renders.
    auto fresh = [&] {
        auto p = std::make_unique<LyricsPreview>(kFrame);
        p->setBackground(blackImage(p->pictureSize()));
        p->load(ksc, 0, 20 * S);
        p->setStyle(style);
        return p;
    };
    // The times go back from 2.3 s to 1.5 s and then forward to 4.1 s.
    const int64_t times[] = {2 * S + 300000, 1 * S + 500000, 4 * S + 100000};
    auto jumping = fresh();
    // Starting at 4.6 s makes even the first jump a backward one.
    jumping->render(4 * S + 600000, true);  // somewhere else first
    for (int64_t t : times) {
        SCOPED_TRACE(t);
        auto played = fresh();
        QImage want;
        for (int64_t u = 0; u <= t; u += 30000) want = played->render(u, true);
        // The 30 ms steps overshoot t when it is not a multiple, as with 2.3 s and 4.1 s, so the
        // last picture is rendered at t itself.
        if (t % 30000) want = played->render(t, true);
        const QImage got = jumping->render(t, true);
        EXPECT_LT(meanDifference(want, got, want.rect()), 0.5);
    }
}

// Before the first line, or without lyrics, the idle sample shows the kind.
TEST(LyricsPreview, IdleSampleBeforeTheFirstLine) {
    TempDir dir;
    const QString lrc = dir.write(QStringLiteral("song.lrc"), "[00:02.00]Later\n");
    // The width is again 632 and the height keeps 4:3: 632 * 480 / 640 = 474.
    LyricsPreview preview(QSize(640, 480));
    EXPECT_EQ(preview.pictureSize(), QSize(632, 474));
    preview.setBackground(blackImage(preview.pictureSize()));
    preview.idleLineText = QStringLiteral("Sample");
    preview.idleUpperText = QStringLiteral("Upper");
    preview.idleLowerText = QStringLiteral("Lower");
    // An empty file name fails to load, yet render still draws the idle sample.
    EXPECT_FALSE(preview.load(QString(), 0, 10 * S));
    const QRect line = litBox(preview.render(0, false));
    const QRect karaoke = litBox(preview.render(0, true));
    ASSERT_FALSE(line.isEmpty());
    ASSERT_FALSE(karaoke.isEmpty());
    // The line sample and the karaoke sample draw different text, so their boxes differ.
    EXPECT_NE(line, karaoke);
    ASSERT_TRUE(preview.load(lrc, 0, 10 * S));
    // The file's only line starts at 2 s, so at 1 s the idle line sample is still shown, while at
    // 3 s "Later" replaces it.
    EXPECT_EQ(litBox(preview.render(S, false)), line);
    EXPECT_NE(litBox(preview.render(3 * S, false)), line);
}
