#include "slideshow/lyrics/LyricDrawing.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

const QString kFont = QStringLiteral("DejaVu Sans");
constexpr int kRed = 0x0000FF;  // 0x00BBGGRR
constexpr int kBlue = 0xFF0000;
constexpr int kGreen = 0x00FF00;
constexpr int kWhite = 0xFFFFFF;

QImage black(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::black);
    return img;
}

template <typename Pred>
QRect boxOf(const QImage& img, Pred pred) {
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (pred(img.pixel(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

bool lit(QRgb p) { return qRed(p) + qGreen(p) + qBlue(p) > 60; }

struct LrcArgs {
    QString text = QStringLiteral("Hlg");
    int size = 30, style = 0, shadowMode = 1, shadow = 0, position = 0;
    int from = kWhite, to = kWhite, shadowColour = kRed;
    uint8_t direction = 0, alpha = 100;
};

QImage drawLrc(const LrcArgs& a, int w = 400, int h = 300) {
    QImage img = black(w, h);
    QPainter p(&img);
    DrawLrcLine(p, a.text, kFont, w, h, a.size, a.style, a.shadowMode, a.shadow, a.position, a.from, a.to,
                a.shadowColour, a.direction, a.alpha);
    p.end();
    return img;
}

TEST(DrawLrcLine, PlacesTheLineAtItsPosition) {
    const int W = 400, H = 300, S = 30;
    const QRect b = LyricBounds(LyricPath(QStringLiteral("Hlg"), LyricFont(kFont, S, 0), QPointF(0, 0)));
    ASSERT_GT(b.width(), 0);
    const int cx = (W - b.width()) / 2 - b.left(), rx = W - b.width() - 2 * b.left();
    const int by = H - b.height() - S, my = (H - b.height()) / 2 - b.top(), ty = S;
    struct Case {
        int position;
        int x, y;  // origin of the line's layout box
    };
    const Case cases[] = {{0, cx, by}, {1, 0, by}, {2, rx, by}, {3, cx, my}, {4, 0, my}, {5, rx, my},
                          {6, cx, ty}, {7, 0, ty}, {8, rx, ty}, {9, cx, my}, {10, 0, 0}, {-1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        LrcArgs a;
        a.position = c.position;
        const QRect box = boxOf(drawLrc(a, W, H), lit);
        ASSERT_FALSE(box.isEmpty());
        EXPECT_NEAR(box.left(), c.x + b.left(), 2);
        EXPECT_NEAR(box.top(), c.y + b.top(), 2);
        EXPECT_NEAR(box.width(), b.width(), 2);
    }
    // The centre and bottom placements, in plain pixels.
    LrcArgs a;
    const QRect bottom = boxOf(drawLrc(a, W, H), lit);
    EXPECT_NEAR(bottom.center().x(), W / 2, 2);
    a.position = 3;
    const QRect centre = boxOf(drawLrc(a, W, H), lit);
    EXPECT_NEAR(centre.center().y(), H / 2, 2);
}

// Average share of red in the red+blue of the lit pixels inside a region.
double redShare(const QImage& img, const QRect& region) {
    double red = 0, blue = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (!lit(p)) continue;
            red += qRed(p);
            blue += qBlue(p);
        }
    return red + blue > 0 ? red / (red + blue) : -1;
}

TEST(DrawLrcLine, GradientRunsFromTheStartColourInItsDirection) {
    struct Case {
        uint8_t direction;
        // Quadrants (0 upper left, 1 upper right, 2 lower left, 3 lower right)
        // where the start and the end colour lie.
        int startQuadrant, endQuadrant;
    };
    const Case cases[] = {{0, 0, 2}, {0, 1, 3}, {1, 0, 1}, {1, 2, 3}, {2, 0, 3}, {3, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.direction));
        LrcArgs a;
        a.text = QStringLiteral("MMMMMMMM");
        a.size = 60;
        a.style = 1;
        a.position = 3;
        a.from = kRed;
        a.to = kBlue;
        a.direction = c.direction;
        const QImage img = drawLrc(a, 600, 200);
        const QRect box = boxOf(img, lit);
        ASSERT_FALSE(box.isEmpty());
        const QPoint mid = box.center();
        const QRect quadrants[] = {QRect(box.topLeft(), mid), QRect(QPoint(mid.x(), box.top()), QPoint(box.right(), mid.y())),
                                   QRect(QPoint(box.left(), mid.y()), QPoint(mid.x(), box.bottom())),
                                   QRect(mid, box.bottomRight())};
        EXPECT_GT(redShare(img, quadrants[c.startQuadrant]), 0.5);
        EXPECT_LT(redShare(img, quadrants[c.endQuadrant]), 0.5);
    }
}

TEST(DrawLrcLine, OutlineOnlyWithAStrokeAndPassesByMode) {
    // Direction 4 leaves the text unfilled: what shows is the outline alone.
    auto outlineOnly = [](int shadow, int mode) {
        LrcArgs a;
        a.text = QStringLiteral("Hello");
        a.size = 40;
        a.position = 3;
        a.from = a.to = kGreen;
        a.direction = 4;
        a.shadow = shadow;
        a.shadowMode = mode;
        return drawLrc(a);
    };
    const QImage none = outlineOnly(0, 1);
    EXPECT_EQ(none, black(400, 300)) << "no fill and no outline draw nothing";

    int litCount[2] = {0, 0};
    int64_t redSum[2] = {0, 0};
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        const QImage img = outlineOnly(4, mode);
        int maxRed = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = img.pixel(x, y);
                EXPECT_EQ(qGreen(p), 0);
                EXPECT_EQ(qBlue(p), 0);
                if (qRed(p) > 0) ++litCount[mode];
                redSum[mode] += qRed(p);
                maxRed = std::max(maxRed, qRed(p));
            }
        EXPECT_GT(litCount[mode], 0);
        // The outline is drawn at 62 % of the opacity per pass: four passes
        // over one another stay short of full red.
        EXPECT_LT(maxRed, 255);
        EXPECT_GT(maxRed, 150);
    }
    // Both reach as far as the widest pass; solid passes are all that wide and
    // lay more colour toward the edge than soft ones growing from 1.
    EXPECT_EQ(litCount[1], litCount[0]);
    EXPECT_GT(redSum[1], redSum[0] * 11 / 10);

    LrcArgs filled;
    filled.text = QStringLiteral("Hello");
    filled.size = 40;
    filled.position = 3;
    filled.from = filled.to = kGreen;
    filled.shadow = 4;
    const QImage both = drawLrc(filled);
    EXPECT_TRUE(boxOf(both, [](QRgb p) { return qGreen(p) > 200 && qRed(p) < 30; }).isValid());
}

TEST(DrawLrcLine, AlphaScalesTheFill) {
    struct Case {
        uint8_t alpha;
        int maxValue;  // brightest channel of white text over black
    };
    const Case cases[] = {{100, 255}, {50, 127}, {20, 51}, {0, 0}, {200, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.alpha));
        LrcArgs a;
        a.text = QStringLiteral("MMM");
        a.size = 60;
        a.style = 1;
        a.position = 3;
        a.alpha = c.alpha;
        const QImage img = drawLrc(a);
        int maxValue = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) maxValue = std::max(maxValue, qRed(img.pixel(x, y)));
        EXPECT_NEAR(maxValue, c.maxValue, 2);
    }
}

// A line wider than the frame is drawn at the largest size that leaves a
// margin of a fortieth of the width (at least 4 pixels) at each side, the
// outline passes counted in; one size larger would not fit.
TEST(DrawLrcLine, AWideLineTakesTheLargestSizeThatLeavesAMarginAtEachSide) {
    struct Case {
        const char* text;
        int width, shadow;
    };
    const Case cases[] = {
        {"The quick brown fox jumps over the lazy dog", 400, 0},
        {"The quick brown fox jumps over the lazy dog", 400, 3},
        {"Pack my box with five dozen liquor jugs, then seven more", 1280, 0},
        {"Sphinx of black quartz, judge my vow, again and again", 720, 2},
        {"Jackdaws love my big sphinx of quartz", 160, 1},
    };
    const int asked = 120;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SCOPED_TRACE(c.width);
        const QString text = QString::fromLatin1(c.text);
        const int room = c.width - 2 * std::max(4, c.width / 40) - c.shadow;
        const auto width = [&](int size) { return LyricBounds(LyricPath(text, LyricFont(kFont, size, 0), {0, 0})).width(); };
        ASSERT_GT(width(asked), room) << "the case is meant to be too wide";
        int largest = 1;
        while (width(largest + 1) <= room) ++largest;
        EXPECT_EQ(FitLrcSize(text, kFont, asked, 0, c.shadow, c.width), largest);

        LrcArgs a;
        a.text = text;
        a.shadow = c.shadow;
        a.size = asked;
        const QImage shrunk = drawLrc(a, c.width, 300);
        a.size = largest;
        EXPECT_TRUE(shrunk == drawLrc(a, c.width, 300)) << "drawn at the size found";
    }
}

// The fit on its boundary, for both kinds of line: a room exactly as wide as
// the line at a size takes that size, a room one pixel narrower does not, and
// a line one size too large for its room is drawn at the size just below.
TEST(FitLyricSize, TheBoundaryOfTheRoomAndTheSizeJustBelow) {
    const QString text = QStringLiteral("Sphinx of black quartz");
    const auto textWidth = [&](int size) {
        return LyricBounds(LyricPath(text, LyricFont(kFont, size, 0), {0, 0})).width();
    };
    const auto margin = [](int width) { return std::max(4, width / 40); };
    const int outline = 2;
    struct Kind {
        const char* name;
        std::function<int(int asked, int width)> fit;
        std::function<int(int size, int width)> slack;  // room left at size; negative: does not fit
    };
    const Kind kinds[] = {
        {"LRC line", [&](int asked, int width) { return FitLrcSize(text, kFont, asked, 0, outline, width); },
         [&](int size, int width) { return width - 2 * margin(width) - outline - textWidth(size); }},
        {"karaoke line",
         [&](int asked, int width) { return FitKaraokeSize(text, kFont, asked, 0, outline, width); },
         [&](int size, int width) {
             // Beside the line: 5 sizes on wide pictures, 3 on narrower ones, else 1.5.
             const int side = 30 * size < width ? 5 * size : 20 * size < width ? 3 * size : size * 3 / 2;
             return width - margin(width) - outline - side - textWidth(size);
         }},
    };
    for (const Kind& k : kinds) {
        for (int size : {17, 24, 40}) {
            SCOPED_TRACE(testing::Message() << k.name << " at " << size);
            // The width whose room holds the line at size exactly, where one pixel less leaves one pixel too few.
            int exact = 0;
            for (int w = textWidth(size); w < 40 * size && !exact; ++w)
                if (k.slack(size, w) == 0 && k.slack(size, w - 1) == -1) exact = w;
            ASSERT_GT(exact, 0);
            ASSERT_LT(k.slack(size + 1, exact), 0) << "one size larger must not fit";
            const auto largestBelow = [&](int width) {
                int s = size - 1;
                while (s > 1 && k.slack(s, width) < 0) --s;
                return s;
            };
            const struct {
                const char* name;
                int asked, width, expected;
            } cases[] = {
                {"room exactly wide enough", size, exact, size},
                {"room one pixel too narrow", size, exact - 1, largestBelow(exact - 1)},
                {"asked one size larger", size + 1, exact, size},
                {"one size larger, room one pixel too narrow", size + 1, exact - 1, largestBelow(exact - 1)},
            };
            for (const auto& c : cases) {
                SCOPED_TRACE(c.name);
                EXPECT_EQ(k.fit(c.asked, c.width), c.expected);
            }
        }
    }
}

TEST(DrawLrcLine, NothingForAnEmptyTextOrAnUnusableSize) {
    for (int size : {0, -5, 5000}) {
        SCOPED_TRACE(size);
        LrcArgs a;
        a.size = size;
        a.shadow = 3;
        EXPECT_EQ(drawLrc(a), black(400, 300));
    }
    LrcArgs a;
    a.text.clear();
    a.shadow = 3;
    EXPECT_EQ(drawLrc(a), black(400, 300));
}

// ---- karaoke lookup --------------------------------------------------------

KaraokeTables sampleTables() {
    KaraokeTables t;
    t.CountdownList = {QStringLiteral("●●"), QStringLiteral("●"), QString()};
    t.CountdownTimes = {1000000, 2000000, 3000000};
    t.UpperLineList = {QStringLiteral("ab cd"), QString()};
    t.UpperLineTimes = {1000000, 8000000};
    t.LowerLineList = {QStringLiteral("ef")};
    t.LowerLineTimes = {1000000};
    t.SungTextList = {QStringLiteral("0ab "), QStringLiteral("0ab cd"), QStringLiteral("0")};
    t.SungTextTimes = {3000000, 4000000, 6000000};
    return t;
}

TEST(FindKaraokeTexts, WalksTheTablesForwardAsTimeGoesOn) {
    struct Step {
        int64_t T;
        const char* countdown;
        const char* upper;
        const char* lower;
        const char* sung;
        const char* next;
        int64_t elapsed, duration;
    };
    // Calls in order: the scan positions carry over from one step to the next.
    const Step steps[] = {
        {-5, "", "", "", "", "", 0, 0},                       // before everything; negative counts as 0
        {1000000, "", "", "", "", "", 0, 0},                  // shown only strictly after their time
        {1500000, "●●", "ab cd", "ef", "", "", 0, 0},
        {2500000, "●", "ab cd", "ef", "", "", 0, 0},          // moves on and shows the next mark at once
        {3000000, "", "ab cd", "ef", "0ab ", "0ab cd", 0, 1000000},  // the empty mark; sung from its time
        {3500000, "", "ab cd", "ef", "0ab ", "0ab cd", 500000, 1000000},
        {4000000, "", "ab cd", "ef", "0ab cd", "0", 0, 1000000},     // duration of the unit just left
        {5000000, "", "ab cd", "ef", "0ab cd", "0", 1000000, 2000000},
        {6500000, "", "ab cd", "ef", "0", "", 500000, 2000000},      // moved onto the last entry
        {7000000, "", "ab cd", "ef", "0", "0", 1000000, 5000000},    // the last entry itself
        {8000000, "", "ab cd", "ef", "0", "0", 2000000, 5000000},    // shown up to the next entry's time
        {8000001, "", "", "ef", "0", "0", 2000001, 5000000},         // then the next entry (empty) at once
        {8500000, "", "", "ef", "0", "0", 2500000, 5000000},
    };
    KaraokeTables tables = sampleTables();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.T);
        const KaraokeTexts k = FindKaraokeTexts(tables, s.T);
        EXPECT_EQ(k.Countdown, QString::fromUtf8(s.countdown));
        EXPECT_EQ(k.UpperLine, QString::fromUtf8(s.upper));
        EXPECT_EQ(k.LowerLine, QString::fromUtf8(s.lower));
        EXPECT_EQ(k.SungText, QString::fromUtf8(s.sung));
        EXPECT_EQ(k.NextSungText, QString::fromUtf8(s.next));
        EXPECT_EQ(k.Elapsed, s.elapsed);
        EXPECT_EQ(k.Duration, s.duration);
    }
}

TEST(FindKaraokeTexts, LastCountdownMarkGoesOneSecondAfterItsTime) {
    KaraokeTables tables = sampleTables();
    tables.CountdownList = {QStringLiteral("●")};
    tables.CountdownTimes = {1000000};
    EXPECT_EQ(FindKaraokeTexts(tables, 2000000).Countdown, QStringLiteral("●"));
    EXPECT_EQ(FindKaraokeTexts(tables, 2000001).Countdown, QString());
}

TEST(FindKaraokeTexts, NothingWithoutSungTextsOrWithUnevenTables) {
    KaraokeTables tables = sampleTables();
    tables.SungTextList.clear();
    tables.SungTextTimes.clear();
    EXPECT_TRUE(FindKaraokeTexts(tables, 1500000).UpperLine.isEmpty());

    // Texts without times (a damaged table) are never read past the times.
    KaraokeTables uneven = sampleTables();
    uneven.UpperLineTimes.clear();
    uneven.SungTextTimes.resize(1);
    const KaraokeTexts k = FindKaraokeTexts(uneven, 9000000);
    EXPECT_TRUE(k.UpperLine.isEmpty());
    EXPECT_EQ(k.SungText, QStringLiteral("0ab "));
    EXPECT_EQ(k.Duration, 5000000);
}

// ---- karaoke drawing -------------------------------------------------------

TEST(DrawKaraokeFrame, MarginBesideTheLinesFollowsThePictureWidth) {
    struct Case {
        int width, size, margin;
    };
    // 30 * S < W: 5 S; else 20 * S < W: 3 S; else 1.5 S.
    const Case cases[] = {{1280, 40, 200}, {1200, 40, 120}, {1100, 40, 120}, {800, 40, 60}, {500, 20, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        QImage img = black(c.width, 400);
        KaraokeWipeState wipe;
        QPainter p(&img);
        DrawKaraokeFrame(p, wipe, QString(), QStringLiteral("Hab"), QStringLiteral("Hcd"), QStringLiteral("0Ha"),
                         QStringLiteral("0Hab"), kFont, c.width, 400, c.size, 0, 1, 0, 0, kWhite, kWhite, kRed, kRed,
                         0, 100, 1000000, 0);
        p.end();
        const QRect upper = boxOf(img.copy(0, 0, c.width, 400 - 2 * c.size), lit);
        const QRect all = boxOf(img, lit);
        ASSERT_FALSE(upper.isEmpty());
        EXPECT_NEAR(upper.left(), c.margin, 2);
        const QRect l0 = LyricBounds(LyricPath(QStringLiteral("Hcd"), LyricFont(kFont, c.size, 0), {0, 0}));
        EXPECT_NEAR(all.right() + 1, c.width - c.margin + l0.left(), 2);
        const QRect u0 = LyricBounds(LyricPath(QStringLiteral("Hab"), LyricFont(kFont, c.size, 0), {0, 0}));
        EXPECT_EQ(wipe.WipeRect.left, c.margin - u0.left()) << "the wipe starts at the upper line's origin";
    }
}

TEST(DrawKaraokeFrame, WipeAdvancesFromThePreviousSungWidthToTheCurrentOne) {
    const QFont font = LyricFont(kFont, 40, 0);
    const double wA = LyricBounds(LyricPath(QStringLiteral("Ha"), font, {0, 0})).width();
    const double wAB = LyricBounds(LyricPath(QStringLiteral("Hab"), font, {0, 0})).width();
    const int n = 4;
    struct Step {
        const char* sung;
        const char* next;
        int64_t elapsed, duration;
        double width;  // expected wipe width without the outline on both sides
    };
    const Step steps[] = {
        {"0Ha", "0Hab", 500000, 1000000, 1 + 0.5 * (wA - 1)},  // from the starting width 1
        {"0Hab", "0Habc", 0, 1000000, wA},
        {"0Hab", "0Habc", 250000, 1000000, wA + 0.25 * (wAB - wA)},
        {"0Hab", "0", 1000000, 1000000, wAB + n},  // the line's last unit runs over its outline
        {"0Hab", "0Habc", 500000, 0, wAB},       // a unit without length is sung at once
    };
    KaraokeWipeState wipe;
    QImage img = black(1280, 400);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.sung + std::string(" ") + s.next);
        QPainter p(&img);
        DrawKaraokeFrame(p, wipe, QString(), QStringLiteral("Habc"), QString(), QString::fromUtf8(s.sung),
                         QString::fromUtf8(s.next), kFont, 1280, 400, 40, 0, 0, n, 0, kWhite, kWhite, kRed, kRed, 0,
                         100, s.duration, s.elapsed);
        EXPECT_EQ(wipe.WipeRect.width, int(s.width) + 2 * n);
    }
}

TEST(DrawKaraokeSungText, DrawsTheTextWithoutItsTrackDigitAtTheOutlineOffset) {
    QImage img = black(300, 100);
    QPainter p(&img);
    const QRect r = DrawKaraokeSungText(p, QStringLiteral("1Hab"), kFont, 40, 0, 1, 3, kBlue, kRed, kRed, 0, 100);
    p.end();
    const QRect expected = LyricBounds(LyricPath(QStringLiteral("Hab"), LyricFont(kFont, 40, 0), QPointF(3, 3)));
    EXPECT_EQ(r, expected);
    const QRect red = boxOf(img, [](QRgb q) { return qRed(q) > 200 && qBlue(q) < 60; });
    EXPECT_NEAR(red.left(), expected.left(), 2);
    EXPECT_NEAR(red.width(), expected.width(), 2);

    QImage untouched = black(300, 100);
    QPainter q(&untouched);
    DrawKaraokeSungText(q, QStringLiteral("1"), kFont, 40, 0, 1, 3, kBlue, kRed, kRed, 0, 100);
    q.end();
    EXPECT_EQ(untouched, black(300, 100)) << "the digit alone draws nothing";
}

}  // namespace

namespace {

TEST(DrawKaraokeFrame, CountdownMarksStandInYellowAboveTheUpperLine) {
    const int W = 800, H = 300, S = 40;
    auto draw = [&](const QString& countdown) {
        QImage img = black(W, H);
        KaraokeWipeState wipe;
        QPainter p(&img);
        DrawKaraokeFrame(p, wipe, countdown, QStringLiteral("Hab"), QString(), QStringLiteral("0H"),
                         QStringLiteral("0Ha"), kFont, W, H, S, 0, 1, 2, 0, kBlue, kBlue, kRed, kRed, 0, 100, 1000000,
                         0);
        return img;
    };
    const QImage without = draw(QString());
    const QImage with = draw(QStringLiteral("●●●"));
    const auto yellow = [](QRgb q) { return qRed(q) > 200 && qGreen(q) > 200 && qBlue(q) < 60; };
    EXPECT_FALSE(boxOf(without, yellow).isValid());
    const QRect marks = boxOf(with, yellow);
    const QRect line = boxOf(without, lit);
    ASSERT_TRUE(marks.isValid());
    EXPECT_LT(marks.bottom(), line.top()) << "the marks stand above the line";
    EXPECT_NEAR(marks.left(), line.left(), S / 2);
    // Three quarters of the line's size.
    const QRect one = LyricBounds(LyricPath(QStringLiteral("●●●"), LyricFont(kFont, S * 3 / 4, 0), {0, 0}));
    EXPECT_NEAR(marks.width(), one.width(), 3);
}

}  // namespace

// The default lyric face (Tahoma) is not installed here: Japanese and Latin
// lyrics are drawn in a sans face that covers them, not in a serif CJK face; a
// missing serif family falls back to a serif face.
TEST(LyricFont, MissingFamilyFallsBackToTheSameKindOfFace) {
    ASSERT_TRUE(QFontDatabase::hasFamily(QStringLiteral("Noto Sans CJK JP")) &&
                QFontDatabase::hasFamily(QStringLiteral("Noto Serif CJK JP")))
        << "fonts-noto-cjk is not installed (scripts/install-deps installs it)";
    if (QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) GTEST_SKIP() << "Tahoma is installed here";
    struct Case {
        const char* requested;
        const char* drawnAs;
        bool serif;
    };
    const Case cases[] = {
        {"Tahoma", "Noto Sans CJK JP", false},
        {"MS UI Gothic", "Noto Sans CJK JP", false},
        {"Times New Roman", "Noto Serif CJK JP", true},
        {"MS Mincho", "Noto Serif CJK JP", true},
    };
    auto draw = [](const QString& family) {
        LrcArgs a;
        a.text = QStringLiteral("僕は歌うAg");
        QImage img = black(400, 300);
        QPainter p(&img);
        DrawLrcLine(p, a.text, family, 400, 300, a.size, a.style, a.shadowMode, a.shadow, a.position, a.from, a.to,
                    a.shadowColour, a.direction, a.alpha);
        return img;
    };
    const QImage sans = draw(QStringLiteral("Noto Sans CJK JP"));
    const QImage serif = draw(QStringLiteral("Noto Serif CJK JP"));
    ASSERT_NE(sans, serif);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        EXPECT_EQ(LooksSerif(QString::fromUtf8(c.requested)), c.serif);
        EXPECT_EQ(QFontInfo(LyricFont(QString::fromUtf8(c.requested), 30, 0)).family(), QString::fromUtf8(c.drawnAs));
        EXPECT_EQ(draw(QString::fromUtf8(c.requested)), c.serif ? serif : sans);
    }
    // An installed family is used as it is.
    EXPECT_EQ(QFontInfo(LyricFont(kFont, 30, 0)).family(), kFont);
}
