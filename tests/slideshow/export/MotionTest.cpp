#include "slideshow/export/Motion.h"

#include <QPainter>
#include <gtest/gtest.h>
#include <cmath>

namespace {

QImage solid(int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

bool isRed(QRgb p) { return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60; }

void expectRect(const QRectF& got, const QRectF& want) {
    EXPECT_NEAR(got.x(), want.x(), 1e-9);
    EXPECT_NEAR(got.y(), want.y(), 1e-9);
    EXPECT_NEAR(got.width(), want.width(), 1e-9);
    EXPECT_NEAR(got.height(), want.height(), 1e-9);
}

TEST(MotionWindows, FittedRectangle) {
    struct Case {
        const char* name;
        int W, H, w, h;
        QRect expected;
    };
    const Case cases[] = {
        {"4:3 into 16:9", 1280, 720, 4000, 3000, {160, 0, 960, 720}},
        {"same shape", 1280, 720, 1920, 1080, {0, 0, 1280, 720}},
        {"wider than the frame", 1280, 720, 4000, 1000, {0, 200, 1280, 320}},
        {"odd fitted width: offset from its even part", 1280, 720, 1001, 600, {40, 0, 1201, 720}},
        {"empty picture", 1280, 720, 0, 600, {}},
        {"empty frame", 0, 720, 100, 100, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Motion::fittedRectangle(c.W, c.H, c.w, c.h), c.expected);
    }
}

TEST(MotionWindows, ZoomCutOverTransitionAndDisplay) {
    // A 25-frame transition and a 75-frame display: PERate 3.
    struct Case {
        const char* name;
        bool transition, push;
        double p;
        int T;
        double q;
    };
    const Case cases[] = {
        {"push, first transition frame", true, true, 0, 25, 0.0},
        {"push, last transition frame", true, true, 24, 25, 0.0192},
        {"push, first display frame", false, true, 1, 75, 0.02 + 1.0 / 750},
        {"push, 74th display frame", false, true, 74, 75, 0.02 + 74.0 / 750},
        {"pull, start state", true, false, 75, 0, 0.1},
        {"push, start state", true, true, 75, 0, 0.1},
        {"pull, first transition frame", true, false, 25, 25, 0.1 + 1.0 / 30},
        {"pull, last transition frame", true, false, 1, 25, 0.1 + 1.0 / 750},
        {"pull, first display frame", false, false, 74, 75, 74.0 / 750},
        {"pull, end of display", false, false, 0, 75, 0.0},
        {"display of no length", false, true, 5, 0, 0.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double q = c.transition ? Motion::zoomTransitionCut(c.push, c.p, c.T, 3.0)
                                      : Motion::zoomDisplayCut(c.push, c.p, c.T);
        EXPECT_NEAR(q, c.q, 1e-12);
    }
    EXPECT_NEAR(Motion::zoomTransitionCut(false, 25, 25, 0.0), 0.2, 1e-12) << "a zero rate cannot divide by zero";
}

TEST(MotionWindows, ZoomWindowByDirection) {
    const int w = 4000, h = 3000;  // q = 0.1 cuts 400 x 300
    const QPointF corners[] = {{0, 0},     {0, 300},   {400, 300}, {400, 0},  {200, 150},
                               {0, 150},   {200, 300}, {400, 150}, {200, 0}};
    for (int d = 0; d <= 8; ++d) {
        SCOPED_TRACE(d);
        expectRect(Motion::zoomWindow(0.1, d, w, h), QRectF(corners[d], QSizeF(3600, 2700)));
    }
    // A pull much longer than its display would ask for no window at all.
    const QRectF tiny = Motion::zoomWindow(1.2, 4, w, h);
    EXPECT_GT(tiny.width(), 0);
    EXPECT_GT(tiny.height(), 0);
}

TEST(MotionWindows, PanWindowByDirectionAndPhase) {
    // 4000 x 3000 into 1280 x 720 is narrower than the frame; 1920 x 1080 is as wide.
    const int T = 75, E = 25;
    struct Case {
        const char* name;
        int direction;
        double p;
        bool transition, wide;
        int w, h;
        QPointF corner;
    };
    const Case cases[] = {
        {"left, display start", 2, 0, false, false, 4000, 3000, {0, 150}},
        {"left, mid display", 2, 37.5, false, false, 4000, 3000, {200, 150}},
        {"left, display end", 2, 75, false, false, 4000, 3000, {400, 150}},
        {"left, transition start", 2, 0, true, false, 4000, 3000, {-4000.0 * 25 / 750, 150}},
        {"left, transition end", 2, 25, true, false, 4000, 3000, {0, 150}},
        {"right, display start", 6, 0, false, false, 4000, 3000, {400, 150}},
        {"right, transition start", 6, 0, true, false, 4000, 3000, {400 + 4000.0 * 25 / 750, 150}},
        {"top-left, narrow: from the width", 1, 75, false, false, 4000, 3000, {400, 400}},
        {"top-left, wide: from the height", 1, 75, false, true, 1920, 1080, {108, 108}},
        {"bottom-right, wide", 5, 0, false, true, 1920, 1080, {108, 108}},
        {"bottom-left: height for both", 3, 75, false, false, 4000, 3000, {300, 0}},
        {"bottom", 4, 0, false, false, 4000, 3000, {200, 300}},
        {"top-right", 7, 0, false, false, 4000, 3000, {300, 0}},
        {"top", 8, 75, false, false, 4000, 3000, {200, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto window = Motion::panWindow(c.direction, c.p, T, E, c.transition, c.wide, c.w, c.h);
        ASSERT_TRUE(window);
        expectRect(*window, QRectF(c.corner, QSizeF(0.9 * c.w, 0.9 * c.h)));
    }
    EXPECT_FALSE(Motion::panWindow(0, 10, T, E, false, true, 4000, 3000));
    EXPECT_FALSE(Motion::panWindow(9, 10, T, E, false, true, 4000, 3000));
}

TEST(DrawImageRegion, DrawsOnlyThePartOfTheWindowInsideThePicture) {
    struct Case {
        const char* name;
        QRectF source;
        QRect red;  // what the destination shows of the picture
    };
    const Case cases[] = {
        {"whole picture", {0, 0, 10, 10}, {0, 0, 20, 20}},
        {"half outside on the left", {-5, 0, 10, 10}, {10, 0, 10, 20}},
        {"half outside at the bottom", {0, 5, 10, 10}, {0, 0, 20, 10}},
        {"entirely outside", {20, 20, 10, 10}, {}},
        {"empty window", {0, 0, 0, 10}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage dest = solid(20, 20, Qt::green);
        DrawImageRegion(dest, solid(10, 10, Qt::red), QRectF(0, 0, 20, 20), c.source);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const QRgb p = dest.pixel(x, y);
                ASSERT_EQ(isRed(p), c.red.contains(x, y)) << x << "," << y;
                if (!c.red.contains(x, y)) {
                    ASSERT_EQ(p, QColor(Qt::green).rgb()) << "untouched " << x << "," << y;
                }
            }
    }
}

// A frame taller than the bands it is drawn in, against one smooth draw of the
// whole target: the same pixels, wherever the band borders cut the picture.
TEST(DrawImageRegion, BandsGiveThePixelsOfOneDraw) {
    QImage picture(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) row[x] = qRgb(x * 7 + y * 3, (x ^ y) * 5, x * y / 40);
    }
    struct Case {
        const char* name;
        QRectF dest, source;
        QRectF target, inside;  // what one draw is given for the same result
        QImage::Format format;
    };
    const Case cases[] = {
        {"reduced", {20, 0, 200, 150}, {10.5, 7.25, 270.3, 180.1}, {20, 0, 200, 150}, {10.5, 7.25, 270.3, 180.1},
         QImage::Format_RGB32},
        {"enlarged, fractional edges", {3.4, 5.6, 230.7, 141.2}, {100.2, 50.9, 80.3, 49.6},
         {3.4, 5.6, 230.7, 141.2}, {100.2, 50.9, 80.3, 49.6}, QImage::Format_RGB32},
        {"beyond the frame's bottom", {0, 60, 240, 160}, {0, 0, 300, 200}, {0, 60, 240, 160}, {0, 0, 300, 200},
         QImage::Format_ARGB32_Premultiplied},
        {"window half outside the picture", {0, 0, 240, 150}, {-150, 0, 300, 200}, {120, 0, 120, 150},
         {0, 0, 150, 200}, QImage::Format_RGB32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage banded(240, 150, c.format);
        banded.fill(Qt::green);
        QImage whole = banded;
        DrawImageRegion(banded, picture, c.dest, c.source);
        QPainter p(&whole);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(c.target, picture, c.inside);
        p.end();
        EXPECT_EQ(banded, whole);
    }
}

TEST(PictureMotion, PaintsTheBackgroundWhereThePictureLeavesTheFrame) {
    const QRgb green = QColor(Qt::green).rgb(), blue = QColor(Qt::blue).rgb(), black = qRgb(0, 0, 0);
    struct Case {
        const char* name;
        QSize picture;
        bool background, pan, transition;
        int direction;
        QRgb leftEdge;  // pixel (0, 18) afterwards
    };
    const Case cases[] = {
        {"4:3 into 16:9: background in the bands", {40, 30}, true, false, false, 4, blue},
        {"4:3 into 16:9 without background: black bands", {40, 30}, false, false, false, 4, black},
        {"same shape: nothing painted first", {64, 36}, true, false, false, 4, 0},
        {"same shape, pan window outside the picture", {64, 36}, true, true, true, 2, blue},
        {"same shape, pan direction 0: nothing at all", {64, 36}, true, true, false, 0, green},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureMotion motion;
        motion.setSource(solid(c.picture.width(), c.picture.height(), Qt::red));
        motion.FEffectRepeats = 25;
        motion.PERate = 3;
        motion.BackgroundEnabled = c.background;
        motion.BackgroundBitmap = solid(64, 36, Qt::blue);
        QImage dest = solid(64, 36, Qt::green);  // the previous frame
        if (c.pan) {
            motion.PanFrame(dest, 75, 0, c.direction, c.transition);
        } else {
            motion.ZoomDisplayFrame(true, dest, 10, 75, c.direction);
        }
        const QRgb edge = dest.pixel(0, 18);
        if (c.leftEdge == 0) {
            EXPECT_TRUE(isRed(edge));
        } else {
            EXPECT_EQ(edge, c.leftEdge);
        }
        if (c.direction != 0) {
            EXPECT_TRUE(isRed(dest.pixel(32, 18)));
        }
    }
}

TEST(PictureMotion, ReducedCopyShowsTheSameWindowAsTheFullPicture) {
    // A picture much larger than the frame is drawn from a reduced copy; the
    // frame must match drawing straight from the full picture.
    const int w = 2000, h = 1500;
    QImage picture(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < w; ++x) row[x] = qRgb(x * 255 / w, y * 255 / h, (x / 100 + y / 100) % 2 ? 255 : 0);
    }
    PictureMotion motion;
    motion.setSource(picture);
    struct Case {
        const char* name;
        bool pan;
        int direction;
    };
    for (const Case& c : {Case{"push to the bottom-right", false, 2}, Case{"pan to the left", true, 2}}) {
        SCOPED_TRACE(c.name);
        QImage frame = solid(160, 90, Qt::black);
        QImage reference = frame;
        std::optional<QRectF> window;
        if (c.pan) {
            motion.PanFrame(frame, 75, 30, c.direction, false);
            window = Motion::panWindow(c.direction, 30, 75, 1, false, false, w, h);
        } else {
            motion.ZoomDisplayFrame(true, frame, 30, 75, c.direction);
            window = Motion::zoomWindow(Motion::zoomDisplayCut(true, 30, 75), c.direction, w, h);
        }
        DrawImageRegion(reference, picture, QRectF(Motion::fittedRectangle(160, 90, w, h)), *window);
        double total = 0;
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 160; ++x) {
                const QRgb a = frame.pixel(x, y), b = reference.pixel(x, y);
                total += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b));
            }
        EXPECT_LT(total / (160 * 90 * 2), 1.0);
    }
}

TEST(PictureMotion, NoPictureGivesTheBackgroundOnly) {
    PictureMotion motion;
    QImage dest = solid(16, 9, Qt::green);
    motion.ZoomTransitionFrame(false, dest, 3, 10, 4);
    EXPECT_EQ(dest, solid(16, 9, Qt::black));
    QImage none;
    motion.PanFrame(none, 10, 3, 2, true);
    EXPECT_TRUE(none.isNull());
}

}  // namespace
