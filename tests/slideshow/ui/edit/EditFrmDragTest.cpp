// The edit dialog driven as a user drives it: mouse and keys on the real
// widgets, then the exported frames checked against what the preview showed.
#include "effects/view/TransView.h"
#include "platform/base/AppPaths.h"
#include "platform/media/VideoDecoder.h"
#include "slideshow/export/ExportRunner.h"
#include "slideshow/project/AddedItems.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/PicPram.h"
#include "slideshow/project/Profile.h"
#include "slideshow/ui/edit/ClipSettingsFrm.h"
#include "slideshow/ui/edit/EditFrm.h"
#include "slideshow/ui/edit/EditModel.h"
#include "slideshow/ui/output/MoreSetFrm.h"
#include "slideshow/ui/output/MoreSettingsModel.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QSpinBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QSlider>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using testing_support::FakeFileDialogs;
using testing_support::FakePrompts;

// Units per second in the records' delay fields: 5.0 seconds in the spinner is stored as 5 *
// kSecond.
constexpr int64_t kSecond = 1000000;
// Lossless BGRA frames of 320 x 240, so pixels come back as drawn.
const QString kRawAviProfile =
    QStringLiteral("Raw AVI||avi&avi@320*240&rawvideo -pix_fmt bgra&25&pcm_s16le+320*240&rawvideo&25&pcm_s16le");
// The pictures' fill colour; pixelsUnlike counts the pixels that depart from it.
constexpr QRgb kBackdrop = 0xff204080;
// The opaque red sticker fill, found later by red above 200 and blue below 60.
constexpr QRgb kSticker = 0xffff0000;

// Clicks at the middle of the tab's rectangle, as a user would, instead of setting the index.
void clickTab(TfrmEdit& d, int page) {
    QTabBar* bar = d.PageControl1->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
}

// Selects what the control holds and types text; leaving the control (focus
// to done) finishes the edit as the user's Tab would.
void typeInto(QWidget* control, const QString& text, QWidget* done) {
    // Ctrl+A selects the whole content, so the typed text replaces it; with done null, the control
    // keeps focus and the edit is not finished.
    control->setFocus();
    QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(control, text);
    if (done) done->setFocus();
}

// Press, one move event whose buttons hold the left button, then release at the target: the dialog
// sees a single jump from from to to.
void drag(QWidget* on, QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) {
    QTest::mousePress(on, Qt::LeftButton, mods, from);
    // A move event with the button held, as the pointer travels.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), on->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, mods);
    QApplication::sendEvent(on, &move);
    QTest::mouseRelease(on, Qt::LeftButton, mods, to);
}

// Pumps events in slices of 20 ms until done holds or 20 seconds pass, then returns done's answer,
// so a timeout fails an assertion instead of hanging.
bool waitUntil(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Whether a region holds pixels far from the backdrop (text or image drawn).
int pixelsUnlike(const QImage& img, const QRect& area, QRgb backdrop) {
    int n = 0;
    const QRect r = area.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (std::abs(qRed(p) - qRed(backdrop)) + std::abs(qGreen(p) - qGreen(backdrop)) +
                    std::abs(qBlue(p) - qBlue(backdrop)) > 90)
                ++n;
        }
    return n;
}

// Three 1380 x 840 backdrop pictures and a red 100 x 50 sticker in a temporary folder, plus a
// TfrmEdit environment whose renderItem records each index and renders through EditModel into
// Temp.
class EditFrmDrag : public testing::Test {
protected:
    void SetUp() override {
        // The program root lies in the temporary folder and is reset in TearDown.
        AppPaths::setRoot(dir.file(QStringLiteral("app")));
        // 1380 x 840 fills the preview exactly at scale 2.
        for (int i = 0; i < 3; ++i) {
            QImage img(1380, 840, QImage::Format_RGB32);
            img.fill(kBackdrop);
            const QString path = dir.file(QStringLiteral("p%1.png").arg(i));
            img.save(path);
            PMyRec r = list.append();
            r->Id = QStringLiteral("Pictrues%1").arg(i + 1);
            r->ValueType = vtNone;
            r->ImageIndex = 4;
            r->Text = QFileInfo(path).fileName();
            // Both file names point at the saved picture, so a rendered copy shows as a changed
            // ImageFileName.
            r->OriginalImageFileName = r->ImageFileName = path;
            r->ImageSizeW = img.width();
            r->ImageSizeH = img.height();
            r->TransitionID = 1;
            // Two seconds on screen and a 0.2 second transition, in kSecond units.
            r->PictureDelay = 2 * kSecond;
            r->TransitionDelay = 200000;
        }
        QImage sticker(100, 50, QImage::Format_ARGB32);
        sticker.fill(kSticker);
        stickerPath = dir.file(QStringLiteral("stickers/sticker.png"));
        // Writing a placeholder file creates the stickers folder, since QImage::save does not
        // create folders.
        dir.write(QStringLiteral("stickers/.keep"), "");
        sticker.save(stickerPath);

        env.list = &list;
        env.prompts = &prompts;
        env.fileDialogs = &dialogs;
        env.fonts = {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK JP")};
        env.setModified = [this] { modified = true; };
        // Rendering reads from the original file, not from an earlier rendered copy.
        env.loadSource = [](const TMyRec& rec) { return QImage(rec.OriginalImageFileName).convertToFormat(QImage::Format_RGB32); };
        // Records the index, then renders into Temp and returns the error text that renderItem's
        // caller sees.
        env.renderItem = [this](TMyRec& rec, int index, const QImage& source) {
            rendered.append(index);
            QString error;
            EditModel::renderEditResult(rec, source, dir.file(QStringLiteral("Temp")), &error);
            return error;
        };
    }
    void TearDown() override { AppPaths::reset(); }

    // Opens item index, shows and activates the dialog so keys and focus reach it, and pumps
    // events once so it is laid out.
    std::unique_ptr<TfrmEdit> open(int index) {
        auto d = std::make_unique<TfrmEdit>(env);
        d->openItem(index);
        d->show();
        QApplication::setActiveWindow(d.get());
        QCoreApplication::processEvents();
        return d;
    }

    // A caption typed and added on the text tab, then the sticker from the image tab's file dialog.
    void addCaptionAndSticker(TfrmEdit& d, const QString& text) {
        clickTab(d, TfrmEdit::PageText);
        typeInto(d.edtAddText, text, nullptr);
        QTest::mouseClick(d.btnAddText, Qt::LeftButton);
        clickTab(d, TfrmEdit::PageImage);
        // The next answer of the fake open-file dialog, which the browse button asks.
        dialogs.openFileResults.push_back(stickerPath);
        QTest::mouseClick(d.btnAddImageBrower, Qt::LeftButton);
    }

    // Exports the list and returns the frame at index.
    QImage exportedFrame(int index, const OutputExtras& extras = {}) {
        testing_support::FakeScreen screen;
        PicPram table;
        // A single profile row with raw video, so decoded frames keep the drawn pixels.
        table.setProfiles({ProfileRow{kRawAviProfile, kRawAviProfile}});
        MyRecList songs;
        ExportRunnerServices services;
        services.prompts = &prompts;
        services.screen = &screen;
        ExportRunner runner(services);
        ExportOrder order;
        order.pictures = &list;
        order.songs = &songs;
        order.table = &table;
        order.OutputMode = 1;
        order.OutputPath = dir.path() + QLatin1Char('/');
        // Each call writes a new file, out1.avi, out2.avi and so on, so a second export in one
        // test does not overwrite the first.
        order.OutputFileName = QStringLiteral("out%1.avi").arg(++exports);
        order.Extras = extras;
        // Runs the whole export before returning; on failure, the message and detail go into the
        // test output.
        const encoder::TerminateInfo end = RunExportToEnd(runner, order);
        EXPECT_TRUE(end.finished) << end.message << " / " << end.detail;
        VideoDecoder decoder;
        if (!decoder.open(dir.file(order.OutputFileName))) return QImage();
        VideoDecoder::Frame frame;
        // Frames are decoded in order; a copy of the one at index is returned, or a null image
        // when the file does not open or has fewer frames.
        for (int i = 0; decoder.readFrame(frame); ++i)
            if (i == index) return frame.image.copy();
        return QImage();
    }

    testing_support::TempDir dir;
    MyRecList list;
    FakePrompts prompts;
    FakeFileDialogs dialogs;
    TfrmEdit::Environment env;
    QString stickerPath;
    bool modified = false;
    QList<int> rendered;
    int exports = 0;
};

// Picture pixels to the 320 x 240 frame: 1380 x 840 fits the width, with
// bands of 23 rows above and below.
QPoint toFrame(QPointF picture) { return QPoint(int(picture.x() * 320 / 1380), 23 + int(picture.y() * 194 / 840)); }

TEST_F(EditFrmDrag, TextAndStickerPlacedWithTheMouseAppearInTheExportedFrame) {
    auto d = open(0);
    QWidget* panel = d->ImagePreview;
    // The preview is 690 pixels wide, half the 1380-pixel picture, so one preview pixel is two
    // picture pixels.
    ASSERT_DOUBLE_EQ(d->PreviewScale, 2.0);

    // A caption: typed, added, then dragged 60 right and 40 down in the preview.
    clickTab(*d, TfrmEdit::PageText);
    typeInto(d->edtAddText, QStringLiteral("Hello"), nullptr);
    QTest::mouseClick(d->btnAddText, Qt::LeftButton);
    ASSERT_EQ(d->chlbAddText->count(), 1);
    EXPECT_EQ(d->chlbAddText->item(0)->text(), QStringLiteral("Hello"));
    // A new caption starts at 10 plus 5 percent of 1380 (69), which is 79, with a font size of 8
    // percent of 840 (67.2), shown as 67.
    EXPECT_EQ(d->seAddTextLeft->value(), 10 + 69) << "5 percent of the picture further right";
    EXPECT_EQ(d->edtFontSize->value(), 67) << "8 percent of its height";
    const QRect box = d->textFrameInPanel();
    ASSERT_FALSE(box.isEmpty()) << "the selected text has its dashed frame";
    const int left0 = d->seAddTextLeft->value(), top0 = d->seAddTextTop->value();
    // Drags the caption by its frame's middle, 60 right and 40 down in preview pixels.
    drag(panel, box.center(), box.center() + QPoint(60, 40));
    const int textLeft = left0 + 60 * 2, textTop = top0 + 40 * 2;  // the motion at scale 2
    EXPECT_EQ(d->seAddTextLeft->value(), textLeft);
    EXPECT_EQ(d->seAddTextTop->value(), textTop);
    EXPECT_EQ(d->textFrameInPanel().topLeft(), box.topLeft() + QPoint(60, 40)) << "redrawn where it was dropped";

    // A second caption, moved far away by typed values, then turned off by its check box.
    typeInto(d->edtAddText, QStringLiteral("Gone"), nullptr);
    QTest::mouseClick(d->btnAddText, Qt::LeftButton);
    ASSERT_EQ(d->chlbAddText->count(), 2);
    // Typed positions of 1000, 650 put the second caption where nothing else is drawn, so its
    // absence can be checked once it is unchecked.
    typeInto(d->seAddTextLeft, QStringLiteral("1000"), d->seAddTextTop);
    typeInto(d->seAddTextTop, QStringLiteral("650"), d->seAddTextLeft);
    // The newest caption is row 0.
    EXPECT_TRUE(d->chlbAddText->item(0)->text() == QStringLiteral("Gone"));
    d->chlbAddText->setFocus();
    d->chlbAddText->setCurrentRow(0);
    // Space on the viewport toggles the current row's check box.
    QTest::keyClick(d->chlbAddText->viewport(), Qt::Key_Space);
    EXPECT_EQ(d->chlbAddText->item(0)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(d->btnApplication->isEnabled()) << "the check box marks a change";

    // A sticker from the file dialog, resized by its bottom-right handle.
    clickTab(*d, TfrmEdit::PageImage);
    dialogs.openFileResults.push_back(stickerPath);
    QTest::mouseClick(d->btnAddImageBrower, Qt::LeftButton);
    ASSERT_EQ(d->chlbAddImage->count(), 1);
    EXPECT_EQ(d->chlbAddImage->item(0)->text(), QStringLiteral("sticker.png")) << "the name, not the path";
    const QRect image = d->imageRectInPanel();
    // The new sticker sits at picture point (10, 10), which is (5, 5) in the preview, and its 100
    // x 50 shows as 50 x 25.
    EXPECT_EQ(image, QRect(d->ImageOffset + QPoint(5, 5), QSize(50, 25)));
    // The handle sits at top left plus the full size, one pixel past QRect's bottomRight.
    const QPoint corner = image.topLeft() + QPoint(image.width(), image.height());
    // Dragging that corner by the sticker's own shown size doubles it, to 200 percent each way.
    drag(panel, corner, corner + QPoint(50, 25));
    EXPECT_EQ(d->edtHPecent->value(), 200);
    EXPECT_EQ(d->edtVPecent->value(), 200);
    EXPECT_EQ(d->imageRectInPanel().size(), QSize(100, 50));
    // And moved by its middle, 100 right and 150 down.
    drag(panel, d->imageRectInPanel().center(), d->imageRectInPanel().center() + QPoint(100, 150));
    // From (10, 10), 100 and 150 preview pixels at scale 2 add 200 and 300, giving (210, 310).
    EXPECT_EQ(d->sEdAddImageLeft->value(), 210);
    EXPECT_EQ(d->sEdAddImageTop->value(), 310);

    QTest::mouseClick(d->btnOk, Qt::LeftButton);
    ASSERT_EQ(d->result(), QDialog::Accepted);
    const PMyRec item = list.at(0);
    ASSERT_TRUE(item->hasAddText);
    ASSERT_TRUE(item->hasAddImage);
    // The stored string keeps both captions for the dialog but only the checked one for drawing.
    EXPECT_EQ(AddedItems::drawingTexts(item->AddTexts).size(), 1);
    EXPECT_EQ(AddedItems::dialogTexts(item->AddTexts).size(), 2);
    // OK rendered the edited picture once.
    EXPECT_EQ(rendered, QList<int>{0});
    ASSERT_TRUE(QFileInfo::exists(item->ImageFileName));

    // The rendered copy at full size: sticker 200 x 100 at (210, 310).
    const QImage copy(item->ImageFileName);
    // (310, 360) is the middle of the 200 x 100 sticker placed at (210, 310).
    EXPECT_GT(qRed(copy.pixel(310, 360)), 200);
    EXPECT_LT(qBlue(copy.pixel(310, 360)), 60);
    EXPECT_GT(pixelsUnlike(copy, QRect(textLeft, textTop, 150, 60), kBackdrop), 100) << "the caption at full size";
    EXPECT_EQ(pixelsUnlike(copy, QRect(1000, 650, 200, 70), kBackdrop), 0);

    // The exported frame (the picture shows from frame 10 on).
    const QImage frame = exportedFrame(25);
    ASSERT_FALSE(frame.isNull());
    const QPoint stickerMiddle = toFrame(QPointF(310, 360));
    EXPECT_GT(qRed(frame.pixel(stickerMiddle)), 200) << "the sticker, at its resized place";
    EXPECT_LT(qBlue(frame.pixel(stickerMiddle)), 60);
    EXPECT_GT(qRed(frame.pixel(toFrame(QPointF(400, 400)))), 200) << "200 x 100 reaches x 409";
    EXPECT_EQ(qRed(frame.pixel(toFrame(QPointF(440, 360)))) > 200, false) << "but not further";
    // The caption's 150 x 60 area from where it was dropped, mapped corner by corner into the
    // frame.
    const QRect captionArea(toFrame(QPointF(textLeft, textTop)), toFrame(QPointF(textLeft + 150, textTop + 60)));
    EXPECT_GT(pixelsUnlike(frame, captionArea, kBackdrop), 20) << "the caption where it was dropped";
    const QRect goneArea(toFrame(QPointF(1000, 650)), toFrame(QPointF(1200, 720)));
    EXPECT_EQ(pixelsUnlike(frame, goneArea, kBackdrop), 0) << "the unchecked caption is not drawn";
    // No prompt came up during the whole run; if one did, their texts print.
    EXPECT_TRUE(prompts.shown.empty()) << prompts.texts().join('|').toStdString();
}

TEST_F(EditFrmDrag, ATextOrStickerDraggedFarOffThePictureKeepsAPartOnItToGrabAgain) {
    auto d = open(0);
    QWidget* panel = d->ImagePreview;
    addCaptionAndSticker(*d, QStringLiteral("Edge"));
    // The picture's area in panel coordinates: from ImageOffset, with the size of the shown
    // preview.
    const QRect picture(d->ImageOffset, d->shownPreview().size());

    struct Case {
        const char* name;
        int page;
        QPoint by;  // far beyond the panel, as a pointer held outside the dialog
    };
    const Case cases[] = {
        {"text to the bottom right", TfrmEdit::PageText, QPoint(1500, 1200)},
        {"text to the top left", TfrmEdit::PageText, QPoint(-1500, -1200)},
        {"sticker to the bottom right", TfrmEdit::PageImage, QPoint(1500, 1200)},
        {"sticker to the top left", TfrmEdit::PageImage, QPoint(-1500, -1200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clickTab(*d, c.page);
        QListWidget* rows = c.page == TfrmEdit::PageText ? d->chlbAddText : d->chlbAddImage;
        // Clicking the row selects that item, so the drag grabs it.
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(0)).center());
        const auto box = [&] { return c.page == TfrmEdit::PageText ? d->textFrameInPanel() : d->imageRectInPanel(); };
        const QRect before = box();
        ASSERT_FALSE(before.isEmpty());
        // A motion of 1500 or -1500 preview pixels lies far beyond the panel.
        drag(panel, before.center(), before.center() + c.by);
        // As stored and drawn again from the tab's values.
        const QRect after = box();
        const QRect onPicture = after.intersected(picture);
        // At least 20 x 20 of the box stays on the picture, but not all of it.
        EXPECT_GE(onPicture.width(), 20) << "a part stays on the picture";
        EXPECT_GE(onPicture.height(), 20);
        EXPECT_LT(onPicture.width(), after.width()) << "and the rest went where it was dragged";
        EXPECT_LT(onPicture.height(), after.height());
        EXPECT_GT(pixelsUnlike(d->shownPreview(), onPicture.translated(-d->ImageOffset), kBackdrop), 0)
            << "the part on the picture is drawn";

        // That part is grabbed again and brought back to the middle.
        drag(panel, onPicture.center(), picture.center());
        EXPECT_EQ(box().intersected(picture), box()) << "wholly on the picture again";
    }
}

// A sticker far larger than its picture reaches beyond the preview; its
// handles stay on the preview, and dragging one still resizes the sticker.
TEST_F(EditFrmDrag, HandlesOfAStickerLargerThanThePreviewStayReachable) {
    // A 40 x 30 picture with a 400 x 400 sticker, so the sticker is far larger than the picture.
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(kBackdrop);
    const QString smallPath = dir.file(QStringLiteral("small.png"));
    small.save(smallPath);
    list.at(0)->OriginalImageFileName = list.at(0)->ImageFileName = smallPath;
    list.at(0)->ImageSizeW = 40;
    list.at(0)->ImageSizeH = 30;
    QImage big(400, 400, QImage::Format_ARGB32);
    big.fill(kSticker);
    const QString bigPath = dir.file(QStringLiteral("stickers/big.png"));
    big.save(bigPath);

    auto d = open(0);
    QWidget* panel = d->ImagePreview;
    clickTab(*d, TfrmEdit::PageImage);
    dialogs.openFileResults.push_back(bigPath);
    QTest::mouseClick(d->btnAddImageBrower, Qt::LeftButton);
    ASSERT_EQ(d->chlbAddImage->count(), 1);
    const QRect image = d->imageRectInPanel();
    ASSERT_FALSE(panel->rect().contains(image)) << "the sticker reaches beyond the preview";

    // handlePoints takes the panel's rectangle, and each handle of the oversized box is placed at
    // least 3 pixels inside the panel.
    const auto handles = EditModel::handlePoints(EditModel::Edges::of(image), panel->rect());
    for (const QPoint& h : handles) EXPECT_TRUE(panel->rect().adjusted(3, 3, -3, -3).contains(h)) << h.x() << "," << h.y();
    // The bottom right handle, where it is drawn, dragged 200 pixels up and
    // left: the sticker shrinks by about that (in whole percent steps).
    const QPoint corner = handles[4];
    drag(panel, corner, corner - QPoint(200, 200));
    const QRect resized = d->imageRectInPanel();
    // The width shrinks by more than 100 and less than 300 preview pixels: about the 200-pixel
    // drag, in whole percent steps.
    EXPECT_LT(resized.width(), image.width() - 100);
    EXPECT_GT(resized.width(), image.width() - 300);
    EXPECT_LT(resized.height(), image.height() - 100);
    // A bottom-right drag leaves the top-left corner where it was.
    EXPECT_EQ(resized.topLeft(), image.topLeft());
}

// A photo of 4000 x 2400 shows at a scale of 5.8 picture pixels per preview
// pixel. Each handle of a 300 x 200 sticker, dragged with the mouse, moves its
// own side or corner by the motion, the vertical motion of a side handle and
// all of a handle's other sides stay where they were, to the picture pixel
// (the right and bottom to within half a percent of the sticker's size); the
// place is stored and drawn. A caption picked up and put down stays.
TEST_F(EditFrmDrag, EachHandleMovesOnlyItsOwnSidesOfTheSticker) {
    QImage photo(4000, 2400, QImage::Format_RGB32);
    photo.fill(kBackdrop);
    const QString photoPath = dir.file(QStringLiteral("photo.png"));
    ASSERT_TRUE(photo.save(photoPath));
    list.at(0)->OriginalImageFileName = list.at(0)->ImageFileName = photoPath;
    list.at(0)->ImageSizeW = 4000;
    list.at(0)->ImageSizeH = 2400;
    QImage sticker(300, 200, QImage::Format_ARGB32);
    sticker.fill(kSticker);
    const QString path = dir.file(QStringLiteral("stickers/wide.png"));
    ASSERT_TRUE(sticker.save(path));

    auto d = open(0);
    QWidget* panel = d->ImagePreview;
    const double rate = d->PreviewScale;
    // The 4000-pixel photo fits the 690-pixel preview width: 4000 / 690, about 5.797 picture
    // pixels per preview pixel.
    ASSERT_NEAR(rate, 4000.0 / 690, 1e-9);
    clickTab(*d, TfrmEdit::PageImage);
    dialogs.openFileResults.push_back(path);
    QTest::mouseClick(d->btnAddImageBrower, Qt::LeftButton);
    ASSERT_EQ(d->chlbAddImage->count(), 1);
    // Proportions are not kept, so a side handle changes only its own dimension.
    ASSERT_FALSE(d->chkKeepProportion->isChecked());

    struct Sides {
        int left, top, right, bottom;  // picture pixels
    };
    // The sides in picture pixels, read from the spin boxes; right and bottom follow from the 300
    // x 200 sticker and whole percentages, e.g. 130 percent gives 300 * 130 / 100 = 390.
    const auto sides = [&] {
        const int l = d->sEdAddImageLeft->value(), t = d->sEdAddImageTop->value();
        return Sides{l, t, l + 300 * d->edtHPecent->value() / 100, t + 200 * d->edtVPecent->value() / 100};
    };
    struct Case {
        const char* name;
        QPoint start;  // the sticker's left and top
        int handle;
        QPoint motion;                     // preview pixels
        bool left, top, right, bottom;     // the sides the handle moves
    };
    // Handles are numbered counter-clockwise from the top left: 0 top left, 1 left middle, 2
    // bottom left, 3 bottom middle, 4 bottom right, 5 right middle, 6 top right, 7 top middle. The
    // first case's motion of 100 gives round(100 * 5.797) = 580 picture pixels.
    const Case cases[] = {
        {"bottom right by 100, from 10, 10", {10, 10}, 4, {100, 100}, false, false, true, true},
        {"top left", {1000, 600}, 0, {-40, -30}, true, true, false, false},
        {"left middle", {1000, 600}, 1, {-40, 25}, true, false, false, false},
        {"bottom left", {1000, 600}, 2, {-40, 30}, true, false, false, true},
        {"bottom middle", {1000, 600}, 3, {35, 30}, false, false, false, true},
        {"bottom right", {1000, 600}, 4, {40, 30}, false, false, true, true},
        {"right middle", {1000, 600}, 5, {40, -25}, false, false, true, false},
        {"top right", {1000, 600}, 6, {40, -30}, false, true, true, false},
        {"top middle", {1000, 600}, 7, {-35, -30}, false, true, false, false},
        {"bottom right, smaller", {1000, 600}, 4, {-20, -10}, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case resets place and scale by typing, so cases do not build on each other; moving
        // the focus on finishes each edit.
        typeInto(d->sEdAddImageLeft, QString::number(c.start.x()), d->sEdAddImageTop);
        typeInto(d->sEdAddImageTop, QString::number(c.start.y()), d->edtHPecent);
        typeInto(d->edtHPecent, QStringLiteral("100"), d->edtVPecent);
        typeInto(d->edtVPecent, QStringLiteral("100"), d->sEdAddImageLeft);
        const Sides before = sides();
        ASSERT_EQ(before.right, c.start.x() + 300);
        const QRect image = d->imageRectInPanel();
        const QPoint handle = EditModel::handlePoints(EditModel::Edges::of(image), panel->rect())[size_t(c.handle)];
        // The handle drawn at that point is the one handleAt finds in picture-relative
        // coordinates, so the drag grabs the intended handle.
        ASSERT_EQ(EditModel::handleAt(EditModel::Edges::of(image.translated(-d->ImageOffset)), handle - d->ImageOffset),
                  c.handle);
        drag(panel, handle, handle + c.motion);

        const Sides after = sides();
        // The motion in picture pixels, e.g. -40 preview pixels gives qRound(-231.9) = -232.
        const int dx = qRound(c.motion.x() * rate), dy = qRound(c.motion.y() * rate);
        EXPECT_EQ(after.left, before.left + (c.left ? dx : 0));
        EXPECT_EQ(after.top, before.top + (c.top ? dy : 0));
        // Right and bottom are only as exact as a whole percent: 1 percent of 300 is 3 pixels,
        // half of it 1.5; of 200 it is 2, half of it 1.0.
        EXPECT_NEAR(after.right, before.right + (c.right ? dx : 0), 1.5);   // half a percent of 300
        EXPECT_NEAR(after.bottom, before.bottom + (c.bottom ? dy : 0), 1.0);  // and of 200
        // The entry takes the place: the preview draws it from there.
        const QRect drawn = d->imageRectInPanel().translated(-d->ImageOffset);
        // The drawn rectangle is the stored place and size divided by the scale and truncated.
        EXPECT_EQ(drawn, QRect(int(after.left / rate), int(after.top / rate),
                               int(300 * d->edtHPecent->value() / 100 / rate),
                               int(200 * d->edtVPecent->value() / 100 / rate)));
    }
    const Sides last = sides();

    // A caption picked up and put down keeps its place; dragged, it moves by the motion.
    clickTab(*d, TfrmEdit::PageText);
    typeInto(d->edtAddText, QStringLiteral("Caption"), nullptr);
    QTest::mouseClick(d->btnAddText, Qt::LeftButton);
    typeInto(d->seAddTextLeft, QStringLiteral("10"), d->seAddTextTop);
    typeInto(d->seAddTextTop, QStringLiteral("10"), d->seAddTextLeft);
    const QRect box = d->textFrameInPanel();
    ASSERT_FALSE(box.isEmpty());
    // A press and release at one point, with no motion, leaves the caption at (10, 10).
    drag(panel, box.center(), box.center());
    EXPECT_EQ(QPoint(d->seAddTextLeft->value(), d->seAddTextTop->value()), QPoint(10, 10));
    drag(panel, d->textFrameInPanel().center(), d->textFrameInPanel().center() + QPoint(30, 20));
    // 30 and 20 preview pixels give 174 and 116 picture pixels.
    EXPECT_EQ(QPoint(d->seAddTextLeft->value(), d->seAddTextTop->value()),
              QPoint(10 + qRound(30 * rate), 10 + qRound(20 * rate)));

    QTest::mouseClick(d->btnOk, Qt::LeftButton);
    ASSERT_EQ(d->result(), QDialog::Accepted);
    const QList<AddedItems::AddedImage> stored = AddedItems::dialogImages(list.at(0)->AddImages);
    ASSERT_EQ(stored.size(), 1);
    // After OK, the stored sticker has the last case's place and right edge.
    EXPECT_EQ(QPoint(stored[0].left, stored[0].top), QPoint(last.left, last.top));
    EXPECT_EQ(stored[0].left + 300 * stored[0].widthPercent / 100, last.right);
    EXPECT_TRUE(prompts.shown.empty()) << prompts.texts().join('|').toStdString();
}

TEST_F(EditFrmDrag, PercentTrackBarsMoveWithTheirBoxesBothWays) {
    auto d = open(0);
    clickTab(*d, TfrmEdit::PageImage);
    dialogs.openFileResults.push_back(stickerPath);
    QTest::mouseClick(d->btnAddImageBrower, Qt::LeftButton);
    ASSERT_EQ(d->chlbAddImage->count(), 1);
    // The bars are looked up by object name.
    auto* hBar = d->findChild<QSlider*>(QStringLiteral("tbHPecent"));
    auto* vBar = d->findChild<QSlider*>(QStringLiteral("tbVPecent"));
    ASSERT_TRUE(hBar && vBar);
    ASSERT_TRUE(hBar->isVisible());
    EXPECT_EQ(hBar->value(), 100);

    // The 100 x 50 sticker shows at half size in the preview (scale 2).
    struct Case {
        const char* step;
        bool keepProportion;
        std::function<void()> act;
        int h, v;
    };
    // The cases run in order on one sticker, each from the values the last left. Page Up on the
    // height bar adds 10 (100 to 110). With proportions kept, End takes the width to 1000 and the
    // height with it, typing 40 sets both, and one step left lowers both to 39.
    const Case cases[] = {
        {"typed into the width box", false, [&] { typeInto(d->edtHPecent, QStringLiteral("250"), d->edtVPecent); }, 250,
         100},
        {"a page up on the height bar", false, [&] { QTest::keyClick(vBar, Qt::Key_PageUp); }, 250, 110},
        {"the width bar to its end, proportions kept", true, [&] { QTest::keyClick(hBar, Qt::Key_End); }, 1000, 1000},
        {"typed into the height box, proportions kept", true,
         [&] { typeInto(d->edtVPecent, QStringLiteral("40"), d->edtHPecent); }, 40, 40},
        {"the height bar one step down, proportions kept", true, [&] { QTest::keyClick(vBar, Qt::Key_Left); }, 39, 39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        d->chkKeepProportion->setChecked(c.keepProportion);
        c.act();
        EXPECT_EQ(d->edtHPecent->value(), c.h);
        EXPECT_EQ(d->edtVPecent->value(), c.v);
        EXPECT_EQ(hBar->value(), c.h);
        EXPECT_EQ(vBar->value(), c.v);
        // The preview shows the 50 x 25 half size scaled by the percentages, e.g. 250 percent wide
        // gives 50 * 250 / 100 = 125.
        EXPECT_EQ(d->imageRectInPanel().size(), QSize(50 * c.h / 100, 25 * c.v / 100)) << "the preview follows";
    }

    // A corner drag in the preview sets the boxes; the bars follow them too.
    d->chkKeepProportion->setChecked(false);
    typeInto(d->edtHPecent, QStringLiteral("100"), d->edtVPecent);
    typeInto(d->edtVPecent, QStringLiteral("100"), d->edtHPecent);
    const QRect image = d->imageRectInPanel();
    const QPoint corner = image.topLeft() + QPoint(image.width(), image.height());
    drag(d->ImagePreview, corner, corner + QPoint(50, 25));
    EXPECT_EQ(d->edtHPecent->value(), 200);
    EXPECT_EQ(hBar->value(), 200);
    EXPECT_EQ(vBar->value(), 200);
    // Page Up takes the width bar from 200 to 210 before OK.
    QTest::keyClick(hBar, Qt::Key_PageUp);
    QTest::mouseClick(d->btnOk, Qt::LeftButton);
    ASSERT_EQ(d->result(), QDialog::Accepted);
    const QString stored = list.at(0)->AddImages;
    // The stored string holds the width 210 followed by the height 200.
    EXPECT_TRUE(stored.contains(QStringLiteral("&210&200"))) << "the bar's value is stored: " << stored.toStdString();
}

TEST_F(EditFrmDrag, ListHintsShowTheEditsText) {
    auto d = open(0);
    // Sends an enter event at (5, 5), which is what the hint is checked after.
    auto hover = [](QWidget* w) {
        const QPointF at(5, 5);
        QEnterEvent enter(at, at, w->mapToGlobal(at));
        QApplication::sendEvent(w, &enter);
    };
    clickTab(*d, TfrmEdit::PageText);
    // The caption is longer than the list is wide, so the hint is where it shows in full.
    const QString caption = QStringLiteral("A caption much longer than the list is wide");
    typeInto(d->edtAddText, caption, nullptr);
    QTest::mouseClick(d->btnAddText, Qt::LeftButton);
    hover(d->chlbAddText->viewport());
    EXPECT_EQ(d->chlbAddText->toolTip(), caption);
    hover(d->edtAddText);
    EXPECT_EQ(d->edtAddText->toolTip(), caption);

    clickTab(*d, TfrmEdit::PageImage);
    dialogs.openFileResults.push_back(stickerPath);
    QTest::mouseClick(d->btnAddImageBrower, Qt::LeftButton);
    // The hint shows when asked for, with the file name, not the path.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), d->chlbAddImage->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(d->chlbAddImage->viewport(), &help);
    EXPECT_EQ(d->chlbAddImage->toolTip(), QStringLiteral("sticker.png"));
}

TEST_F(EditFrmDrag, RowsMoveUpAndDownAndDeleteLeavesTheDefaultText) {
    // A stored string with three captions; the list shows C first.
    list.at(0)->AddTexts = QStringLiteral("|%|1&A|&|1&1&F&9&1&1&1&1&0|%|0&B|&|1&1&F&9&1&1&1&1&0|%|1&C|&|1&1&F&9&1&1&1&1&0");
    auto d = open(0);
    clickTab(*d, TfrmEdit::PageText);
    ASSERT_EQ(d->chlbAddText->count(), 3);
    EXPECT_EQ(d->chlbAddText->item(0)->text(), QStringLiteral("C"));
    EXPECT_EQ(d->chlbAddText->currentRow(), 0) << "the first checked row is selected";
    EXPECT_EQ(d->selection.SelectedTextIndex, 1);
    // Up is disabled on the top row; Down moves C to row 1, and the selection follows it.
    EXPECT_FALSE(d->btnTextUp->isEnabled());
    QTest::mouseClick(d->btnTextDown, Qt::LeftButton);
    EXPECT_EQ(d->chlbAddText->item(1)->text(), QStringLiteral("C"));
    EXPECT_EQ(d->chlbAddText->currentRow(), 1);
    // A click on the page's background drops the selection and its frame.
    QTest::mouseClick(d->PageControl1->widget(TfrmEdit::PageText), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(d->btnDeleteText->isEnabled());
    EXPECT_TRUE(d->textFrameInPanel().isNull());
    QTest::mouseClick(d->chlbAddText->viewport(), Qt::LeftButton, {},
                      d->chlbAddText->visualItemRect(d->chlbAddText->item(1)).center());
    EXPECT_TRUE(d->btnDeleteText->isEnabled());
    EXPECT_FALSE(d->textFrameInPanel().isNull());
    // Three deletes, each after selecting a row, empty the list; the text box then shows the
    // default input text.
    QTest::mouseClick(d->btnDeleteText, Qt::LeftButton);
    QTest::mouseClick(d->chlbAddText->viewport(), Qt::LeftButton, {},
                      d->chlbAddText->visualItemRect(d->chlbAddText->item(0)).center());
    QTest::mouseClick(d->btnDeleteText, Qt::LeftButton);
    QTest::mouseClick(d->chlbAddText->viewport(), Qt::LeftButton, {},
                      d->chlbAddText->visualItemRect(d->chlbAddText->item(0)).center());
    QTest::mouseClick(d->btnDeleteText, Qt::LeftButton);
    EXPECT_EQ(d->chlbAddText->count(), 0);
    EXPECT_EQ(d->edtAddText->text(), LangMainInputText);
    QTest::mouseClick(d->btnOk, Qt::LeftButton);
    // OK with no captions stores an empty string and clears hasAddText.
    EXPECT_TRUE(list.at(0)->AddTexts.isEmpty());
    EXPECT_FALSE(list.at(0)->hasAddText);
}

TEST_F(EditFrmDrag, ApplyToAllFromTheMenuChangesAndRendersEveryOtherPicture) {
    list.at(2)->ImageSizeW = 800;  // pictures of another size: the hint warns
    auto d = open(0);
    clickTab(*d, TfrmEdit::PageText);
    typeInto(d->edtAddText, QStringLiteral("Everywhere"), nullptr);
    QTest::mouseClick(d->btnAddText, Qt::LeftButton);

    QMenu* menu = d->btnApplyToAll->menu();
    ASSERT_NE(menu, nullptr);
    menu->popup(d->btnApplyToAll->mapToGlobal(QPoint(0, 0)));
    QCoreApplication::processEvents();
    // The open menu shows only the items for the current tab.
    EXPECT_TRUE(d->popupAddText->isVisible());
    EXPECT_FALSE(d->popupHori->isVisible()) << "items of other tabs are hidden";
    // Clicking an item in the open menu checks it, marking its group for apply-to-all.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(d->popupAddText).center());
    EXPECT_TRUE(d->popupAddText->isChecked());

    QTest::mouseClick(d->btnOk, Qt::LeftButton);
    // OK has either started the worker or already accepted the dialog.
    EXPECT_TRUE(d->applyToAllRunning() || d->result() == QDialog::Accepted);
    EXPECT_FALSE(d->btnCancel->isEnabled()) << "no closing while the worker runs";
    ASSERT_TRUE(waitUntil([&] { return d->result() == QDialog::Accepted; }));
    // Only the size warning came up: picture 2 is 800 wide, unlike the others.
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].icon, Prompts::Icon::Warning);
    EXPECT_TRUE(prompts.shown[0].text.startsWith(LangDialogApplyToAll.left(10)));

    // Every picture, the edited one included, got the same AddTexts and a new rendered copy.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.at(i)->AddTexts, list.at(0)->AddTexts);
        EXPECT_TRUE(list.at(i)->hasAddText);
        EXPECT_TRUE(QFileInfo::exists(list.at(i)->ImageFileName));
        EXPECT_NE(list.at(i)->ImageFileName, list.at(i)->OriginalImageFileName) << "rendered again";
    }
    // The edited picture is rendered first, then the others in list order.
    EXPECT_EQ(rendered, (QList<int>{0, 1, 2}));
    EXPECT_FALSE(d->popupAddText->isChecked()) << "the menu is cleared at the end";
}

TEST_F(EditFrmDrag, ApplyToAllByApplyKeepsTheDialogOpenAndBlocksMovingMeanwhile) {
    auto d = open(1);
    clickTab(*d, TfrmEdit::PageRotation);
    // On the box itself: the stretched widget's middle lies beyond its text.
    QTest::mouseClick(d->chbFlipReverse, Qt::LeftButton, {}, QPoint(8, d->chbFlipReverse->height() / 2));
    ASSERT_TRUE(d->chbFlipReverse->isChecked());
    // Triggering the action marks the horizontal flip group without opening the menu.
    d->popupHori->trigger();
    EXPECT_TRUE(d->btnApplication->isEnabled());
    QTest::mouseClick(d->btnApplication, Qt::LeftButton);
    ASSERT_TRUE(d->applyToAllRunning());
    EXPECT_FALSE(d->waitPanel->isHidden());
    EXPECT_FALSE(d->btnNext->isEnabled());
    // reject while the worker runs is ignored, and the dialog stays visible.
    d->reject();  // Escape or the close box while the worker runs
    EXPECT_TRUE(d->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !d->applyToAllRunning(); }));
    EXPECT_TRUE(d->isVisible()) << "Apply does not close the dialog";
    EXPECT_TRUE(d->waitPanel->isHidden());
    EXPECT_TRUE(d->btnCancel->isEnabled());
    EXPECT_TRUE(d->btnNext->isEnabled());
    EXPECT_EQ(d->EditImageID, 1);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(list.at(i)->FlipHorizontal) << i;
    // Picture 1 was edited, so it renders first, then 0 and 2.
    EXPECT_EQ(rendered, (QList<int>{1, 0, 2}));
}

TEST_F(EditFrmDrag, AppliedValuesSurviveMovingOnWhileTheWorkerRunsAndTheNextStores) {
    auto d = open(0);
    // A zoom on the first picture, copied to all; 次へ answered with はい starts the worker.
    d->spSkinComboBox2->setCurrentIndex(3);
    d->popupShowMode->trigger();
    // Next asks whether to save; the queued yes starts the worker, and the move to picture 1 waits
    // for it.
    prompts.queue(Prompts::Answer::Yes);
    QTest::mouseClick(d->btnNext, Qt::LeftButton);
    ASSERT_TRUE(d->applyToAllRunning());
    EXPECT_FALSE(d->waitPanel->isHidden()) << "the move waits for the worker, showing why";
    EXPECT_EQ(d->EditImageID, 0);
    EXPECT_FALSE(d->btnNext->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !d->applyToAllRunning() && d->EditImageID == 1; }));
    EXPECT_TRUE(d->waitPanel->isHidden());
    EXPECT_EQ(d->spSkinComboBox2->currentIndex(), 3) << "the second picture shows what was applied to it";
    // The new picture starts with no pending change, so Apply is disabled.
    EXPECT_FALSE(d->btnApplication->isEnabled());

    // 適用 after another change on that page keeps the applied zoom.
    d->sePictureDelay->setValue(5.0);
    QTest::mouseClick(d->btnApplication, Qt::LeftButton);
    EXPECT_EQ(list.at(1)->PictureDelay, 5 * kSecond);
    // Applying another change on picture 1 keeps the display row 3 that the worker gave it.
    EXPECT_EQ(EditModel::readItem(*list.at(1)).displayRow, 3);

    // 前へ with a display time copied to all: the first picture shows it.
    d->sePictureDelay->setValue(4.0);
    d->popMenuPictureDelay->trigger();
    prompts.queue(Prompts::Answer::Yes);
    QTest::mouseClick(d->btnPre, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !d->applyToAllRunning() && d->EditImageID == 0; }));
    // Back on picture 0, the page shows the 4 seconds the worker copied.
    EXPECT_DOUBLE_EQ(d->sePictureDelay->value(), 4.0);
    EXPECT_EQ(d->spSkinComboBox2->currentIndex(), 3);

    // OK after a change of its own stores the page as shown, applied values included.
    d->seTransitionDelay->setValue(1.5);
    QTest::mouseClick(d->btnOk, Qt::LeftButton);
    ASSERT_EQ(d->result(), QDialog::Accepted);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(EditModel::readItem(*list.at(i)).displayRow, 3);
        EXPECT_EQ(list.at(i)->PictureDelay, 4 * kSecond);
        // Only picture 0 gets its own 1.5 seconds from OK; the others keep 0.2 seconds, stored as
        // 200000.
        EXPECT_EQ(list.at(i)->TransitionDelay, i == 0 ? 1500000 : 200000);
    }
}

// Answers as the fake does and, at the moment each box is up, records what
// the preview panel paints.
class PanelWatchingPrompts : public FakePrompts {
public:
    // Set by the test to render the panel; while it is empty, no shot is taken.
    std::function<QImage()> panel;
    QList<QImage> shots;
    // Pumps pending events so the panel is painted as it stands, takes a shot, then answers as the
    // base fake does.
    Answer show(const QString& text, Icon icon, Buttons buttons) override {
        QCoreApplication::processEvents();
        if (panel) shots.append(panel());
        return FakePrompts::show(text, icon, buttons);
    }
};

TEST_F(EditFrmDrag, ThePreviewKeepsCaptionAndStickerDuringTheSizeWarningAndShowsThemOnTheNextPicture) {
    PanelWatchingPrompts watching;
    env.prompts = &watching;
    struct Case {
        const char* name;
        int press;  // 0 適用, 1 OK, 2 次へ answered はい
    };
    const Case cases[] = {{"次へ", 2}, {"適用", 0}, {"OK", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each case, so each case's warning comes up.
        list.at(2)->ImageSizeW = 800;  // pictures of another size: copying texts and images warns
        auto d = open(0);
        const auto render = [&] {
            QImage shot(d->ImagePreview->size(), QImage::Format_RGB32);
            d->ImagePreview->render(&shot);
            return shot;
        };
        watching.panel = render;
        watching.shots.clear();
        addCaptionAndSticker(*d, QStringLiteral("Caption"));
        // popupAll marks every group, texts and images included, so the size warning comes up.
        d->popupAll->trigger();
        // The selection rectangle is relative to the picture, so ImageOffset moves it into panel
        // coordinates.
        const QRect caption = d->selection.SelectedTextRect.toAlignedRect().translated(d->ImageOffset);
        // Inset by 2 pixels, so only the inside of the sticker is sampled.
        const QRect sticker = d->imageRectInPanel().adjusted(2, 2, -2, -2);
        ASSERT_FALSE(caption.isEmpty());
        ASSERT_FALSE(sticker.isEmpty());

        if (c.press == 2) watching.queue(Prompts::Answer::Yes);  // the save question comes first
        QTest::mouseClick(c.press == 0 ? d->btnApplication : c.press == 1 ? d->btnOk : d->btnNext, Qt::LeftButton);
        ASSERT_FALSE(watching.shown.empty());
        ASSERT_EQ(watching.shown.back().icon, Prompts::Icon::Warning) << "the size warning is up";
        const QImage during = watching.shots.back();
        EXPECT_GT(pixelsUnlike(during, caption, kBackdrop), 50) << "the caption";
        // More than half the sticker's pixels differ from the backdrop while the warning is up.
        EXPECT_GT(pixelsUnlike(during, sticker, kBackdrop), sticker.width() * sticker.height() / 2) << "the sticker";
        ASSERT_TRUE(waitUntil([&] { return !d->applyToAllRunning(); }));
        if (c.press == 2) {
            // The next picture (of the same size) is shown once the worker has given it both.
            ASSERT_TRUE(waitUntil([&] { return d->EditImageID == 1; }));
            const QImage next = render();
            EXPECT_GT(pixelsUnlike(next, caption, kBackdrop), 50) << "the caption on the next picture";
            EXPECT_GT(pixelsUnlike(next, sticker, kBackdrop), sticker.width() * sticker.height() / 2)
                << "the sticker on the next picture";
        }
        watching.shown.clear();
    }
}

TEST_F(EditFrmDrag, TurnedAndMirroredPreviewShowsWhatTheExportGets) {
    // Four coloured quarters tell the orientation apart.
    QImage quarters(1380, 840, QImage::Format_RGB32);
    QPainter p(&quarters);
    p.fillRect(0, 0, 690, 420, QColor(255, 0, 0));
    p.fillRect(690, 0, 690, 420, QColor(0, 255, 0));
    p.fillRect(0, 420, 690, 420, QColor(0, 0, 255));
    p.fillRect(690, 420, 690, 420, QColor(255, 255, 0));
    p.end();
    // Overwrites the original file, which loadSource reads for both the preview and the render.
    quarters.save(list.at(0)->OriginalImageFileName);
    auto d = open(0);
    clickTab(*d, TfrmEdit::PageRotation);
    // Clicks each of chbTurnRigth, chbTurnRigth90 and chbFlipReverse 8 pixels in from its left, on
    // the box itself.
    QTest::mouseClick(d->chbTurnRigth, Qt::LeftButton, {}, QPoint(8, d->chbTurnRigth->height() / 2));
    QTest::mouseClick(d->chbTurnRigth90, Qt::LeftButton, {}, QPoint(8, d->chbTurnRigth90->height() / 2));
    QTest::mouseClick(d->chbFlipReverse, Qt::LeftButton, {}, QPoint(8, d->chbFlipReverse->height() / 2));
    ASSERT_TRUE(d->chbTurnRigth90->isChecked());
    const QImage preview = d->shownPreview();
    // The turned picture is taller than wide, so it fits the preview by its height, 420.
    EXPECT_EQ(preview.height(), 420) << "turned once from the source and fitted, not fitted twice";
    QTest::mouseClick(d->btnOk, Qt::LeftButton);
    // The rendered copy, scaled to the preview's size, so the corner samples compare like with
    // like.
    const QImage copy = QImage(list.at(0)->ImageFileName).scaled(preview.size());
    ASSERT_EQ(copy.size(), preview.size());
    for (const QPoint at : {QPoint(20, 20), QPoint(preview.width() - 20, 20), QPoint(20, preview.height() - 20),
                            QPoint(preview.width() - 20, preview.height() - 20)}) {
        SCOPED_TRACE(at.x() * 1000 + at.y());
        const QColor a = preview.pixelColor(at), b = copy.pixelColor(at);
        // A summed channel difference under 60 allows for the blur of scaling.
        EXPECT_LT(std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()), 60);
    }
}

TEST_F(EditFrmDrag, TransitionListHintAndPreviewBackground) {
    auto d = open(0);
    const QString hint = d->spSkinComboBox1->toolTip();
    EXPECT_FALSE(hint.isEmpty());
    // Opening the other combo's list clears this hint; closing it brings back the same text.
    d->spSkinComboBox2->showPopup();
    QCoreApplication::processEvents();
    EXPECT_TRUE(d->spSkinComboBox1->toolTip().isEmpty()) << "no hint over a dropped-down list";
    d->spSkinComboBox2->hidePopup();
    QCoreApplication::processEvents();
    EXPECT_EQ(d->spSkinComboBox1->toolTip(), hint);
    EXPECT_FALSE(d->TransView->BgPicture().isNull()) << "the transition starts from a background picture";
}

TEST_F(EditFrmDrag, TransitionPreviewStartsFromTheShippedBackdrop) {
    // The build copies the shipped pictures beside the test executables.
    AppPaths::setProgramDir(QCoreApplication::applicationDirPath());
    const QImage shipped(QCoreApplication::applicationDirPath() + QStringLiteral("/pictures/backdrop/bjtimage.png"));
    ASSERT_FALSE(shipped.isNull());
    // 690 x 420 is the preview's size.
    EXPECT_EQ(shipped.size(), QSize(690, 420)) << "the preview's size, so it is not stretched";
    auto d = open(0);
    const QImage bg = d->TransView->BgPicture();
    ASSERT_EQ(bg.size(), shipped.size());
    for (const QPoint at : {QPoint(0, 0), QPoint(345, 80), QPoint(600, 400)}) {
        SCOPED_TRACE(at.x() * 1000 + at.y());
        // Exact pixel equality at three points: the background is the shipped file, unscaled.
        EXPECT_EQ(bg.pixel(at), shipped.pixel(at));
    }
}

TEST_F(EditFrmDrag, TypedValuesOfEverySpinnerAreClamped) {
    struct Case {
        const char* locale;
        const char* control;
        const char* typed;
        double expected;
    };
    // Typed values outside a spinner's range are clamped once the control is left: the picture
    // delay to 0.2 to 1000, the transition delay to at most 10, the font size to 5 to 999, the
    // shadow count to at most 150, the alpha values to 0 to 100, and the percentages to 1 to 1000.
    // The de_DE rows type a comma as the decimal separator.
    const Case cases[] = {
        {"C", "sePictureDelay", "0.1", 0.2},
        {"C", "sePictureDelay", "1500", 1000.0},
        {"de_DE", "sePictureDelay", "2,4", 2.4},
        {"de_DE", "sePictureDelay", "0,1", 0.2},
        {"C", "seTransitionDelay", "25", 10.0},
        {"de_DE", "seTransitionDelay", "1,6", 1.6},
        {"C", "edtFontSize", "1", 5},
        {"C", "edtFontSize", "5000", 999},
        {"C", "edtFontShadowCount", "200", 150},
        {"C", "sEAlphaBlendValue1", "150", 100},
        {"C", "edtHPecent", "0", 1},
        {"C", "edtVPecent", "5000", 1000},
        {"C", "sEAlphaBlendValue", "-20", 0},
    };
    // The default locale is saved here and restored after the loop, since each case sets it.
    const QLocale before;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.control + " " + c.typed);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        auto d = open(0);
        // Names starting with se and ending in Delay are on the transition page, the percent boxes
        // and sEAlphaBlendValue on the image page, and the rest on the text page, so the box is on
        // the page that is shown.
        d->PageControl1->setCurrentIndex(QByteArray(c.control).startsWith("se") && QByteArray(c.control).endsWith("Delay")
                                             ? TfrmEdit::PageTransition
                                         : QByteArray(c.control) == "edtHPecent" || QByteArray(c.control) == "edtVPecent" ||
                                                 QByteArray(c.control) == "sEAlphaBlendValue"
                                             ? TfrmEdit::PageImage
                                             : TfrmEdit::PageText);
        auto* box = d->findChild<QAbstractSpinBox*>(QString::fromLatin1(c.control));
        ASSERT_NE(box, nullptr);
        // Moving focus to edtAddText finishes the edit.
        typeInto(box, QString::fromLatin1(c.typed), d->edtAddText);
        // Read through the value property, so integer and double spin boxes are handled alike.
        const double value = box->property("value").toDouble();
        EXPECT_NEAR(value, c.expected, 1e-9);
        d->close();
    }
    QLocale::setDefault(before);

    // The clip dialog's volumes: 150 gives 100.
    TfrmEditVideo clip;
    clip.show();
    QApplication::setActiveWindow(&clip);
    // The clip dialog is not loaded from a record here, so the box and the spinner are enabled by
    // hand.
    clip.chbEnableAudio->setEnabled(true);
    clip.chbEnableAudio->setChecked(true);
    clip.spSkinSpinEdit1->setEnabled(true);
    typeInto(clip.spSkinSpinEdit1, QStringLiteral("150"), clip.spSkinSpinEdit2);
    EXPECT_EQ(clip.spSkinSpinEdit1->value(), 100);

    // The more-settings dialog's opening length: 1..100 seconds.
    MoreSettings settings;
    TfrmMoreSet more(settings, MoreSettingsEnvironment{});
    more.show();
    QApplication::setActiveWindow(&more);
    more.header.group->setChecked(true);
    typeInto(more.header.seconds, QStringLiteral("500"), more.header.edit);
    // 500 is clamped to 100, and 0 to 1.
    EXPECT_EQ(more.header.seconds->value(), 100);
    typeInto(more.header.seconds, QStringLiteral("0"), more.header.edit);
    EXPECT_EQ(more.header.seconds->value(), 1);
}

TEST_F(EditFrmDrag, UnreadablePictureSaysSoInThePreview) {
    // Picture 1 points at a file that was never written.
    list.at(1)->OriginalImageFileName = dir.file(QStringLiteral("missing.jpg"));
    list.at(1)->isVideo = false;
    auto d = open(1);
    EXPECT_TRUE(d->shownPreview().isNull());
    QImage shot(d->ImagePreview->size(), QImage::Format_RGB32);
    d->ImagePreview->render(&shot);
    // The rendered panel has more than 50 pixels that are not black, so a message is drawn, and no
    // prompt comes up.
    EXPECT_GT(pixelsUnlike(shot, shot.rect(), 0xff000000), 50) << "the message is drawn, not a black panel";
    EXPECT_TRUE(prompts.shown.empty());
}

// The opening's caption and a text watermark made through the more-settings
// dialog's Edit buttons reach the exported frames.
TEST_F(EditFrmDrag, OpeningTitleAndWatermarkFromTheMoreSettingsDialogAreExported) {
    QImage opening(640, 480, QImage::Format_RGB32);
    opening.fill(0xff000000);
    const QString openingPath = dir.file(QStringLiteral("opening.png"));
    opening.save(openingPath);

    MoreSettings settings;
    MoreSettingsEnvironment moreEnv;
    moreEnv.dialogs = &dialogs;
    moreEnv.OutputSizeText = QStringLiteral("320*240");
    moreEnv.watermarkCanvasFile = dir.file(QStringLiteral("Temp/~logo.bmp"));
    QList<int> edited;
    // The edit dialog is opened from this hook with ids 0 for the opening and 2 for the watermark,
    // as the check below confirms; for overlays it hides the transition page, Next and
    // apply-to-all.
    moreEnv.editOverlays = [&](OverlayEdit& record, int id) {
        edited.append(id);
        TfrmEdit::Environment e = env;
        // The callback gets the dialog to drive before editOverlays returns.
        TfrmEdit::editOverlays(record, id, e, nullptr, [&](TfrmEdit& d) {
            d.show();
            QApplication::setActiveWindow(&d);
            EXPECT_FALSE(d.PageControl1->isTabVisible(TfrmEdit::PageTransition));
            EXPECT_TRUE(d.btnNext->isHidden());
            EXPECT_TRUE(d.btnApplyToAll->isHidden());
            EXPECT_EQ(d.PageControl1->currentIndex(), TfrmEdit::PageText);
            typeInto(d.edtAddText, id == 0 ? QStringLiteral("Title") : QStringLiteral("Mark"), nullptr);
            QTest::mouseClick(d.btnAddText, Qt::LeftButton);
            // Big letters at the middle of the opening; the watermark at the top left.
            typeInto(d.edtFontSize, QStringLiteral("120"), d.seAddTextLeft);
            // The title goes at (150, 180) on the 640 x 480 opening, and the watermark at (10,
            // 10).
            typeInto(d.seAddTextLeft, id == 0 ? QStringLiteral("150") : QStringLiteral("10"), d.seAddTextTop);
            typeInto(d.seAddTextTop, id == 0 ? QStringLiteral("180") : QStringLiteral("10"), d.seAddTextLeft);
            QTest::mouseClick(d.btnOk, Qt::LeftButton);
        });
    };
    TfrmMoreSet more(settings, moreEnv);
    more.show();
    more.header.group->setChecked(true);
    dialogs.openFileResults.push_back(openingPath);
    // Picking the opening picture through the fake file dialog shows and enables its Edit button.
    QTest::mouseClick(more.header.select, Qt::LeftButton);
    ASSERT_TRUE(more.header.editButton->isVisibleTo(&more));
    ASSERT_TRUE(more.header.editButton->isEnabled());
    QTest::mouseClick(more.header.editButton, Qt::LeftButton);
    // Page 4 holds the watermark button.
    more.spSkinPageControl1->setCurrentIndex(4);
    ASSERT_TRUE(more.btnSetWaterMark->isVisibleTo(&more));
    QTest::mouseClick(more.btnSetWaterMark, Qt::LeftButton);
    QTest::mouseClick(more.btnOk, Qt::LeftButton);
    // Both edits ran: the opening with id 0, then the watermark with id 2.
    EXPECT_EQ(edited, (QList<int>{0, 2}));
    ASSERT_TRUE(AddedItems::hasEnabled(settings.Extras.HeaderAddTexts));
    ASSERT_TRUE(settings.Extras.TextLogoEnabled);

    const QImage first = exportedFrame(10, settings.Extras);
    ASSERT_FALSE(first.isNull());
    // Opening 640 x 480 stretched to 320 x 240: the title lies around (75..., 90...).
    EXPECT_GT(pixelsUnlike(first, QRect(75, 90, 150, 50), 0xff000000), 50) << "the opening's title";
    // Frame 150 (25 * 5 + 25) lies past the opening, on a picture.
    const QImage later = exportedFrame(25 * 5 + 25, settings.Extras);
    ASSERT_FALSE(later.isNull());
    EXPECT_GT(pixelsUnlike(later, QRect(0, 0, 80, 40), kBackdrop), 20) << "the watermark over a picture";
    // The middle of that frame stays backdrop, so the watermark is drawn only at the top left.
    EXPECT_EQ(pixelsUnlike(later, QRect(200, 150, 100, 60), kBackdrop), 0);
}

// The more-settings dialog's preview of an opening or closing picture shows
// the edit made through its Edit button: after OK the edit dialog's picture,
// after Cancel the picture as before, and when the dialog opens again the
// stored edit, as the export draws it.
TEST_F(EditFrmDrag, MoreSettingsPreviewShowsTheEditedOpeningAndClosing) {
    QImage plain(640, 480, QImage::Format_RGB32);
    plain.fill(0xff000000);
    const QString picturePath = dir.file(QStringLiteral("segment.png"));
    ASSERT_TRUE(plain.save(picturePath));

    // The preview panel as the user sees it. The 640 x 480 picture fits the
    // 320 x 180 panel as 240 x 180 from x 40: the title goes in its lower half.
    const auto shot = [](QLabel* preview) { return preview->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    // Rows 85 to 94 between the two halves are not checked.
    const QRect upperHalf(40, 0, 240, 85);
    const QRect lowerHalf(40, 95, 240, 85);

    for (const MoreSettingsModel::Segment segment : {MoreSettingsModel::Opening, MoreSettingsModel::Closing}) {
        const bool opening = segment == MoreSettingsModel::Opening;
        SCOPED_TRACE(opening ? "opening" : "closing");
        MoreSettings settings;
        MoreSettingsEnvironment moreEnv;
        moreEnv.dialogs = &dialogs;
        // The first Edit click cancels, and the second presses OK.
        bool pressOk = false;
        int edits = 0;
        moreEnv.editOverlays = [&](OverlayEdit& record, int id) {
            ++edits;
            EXPECT_EQ(id, opening ? 0 : 1);
            TfrmEdit::editOverlays(record, id, env, nullptr, [&](TfrmEdit& d) {
                d.show();
                QApplication::setActiveWindow(&d);
                typeInto(d.edtAddText, QStringLiteral("OPENING TITLE"), nullptr);
                QTest::mouseClick(d.btnAddText, Qt::LeftButton);
                typeInto(d.edtFontSize, QStringLiteral("60"), d.seAddTextLeft);
                typeInto(d.seAddTextLeft, QStringLiteral("40"), d.seAddTextTop);
                // The title at top 330 lies in the lower half of the 480-row picture: 330 * 180 /
                // 480 = 123.75 in the panel.
                typeInto(d.seAddTextTop, QStringLiteral("330"), d.seAddTextLeft);
                QTest::mouseClick(pressOk ? d.btnOk : d.btnCancel, Qt::LeftButton);
            });
        };
        {
            TfrmMoreSet more(settings, moreEnv);
            TfrmMoreSet::SegmentPage& page = opening ? more.header : more.trailer;
            more.show();
            more.spSkinPageControl1->setCurrentIndex(opening ? 0 : 1);
            page.group->setChecked(true);
            dialogs.openFileResults.push_back(picturePath);
            QTest::mouseClick(page.select, Qt::LeftButton);
            ASSERT_TRUE(page.preview->isVisible());
            // The plain black picture shows nothing in its lower half.
            EXPECT_EQ(pixelsUnlike(shot(page.preview), lowerHalf, 0xff000000), 0) << "the bare picture";

            QTest::mouseClick(page.editButton, Qt::LeftButton);
            EXPECT_EQ(pixelsUnlike(shot(page.preview), lowerHalf, 0xff000000), 0) << "a cancelled edit";

            pressOk = true;
            QTest::mouseClick(page.editButton, Qt::LeftButton);
            const QImage edited = shot(page.preview);
            EXPECT_GT(pixelsUnlike(edited, lowerHalf, 0xff000000), 100) << "the title";
            EXPECT_EQ(pixelsUnlike(edited, upperHalf, 0xff000000), 0);
            QTest::mouseClick(more.btnOk, Qt::LeftButton);
        }
        EXPECT_EQ(edits, 2);
        const QString& texts = opening ? settings.Extras.HeaderAddTexts : settings.Extras.TrailerAddTexts;
        // The stored row carries the title with its typed left and top, 40 and 330.
        ASSERT_TRUE(texts.contains(QStringLiteral("|%|1&OPENING TITLE|&|40&330&"))) << qPrintable(texts);

        // A new dialog over the stored settings draws the stored title in its preview.
        TfrmMoreSet again(settings, moreEnv);
        again.show();
        again.spSkinPageControl1->setCurrentIndex(opening ? 0 : 1);
        QLabel* preview = opening ? again.header.preview : again.trailer.preview;
        const QImage reopened = shot(preview);
        EXPECT_GT(pixelsUnlike(reopened, lowerHalf, 0xff000000), 100) << "the stored title";
        EXPECT_EQ(pixelsUnlike(reopened, upperHalf, 0xff000000), 0);
    }
}

}  // namespace
