// Lyric outlines drawn in strips, and sung parts drawn from their line's
// outline, must give the pixels of stroking and drawing them whole.
#include "slideshow/lyrics/LyricDrawing.h"
#include "slideshow/lyrics/OutlineStrokes.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <span>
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

namespace {

// A premultiplied picture with see-through and opaque parts, so that laying a
// pass over what lies there shows every rounding.
QImage busyPremultiplied(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixelColor(x, y, QColor((x * 7 + y) % 256, (y * 5) % 256, (x ^ y) % 256, (x * 3 + y * 11) % 256));
    return img;
}

std::vector<OutlinePass> passesOf(const QPainterPath& path, const QColor& colour, bool soft, int n = 6) {
    std::vector<OutlinePass> passes;
    for (int i = 1; i <= n; ++i) passes.push_back({&path, pen(colour, soft ? i : n)});
    return passes;
}

// The passes over base stroked, and laid down from the coverage.
struct BothWays {
    QImage want, got;
    bool laid = false;
};

BothWays strokedBothWays(const QImage& base, std::span<const OutlinePass> passes, const OutlineCoverage& coverage) {
    BothWays r{base, base};
    {
        QPainter p(&r.want);
        p.setRenderHint(QPainter::Antialiasing);
        StrokeOutlines(p, passes);
    }
    QPainter p(&r.got);
    p.setRenderHint(QPainter::Antialiasing);
    r.laid = StrokeOutlinesFrom(p, passes, coverage);
    return r;
}

}  // namespace

// The outline laid down from its measured coverage, in colours other than
// the one it was measured with, gives the very pixels of stroking it.
TEST(StrokeOutlinesFrom, GivesThePixelsOfStrokingAtTheMeasuredPlace) {
    struct Case {
        const char* name;
        QString family, text;
        int style;
        bool soft, onPicture;
    };
    const Case cases[] = {
        {"soft outline, transparent layer", QStringLiteral("Noto Serif CJK JP"), QStringLiteral("Line0 sung over the pictures "),
         1, true, false},
        {"solid outline over a picture", QStringLiteral("DejaVu Sans"), QStringLiteral("日本語の歌詞 and words"), 0, false,
         true},
        {"italic, soft, over a picture", QStringLiteral("DejaVu Sans"), QStringLiteral("Wavy fjord, VAVA office"), 2, true,
         true},
    };
    // The karaoke rims (see-through black and white), an opaque colour and a faint one.
    const QColor colours[] = {QColor(0, 0, 0, 158), QColor(255, 255, 255, 200), QColor(10, 200, 90), QColor(250, 20, 90, 57)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPainterPath path = LyricPath(c.text, LyricFont(c.family, 40, c.style), QPointF(6, 6));
        const OutlineCoverage coverage = MeasureOutlines(passesOf(path, Qt::white, c.soft));
        ASSERT_FALSE(coverage.isNull());
        const int w = int(path.boundingRect().right()) + 20, h = int(path.boundingRect().bottom()) + 20;
        for (const QColor& colour : colours) {
            SCOPED_TRACE(colour.name(QColor::HexArgb).toStdString());
            const std::vector<OutlinePass> passes = passesOf(path, colour, c.soft);
            const QImage base = c.onPicture ? busyPremultiplied(w, h) : transparent(w, h);
            const BothWays r = strokedBothWays(base, passes, coverage);
            ASSERT_TRUE(r.laid);
            EXPECT_TRUE(r.want == r.got) << differing(r.want, r.got) << " pixels differ";
            EXPECT_GT(differing(r.want, base), 1000) << "the outline was drawn";
        }
    }
}

// Elsewhere on the picture by whole pixels (a line's unsung colours on the
// frame, measured for its sung colours at the corner of their layer), Qt's
// stroker rounds its own arithmetic a level apart on a few pixels; a part of
// the outline beyond the picture's edge is left out.
TEST(StrokeOutlinesFrom, MovedByWholePixelsGivesThePixelsUpToRounding) {
    const QPainterPath measured =
        LyricPath(QStringLiteral("Line1 sung over the pictures 歌詞"), LyricFont(QStringLiteral("DejaVu Sans"), 40, 1),
                  QPointF(6, 6));
    const OutlineCoverage coverage = MeasureOutlines(passesOf(measured, Qt::white, true));
    ASSERT_FALSE(coverage.isNull());
    for (const QPoint offset : {QPoint(1, 1), QPoint(193, 588), QPoint(-40, 35), QPoint(700, 10)}) {
        SCOPED_TRACE(testing::Message() << offset.x() << "," << offset.y());
        const QPainterPath moved = measured.translated(offset);
        const std::vector<OutlinePass> passes = passesOf(moved, QColor(0, 0, 0, 158), true);
        const QImage base = busy(1280, 720).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const BothWays r = strokedBothWays(base, passes, coverage);
        ASSERT_TRUE(r.laid);
        expectSameUpToRounding(r.want, r.got, base, 2);
        EXPECT_GT(differing(r.want, base), 1000) << "the outline was drawn";
    }
}

// Anything the measure does not hold is refused, and nothing is drawn.
TEST(StrokeOutlinesFrom, RefusesWhatTheMeasureDoesNotHold) {
    const QFont font = LyricFont(QStringLiteral("DejaVu Sans"), 40, 0);
    const QPainterPath measured = LyricPath(QStringLiteral("Some words"), font, QPointF(6, 6));
    const OutlineCoverage coverage = MeasureOutlines(passesOf(measured, Qt::white, true));
    ASSERT_FALSE(coverage.isNull());
    const QPainterPath otherText = LyricPath(QStringLiteral("Some wards"), font, QPointF(6, 6));
    const QPainterPath halfPixel = measured.translated(0.5, 0);
    struct Case {
        const char* name;
        const QPainterPath* path;
        std::function<void(QPainter&)> set;
        int passes;
        bool soft;
    };
    const Case cases[] = {
        {"another text", &otherText, [](QPainter&) {}, 6, true},
        {"moved by half a pixel", &halfPixel, [](QPainter&) {}, 6, true},
        {"other pens", &measured, [](QPainter&) {}, 6, false},
        {"fewer passes", &measured, [](QPainter&) {}, 5, true},
        {"a transform", &measured, [](QPainter& p) { p.translate(10, 0); }, 6, true},
        {"a clip", &measured, [](QPainter& p) { p.setClipRect(0, 0, 100, 100); }, 6, true},
        {"half opacity", &measured, [](QPainter& p) { p.setOpacity(0.5); }, 6, true},
        {"another composition", &measured, [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Plus); }, 6,
         true},
        {"not antialiased", &measured, [](QPainter& p) { p.setRenderHint(QPainter::Antialiasing, false); }, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage canvas = transparent(400, 80);
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        c.set(p);
        EXPECT_FALSE(StrokeOutlinesFrom(p, passesOf(*c.path, QColor(0, 0, 0, 158), c.soft, c.passes), coverage));
        p.end();
        EXPECT_EQ(differing(canvas, transparent(400, 80)), 0);
    }
    // Nor is an outline measured whose passes would take more memory than the
    // outline itself is worth: a hundred passes of a line a thousand pixels high.
    const QPainterPath huge = LyricPath(QStringLiteral("Huge"), LyricFont(QStringLiteral("DejaVu Sans"), 1000, 0), {});
    EXPECT_TRUE(MeasureOutlines(passesOf(huge, Qt::white, true, 100)).isNull());
    EXPECT_FALSE(MeasureOutlines(passesOf(huge, Qt::white, true, 3)).isNull());
    // Nor onto a picture that is not premultiplied.
    QImage opaque(400, 80, QImage::Format_RGB32);
    opaque.fill(Qt::black);
    QPainter p(&opaque);
    p.setRenderHint(QPainter::Antialiasing);
    EXPECT_FALSE(StrokeOutlinesFrom(p, passesOf(measured, QColor(0, 0, 0, 158), true), coverage));
}

// A karaoke line alone on its layer takes its outline from the coverage
// measured for its sung colours: the pixels of stroking it, up to the
// stroker's rounding. An outline of anything else is not used.
TEST(DrawKaraokeFrame, ALineAloneTakesItsOutlineFromItsSungOutline) {
    const QString family = QStringLiteral("DejaVu Sans");
    const QString text = QStringLiteral("Sung over 日本語"), other = QStringLiteral("Sung over 日本人");
    const int size = 28, w = 640, h = 360;
    // The premultiplied bytes' largest difference, and on how many pixels.
    auto compareBytes = [](const QImage& a, const QImage& b, int& largest) {
        int count = 0;
        largest = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const uint32_t p = reinterpret_cast<const uint32_t*>(a.constScanLine(y))[x];
                const uint32_t q = reinterpret_cast<const uint32_t*>(b.constScanLine(y))[x];
                if (p == q) continue;
                ++count;
                for (int s = 0; s < 32; s += 8)
                    largest = std::max(largest, std::abs(int((p >> s) & 255) - int((q >> s) & 255)));
            }
        return count;
    };
    for (const bool lower : {false, true})
        for (const int shadowMode : {0, 1}) {
            SCOPED_TRACE(testing::Message() << (lower ? "lower" : "upper") << ", shadow mode " << shadowMode);
            auto draw = [&](const KaraokeSungOutline* outline, const QString& upperText, const QString& lowerText) {
                QImage canvas = transparent(w, h);
                QPainter p(&canvas);
                KaraokeWipeState wipe;
                DrawKaraokeFrame(p, wipe, QString(), upperText, lowerText, QString(), QString(), family, w, h, size, 1,
                                 shadowMode, 6, 0x202020, 0x00FFFF, 0xFF00FF, 0, 0, 0, 100, 0, 0, outline);
                return canvas;
            };
            const QString upper = lower ? QString() : text, lowerText = lower ? text : QString();
            const QString digit = lower ? QStringLiteral("1") : QStringLiteral("0");
            const KaraokeSungOutline own = DrawKaraokeSungOutline(digit + text, family, size, 1, shadowMode, 6, 0xFFFFFF, 100);
            const KaraokeSungOutline another = DrawKaraokeSungOutline(digit + other, family, size, 1, shadowMode, 6, 0xFFFFFF, 100);
            ASSERT_FALSE(own.coverage.isNull());
            const QImage want = draw(nullptr, upper, lowerText);
            int largest = 0;
            const int off = compareBytes(want, draw(&own, upper, lowerText), largest);
            EXPECT_LE(largest, 2);
            EXPECT_LE(off * 100, compareBytes(want, transparent(w, h), largest)) << off << " pixels differ";
            EXPECT_TRUE(draw(&another, upper, lowerText) == want);
            // Both lines at once: stroked as ever.
            EXPECT_TRUE(draw(&own, text, text) == draw(nullptr, text, text));
        }
}
