/*
 * Checks EditModel, the widget-free logic behind the edit dialog. It covers how stored item fields
 * map to control rows and back, delay conversion with clamping and rounding, reading and storing a
 * whole item through EditState, and rotation for the preview. It also covers moving to the
 * neighbouring picture, listing frame files, and rendering an edited copy into a temp folder. The
 * remaining tests cover preview geometry for placing, resizing and dragging added images and
 * texts. Most tests run case tables, each named with SCOPED_TRACE so a failure shows which case
 * broke.
 */
#include "slideshow/project/Language.h"
#include "slideshow/ui/edit/EditModel.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>

using namespace EditModel;

namespace {

// Rows are numbered from 001 and each one carries a name after the number.
TEST(EditModelTest, TransitionRowsNumberEveryTableEntry) {
    const QStringList rows = transitionRowTexts();
    ASSERT_EQ(rows.size(), 176);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("001 - "))) << rows[0].toStdString();
    EXPECT_TRUE(rows[118].startsWith(QStringLiteral("119 - "))) << rows[118].toStdString();
    EXPECT_TRUE(rows[175].startsWith(QStringLiteral("176 - "))) << rows[175].toStdString();
    for (const QString& row : rows) EXPECT_GT(row.size(), 6) << "every row carries a name";

    // Ids 1 to 176 map to row id - 1, and any id outside that range falls back to row 0.
    struct Case { int id; int row; } cases[] = {{1, 0}, {119, 118}, {176, 175}, {0, 0}, {177, 0}, {-5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(transitionRow(c.id), c.row);
    }
}

// Row 0 is static. Rows 1 to 9 are PushPullLen 2 with direction row - 1, rows 10 to 18 are
// PushPullLen 1 with direction row - 10, and rows 19 to 26 are PushPullLen 3 with direction row -
// 18. For example, 3/8 gives 18 + 8 = 26.
TEST(EditModelTest, DisplayModeRowsReadAndStoreBothWays) {
    struct Case { int pushPull; int direction; int row; } cases[] = {
        {0, 5, 0},   {2, 0, 1},   {2, 8, 9},   {1, 0, 10}, {1, 4, 14}, {1, 8, 18},
        {3, 1, 19},  {3, 8, 26},  {2, 3, 4},
        // Values no row shows read as static rather than as another motion.
        {3, 0, 0},   {1, 9, 0},   {2, 200, 0}, {7, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pushPull << "/" << c.direction);
        EXPECT_EQ(displayModeRow(c.pushPull, c.direction), c.row);
    }
    // Every moving row stores what reads back as the same row.
    for (int row = 1; row < DisplayModeRows; ++row) {
        SCOPED_TRACE(row);
        TMyRec item;
        storeDisplayMode(row, item);
        EXPECT_NE(item.PushPullLen, 0);
        EXPECT_EQ(displayModeRow(item.PushPullLen, item.LenDirection), row);
    }
    TMyRec pan;
    storeDisplayMode(19, pan);
    EXPECT_EQ(pan.PushPullLen, 3);
    EXPECT_EQ(pan.LenDirection, 1);
    TMyRec still;
    still.PushPullLen = 1;
    still.LenDirection = 6;
    // Row 0 sets only PushPullLen to 0, so LenDirection keeps its old value.
    storeDisplayMode(0, still);
    EXPECT_EQ(still.PushPullLen, 0);
    EXPECT_EQ(still.LenDirection, 6) << "static keeps the old direction";
}

// Stored delays are microseconds and are shown in seconds, clamped to the given range. For
// example, 25000000 is 25 s and shows as the transition maximum of 10, while 100000 is 0.1 s and
// shows as 0.2.
TEST(EditModelTest, DelaysShowClampedAndStoreRounded) {
    struct Case { int64_t stored; double lo, hi; double shown; } cases[] = {
        {3000000, PictureDelayMin, PictureDelayMax, 3.0},
        {1500000000, PictureDelayMin, PictureDelayMax, 1000.0},
        {100000, PictureDelayMin, PictureDelayMax, 0.2},
        {0, TransitionDelayMin, TransitionDelayMax, 0.2},
        {25000000, TransitionDelayMin, TransitionDelayMax, 10.0},
        {1500000, TransitionDelayMin, TransitionDelayMax, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_DOUBLE_EQ(delayToSeconds(c.stored, c.lo, c.hi), c.shown);
    }
    EXPECT_EQ(secondsToDelay(2.4), 2400000);
    // 0.2 * 3 is slightly above 0.6 as a double, and rounding still gives exactly 600000.
    EXPECT_EQ(secondsToDelay(0.2 * 3), 600000) << "a sum of steps rounds to whole microseconds";
    EXPECT_EQ(secondsToDelay(1000.0), 1000000000);
}

// Reads an item into EditState and stores it into a different record. Every field has to come back
// the same, including LenDirection, which overwrites the 77 already there. TransitionID 42 reads
// as row 41, 3/1 as display row 19, and Rotate 270 as the rotation box with Left90.
TEST(EditModelTest, ReadThenStoreKeepsAnItemAndWritesEveryField) {
    TMyRec item;
    item.Id = QStringLiteral("Pictrues3");
    item.TransitionID = 42;
    item.PushPullLen = 3;
    item.LenDirection = 1;
    item.PictureDelay = 3000000;
    item.TransitionDelay = 1500000;
    item.AddTexts = QStringLiteral("|%|1&Hello|&|10&10&Tahoma&40&3&16777215&12810270&1&0&100");
    item.AddImages = QStringLiteral("|%|0&/x.png|&|1&2&100&100");
    item.AddEdgeImage = QStringLiteral("/data/pictures/rim/Gold.png");
    item.EnableEdge = true;
    item.FlipVertical = true;
    item.Rotate = 270;

    EditState s = readItem(item);
    EXPECT_EQ(s.transitionRow, 41);
    EXPECT_EQ(s.displayRow, 19);
    EXPECT_TRUE(s.rotationBox);
    EXPECT_EQ(s.turn, Turn::Left90);

    TMyRec stored;
    stored.LenDirection = 77;
    storeItem(s, true, stored);
    EXPECT_EQ(stored.TransitionID, 42);
    EXPECT_EQ(stored.PushPullLen, 3);
    EXPECT_EQ(stored.LenDirection, 1);
    EXPECT_EQ(stored.PictureDelay, 3000000);
    EXPECT_EQ(stored.TransitionDelay, 1500000);
    EXPECT_EQ(stored.AddTexts, item.AddTexts);
    EXPECT_TRUE(stored.hasAddText);
    EXPECT_EQ(stored.AddImages, item.AddImages);
    // The AddImages string holds only an entry the test names as disabled, so hasAddImage stays
    // false even though the string is copied.
    EXPECT_FALSE(stored.hasAddImage) << "only a disabled image entry";
    EXPECT_EQ(stored.AddEdgeImage, item.AddEdgeImage);
    EXPECT_TRUE(stored.EnableEdge);
    EXPECT_FALSE(stored.FlipHorizontal);
    EXPECT_TRUE(stored.FlipVertical);
    EXPECT_EQ(stored.Rotate, 270);
    EXPECT_TRUE(stored.beEdited);
}

// The rotation box gates the radio choice: without the box nothing is stored, and with the box and
// Turn::None the result is 0. Reading 45 checks the box with no turn chosen, while -90 leaves the
// box clear.
TEST(EditModelTest, RotationBoxAndRadioGiveTheStoredTurn) {
    struct Case { bool box; Turn turn; int Rotate; } cases[] = {
        {true, Turn::Right90, 90}, {true, Turn::Left90, 270}, {true, Turn::Half, 180},
        {true, Turn::None, 0},  // the box alone turns nothing
        {false, Turn::Half, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box << " " << int(c.turn));
        EditState s;
        s.rotationBox = c.box;
        s.turn = c.turn;
        TMyRec item;
        storeItem(s, false, item);
        EXPECT_EQ(item.Rotate, c.Rotate);
    }
    struct Read { int Rotate; bool box; Turn turn; } reads[] = {
        {0, false, Turn::None}, {90, true, Turn::Right90}, {180, true, Turn::Half}, {270, true, Turn::Left90},
        {45, true, Turn::None}, {-90, false, Turn::None},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.Rotate);
        TMyRec item;
        item.Rotate = r.Rotate;
        const EditState s = readItem(item);
        EXPECT_EQ(s.rotationBox, r.box);
        EXPECT_EQ(s.turn, r.turn);
    }
}

// A 3 x 2 picture whose pixels are all different.
QImage numbered() {
    QImage img(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) img.setPixel(x, y, qRgb(10 + x * 40, 10 + y * 100, 0));
    return img;
}

// Right90 moves source (0, 1), the bottom-left pixel, to the top-left, which is a clockwise turn.
// Only a real turn sets the edited flag, and Turn::None returns the source unchanged.
TEST(EditModelTest, PreviewTurnsClockwiseAndRaisesTheEditedFlag) {
    const QImage src = numbered();
    struct Case { Turn turn; QSize size; QPoint fromTopLeft; } cases[] = {
        // Where the source pixel now at the top-left came from.
        {Turn::Right90, {2, 3}, {0, 1}},
        {Turn::Left90, {2, 3}, {2, 0}},
        {Turn::Half, {3, 2}, {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.turn));
        bool edited = false;
        const QImage out = rotateForPreview(src, c.turn, edited);
        EXPECT_TRUE(edited);
        ASSERT_EQ(out.size(), c.size);
        EXPECT_EQ(out.pixel(0, 0), src.pixel(c.fromTopLeft));
    }
    bool edited = false;
    EXPECT_EQ(rotateForPreview(src, Turn::None, edited), src);
    EXPECT_FALSE(edited);
}

// The search skips clips and wraps around the list ends in both directions. It returns -1 when no
// other picture exists, including for an empty list.
TEST(EditModelTest, NeighbourPictureSkipsClipsAndGoesRound) {
    MyRecList list;
    list.append();                      // 0 picture A
    list.append()->isVideo = true;      // 1 clip B
    list.append();                      // 2 picture C
    struct Case { int from; bool forward; int to; } cases[] = {
        {2, true, 0}, {0, false, 2}, {0, true, 2}, {2, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << (c.forward ? " next" : " previous"));
        EXPECT_EQ(neighbourPicture(list, c.from, c.forward), c.to);
    }
    MyRecList single;
    single.append();
    single.append()->isVideo = true;
    EXPECT_EQ(neighbourPicture(single, 0, true), -1) << "no other picture";
    EXPECT_EQ(neighbourPicture(MyRecList(), 0, true), -1);
}

// The first item with a non-zero size is the reference. Earlier zero-sized items are ignored, a
// later zero size counts as different, and a list with one size or only zero sizes does not
// differ.
TEST(EditModelTest, PictureSizesDifferFromTheFirstSizedItem) {
    struct Case { std::vector<QSize> sizes; bool differ; } cases[] = {
        {{{0, 0}, {800, 600}, {800, 600}}, false},
        {{{800, 600}, {800, 601}}, true},
        {{{800, 600}, {0, 0}}, true},
        {{{0, 0}, {0, 0}}, false},
        {{{640, 480}}, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        MyRecList list;
        for (QSize s : cases[i].sizes) {
            PMyRec r = list.append();
            r->ImageSizeW = s.width();
            r->ImageSizeH = s.height();
        }
        EXPECT_EQ(picturesDifferInSize(list), cases[i].differ);
    }
}

// Only .png files directly in the folder count, matched in any case, so notes.txt and
// sub/inner.png are left out. Titles drop the extension and sort with case ignored, putting blue
// before Gold.
TEST(EditModelTest, FrameChoicesAreThePngFilesAndMatchInAnyCase) {
    testing_support::TempDir dir;
    QImage png(8, 6, QImage::Format_ARGB32);
    png.fill(Qt::transparent);
    ASSERT_TRUE(png.save(dir.file(QStringLiteral("Gold.PNG")), "PNG"));
    ASSERT_TRUE(png.save(dir.file(QStringLiteral("blue.png")), "PNG"));
    dir.write(QStringLiteral("notes.txt"), "x");
    dir.write(QStringLiteral("sub/inner.png"), "x");

    const QList<FrameChoice> choices = frameChoices(dir.path());
    ASSERT_EQ(choices.size(), 2);
    EXPECT_EQ(choices[0].title, QStringLiteral("blue"));
    EXPECT_EQ(choices[1].title, QStringLiteral("Gold"));
    // The lookup compares whole paths with case ignored, so a fully upper-cased folder path still
    // finds Gold.PNG.
    EXPECT_EQ(frameIndexOf(choices, dir.path().toUpper() + QStringLiteral("/GOLD.png")), 1);
    EXPECT_EQ(frameIndexOf(choices, dir.file(QStringLiteral("silver.png"))), -1);
    EXPECT_EQ(frameIndexOf(choices, QString()), -1);
    EXPECT_TRUE(frameChoices(dir.file(QStringLiteral("missing"))).isEmpty());
}

// a.png is never written, because renderEditResult takes the source image as a parameter and only
// uses the file name.
class RenderTest : public testing::Test {
protected:
    testing_support::TempDir dir;
    QString temp() const { return dir.file(QStringLiteral("Temp")); }
    TMyRec item() const {
        TMyRec r;
        r.Id = QStringLiteral("Pictrues7");
        r.OriginalImageFileName = dir.file(QStringLiteral("a.png"));
        return r;
    }
};

// The left quarter of the picture is blue. Flipping moves it to the right, and a clockwise turn
// then carries the right side to the bottom of the 20 x 40 result. The item's stored size becomes
// the rendered size.
TEST_F(RenderTest, EditedItemGetsItsJpegAndAPlainOneLosesIt) {
    QImage src(40, 20, QImage::Format_RGB32);
    src.fill(Qt::red);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 10; ++x) src.setPixel(x, y, qRgb(0, 0, 255));  // blue on the left

    TMyRec r = item();
    r.FlipHorizontal = true;
    r.Rotate = 90;
    QString error;
    ASSERT_TRUE(renderEditResult(r, src, temp(), &error)) << error.toStdString();
    const QString copy = renderedCopyPath(temp(), r.Id);
    EXPECT_EQ(r.ImageFileName, copy);
    EXPECT_TRUE(r.beEdited);
    EXPECT_EQ(r.ImageSizeW, 20);
    EXPECT_EQ(r.ImageSizeH, 40);
    QImage written(copy);
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.size(), QSize(20, 40));
    // Flipped (blue to the right), then turned right: blue ends at the bottom.
    EXPECT_GT(qBlue(written.pixel(10, 38)), 200);
    EXPECT_GT(qRed(written.pixel(10, 2)), 200);

    // With no flip or turn left, the item points back at its original file and the earlier copy is
    // deleted.
    r.FlipHorizontal = false;
    r.Rotate = 0;
    ASSERT_TRUE(renderEditResult(r, src, temp(), &error));
    EXPECT_FALSE(r.beEdited);
    EXPECT_EQ(r.ImageFileName, r.OriginalImageFileName);
    EXPECT_FALSE(QFileInfo::exists(copy)) << "the old copy is removed";
}

TEST_F(RenderTest, UnwritableCopyIsReportedAndTheItemKeepsItsOwnFile) {
    // A plain file named Temp sits where the folder should be, so the copy cannot be written. The
    // error starts with the language text and names the path.
    dir.write(QStringLiteral("Temp"), "a file where the folder should be");
    QImage src(8, 8, QImage::Format_RGB32);
    src.fill(Qt::green);
    TMyRec r = item();
    r.FlipVertical = true;
    QString error;
    EXPECT_FALSE(renderEditResult(r, src, temp(), &error));
    EXPECT_TRUE(error.startsWith(LangSaveError)) << "the user reads the language file's text";
    EXPECT_TRUE(error.contains(QStringLiteral("Temp"))) << error.toStdString();
    EXPECT_EQ(r.ImageFileName, r.OriginalImageFileName);

    // A picture that could not be read names its file.
    TMyRec unread = item();
    unread.Rotate = 90;
    // A null source image fails with the file error and the original path on a second line.
    EXPECT_FALSE(renderEditResult(unread, QImage(), temp(), &error));
    EXPECT_EQ(error, LangDialogFileError + QLatin1Char('\n') + unread.OriginalImageFileName);
}

// Ids containing .., ids that are empty, and ids with a backslash are refused with an error. The
// item keeps its original file, and no evil.jpg appears beside Temp.
TEST_F(RenderTest, IdsThatAreNoPlainNameWriteNothing) {
    QImage src(8, 8, QImage::Format_RGB32);
    src.fill(Qt::green);
    const QString outside = dir.file(QStringLiteral("evil.jpg"));
    for (const QString& id : {QStringLiteral("../evil"), QStringLiteral(".."), QString(), QStringLiteral("a\\b")}) {
        SCOPED_TRACE(id.toStdString());
        TMyRec r = item();
        r.Id = id;
        r.Rotate = 180;
        QString error;
        EXPECT_FALSE(renderEditResult(r, src, temp(), &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(r.ImageFileName, r.OriginalImageFileName);
        EXPECT_FALSE(QFileInfo::exists(outside));
    }
}

// The scale is the larger of 1380/690 and 420/420, which is 2, so the 1380 x 420 picture becomes
// 690 x 210. A null image gives a null result.
TEST(EditModelTest, FitKeepsTheShapeAndGivesTheScale) {
    QImage src(1380, 420, QImage::Format_RGB32);
    src.fill(Qt::white);
    double scale = 0;
    const QImage fitted = fitImageToPreview(src, QSize(690, 420), &scale);
    EXPECT_EQ(fitted.size(), QSize(690, 210));
    EXPECT_DOUBLE_EQ(scale, 2.0);
    EXPECT_TRUE(fitImageToPreview(QImage(), QSize(690, 420)).isNull());
}

// The offset centres the fitted image: (690 - 420) / 2 = 135 across and (420 - 300) / 2 = 60 down.
TEST(EditModelTest, PreviewPlacementAndHandles) {
    EXPECT_EQ(previewOffset(QSize(690, 420), QSize(690, 420)), QPoint(0, 0));
    EXPECT_EQ(previewOffset(QSize(420, 420), QSize(690, 420)), QPoint(135, 0));
    EXPECT_EQ(previewOffset(QSize(690, 300), QSize(690, 420)), QPoint(0, 60));

    const Edges e{10, 20, 60, 45};
    // Handles run from top-left down the left side, along the bottom, up the right side and back
    // along the top. Middle handles use truncated midpoints, for example (20 + 45) / 2 = 32.
    const auto h = handlePoints(e);
    const QPoint expected[8] = {{10, 20}, {10, 32}, {10, 45}, {35, 45}, {60, 45}, {60, 32}, {60, 20}, {35, 20}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(h[size_t(i)], expected[i]) << i;
        EXPECT_EQ(handleAt(e, expected[i] + QPoint(2, -3)), i) << "the square reaches 3 pixels up and 2 right";
    }
    EXPECT_EQ(handleAt(e, QPoint(13, 20)), -1) << "right edge of the square excluded";
    EXPECT_EQ(handleAt(e, QPoint(30, 30)), -1);
    // contains() excludes the right and bottom edges.
    EXPECT_TRUE(e.contains(QPoint(59, 44)));
    EXPECT_FALSE(e.contains(QPoint(60, 44)));
    EXPECT_EQ(handleCursor(0), Qt::SizeFDiagCursor);
    EXPECT_EQ(handleCursor(5), Qt::SizeHorCursor);
    EXPECT_EQ(handleCursor(6), Qt::SizeBDiagCursor);
    EXPECT_EQ(handleCursor(7), Qt::SizeVerCursor);
}

// Each case drags from the bottom-right point (50, 25). Preview size times 2 is compared with the
// natural size. For example, a corner moved by (10, 5) gives 60 x 30, then 120 x 60 picture
// pixels, which is 120 percent of 100 x 50 both ways.
TEST(EditModelTest, ResizingAndMovingGiveThePlaceInPicturePixels) {
    // A 100 x 50 image at 100 percent, preview scale 2: drawn 50 x 25.
    const QSize natural(100, 50);
    struct Case {
        const char* name;
        int handle;
        QPoint motion;
        bool shift;
        bool keep;
        Edges edges;
        ImagePlacement place;
    };
    // When the top-left is dragged, the height goes from 25 to 29 preview pixels, which is 58 of
    // 50 picture pixels, or 116 percent. Shift, or keeping the same percents, makes the other side
    // follow the dragged one. A shrink that would go below one percent is held at 1.
    const Case cases[] = {
        {"corner free", 4, {10, 5}, false, false, {0, 0, 60, 30}, {0, 0, 120, 120}},
        {"corner with Shift", 4, {10, 5}, true, false, {0, 0, 60, 30}, {0, 0, 120, 120}},
        {"right edge only", 5, {10, 0}, false, false, {0, 0, 60, 25}, {0, 0, 120, 100}},
        {"right edge, same percents", 5, {10, 0}, false, true, {0, 0, 60, 25}, {0, 0, 120, 120}},
        {"top-left corner", 0, {-10, -4}, false, false, {-10, -4, 50, 25}, {-20, -8, 120, 116}},
        {"bottom edge with Shift", 3, {0, 5}, true, false, {0, 0, 60, 30}, {0, 0, 120, 120}},
        {"shrunk below one percent", 4, {-60, -30}, false, false, {0, 0, -10, -5}, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Edges e{0, 0, 50, 25};
        const QPoint start(e.R, e.B);
        resizeStep(e, c.handle, start, start + c.motion, c.shift, natural);
        EXPECT_EQ(e, c.edges);
        EXPECT_EQ(placementAfterDrag({0, 0, 100, 100}, {0, 0, 50, 25}, e, 2.0, natural, c.keep || c.shift), c.place);
    }
    // Moved by (+20, -10) preview pixels from left 100, top 60 at scale 2.
    const Edges before{50, 30, 100, 55};
    const Edges moved{50 + 20, 30 - 10, 100 + 20, 55 - 10};
    const ImagePlacement p = placementAfterDrag({100, 60, 100, 100}, before, moved, 2.0, natural, false);
    EXPECT_EQ(p.left, 140);
    EXPECT_EQ(p.top, 40);
    EXPECT_EQ(p.widthPercent, 100) << "moving keeps the size";
}

// At a scale that is no whole number a preview pixel is several picture
// pixels and a fraction: what the drag left alone keeps its picture pixels.
TEST(EditModelTest, EdgesADragLeavesAloneKeepTheirPicturePixels) {
    const QSize natural(300, 200);
    const double rate = 6.3;
    const ImagePlacement start{10, 10, 100, 100};
    // As drawn in the preview: 10 / 6.3 for left and top, 300 / 6.3 and 200 / 6.3 for the size, truncated.
    const Edges from{1, 1, 1 + 47, 1 + 31};
    struct Case {
        const char* name;
        Edges to;
        ImagePlacement place;
    };
    const Case cases[] = {
        {"picked up and put down", from, start},
        {"bottom-right corner", {1, 1, 48 + 16, 32 + 16}, {10, 10, 134, 151}},  // 101 more each way
        {"top-left corner", {1 - 1, 1 + 2, 48, 32}, {4, 23, 102, 94}},
        {"right side", {1, 1, 48 - 8, 32}, {10, 10, 83, 100}},
        {"moved", {1 + 3, 1 - 1, 48 + 3, 32 - 1}, {29, 4, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placementAfterDrag(start, from, c.to, rate, natural, false), c.place);
    }
    // A preview move of -1 is 10 - 6.3 = 3.7 in the picture, which rounds to 4.
    EXPECT_EQ(movedInPicture(10, 0, rate), 10);
    EXPECT_EQ(movedInPicture(10, -1, rate), 4);
}

// Each new text is placed 5 percent of the width and height further on, which is +50 and +40 here.
// A step from 900, 720 would reach 95 percent of both sides, so placement starts again one step
// from the corner. A 30 x 30 picture gives size 5.
TEST(EditModelTest, AddedTextsStepAcrossThePicture) {
    NextText n = nextTextPlace(10, 10, QSize(1000, 800));
    EXPECT_EQ(QPoint(n.left, n.top), QPoint(60, 50));
    EXPECT_EQ(n.size, 64);
    n = nextTextPlace(n.left, n.top, QSize(1000, 800));
    EXPECT_EQ(QPoint(n.left, n.top), QPoint(110, 90));
    n = nextTextPlace(n.left, n.top, QSize(1000, 800));
    EXPECT_EQ(QPoint(n.left, n.top), QPoint(160, 130));
    n = nextTextPlace(900, 720, QSize(1000, 800));
    EXPECT_EQ(QPoint(n.left, n.top), QPoint(50, 40)) << "restarts before 95 percent";
    EXPECT_EQ(nextTextPlace(0, 0, QSize(30, 30)).size, 5);
}

}  // namespace
