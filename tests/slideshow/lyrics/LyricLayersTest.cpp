/*
 * Checks that drawing lyrics through LyricLayers gives the same frames as drawing them directly.
 * The karaoke test builds the tables for a three-line script twice and prepares the first layers.
 * It then draws every 80 ms step both ways and requires the wipe state to agree and the pixels to
 * stay within rounding. The LRC test draws one line at each of ten positions twice through drawLrc
 * and compares the result with DrawLrcText. Both tests repeat for four looks, and `compare` and
 * `expectWithinRounding` judge each pair of frames against the bare background.
 */
#include "slideshow/lyrics/LyricLayers.h"

#include "slideshow/export/FrameOverlays.h"
#include "slideshow/lyrics/KaraokeScripts.h"
#include "slideshow/lyrics/LrcLyrics.h"
#include "slideshow/lyrics/LyricsAtTime.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <optional>

namespace {

// One millisecond in the time unit the drawing calls take: the loop's 5000 * kMs reaches past the
// script's last end at 00:04.500.
constexpr int64_t kMs = 1000;

// A busy picture: blending errors show on every colour, not only on black.
QImage background(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb((x * 7 + y) % 256, (y * 5) % 256, (x ^ y) % 256));
    return img;
}

// How far the layers' frame is from the directly drawn one, against the
// picture it was drawn over.
struct Difference {
    int largest = 0;  // of one colour channel
    int beyond = 0;   // pixels more than two levels off
    int drawn = 0;    // pixels the lyrics changed
};

// Rows are read as raw QRgb, so all three images need the same size and a 32-bit format. Pixels
// that match still count toward `drawn` when the lyrics changed them. For want (100, 50, 0) and
// got (104, 50, 1) the largest channel gap is 4, so `beyond` grows by one.
Difference compare(const QImage& want, const QImage& got, const QImage& base) {
    Difference d;
    for (int y = 0; y < want.height(); ++y) {
        const auto* w = reinterpret_cast<const QRgb*>(want.constScanLine(y));
        const auto* g = reinterpret_cast<const QRgb*>(got.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(base.constScanLine(y));
        for (int x = 0; x < want.width(); ++x) {
            const QRgb p = w[x], q = g[x];
            if (p == q) {
                d.drawn += p != b[x];
                continue;
            }
            const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q))});
            d.largest = std::max(d.largest, most);
            d.beyond += most > 2;
            d.drawn += p != b[x];
        }
    }
    return d;
}

// Blending a layer drawn once instead of drawing onto the frame rounds
// differently where outline passes overlap: a few levels, on a few pixels.
void expectWithinRounding(const QImage& want, const QImage& got, const QImage& base) {
    const Difference d = compare(want, got, base);
    EXPECT_LE(d.largest, 8);
    // At most one drawn pixel in twenty may be more than two levels off: 2000 drawn pixels allow
    // 100.
    EXPECT_LE(d.beyond * 20, d.drawn) << d.beyond << " of " << d.drawn << " pixels more than two levels off";
}

// Compares the four fields one by one to show that both paths place the karaoke wipe identically.
bool sameWipe(const WipeRectangle& a, const WipeRectangle& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

// Each field feeds the same-named style setting in both tests; `name` only labels the trace.
struct Look {
    const char* name;
    uint8_t direction;
    int shadowMode;
    int shadow;
    uint8_t alpha;
};

// Outline modes, gradients that span the line (the sung part's gradient
// changes with its width) and see-through lyrics, where blending matters most.
const Look kLooks[] = {
    {"solid outline, top to bottom", 0, 1, 3, 100},
    {"soft outline, left to right", 1, 0, 2, 100},
    {"diagonal, half transparent", 2, 0, 3, 50},
    {"no fill, thin outline", 9, 1, 1, 80},
};

}  // namespace

TEST(LyricLayers, KaraokeFramesMatchTheDirectDrawing) {
    const QStringList script = {
        QStringLiteral("karaoke.add('00:00.500', '00:02.000', '[Hel][lo ][world]', '400,500,600');"),
        QStringLiteral("karaoke.add('00:01.000', '00:03.500', '[Second ][line]', '700,800');"),
        QStringLiteral("karaoke.add('00:02.500', '00:04.500', '[日本][語]', '900,1000');"),
    };
    const QImage base = background(480, 270);
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.name);
        KscStyle k;
        k.Name = QStringLiteral("DejaVu Sans");
        k.Size = 28;
        k.Shadow = look.shadow;
        k.ShadowMode = look.shadowMode;
        k.Direction = look.direction;
        k.AlphaValue = look.alpha;
        k.fColor = 0x20C0F0;
        k.tColor = 0xF02080;
        k.AfterfColor = 0x0000FF;
        k.AftertColor = 0x00FF00;
        k.ShadowColor = 0x404040;
        k.AfterShadowColor = 0xFFFFFF;
        // `cached` starts as a copy, so both paths begin from the same tables and each advances
        // its own scan positions.
        KaraokeTables direct = BuildKaraokeTables(script, 0), cached = direct;
        KaraokeWipeState directWipe, cachedWipe;
        LyricLayers layers;
        // The first layers drawn before the first frame, as the export does:
        // the tables' scan positions must stay where they are.
        layers.prepareFirst(cached, k, LrcLineTable{}, LrcStyle{}, base.width(), base.height());
        EXPECT_GT(layers.layerCount(), 0);
        // The four scan indices still sum to zero after preparing, as they were when built.
        EXPECT_EQ(cached.CountdownIndex + cached.UpperLineIndex + cached.LowerLineIndex + cached.SungTextIndex, 0);
        int drawnFrames = 0;
        for (int64_t t = 0; t <= 5000 * kMs; t += 80 * kMs) {
            SCOPED_TRACE(t);
            QImage want = base, got = base;
            {
                // The painter is made only when the drawing asks for one, and it ends with this
                // block before the image is compared. A frame with nothing to show stays equal to
                // base.
                std::optional<QPainter> p;
                DrawKaraokeLyrics([&]() -> QPainter& { if (!p) p.emplace(&want); return *p; }, direct, directWipe, k,
                                  want.width(), want.height(), t);
            }
            {
                std::optional<QPainter> p;
                layers.drawKaraoke([&]() -> QPainter& { if (!p) p.emplace(&got); return *p; }, cached, cachedWipe, k,
                                   got.width(), got.height(), t);
            }
            // The wipe rectangle and advance must match exactly on every frame, not only within
            // rounding.
            ASSERT_TRUE(sameWipe(directWipe.WipeRect, cachedWipe.WipeRect));
            ASSERT_EQ(directWipe.WipeAdvance, cachedWipe.WipeAdvance);
            expectWithinRounding(want, got, base);
            // Stops at the first bad frame, so one fault does not repeat across the remaining
            // frames and looks.
            if (HasFailure()) return;
            // Counts the frames where the lyrics changed the picture at all.
            drawnFrames += want != base;
        }
        EXPECT_GT(drawnFrames, 25) << "the script shows lines on most frames";
        // After the whole song has played, the number of kept layers must still be bounded.
        EXPECT_LE(layers.layerCount(), 15) << "only the recent lines and those ahead are kept";
    }
}

TEST(LyricLayers, LrcLinesMatchTheDirectDrawingAtEveryPosition) {
    const QImage base = background(400, 240);
    for (const Look& look : kLooks) {
        // Position runs over the ten values 0 to 9, each placed and compared on its own.
        for (int position = 0; position <= 9; ++position) {
            SCOPED_TRACE(testing::Message() << look.name << ", position " << position);
            LrcStyle s;
            s.Name = QStringLiteral("DejaVu Serif");
            s.Size = 24;
            s.Position = position;
            s.Shadow = look.shadow;
            s.ShadowMode = look.shadowMode;
            s.Direction = look.direction;
            s.AlphaValue = look.alpha;
            s.fColor = 0x00FFFF;
            s.tColor = 0xFF00FF;
            s.ShadowColor = 0x101010;
            LyricLayers layers;
            QImage want = base, got = base;
            const QString text = QStringLiteral("A line, and 歌詞 too");
            {
                QPainter p(&want);
                DrawLrcText(p, text, s, want.width(), want.height());
            }
            // Twice: the second frame comes from the kept layer.
            for (int frame = 0; frame < 2; ++frame) {
                got = base;
                QPainter p(&got);
                layers.drawLrc(p, text, s, got.width(), got.height());
            }
            EXPECT_NE(want, base);
            expectWithinRounding(want, got, base);
            // The same text and style drawn twice yield a single layer.
            EXPECT_EQ(layers.layerCount(), 1);
        }
    }
}
