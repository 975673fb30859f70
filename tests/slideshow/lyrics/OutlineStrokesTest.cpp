// Lyric outlines drawn in strips, and sung parts drawn from their line's
// outline, must give the pixels of stroking and drawing them whole.
#include "slideshow/lyrics/LyricDrawing.h"
#include "slideshow/lyrics/OutlineStrokes.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

QImage busy(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb((x * 7 + y) % 256, (y * 5) % 256, (x ^ y) % 256));
    return img;
}

QImage transparent(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

int differing(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

// Qt blends a span in vector steps and its tail one pixel at a time, which
// round a level apart; spans cut at other columns may round differently, at
// most a level per outline pass, on a few pixels. A wrong strip or a missing
// glyph contour is off by far more, on many.
void expectSameUpToRounding(const QImage& want, const QImage& got, const QImage& base, int passes) {
    int largest = 0, off = 0, drawn = 0;
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x) {
            const QRgb p = want.pixel(x, y), q = got.pixel(x, y);
            drawn += p != base.pixel(x, y);
            if (p == q) continue;
            ++off;
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    EXPECT_LE(largest, passes);
    EXPECT_LE(off * 100, drawn) << off << " pixels differ";
}

QPen pen(const QColor& c, int width) { return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

struct StripCase {
    const char* name;
    QString text;
    int size, style;
    bool soft;       // widths 1..6, or six passes of width 6
    bool onPicture;  // onto an opaque picture, or a transparent layer
    int fromX, toX;
};

}  // namespace

TEST(StrokeOutlines, GivesThePixelsOfStrokingTheWholePath) {
    const StripCase cases[] = {
        {"long Latin line, soft", QStringLiteral("A lyric line sung over the pictures, far wider than one strip"), 40, 0,
         true, true, INT_MIN, INT_MAX},
        {"Japanese, solid, on a layer", QStringLiteral("日本語の歌詞を一行に並べて歌います"), 48, 0, false, false, INT_MIN,
         INT_MAX},
        {"bold italic, slanted past strip edges", QStringLiteral("Slanted Wavy Text fjord"), 56, 3, true, false,
         INT_MIN, INT_MAX},
        {"columns from the middle on", QStringLiteral("Only the right half is drawn here"), 40, 0, true, false, 250,
         INT_MAX},
        {"a band of columns", QStringLiteral("A band of columns in the middle"), 40, 1, false, true, 130, 333},
    };
    // Shifted so that glyph edges fall on the strips' borders in different places.
    for (const StripCase& c : cases)
        for (const double shift : {0.0, 21.5, 43.25}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(shift);
            const QFont font = LyricFont(QStringLiteral("DejaVu Sans"), c.size, c.style);
            const QPainterPath first = LyricPath(c.text, font, QPointF(12.5 + shift, 20.25));
            const QPainterPath second = LyricPath(c.text.left(10), font, QPointF(30, 40 + c.size));
            const QColor rim(40, 200, 90, 170);
            std::vector<OutlinePass> passes;
            for (int i = 1; i <= 6; ++i) {
                passes.push_back({&first, pen(rim, c.soft ? i : 6)});
                passes.push_back({&second, pen(rim, c.soft ? i : 6)});
            }
            const int w = int(first.boundingRect().right()) + 40, h = 2 * c.size + 60;
            const QImage base = c.onPicture ? busy(w, h) : transparent(w, h);
            QImage want = base, got = base;
            {
                QPainter p(&want);
                p.setRenderHint(QPainter::Antialiasing);
                if (c.fromX != INT_MIN || c.toX != INT_MAX)
                    p.setClipRect(QRect(std::max(c.fromX, 0), 0, std::min(c.toX, w) - std::max(c.fromX, 0), h));
                for (const OutlinePass& pass : passes) p.strokePath(*pass.path, pass.pen);
            }
            {
                QPainter p(&got);
                p.setRenderHint(QPainter::Antialiasing);
                StrokeOutlines(p, passes, c.fromX, c.toX);
            }
            expectSameUpToRounding(want, got, base, 6);
            EXPECT_GT(differing(want, base), 500) << "the outline was drawn";
        }
}

// Every sung part of a line, drawn from the line's outline, against drawing
// it on its own: spaced words, Japanese whose outlines run into each other,
// a slanted face and a ligature the part does not have (drawn directly).
TEST(DrawKaraokeSungTextFrom, EveryPartOfALineGivesThePixelsOfDrawingItAlone) {
    struct Line {
        const char* name;
        QString text;  // with its track digit
        int style, shadowMode, shadow;
        uint8_t direction, alpha;
    };
    const Line lines[] = {
        {"words, soft outline", QStringLiteral("0Sung over the pictures "), 0, 0, 3, 1, 100},
        {"Japanese, solid outline", QStringLiteral("1日本語の歌詞です"), 0, 1, 3, 0, 100},
        {"italic, half transparent", QStringLiteral("0Wavy fjord, VAVA"), 2, 0, 2, 2, 50},
        {"ligatures", QStringLiteral("1office affluent"), 0, 0, 3, 1, 80},
    };
    const QString family = QStringLiteral("DejaVu Sans");
    const int size = 40;
    for (const Line& l : lines) {
        SCOPED_TRACE(l.name);
        const int n = 2 * l.shadow;
        const KaraokeSungOutline outline =
            DrawKaraokeSungOutline(l.text, family, size, l.style, l.shadowMode, n, 0xFFFFFF, l.alpha);
        ASSERT_FALSE(outline.image.isNull());
        for (int k = 2; k <= l.text.size(); ++k) {
            const QString part = l.text.left(k);
            SCOPED_TRACE(part.toStdString());
            QImage want = transparent(outline.image.width(), outline.image.height()), got = want;
            QRect wantBounds, gotBounds;
            {
                QPainter p(&want);
                wantBounds = DrawKaraokeSungText(p, part, family, size, l.style, l.shadowMode, n, 0xFFFFFF,
                                                 0x0000FF, 0x00FF00, l.direction, l.alpha);
            }
            {
                QPainter p(&got);
                gotBounds = DrawKaraokeSungTextFrom(p, outline, part, family, size, l.style, l.shadowMode, n,
                                                    0xFFFFFF, 0x0000FF, 0x00FF00, l.direction, l.alpha);
            }
            EXPECT_EQ(gotBounds, wantBounds);
            expectSameUpToRounding(want, got, transparent(want.width(), want.height()), n);
            if (HasFailure()) return;
        }
    }
}
