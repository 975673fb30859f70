/*
 * Checks the geometry of the slideshow's picture motion and the drawing that copies a window of a
 * picture into a frame. Tables of worked numbers pin Motion's pure functions: fittedRectangle, the
 * zoom cuts, zoomWindow and panWindow. Each case is named through SCOPED_TRACE. DrawImageRegion is
 * compared pixel by pixel with a smooth QPainter draw (painterDraw) and with
 * effects::ResampleBilinear. The PictureMotion tests then rebuild whole expected frames from those
 * same functions plus DrawImageRegion, so a change to a window formula shows up both in its own
 * table and in the composed frames.
 */
#include "slideshow/export/Motion.h"

#include <QPainter>
#include <gtest/gtest.h>
#include <cmath>

#include "effects/Resample.h"

namespace {

// Opaque RGB32 image of one colour; solid colours reduce coverage checks to a colour test.
QImage solid(int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// Loose red test, leaving room for colours blended at the edges of a smoothed draw.
bool isRed(QRgb p) { return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60; }

// Compares each coordinate within 1e-9, so rectangles computed in floating point still match
// literals such as 4000.0 * 25 / 750.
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
    // Worked cases: 4000x3000 into 720 rows scales by 0.24 to 960 wide, centred at (1280 - 960) /
    // 2 = 160. 4000x1000 into 1280 columns scales by 0.32 to 320 rows at (720 - 320) / 2 = 200.
    // 1001x600 scales by 1.2 to 1201 columns, yet its offset 40 is that of 1200 columns. A zero
    // side in either picture or frame gives a null QRect.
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
    // With rate 3, a push ramps 0.02·p/T over the transition (24 of 25 gives 0.0192), then 0.02 +
    // p/750 over the display. A pull runs 0.1 + p/(25·3·10) = 0.1 + p/750 over the transition and
    // p/750 over the display, p counting down. T = 0 gives the start state 0.1 in both directions,
    // and a display of no length gives 0.02.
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
        // Only the transition cut takes the rate; the display cut depends on phase and length
        // alone.
        const double q = c.transition ? Motion::zoomTransitionCut(c.push, c.p, c.T, 3.0)
                                      : Motion::zoomDisplayCut(c.push, c.p, c.T);
        EXPECT_NEAR(q, c.q, 1e-12);
    }
    // The expected 0.2 equals 0.1 + 25/(25·1·10), what the pull formula gives at rate 1.
    EXPECT_NEAR(Motion::zoomTransitionCut(false, 25, 25, 0.0), 0.2, 1e-12) << "a zero rate cannot divide by zero";
}

TEST(MotionWindows, ZoomWindowByDirection) {
    const int w = 4000, h = 3000;  // q = 0.1 cuts 400 x 300
    // Window corners for directions 0 to 8. x is 0 for 0, 1 and 5, 200 for 4, 6 and 8, and 400 for
    // 2, 3 and 7. y is 0 for 0, 3 and 8, 150 for 4, 5 and 7, and 300 for 1, 2 and 6. The size
    // stays 3600 x 2700 throughout.
    const QPointF corners[] = {{0, 0},     {0, 300},   {400, 300}, {400, 0},  {200, 150},
                               {0, 150},   {200, 300}, {400, 150}, {200, 0}};
    for (int d = 0; d <= 8; ++d) {
        SCOPED_TRACE(d);
        expectRect(Motion::zoomWindow(0.1, d, w, h), QRectF(corners[d], QSizeF(3600, 2700)));
    }
    // A pull much longer than its display would ask for no window at all.
    const QRectF tiny = Motion::zoomWindow(1.2, 4, w, h);
    // q = 1.2 would cut 4800 from a 4000 width, more than the picture holds; the window must still
    // keep a positive size.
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
    // The window is 0.9 of the picture and the tenth left over is the travel. Leftward (2) moves x
    // from 0 to 400 linearly over the display (37.5 of 75 gives 200). Its transition starts E = 25
    // frames earlier at -4000·25/750, about -133.3, and reaches 0 at p = E. Right (6) mirrors it
    // from 400. Top-left takes the width's tenth for both axes on a narrow picture (400, 400) and
    // the height's on a wide one (0.1·1080 = 108). Bottom-left (3) and top-right (7) take the
    // height's 300 even on a narrow picture.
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
        // ASSERT_TRUE ends the test instead of dereferencing an empty optional.
        ASSERT_TRUE(window);
        expectRect(*window, QRectF(c.corner, QSizeF(0.9 * c.w, 0.9 * c.h)));
    }
    // Directions outside 1..8, here 0 and 9, give no window at all.
    EXPECT_FALSE(Motion::panWindow(0, 10, T, E, false, true, 4000, 3000));
    EXPECT_FALSE(Motion::panWindow(9, 10, T, E, false, true, 4000, 3000));
}

TEST(DrawImageRegion, DrawsOnlyThePartOfTheWindowInsideThePicture) {
    struct Case {
        const char* name;
        QRectF source;
        QRect red;  // what the destination shows of the picture
    };
    // The 10x10 picture drawn into 20x20 is doubled. A source shifted to x -5 puts the picture's
    // columns 0..5 on destination columns 10..19. A window wholly outside the picture, or of zero
    // width, paints nothing.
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
                // Redness must match the expected rectangle exactly: no blended edge may leak
                // outside it, and no pixel inside may fall below the threshold.
                ASSERT_EQ(isRed(p), c.red.contains(x, y)) << x << "," << y;
                if (!c.red.contains(x, y)) {
                    // Outside the red area the green must stay bit-identical, so parts of the
                    // window beyond the picture leave the destination untouched.
                    ASSERT_EQ(p, QColor(Qt::green).rgb()) << "untouched " << x << "," << y;
                }
            }
    }
}

// Test picture whose channels change from pixel to pixel, with alpha from 120 to 219. qRgba keeps
// only the low byte of each channel, so the larger sums wrap round. Converting to RGB32, the
// default, drops the alpha and gives an opaque picture.
QImage pattern(int w, int h, QImage::Format format = QImage::Format_RGB32) {
    QImage picture(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < w; ++x) row[x] = qRgba(x * 7 + y * 3, (x ^ y) * 5, x * y / 40, 120 + (x + y) % 100);
    }
    return picture.convertToFormat(format);
}

// One smooth draw of the painter, as the frames were drawn before the
// program's own resampler: the part of source inside the picture into the
// matching part of dest.
void painterDraw(QImage& frame, const QImage& picture, const QRectF& dest, const QRectF& source) {
    // Clips the window to the picture, then maps that part into dest at the same scale. For
    // example, source x -150 and width 300 into a dest 240 wide gives kx = 0.8 and inside 0..150,
    // so target starts at 150·0.8 = 120 and is 120 wide.
    const QRectF inside = source & QRectF(picture.rect());
    const double kx = dest.width() / source.width(), ky = dest.height() / source.height();
    const QRectF target(dest.x() + (inside.x() - source.x()) * kx, dest.y() + (inside.y() - source.y()) * ky,
                        inside.width() * kx, inside.height() * ky);
    QPainter p(&frame);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, picture, inside);
}

// A picture with transparency is still laid over the frame by the painter, in
// bands of rows on a tall frame: the same pixels as one draw, wherever the
// band borders cut the picture.
TEST(DrawImageRegion, BandsGiveThePixelsOfOneDraw) {
    // Premultiplied ARGB keeps the pattern's partial transparency, so the green frame shows
    // through the drawn picture.
    const QImage picture = pattern(300, 200, QImage::Format_ARGB32_Premultiplied);
    struct Case {
        const char* name;
        QRectF dest, source;
        QImage::Format format;
    };
    const Case cases[] = {
        {"reduced", {20, 0, 200, 150}, {10.5, 7.25, 270.3, 180.1}, QImage::Format_RGB32},
        {"enlarged, fractional edges", {3.4, 5.6, 230.7, 141.2}, {100.2, 50.9, 80.3, 49.6}, QImage::Format_RGB32},
        {"beyond the frame's bottom", {0, 60, 240, 160}, {0, 0, 300, 200}, QImage::Format_ARGB32_Premultiplied},
        {"window half outside the picture", {0, 0, 240, 150}, {-150, 0, 300, 200}, QImage::Format_RGB32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage banded(240, 150, c.format);
        banded.fill(Qt::green);
        // QImage copies share their data until one is written, so whole starts identical to banded
        // and each draw detaches its own pixels.
        QImage whole = banded;
        DrawImageRegion(banded, picture, c.dest, c.source);
        painterDraw(whole, picture, c.dest, c.source);
        EXPECT_EQ(banded, whole);
    }
}

// An opaque picture goes through the program's own bilinear resampler. Against
// the painter's smooth draw it sets exactly the same pixels, each channel
// within 4 levels (the painter keeps fewer bits of the weights and rounds
// down), and the plain and the vector filters agree to the bit, written
// through the caches or past them.
TEST(DrawImageRegion, OpaquePicturesGiveThePaintersPixelsWithinFourLevels) {
    struct Case {
        const char* name;
        QSize frame, picture;
        QRectF dest, source;
        QImage::Format format;
    };
    const Case cases[] = {
        {"reduced by 1.3, as a moving picture", {320, 180}, {480, 270}, {0, 0, 320, 180}, {6.3, 3.7, 416.1, 234.2},
         QImage::Format_RGB32},
        {"reduced, fractional window", {240, 150}, {300, 200}, {20, 0, 200, 150}, {10.5, 7.25, 270.3, 180.1},
         QImage::Format_RGB32},
        {"enlarged, fractional edges", {240, 150}, {300, 200}, {3.4, 5.6, 230.7, 141.2}, {100.2, 50.9, 80.3, 49.6},
         QImage::Format_RGB32},
        {"beyond the frame's bottom, premultiplied frame", {240, 150}, {300, 200}, {0, 60, 240, 160},
         {0, 0, 300, 200}, QImage::Format_ARGB32_Premultiplied},
        {"window half outside the picture", {240, 150}, {300, 200}, {0, 0, 240, 150}, {-150, 0, 300, 200},
         QImage::Format_RGB32},
        {"window past the right and bottom edges", {240, 150}, {300, 200}, {-10.3, 2.5, 250, 150},
         {120.6, 90.2, 200, 120}, QImage::Format_RGB32},
        {"odd widths, a few columns", {13, 7}, {9, 5}, {1.5, 0.5, 11, 6}, {0, 0, 9, 5}, QImage::Format_RGB32},
    };
    const QRgb green = QColor(Qt::green).rgb();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = pattern(c.picture.width(), c.picture.height());
        QImage ours(c.frame, c.format);
        ours.fill(Qt::green);
        // Four copies of one green frame. ours and streamed go through DrawImageRegion, painter
        // through painterDraw, and plain through the resampler called directly.
        QImage painter = ours, plain = ours, streamed = ours;
        DrawImageRegion(ours, picture, c.dest, c.source);
        // The extra true argument selects the streamed write; its pixels must still equal the
        // plain resampler's to the bit.
        DrawImageRegion(streamed, picture, c.dest, c.source, true);
        painterDraw(painter, picture, c.dest, c.source);
        // Raw buffers are passed with their stride (bytesPerLine), so the resampler works on the
        // QImages' own memory; the rectangles pass as x, y, width, height.
        effects::ResampleBilinear({plain.bits(), plain.bytesPerLine(), plain.width(), plain.height()},
                                  {picture.constBits(), picture.bytesPerLine(), picture.width(), picture.height()},
                                  {c.dest.x(), c.dest.y(), c.dest.width(), c.dest.height()},
                                  {c.source.x(), c.source.y(), c.source.width(), c.source.height()},
                                  effects::ResampleWay::Plain);
        EXPECT_EQ(ours, plain);
        EXPECT_EQ(streamed, plain);
        int drawn = 0;
        for (int y = 0; y < ours.height(); ++y)
            for (int x = 0; x < ours.width(); ++x) {
                const QRgb a = ours.pixel(x, y), b = painter.pixel(x, y);
                // Both draws must cover the same pixels: one left exactly green by one draw and
                // changed by the other fails at once.
                ASSERT_EQ(a == green, b == green) << "drawn by one only: " << x << "," << y;
                drawn += a != green;
                // Each of the four bytes of the ARGB word, alpha included, may differ by at most 4
                // levels.
                for (int shift : {0, 8, 16, 24})
                    ASSERT_LE(std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)), 4)
                        << x << "," << y << " byte " << shift / 8;
            }
        // Guards against a case that draws nothing, which would pass every comparison above.
        EXPECT_GT(drawn, 0);
    }
}

// The 40x30 picture fits the 64x36 frame as 48x36 at x = 8, so (0, 18) lies in the left band; a
// 64x36 picture fills the frame and puts red there.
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
        // Same 25-frame transition and rate 3 as the zoom cut table.
        motion.FEffectRepeats = 25;
        motion.PERate = 3;
        motion.BackgroundEnabled = c.background;
        motion.BackgroundBitmap = solid(64, 36, Qt::blue);
        QImage dest = solid(64, 36, Qt::green);  // the previous frame
        if (c.pan) {
            // A 75-frame display at p = 0. For direction 2 in the transition, the window starts
            // left of the picture, as the pan table's transition start does, so the left edge
            // shows the background.
            motion.PanFrame(dest, 75, 0, c.direction, c.transition);
        } else {
            // Push zoom at p = 10 of 75, direction 4 (centred).
            motion.ZoomDisplayFrame(true, dest, 10, 75, c.direction);
        }
        const QRgb edge = dest.pixel(0, 18);
        // 0 in leftEdge stands for the picture's red, tested loosely since it may be blended;
        // other values must match exactly.
        if (c.leftEdge == 0) {
            EXPECT_TRUE(isRed(edge));
        } else {
            EXPECT_EQ(edge, c.leftEdge);
        }
        // Direction 0 gives no window and keeps the previous frame, so only the other directions
        // must show red in the middle.
        if (c.direction != 0) {
            EXPECT_TRUE(isRed(dest.pixel(32, 18)));
        }
    }
}

// A picture narrower than the frame gets the background around it only: the
// frame must be that of painting the background over all of it first, and
// come out the same whatever the frame held before, and written past the caches.
TEST(PictureMotion, BackgroundAroundThePictureGivesTheWholeFrame) {
    struct Case {
        const char* name;
        bool background;
        QSize backgroundSize;
        QImage::Format pictureFormat;
    };
    const Case cases[] = {
        {"black bands", false, {}, QImage::Format_RGB32},
        {"background of the frame's size", true, {64, 36}, QImage::Format_RGB32},
        {"background stretched", true, {20, 10}, QImage::Format_RGB32},
        {"picture with transparency over the background", true, {64, 36}, QImage::Format_ARGB32_Premultiplied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureMotion motion;
        // 48x36 into 64x36 fits 48 wide at x = 8, leaving 8-pixel bands on each side.
        motion.setSource(pattern(48, 36, c.pictureFormat));  // 4:3 into 16:9
        motion.BackgroundEnabled = c.background;
        if (c.background) motion.BackgroundBitmap = pattern(c.backgroundSize.width(), c.backgroundSize.height());
        // Two different previous frames must give the same result, so the bands are rewritten in
        // full each time.
        QImage before = solid(64, 36, Qt::green), after = solid(64, 36, Qt::magenta);
        EXPECT_TRUE(motion.ZoomDisplayFrame(true, before, 10, 75, 4));
        EXPECT_TRUE(motion.ZoomDisplayFrame(true, after, 10, 75, 4));
        EXPECT_EQ(before, after);
        QImage streamed = solid(64, 36, Qt::magenta);
        // StreamFrames switches the motion to the streamed write, whose frame must equal the one
        // written normally.
        motion.StreamFrames = true;
        EXPECT_TRUE(motion.ZoomDisplayFrame(true, streamed, 10, 75, 4));
        motion.StreamFrames = false;
        EXPECT_EQ(before, streamed);

        // Reference frame: black, or the background stretched over the whole frame with a smooth
        // painter draw, and then the picture's zoom window drawn into its fitted rectangle.
        QImage whole = solid(64, 36, Qt::black);
        if (c.background) {
            QPainter p(&whole);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(whole.rect(), motion.BackgroundBitmap);
        }
        const QImage& picture = motion.OringeSource();
        // The same window the frame used: cut 0.02 + 10/750 for a push at p = 10 of 75, centred
        // (direction 4) on 48x36.
        const QRectF window = Motion::zoomWindow(Motion::zoomDisplayCut(true, 10, 75), 4, 48, 36);
        DrawImageRegion(whole, picture, QRectF(Motion::fittedRectangle(64, 36, 48, 36)), window);
        EXPECT_EQ(before, whole);
    }
}

TEST(PictureMotion, ReducedCopyShowsTheSameWindowAsTheFullPicture) {
    // A picture much larger than the frame is drawn from a reduced copy; the
    // frame must match drawing straight from the full picture.
    const int w = 2000, h = 1500;
    QImage picture(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        // Red and green ramp across the picture, and blue forms a checkerboard of 100-pixel
        // squares; only red and green are compared below.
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
            // Display phase at p = 30 of 75. The wide flag is false, since 2000x1500 is narrower
            // in shape than 160x90.
            motion.PanFrame(frame, 75, 30, c.direction, false);
            window = Motion::panWindow(c.direction, 30, 75, 1, false, false, w, h);
        } else {
            motion.ZoomDisplayFrame(true, frame, 30, 75, c.direction);
            window = Motion::zoomWindow(Motion::zoomDisplayCut(true, 30, 75), c.direction, w, h);
        }
        // The reference is drawn straight from the full picture into its fitted rectangle, 120x90
        // at x = 20 (scale 90/1500 = 0.06).
        DrawImageRegion(reference, picture, QRectF(Motion::fittedRectangle(160, 90, w, h)), *window);
        double total = 0;
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 160; ++x) {
                const QRgb a = frame.pixel(x, y), b = reference.pixel(x, y);
                total += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b));
            }
        // The mean absolute difference over red and green of all 14400 pixels must stay below one
        // level; single pixels may differ more.
        EXPECT_LT(total / (160 * 90 * 2), 1.0);
    }
}

TEST(PictureMotion, NoPictureGivesTheBackgroundOnly) {
    PictureMotion motion;
    QImage dest = solid(16, 9, Qt::green);
    // No source was set, so the zoom transition frame must come out all black rather than keep the
    // green.
    motion.ZoomTransitionFrame(false, dest, 3, 10, 4);
    EXPECT_EQ(dest, solid(16, 9, Qt::black));
    QImage none;
    // A null frame must stay null after PanFrame.
    motion.PanFrame(none, 10, 3, 2, true);
    EXPECT_TRUE(none.isNull());
}

}  // namespace
