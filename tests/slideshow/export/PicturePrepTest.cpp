/*
 * Checks the steps that prepare a picture before it becomes a frame. These cover fitting into the
 * frame with bands, turns and flips, and image and text overlays. They also cover the loaders for
 * pictures, backgrounds and frame images, colour conversion, and the reduced sizes at which large
 * or still pictures are decoded. Overlays come as strings of "|%|" entries, each holding an enable
 * flag and a path or text, then "|&|" and &-separated fields, so the tests build them by hand or
 * with textEntry. Files live in a testing_support::TempDir, and expected positions are traced from
 * the scales each case sets up. Several tests go through LoadImage, which decodes, fits, draws
 * overlays and the frame image, so a change to any of those steps shows up there too.
 */
#include "slideshow/export/PicturePrep.h"
#include "slideshow/project/Colours.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TempDir.h"

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

// Takes a format so that pictures needing an alpha channel, such as transparent fills, can be
// made.
QImage solid(int w, int h, QColor c, QImage::Format format = QImage::Format_RGB32) {
    QImage img(w, h, format);
    img.fill(c);
    return img;
}

// EXPECT rather than ASSERT: a failed save is recorded, but the path is still returned.
QString savePng(const testing_support::TempDir& dir, const QString& name, const QImage& img) {
    const QString path = dir.file(name);
    EXPECT_TRUE(img.save(path, "PNG"));
    return path;
}

bool isRed(QRgb p) { return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60; }
bool isBlue(QRgb p) { return qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60; }
// The threshold of 8 allows small rounding in bands that are meant to be black.
bool isBlack(QRgb p) { return qRed(p) < 8 && qGreen(p) < 8 && qBlue(p) < 8; }

// Bounding box of the pixels that satisfy pred.
template <typename Pred>
QRect boxOf(const QImage& img, Pred pred) {
    // Starts as a null QRect and grows by each matching 1x1 rectangle; a null result means no
    // pixel matched.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (pred(img.pixel(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

// ---- fitting ---------------------------------------------------------------

TEST(DrawPictureFitted, PlacesThePictureAndPaintsTheBackgroundBehindIt) {
    struct Case {
        const char* name;
        QSize frame, picture;
        bool tensile, fourThree, background;
        QRect expected;  // where the picture lands
    };
    // 40x30 into 64x36 scales by 1.2 to 48x36 at x = 8. A 30x40 portrait scales by 0.9 to 27
    // columns, yet lands 26 wide at x = 19 with equal bands. 80x30 scales by 0.8 to 24 rows at y =
    // 6. 50x30 scales to 60 columns with bands of 2. Tensile stretches any picture over the whole
    // frame, while the 4:3 stretch applies only to the 4:3 picture.
    const Case cases[] = {
        {"4:3 into 16:9 with background", {64, 36}, {40, 30}, false, false, true, {8, 0, 48, 36}},
        {"4:3 into 16:9 without background", {64, 36}, {40, 30}, false, false, false, {8, 0, 48, 36}},
        {"4:3 into 16:9, tensile", {64, 36}, {40, 30}, true, false, true, {0, 0, 64, 36}},
        {"4:3 into 16:9, DVD 4:3 stretch", {64, 36}, {40, 30}, false, true, true, {0, 0, 64, 36}},
        {"portrait", {64, 36}, {30, 40}, false, false, true, {19, 0, 26, 36}},
        {"wider than the frame", {64, 36}, {80, 30}, false, false, true, {0, 6, 64, 24}},
        {"wider than the frame, tensile", {64, 36}, {80, 30}, true, false, true, {0, 0, 64, 36}},
        {"wider, DVD stretch does not apply", {64, 36}, {80, 30}, false, true, true, {0, 6, 64, 24}},
        {"exact fit", {64, 36}, {32, 18}, false, false, true, {0, 0, 64, 36}},
        {"odd widths round to even bands", {64, 36}, {50, 30}, false, false, true, {2, 0, 60, 36}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage dest = solid(c.frame.width(), c.frame.height(), Qt::black);
        FitOptions options;
        options.Tensile = c.tensile;
        options.StretchFourThree = c.fourThree;
        options.BackgroundEnabled = c.background;
        // A blue background the size of the frame, so band pixels can be told apart from both the
        // red picture and black.
        options.BackgroundBitmap = solid(c.frame.width(), c.frame.height(), Qt::blue);
        DrawPictureFitted(dest, solid(c.picture.width(), c.picture.height(), Qt::red), options);

        EXPECT_EQ(boxOf(dest, isRed), c.expected);
        for (int y = 0; y < dest.height(); ++y)
            for (int x = 0; x < dest.width(); ++x) {
                if (c.expected.contains(x, y)) continue;
                const QRgb p = dest.pixel(x, y);
                // Every pixel outside the picture's rectangle is band: blue with a background,
                // black without.
                ASSERT_TRUE(c.background ? isBlue(p) : isBlack(p)) << "band pixel " << x << "," << y;
            }
    }
}

TEST(DrawPictureFitted, EmptyPicturesDrawNothing) {
    QImage dest = solid(8, 8, Qt::green);
    // A null picture and a null destination are both accepted; dest must stay green, and the null
    // destination is only required to return.
    DrawPictureFitted(dest, QImage(), FitOptions{});
    QImage empty;
    DrawPictureFitted(empty, solid(4, 4, Qt::red), FitOptions{});
    EXPECT_EQ(dest, solid(8, 8, Qt::green));
}

// ---- turns and flips -------------------------------------------------------

TEST(TurnsAndFlips, MovePixelsWhereTheTurnPutsThem) {
    // 1 2 3
    // 4 5 6
    QImage source(3, 2, QImage::Format_RGB32);
    // The blue channel carries the numbers 1 to 6, row by row, so each expected table reads as the
    // picture after the turn.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) source.setPixel(x, y, qRgb(0, 0, y * 3 + x + 1));

    using Fn = void (*)(QImage&, const QImage&);
    struct Case {
        const char* name;
        Fn fn;
        std::vector<std::vector<int>> rows;
    };
    const Case cases[] = {
        {"flip horizontal", FlipBitmapHorizontal, {{3, 2, 1}, {6, 5, 4}}},
        {"flip vertical", FlipBitmapVertical, {{4, 5, 6}, {1, 2, 3}}},
        {"turn 90 clockwise", TurnBitmap90, {{4, 1}, {5, 2}, {6, 3}}},
        {"turn 180", TurnBitmap180, {{6, 5, 4}, {3, 2, 1}}},
        {"turn 270 clockwise", TurnBitmap270, {{3, 6}, {2, 5}, {1, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each function runs twice: once into a fresh null image, and once with dest also passed
        // as source, so the same object is read and written.
        for (bool inPlace : {false, true}) {
            SCOPED_TRACE(inPlace ? "in place" : "into another image");
            QImage dest = inPlace ? source : QImage();
            c.fn(dest, inPlace ? dest : source);
            ASSERT_EQ(dest.height(), int(c.rows.size()));
            ASSERT_EQ(dest.width(), int(c.rows[0].size()));
            // The result is RGB32 in both runs.
            EXPECT_EQ(dest.format(), QImage::Format_RGB32);
            for (int y = 0; y < dest.height(); ++y)
                for (int x = 0; x < dest.width(); ++x)
                    EXPECT_EQ(qBlue(dest.pixel(x, y)), c.rows[y][x]) << "at " << x << "," << y;
        }
    }
}

// ---- added images ----------------------------------------------------------

TEST(DrawAddImages, ScalesEachAxisAndAppliesItsOpacity) {
    testing_support::TempDir dir;
    // 200x100 red with an alpha channel, so any transparency comes from the entry's opacity field
    // and not from the file.
    const QString red = savePng(dir, "red.png", solid(200, 100, Qt::red, QImage::Format_ARGB32));
    struct Case {
        const char* name;
        QString fields;  // after the path
        QRect drawn;
        int redLevel;
    };
    // The fields after the path are left, top, x percent, y percent and opacity percent. 150 % by
    // 50 % of 200x100 gives 300x50 at (10, 20), and 50 % opacity over black gives red 127. The
    // corner (-50, -10) with 200x100 spans -50..150 and -10..90, clipped to 0..150 and 0..90.
    const Case cases[] = {
        {"150 % by 50 % at half opacity", "10&20&150&50&50", {10, 20, 300, 50}, 127},
        {"no alpha field is opaque", "10&20&150&50", {10, 20, 300, 50}, 255},
        {"negative corner is clipped", "-50&-10&100&100&100", {0, 0, 150, 90}, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureContext ctx;
        QImage bmp = solid(400, 200, Qt::black);
        DrawAddImages(ctx, bmp, "|%|1&" + red + "|&|" + c.fields, false);
        EXPECT_EQ(boxOf(bmp, [](QRgb p) { return qRed(p) > 20; }), c.drawn);
        // The centre and the bottom-right pixel both carry the full level, so the drawn block is
        // uniform up to its last pixel.
        EXPECT_NEAR(qRed(bmp.pixel(c.drawn.center())), c.redLevel, 1);
        EXPECT_NEAR(qRed(bmp.pixel(c.drawn.bottomRight())), c.redLevel, 1);
        // DrawAddImages also leaves its result in the context's WorkBitmap.
        EXPECT_EQ(ctx.WorkBitmap, bmp);
    }
}

TEST(DrawAddImages, SkipsDisabledAndUnreadableEntriesAndCountsOnlyEnabledOnesForTheSelection) {
    testing_support::TempDir dir;
    const QString red = savePng(dir, "red.png", solid(20, 10, Qt::red));
    const QString blue = savePng(dir, "blue.png", solid(30, 40, Qt::blue));
    const QString junk = dir.write("junk.png", "not a picture");
    // The digit after "|%|" enables an entry. Blue at 200 % by 50 % of 30x40 gives 60x20 at (60,
    // 50).
    const QString list = "|%|0&" + red + "|&|0&0&100&100&100" +          // disabled: not drawn, not counted
                         "|%|1&" + junk + "|&|50&0&100&100&100" +       // enabled but unreadable: index 0
                         "|%|1&" + red + "|&|0&50&100&100&100" +        // index 1
                         "|%|1&" + blue + "|&|60&50&200&50&100";        // index 2
    PictureContext ctx;
    QImage bmp = solid(200, 120, Qt::black);
    OverlaySelection sel;
    // Index 2 counts enabled entries only, the unreadable one included, so it names the blue
    // entry.
    sel.SelectedImageIndex = 2;
    DrawAddImages(ctx, bmp, list, false, &sel);

    EXPECT_EQ(boxOf(bmp, isRed), QRect(0, 50, 20, 10));
    EXPECT_EQ(boxOf(bmp, isBlue), QRect(60, 50, 60, 20));
    // SelectedImageSize is the drawn size; SelectedImageNaturalSize is the file's own.
    EXPECT_EQ(sel.SelectedImageSize, QSize(60, 20));
    EXPECT_EQ(sel.SelectedImageNaturalSize, QSize(30, 40));
}

TEST(DrawAddImages, PreviewDividesByThePreviewScaleAndLeavesTheDraggedEntryToTheDialog) {
    testing_support::TempDir dir;
    const QString red = savePng(dir, "red.png", solid(40, 20, Qt::red));
    PictureContext ctx;
    // With preview scale 2, the entry's (20, 10) and 40x20 become (10, 5) and 20x10 on the
    // preview.
    ctx.PreviewScale = 2.0;
    OverlaySelection sel;
    sel.SelectedImageIndex = 0;
    QImage bmp = solid(100, 100, Qt::black);
    DrawAddImages(ctx, bmp, "|%|1&" + red + "|&|20&10&100&100&100", true, &sel);
    EXPECT_EQ(boxOf(bmp, isRed), QRect(10, 5, 20, 10));
    // The rectangle is in preview pixels, while SelectedImageSize stays 40x20, the size before the
    // preview scale.
    EXPECT_EQ(sel.SelectedImageRect, QRect(10, 5, 20, 10));
    EXPECT_EQ(sel.SelectedImageSize, QSize(40, 20));

    // While the selected entry is being moved, the dialog draws it, so it is left out here.
    sel.MovingImage = true;
    QImage moving = solid(100, 100, Qt::black);
    DrawAddImages(ctx, moving, "|%|1&" + red + "|&|20&10&100&100&100", true, &sel);
    EXPECT_TRUE(boxOf(moving, isRed).isEmpty());
}

// ---- added texts -----------------------------------------------------------

QString textEntry(const QString& text, int left, int top, int size, int stroke, int start, int end, int style,
                  int direction, int alpha = 100) {
    // Builds one enabled text entry. After "|%|1&" and the text come left, top, font family, size,
    // stroke, start and end colours (BBGGRR), style, gradient direction and opacity percent, in
    // that order.
    return QStringLiteral("|%|1&%1|&|%2&%3&DejaVu Sans&%4&%5&%6&%7&%8&%9&%10")
        .arg(text)
        .arg(left)
        .arg(top)
        .arg(size)
        .arg(stroke)
        .arg(start)
        .arg(end)
        .arg(style)
        .arg(direction)
        .arg(alpha);
}

// 320x160 canvas in the base colour; the painter is ended before the image is returned, so all
// painting has finished.
QImage drawTexts(const QString& list, QColor base, double scale = 1.0, OverlaySelection* sel = nullptr) {
    QImage img = solid(320, 160, base);
    QPainter p(&img);
    DrawAddTexts(p, list, scale, sel);
    p.end();
    return img;
}

TEST(DrawAddTexts, PlacesTheTextBoxCornerAtLeftTop) {
    struct Case {
        const char* name;
        int left, top, size, style;
        double scale;
        QPoint corner;
    };
    // Preview scale 2 halves the corner (120, 90) to (60, 45).
    const Case cases[] = {
        {"regular", 37, 23, 40, 0, 1.0, {37, 23}},
        {"bold italic", 5, 60, 30, 3, 1.0, {5, 60}},
        {"scaled for the preview", 120, 90, 60, 1, 2.0, {60, 45}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverlaySelection sel;
        sel.SelectedTextIndex = 0;
        const QImage img =
            drawTexts(textEntry("Hjg", c.left, c.top, c.size, 0, 0xFFFFFF, 0xFFFFFF, c.style, 0), Qt::black, c.scale, &sel);
        // Bright-pixel box of the white text on black; the ink must start within one pixel of the
        // requested corner.
        const QRect box = boxOf(img, [](QRgb p) { return qGray(p) > 40; });
        ASSERT_FALSE(box.isEmpty());
        EXPECT_NEAR(box.left(), c.corner.x(), 1);
        EXPECT_NEAR(box.top(), c.corner.y(), 1);
        // The reported corner must match exactly in scaled coordinates, and the reported size must
        // follow the inked box within 2 pixels.
        EXPECT_EQ(sel.SelectedTextRect.topLeft(), QPointF(c.corner));
        EXPECT_NEAR(sel.SelectedTextSize.width(), box.width(), 2);
        EXPECT_NEAR(sel.SelectedTextSize.height(), box.height(), 2);
    }
}

TEST(DrawAddTexts, OutlineAppearsOnlyWithAStroke) {
    struct Case {
        const char* name;
        int stroke, alpha;
        bool outline, fill;
    };
    const Case cases[] = {
        {"no stroke", 0, 100, false, true},
        {"one pass", 1, 100, true, true},
        {"three passes", 3, 100, true, true},
        {"invisible", 3, 0, false, false},
    };
    // On mid grey, pixels below 124 count as outline and pixels above 200 as the white fill.
    const QColor grey(128, 128, 128);
    std::map<int, int> outlinePixels;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage img = drawTexts(textEntry("HOH", 20, 20, 60, c.stroke, 0xFFFFFF, 0xFFFFFF, 1, 0, c.alpha), grey);
        int darker = 0, lighter = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const int g = qGray(img.pixel(x, y));
                darker += g < 124;
                lighter += g > 200;
            }
        EXPECT_EQ(darker > 0, c.outline) << darker;
        EXPECT_EQ(lighter > 0, c.fill) << lighter;
        // Only opaque cases are recorded, keyed by stroke.
        if (c.alpha == 100) outlinePixels[c.stroke] = darker;
    }
    // Each pass is one pixel wider than the last, so the band widens with the stroke.
    EXPECT_GT(outlinePixels[3], outlinePixels[1] * 2);
}

TEST(DrawAddTexts, GradientRunsFromStartToEndColourInItsDirection) {
    const int red = 0x0000FF, blue = 0xFF0000;  // 0x00BBGGRR
    struct Case {
        const char* name;
        int direction;
        bool vertical;
    };
    const Case cases[] = {{"top to bottom", 0, true}, {"left to right", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage img = drawTexts(textEntry("MMMM", 10, 10, 80, 0, red, blue, 1, c.direction), Qt::black);
        const QRect box = boxOf(img, [](QRgb p) { return qRed(p) + qBlue(p) > 200; });
        ASSERT_FALSE(box.isEmpty());
        // Mean red minus blue in the first and last fifth along the gradient.
        auto balance = [&](bool first) {
            long sum = 0, n = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x) {
                    const int along = c.vertical ? y - box.top() : x - box.left();
                    const int length = c.vertical ? box.height() : box.width();
                    // With first set, only the first fifth of the box along the gradient is kept;
                    // otherwise only the last fifth. For a box 100 rows tall, these are rows 0..19
                    // and 80..99.
                    if (first ? along >= length / 5 : along < length * 4 / 5) continue;
                    const QRgb p = img.pixel(x, y);
                    // Pixels mostly of the black ground are skipped, so anti-aliased edges do not
                    // pull the mean.
                    if (qRed(p) + qBlue(p) < 200) continue;
                    sum += qRed(p) - qBlue(p);
                    ++n;
                }
            return n ? double(sum) / n : 0.0;
        };
        // The red start colour must lead by over 100 levels on average in the first fifth, and the
        // blue end colour in the last.
        EXPECT_GT(balance(true), 100);
        EXPECT_LT(balance(false), -100);
    }
}

TEST(DrawAddTexts, DisabledAndDraggedEntriesAreNotDrawn) {
    OverlaySelection sel;
    sel.SelectedTextIndex = 0;
    sel.DraggingText = true;
    QString disabled = textEntry("X", 10, 10, 40, 0, 0xFFFFFF, 0xFFFFFF, 0, 0);
    // Character 3 is the enable flag just after "|%|", so the first entry becomes disabled.
    disabled.replace(3, 1, "0");
    // Nothing may be drawn: the second entry, the first enabled one, is selection index 0 and is
    // being dragged, so it is left out too.
    const QImage img = drawTexts(disabled + textEntry("X", 100, 10, 40, 0, 0xFFFFFF, 0xFFFFFF, 0, 0), Qt::black, 1.0, &sel);
    EXPECT_TRUE(boxOf(img, [](QRgb p) { return qGray(p) > 40; }).isEmpty());
}

TEST(Overlays, DamagedEntriesAreBoundedAndDoNotStopTheOthers) {
    testing_support::TempDir dir;
    const QString red = savePng(dir, "red.png", solid(20, 10, Qt::red));
    PictureContext ctx;
    QImage bmp = solid(200, 120, Qt::black);
    // Only the third entry's 20x10 block at (30, 40) may turn red. The entries with extreme
    // corners and percentages draw nothing, and they do not stop the entry after them.
    DrawAddImages(ctx, bmp,
                  "|%|1&" + red + "|&|2147483647&-2147483648&2000000000&2000000000&100" +  // far away, vast
                      "|%|1&" + red + "|&|-5&0&2000000000&100&100" +                        // vast width
                      "|%|1&" + red + "|&|30&40&100&100&100",
                  false);
    EXPECT_EQ(boxOf(bmp, isRed), QRect(30, 40, 20, 10));

    QImage img = solid(320, 160, Qt::black);
    QPainter p(&img);
    // The same holds for texts. A huge corner, size and stroke, then an invisible text with two
    // billion stroke passes, must still let the "X" at (100, 50) appear.
    DrawAddTexts(p,
                 textEntry("far", 2147483647, 2147483647, 2000000000, 2000000000, 0xFFFFFF, 0xFFFFFF, 0, 0) +
                     textEntry("many passes", 0, 0, 40, 2000000000, 0xFFFFFF, 0xFFFFFF, 0, 0, 0) +
                     textEntry("X", 100, 50, 40, 0, 0xFFFFFF, 0xFFFFFF, 0, 0),
                 1.0);
    p.end();
    const QRect box = boxOf(img, [](QRgb px) { return qGray(px) > 40; });
    EXPECT_NEAR(box.left(), 100, 1);
    EXPECT_NEAR(box.top(), 50, 1);
}

// ---- loaders ---------------------------------------------------------------

TEST(LoadImage, UnreadablePictureGivesAnErrorAndABlackPicture) {
    testing_support::TempDir dir;
    struct Case {
        const char* name;
        QString file;
    };
    // Four ways a path gives no picture: absent, not decodable, empty, or a directory.
    const Case cases[] = {
        {"missing file", dir.file("missing.jpg")},
        {"not a picture", dir.write("broken.jpg", "\xFF\xD8 this is no JPEG")},
        {"no file name", QString()},
        {"a folder", dir.path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureContext ctx;
        OutputExtras extras;
        QImage bmp = solid(4, 4, Qt::red);
        // The last two arguments are height, then width: 36 and 64 here.
        const PrepResult r = LoadImage(ctx, extras, c.file, bmp, false, 36, 64);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(c.file)) << r.error.toStdString();
        // On failure the bitmap is replaced by a black one of the requested size, whatever it held
        // before.
        EXPECT_EQ(bmp, solid(64, 36, Qt::black));
    }
}

TEST(LoadImage, DrawsImagesTextsThenFrameAndStretchesToTheFrame) {
    testing_support::TempDir dir;
    const QString picture = savePng(dir, "picture.png", solid(40, 30, Qt::red));
    const QString sticker = savePng(dir, "sticker.png", solid(10, 10, Qt::blue));
    // A frame: green border two pixels wide, transparent inside.
    QImage frame = solid(40, 30, Qt::transparent, QImage::Format_ARGB32);
    {
        QPainter p(&frame);
        p.fillRect(0, 0, 40, 2, Qt::green);
    }
    const QString framePath = savePng(dir, "frame.png", frame);

    OutputExtras extras;
    extras.TrailerAddImages = "|%|1&" + sticker + "|&|0&0&100&100&100";  // under the frame's border
    extras.TrailerEdgeImage = framePath;
    extras.TrailerEnableEdge = true;
    // The opening gets the same sticker but no frame settings, so row 0 is not green there.
    extras.HeaderAddImages = extras.TrailerAddImages;  // the opening has no frame

    struct Case {
        const char* name;
        bool trailer;
        int width, height;
        QSize size;
        bool greenTop;
    };
    // Width and height 0 keep the picture's own 40x30; 80x60 doubles it.
    const Case cases[] = {
        {"closing at the frame size", true, 80, 60, {80, 60}, true},
        {"closing at its own size", true, 0, 0, {40, 30}, true},
        {"opening without frame", false, 80, 60, {80, 60}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureContext ctx;
        QImage bmp;
        ASSERT_TRUE(LoadImage(ctx, extras, picture, bmp, c.trailer, c.height, c.width).ok);
        ASSERT_EQ(bmp.size(), c.size);
        EXPECT_EQ(bmp.format(), QImage::Format_RGB32);
        // Green on row 0 over the sticker shows that the frame is drawn after the added images.
        const QRgb top = bmp.pixel(2, 0);
        EXPECT_EQ(qGreen(top) > 200 && qBlue(top) < 60, c.greenTop);
        // The 10x10 sticker at (0, 0) covers rows 0..9 of 30, or 0..19 at 80x60; height / 6 falls
        // inside either.
        EXPECT_TRUE(isBlue(bmp.pixel(2, bmp.height() / 6)));  // the sticker below the border
        EXPECT_TRUE(isRed(bmp.pixel(bmp.width() / 2, bmp.height() / 2)));
    }
}

// An opening or closing picture of another shape than the frame keeps its
// proportions, with black or the background in the bands, as a list picture.
TEST(LoadImage, OpeningPictureKeepsItsProportions) {
    testing_support::TempDir dir;
    const QString square = savePng(dir, "square.png", solid(60, 60, Qt::red));
    struct Case {
        const char* name;
        FitOptions fit;
        QRgb band;  // 0: black
    };
    FitOptions withBackground;
    withBackground.BackgroundEnabled = true;
    withBackground.BackgroundBitmap = solid(120, 60, Qt::blue);
    FitOptions tensile;
    tensile.Tensile = true;
    // 60x60 in 120x60 fits as 60x60 at x = 30, so columns 31 and 88 are picture and 0, 28, 92 and
    // 119 are band.
    const Case cases[] = {
        {"bands black", {}, 0},
        {"bands show the background", withBackground, qRgb(0, 0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureContext ctx;
        QImage bmp;
        ASSERT_TRUE(LoadImage(ctx, OutputExtras{}, square, bmp, false, 60, 120, c.fit).ok);
        ASSERT_EQ(bmp.size(), QSize(120, 60));
        EXPECT_TRUE(isRed(bmp.pixel(31, 30)));
        EXPECT_TRUE(isRed(bmp.pixel(88, 30)));
        for (int x : {0, 28, 92, 119}) {
            SCOPED_TRACE(x);
            EXPECT_TRUE(c.band ? isBlue(bmp.pixel(x, 30)) : isBlack(bmp.pixel(x, 30)));
        }
    }
    // Stretching, when the user asked for it, fills the frame.
    PictureContext ctx;
    QImage bmp;
    // With Tensile set, the square stretches over all 120 columns.
    ASSERT_TRUE(LoadImage(ctx, OutputExtras{}, square, bmp, true, 60, 120, tensile).ok);
    EXPECT_TRUE(isRed(bmp.pixel(0, 30)));
    EXPECT_TRUE(isRed(bmp.pixel(119, 30)));
}

TEST(LoadBGImage, FailureTurnsTheBackgroundOff) {
    testing_support::TempDir dir;
    PictureContext ctx;
    OutputExtras extras;
    extras.BackgroundEnabled = true;
    extras.BackgroundFileName = dir.file("gone.png");
    // Width 64, then height 36: the order here is the opposite of LoadImage's.
    const PrepResult r = LoadBGImage(ctx, extras, extras.BackgroundFileName, 64, 36);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(extras.BackgroundEnabled);
    EXPECT_TRUE(extras.BackgroundFileName.isEmpty());
    // On failure the background is switched off, its name cleared and its bitmap made black at
    // frame size.
    EXPECT_EQ(ctx.BackgroundBitmap, solid(64, 36, Qt::black));

    extras.BackgroundEnabled = true;
    extras.BackgroundFileName = savePng(dir, "bg.png", solid(10, 10, Qt::blue));
    ASSERT_TRUE(LoadBGImage(ctx, extras, extras.BackgroundFileName, 64, 36).ok);
    EXPECT_TRUE(extras.BackgroundEnabled);
    // On success the 10x10 file is scaled to the frame's 64x36, so even the far corner pixel is
    // blue.
    EXPECT_EQ(ctx.BackgroundBitmap.size(), QSize(64, 36));
    EXPECT_TRUE(isBlue(ctx.BackgroundBitmap.pixel(63, 35)));
}

TEST(LoadFrameImage, EnabledExactlyWhenTheFileLoads) {
    testing_support::TempDir dir;
    struct Case {
        const char* name;
        QString file;
        bool enabled;
    };
    const Case cases[] = {
        {"frame picture", savePng(dir, "frame.png", solid(8, 6, Qt::transparent, QImage::Format_ARGB32)), true},
        {"missing", dir.file("missing.png"), false},
        {"empty name", QString(), false},
        {"unreadable", dir.write("bad.png", "PNG? no"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureContext ctx;
        ctx.FrameImage = solid(2, 2, Qt::red);
        OutputExtras extras;
        // The flag starts opposite to the expected result, so each case shows LoadFrameImage
        // setting it both ways. FrameImage starts non-null, so the failure cases show it being
        // cleared.
        extras.FrameImageEnabled = !c.enabled;
        EXPECT_EQ(LoadFrameImage(ctx, extras, c.file).ok, c.enabled);
        EXPECT_EQ(extras.FrameImageEnabled, c.enabled);
        EXPECT_EQ(ctx.FrameImage.isNull(), !c.enabled);
        if (c.enabled) {
            EXPECT_EQ(ctx.FrameImage.size(), QSize(8, 6));
            EXPECT_TRUE(ctx.FrameImage.hasAlphaChannel());
        }
    }
}

// ---- colours ---------------------------------------------------------------

TEST(Colours, ConvertsBBGGRRAndSystemColours) {
    struct Case {
        qint32 value;
        QColor expected;
    };
    // 12810270 is 0xC3781E: its low byte 0x1E is red 30, then 0x78 is green 120 and 0xC3 is blue
    // 195. Values with the top bit set name system colours by their low byte (5, 0xF), and an
    // unknown index gives black.
    const Case cases[] = {
        {12810270, QColor(30, 120, 195)},
        {0x0000FF, QColor(255, 0, 0)},
        {0xFF0000, QColor(0, 0, 255)},
        {qint32(0x80000005), QColor(255, 255, 255)},  // window
        {qint32(0x8000000F), QColor(0xF0, 0xF0, 0xF0)},  // button face
        {qint32(0x800000FF), QColor(0, 0, 0)},  // no such system colour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Colours::fromBBGGRR(c.value), c.expected);
    }
    EXPECT_EQ(Colours::fromBBGGRR(0xFFFFFF, 127).alpha(), 127);
    // Percent maps to 0..255 by truncation (50 gives 127) and clamps outside 0..100.
    const std::pair<int, int> alphas[] = {{100, 255}, {50, 127}, {0, 0}, {150, 255}, {-5, 0}};
    for (auto [percent, alpha] : alphas) EXPECT_EQ(Colours::alphaFromPercent(percent), alpha) << percent;
}

}  // namespace

// A photograph too large to decode whole (about 540 MB at 32 bits) is decoded
// at the size the frame needs, straight from the JPEG's scaled decoding.
TEST(ReadPictureFile, HugeJpegIsDecodedAtTheSizeTheFrameNeeds) {
    // The test asserts that ffmpeg is on the path rather than skipping without it.
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        << "the ffmpeg program is needed to make the picture (scripts/install-deps installs it)";
    testing_support::TempDir dir;
    const QString big = dir.file(QStringLiteral("big.jpg"));
    QProcess ffmpeg;
    // Writes one red 12000x11200 frame from the lavfi colour source at JPEG quality 5, overwriting
    // any earlier file and printing errors only.
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=12000x11200",
                                            "-frames:v", "1", "-q:v", "5", big});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);

    QString error;
    // Decoding at full size would take 12000·11200·4 bytes, so readPictureFile must refuse and
    // fill the error.
    EXPECT_TRUE(readPictureFile(big, &error).isNull()) << "decoded whole it exceeds the limit";
    EXPECT_FALSE(error.isEmpty());
    const QImage img = loadPictureBitmap(big, &error, QSize(640, 480));
    ASSERT_FALSE(img.isNull()) << error.toStdString();
    // Given the frame size, the file decodes to exactly the size DecodeSizeFor computes.
    EXPECT_EQ(img.size(), DecodeSizeFor(QSize(12000, 11200), QSize(640, 480)));
    EXPECT_EQ(img.height(), 1280);  // twice the frame's longer side
    EXPECT_TRUE(isRed(img.pixel(img.width() / 2, img.height() / 2)));

    // Pictures already small enough keep their size.
    EXPECT_EQ(DecodeSizeFor(QSize(1600, 1200), QSize(640, 480)), QSize(1600, 1200));
    EXPECT_EQ(DecodeSizeFor(QSize(4000, 3000), QSize()), QSize(4000, 3000));
}

// A picture shown without motion is decoded at the JPEG decoder's own
// reductions (1/2, 1/4, 1/8, sides rounded up) while that still covers the
// frame at the scale the picture is drawn, filling or fitted.
TEST(StillDecodeSize, HalvesWhileThePictureStillCoversTheFrame) {
    // The expected sizes follow the draw scale s = max(frame w / picture w, frame h / picture h),
    // halving while the half is still at least s, up to an eighth. 3000x2000 into 1280x720 gives s
    // = max(0.427, 0.36) = 0.427, so a half fits and a quarter does not. 12000x11200 into 640x480
    // gives s ≈ 0.053, which a sixteenth would meet, but the reduction stops at an eighth.
    // 2000x500 needs s = 1.44, so it is not reduced.
    const struct {
        QSize picture, frame, want;
    } cases[] = {
        {{3000, 2000}, {1280, 720}, {1500, 1000}},  // drawn at 0.43: a half covers it
        {{4000, 3000}, {1920, 1080}, {2000, 1500}},
        {{6000, 4000}, {1280, 720}, {1500, 1000}},  // a quarter
        {{12000, 11200}, {640, 480}, {1500, 1400}},  // at most an eighth
        {{3001, 2001}, {1280, 720}, {1501, 1001}},  // odd sides round up, as the decoder does
        {{1600, 1200}, {1280, 720}, {1600, 1200}},  // a half would be smaller than the frame
        {{2000, 500}, {1280, 720}, {2000, 500}},    // a panorama fills the frame's height
        {{4000, 3000}, {}, {4000, 3000}},           // no frame: its own size
    };
    for (const auto& c : cases)
        EXPECT_EQ(StillDecodeSizeFor(c.picture, c.frame), c.want)
            << c.picture.width() << "x" << c.picture.height() << " for " << c.frame.width() << "x" << c.frame.height();
}

// A still JPEG is decoded at the reduced size, a picture that moves keeps the
// room its zoom needs, and a format without reduced decoding keeps its size.
TEST(ReadPictureFile, StillJpegIsDecodedReducedAndKeepsItsColours) {
    // 1600x1200 into 640x360 gives s = max(0.4, 0.3) = 0.4, so a half (800x600) still covers the
    // frame and a quarter would not.
    testing_support::TempDir dir;
    QImage picture(1600, 1200, QImage::Format_RGB32);
    picture.fill(qRgb(200, 30, 40));
    const QString jpeg = dir.file(QStringLiteral("still.jpg")), png = dir.file(QStringLiteral("still.png"));
    ASSERT_TRUE(picture.save(jpeg, "JPG", 95));
    ASSERT_TRUE(picture.save(png, "PNG"));
    const QSize frame(640, 360);

    // The fourth argument marks a still picture. A moving one (false) keeps its full size, and so
    // does the PNG.
    const QImage still = loadPictureBitmap(jpeg, nullptr, frame, true);
    EXPECT_EQ(still.size(), QSize(800, 600));
    // Reduced decoding must keep the colour within 4 levels of red 200.
    EXPECT_LE(std::abs(qRed(still.pixel(400, 300)) - 200), 4);
    EXPECT_EQ(loadPictureBitmap(jpeg, nullptr, frame, false).size(), QSize(1600, 1200));
    EXPECT_EQ(loadPictureBitmap(png, nullptr, frame, true).size(), QSize(1600, 1200));
}

// A photo stored lying on its side with an orientation tag is reduced while it
// decodes by its upright size, and an opening picture's added images are
// placed in its upright pixels.
TEST(ReadPictureFile, TurnedPhotosAreReducedAndPlacedByTheirUprightSize) {
    using testing_support::channelDistance;
    testing_support::TempDir dir;
    // The same upright 640x960 picture is written once for each of the eight orientation tag
    // values.
    const QImage upright = testing_support::quarteredPicture(640, 960);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QString file =
            testing_support::writeOrientedJpeg(dir, QStringLiteral("o%1.jpg").arg(orientation), upright, orientation);
        const QImage still = loadPictureBitmap(file, nullptr, QSize(320, 240), true);
        // The upright size sets the reduction: s = max(320/640, 240/960) = 0.5 allows a half,
        // 320x480, however the pixels are stored.
        ASSERT_EQ(still.size(), QSize(320, 480)) << "a half still covers the frame";
        EXPECT_LE(testing_support::quartersDistance(still), 6);
    }

    const QString turned = testing_support::writeOrientedJpeg(dir, QStringLiteral("turned.jpg"), upright, 6);
    const QString sticker = savePng(dir, "sticker.png", solid(64, 96, Qt::magenta));
    OutputExtras extras;
    // 64x96 is a tenth of 640x960 on each side, placed in the middle at ((640 - 64) / 2, (960 -
    // 96) / 2) in upright pixels.
    extras.HeaderAddImages = "|%|1&" + sticker + "|&|288&432&100&100&100";  // the middle tenth of the picture
    PictureContext ctx;
    QImage bmp;
    // The frame is 100 wide by 150 tall, given height first. Scale 100/640 = 0.15625 puts the
    // sticker at x 45..55 and y 67.5..82.5.
    ASSERT_TRUE(LoadImage(ctx, extras, turned, bmp, false, 150, 100).ok);
    ASSERT_EQ(bmp.size(), QSize(100, 150));
    // (50, 75) lies inside the sticker; (50, 62) lies above it and (40, 75) to its left.
    EXPECT_EQ(channelDistance(bmp.pixel(50, 75), qRgb(255, 0, 255)), 0) << std::hex << bmp.pixel(50, 75);
    EXPECT_GT(channelDistance(bmp.pixel(50, 62), qRgb(255, 0, 255)), 100) << "above the sticker";
    EXPECT_GT(channelDistance(bmp.pixel(40, 75), qRgb(255, 0, 255)), 100) << "left of the sticker";
}

// An opening picture larger than the frame needs is decoded smaller; its added
// images, placed in the picture's own pixels, still land where they were put.
TEST(LoadImage, OverlaysOfAPictureDecodedSmallerKeepTheirPlace) {
    testing_support::TempDir dir;
    // 3000x2000 into 300x200 scales by 0.1, so the 500x500 sticker at (1500, 1000) lands at x
    // 150..200 and y 100..150.
    const QString big = savePng(dir, "big.png", solid(3000, 2000, Qt::red));
    const QString sticker = savePng(dir, "sticker.png", solid(500, 500, Qt::blue));
    OutputExtras extras;
    extras.HeaderAddImages = "|%|1&" + sticker + "|&|1500&1000&100&100&100";
    PictureContext ctx;
    QImage bmp;
    ASSERT_TRUE(LoadImage(ctx, extras, big, bmp, false, 200, 300).ok);
    ASSERT_EQ(bmp.size(), QSize(300, 200));
    // The sticker covers 150..200 x 100..150 of the frame, a tenth of the picture.
    EXPECT_TRUE(isBlue(bmp.pixel(175, 125))) << std::hex << bmp.pixel(175, 125);
    // Pixels just inside its corner and just outside each side are checked, so a shift of a few
    // pixels fails.
    EXPECT_TRUE(isBlue(bmp.pixel(153, 103)));
    EXPECT_TRUE(isRed(bmp.pixel(145, 125)));
    EXPECT_TRUE(isRed(bmp.pixel(205, 125)));
    EXPECT_TRUE(isRed(bmp.pixel(175, 155)));
    // PreviewScale stays 1.0 even though the picture was decoded smaller.
    EXPECT_EQ(ctx.PreviewScale, 1.0);
}
