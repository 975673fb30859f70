/*
 * Shows the picture in the edit dialog's preview as the export will render it, and turns mouse
 * gestures on it into changes to the selected text's or image's controls. refitPreview turns,
 * flips and fits the source once per turn and flip state. redrawPreview draws frame, images and
 * texts on a copy of that and records in selection where the selected items landed. paintPreview
 * draws the copy with the selection frame and handles. The press, move and release handlers run
 * the drags, keeping the live rectangle in dragEdges_ or dragTextBox_ and the dragged item in
 * dragOverlay_. The controls are written at release, or step by step during a resize, and the
 * usual change handlers then rebuild the picture.
 */
#include "slideshow/ui/edit/EditFrm.h"

#include "effects/view/TransView.h"
#include "platform/base/AppPaths.h"
#include "slideshow/ui/edit/EditFrmShared.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTabWidget>

// The preview: the picture as the export will show it, with the selected
// text's frame and the selected image's handles, and dragging them.

namespace {

using edit_dialog::kPreviewSize;

// The transition preview starts from this background instead of plain black:
// the picture shipped beside the program, or a drawn gradient when it is missing.
QImage transitionBackground() {
    const QImage shipped(QDir(AppPaths::programDir()).filePath(QStringLiteral("pictures/backdrop/bjtimage.png")));
    if (!shipped.isNull()) return shipped.convertToFormat(QImage::Format_RGB32);
    // The fallback is sized to the preview and shades from dark blue at the top to nearly black at
    // the bottom.
    QImage bg(kPreviewSize, QImage::Format_RGB32);
    QPainter p(&bg);
    QLinearGradient g(0, 0, 0, kPreviewSize.height());
    g.setColorAt(0, QColor(24, 32, 48));
    g.setColorAt(1, QColor(4, 6, 12));
    p.fillRect(bg.rect(), g);
    return bg;
}

// The preview panel: the picture with its edits, the selected text's dashed
// frame, the selected image's handles and whatever is being dragged.
class EditPreviewPanel : public QWidget {
public:
    // Holds the dialog by reference and hands it all painting and mouse input; mouse tracking lets
    // moves without a button reach previewMove, which sets the cursor shape.
    EditPreviewPanel(TfrmEdit& dialog, QWidget* parent) : QWidget(parent), d_(dialog) {
        setObjectName(QStringLiteral("ImagePreview"));
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        d_.paintPreview(p);
    }
    void mousePressEvent(QMouseEvent* e) override {
        // Positions go over in panel pixels; the dialog subtracts ImageOffset itself.
        d_.previewPress(e->position().toPoint(), e->buttons(), e->modifiers());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        d_.previewMove(e->position().toPoint(), e->buttons(), e->modifiers());
    }
    // Release passes no button state, only the position and modifiers.
    void mouseReleaseEvent(QMouseEvent* e) override { d_.previewRelease(e->position().toPoint(), e->modifiers()); }

private:
    TfrmEdit& d_;
};

}  // namespace

QWidget* TfrmEdit::buildPreviewPanel() {
    auto* PanelPreview = new QWidget(this);
    // The preview and the transition view are stacked at the same fixed size; the transition view
    // starts hidden, so the picture preview is what shows.
    PanelPreview->setFixedSize(kPreviewSize);
    ImagePreview = new EditPreviewPanel(*this, PanelPreview);
    ImagePreview->setGeometry(QRect(QPoint(0, 0), kPreviewSize));
    TransView = new TTransView(PanelPreview);
    TransView->setGeometry(QRect(QPoint(0, 0), kPreviewSize));
    TransView->setColor(Qt::black);
    TransView->setCenter(true);
    TransView->setThreaded(false);
    TransView->setStep(6);
    TransView->setDelay(30);
    TransView->setBgMode(TTransView::bmStretched);
    TransView->setBgPicture(transitionBackground());
    TransView->hide();
    return PanelPreview;
}

void TfrmEdit::refitPreview() {
    // Flips and turn work on the picture at its own size and the result is
    // fitted once, in the order the rendered copy uses, so the preview shows
    // what the export will show and is resampled only once.
    const int key = int(chosenTurn()) | (chbFlipReverse->isChecked() ? 16 : 0) | (chbVertReverse->isChecked() ? 32 : 0);
    // The last fit is reused while turn and flips are unchanged; the flips are ORed into the key
    // as 16 and 32 beside the turn's value.
    if (fitted_ && key == fittedKey_) return;
    fitted_ = true;
    fittedKey_ = key;
    // With no source, the preview is empty and its scale is 1.
    if (source_.isNull()) {
        EditPreviewBitmap = QImage();
        PreviewScale = 1.0;
        return;
    }
    QImage work = source_.convertToFormat(QImage::Format_RGB32);
    if (chbFlipReverse->isChecked()) FlipBitmapHorizontal(work, work);
    if (chbVertReverse->isChecked()) FlipBitmapVertical(work, work);
    bool turned = false;
    work = EditModel::rotateForPreview(work, chosenTurn(), turned);
    // PreviewScale receives the fit factor that the drawing calls and the drag conversions below
    // use.
    EditPreviewBitmap = EditModel::fitImageToPreview(work, kPreviewSize, &PreviewScale);
}

void TfrmEdit::redrawPreview() {
    refitPreview();
    // Drawing goes on a copy, so the cached fit stays undrawn for the next redraw.
    QImage work = EditPreviewBitmap;
    Edited = true;
    // List rows are mapped through enabledIndex for the drawing code; the two rectangles are
    // cleared so the draw calls can fill them for the selected items.
    selection.SelectedTextIndex = textRows_.enabledIndex(selTextRow_);
    selection.SelectedImageIndex = imageRows_.enabledIndex(selImageRow_);
    selection.DraggingText = DraggingText;
    selection.MovingImage = MovingImage;
    selection.ResizingImage = ResizingImage;
    selection.SelectedTextRect = QRectF();
    selection.SelectedImageRect = QRect();
    if (!work.isNull()) {
        // Flips and turns change the exported picture, so they count as edits:
        // without a rendered copy the export would show the picture unchanged.
        if (chbFlipReverse->isChecked() || chbVertReverse->isChecked() || chosenTurn() != EditModel::Turn::None)
            beEdited = true;
        PictureContext ctx;
        ctx.PreviewScale = PreviewScale;
        // The order sets the stacking: frame first, then added images, then texts on top.
        if (!EdgeFileName.isEmpty()) {
            DrawEdgeImage(ctx, work, EdgeFileName);
            beEdited = true;
        }
        if (EditModel::hasEnabledEntry(aAddImages)) {
            DrawAddImages(ctx, work, aAddImages, true, &selection);
            beEdited = true;
        }
        if (EditModel::hasEnabledEntry(aAddTexts)) {
            QPainter canvas(&work);
            DrawAddTexts(canvas, aAddTexts, PreviewScale, &selection);
            beEdited = true;
        }
    }
    shown_ = work;
    // ImageOffset places shown_ in the panel, and every panel-to-picture conversion in this file
    // adds or subtracts it.
    ImageOffset = EditModel::previewOffset(work.size(), kPreviewSize);
    ImagePreview->update();
}

QRect TfrmEdit::textFrameInPanel() const {
    // Empty when no text is selected or the drawing left no rectangle for it.
    if (selection.SelectedTextIndex < 0 || selection.SelectedTextRect.isNull()) return QRect();
    return selection.SelectedTextRect.toAlignedRect().translated(ImageOffset);
}

QRect TfrmEdit::imageRectInPanel() const {
    // During a move or resize the live rectangle is used instead of the one from the last render.
    if (MovingImage || ResizingImage) return dragEdges_.rect().translated(ImageOffset);
    if (selection.SelectedImageIndex < 0 || selection.SelectedImageRect.isNull()) return QRect();
    return selection.SelectedImageRect.translated(ImageOffset);
}

void TfrmEdit::paintPreview(QPainter& p) const {
    p.fillRect(QRect(QPoint(0, 0), kPreviewSize), Qt::black);
    if (shown_.isNull()) {
        // With nothing to show, only the load error, if any, is written inside a 20-pixel margin.
        if (!loadError_.isEmpty()) {
            p.setPen(Qt::white);
            p.drawText(QRect(QPoint(0, 0), kPreviewSize).adjusted(20, 20, -20, -20),
                       Qt::AlignCenter | Qt::TextWordWrap, loadError_);
        }
        return;
    }
    p.drawImage(ImageOffset, shown_);
    const int page = PageControl1->currentIndex();
    QPen dashed(Qt::white, 1, Qt::DashLine);

    // A dragged text is drawn from its overlay at the box's live place, with a dashed frame one
    // pixel outside it.
    if (DraggingText && !dragOverlay_.isNull()) {
        const QRect box = dragTextBox_.translated(ImageOffset);
        p.drawImage(box.topLeft(), dragOverlay_);
        p.setPen(dashed);
        p.drawRect(box.adjusted(-1, -1, 1, 1));
    } else if (page == PageText) {
        const QRect box = textFrameInPanel();
        if (!box.isNull()) {
            // A solid black pass under the white dashes keeps the frame visible on light and dark
            // pictures alike.
            p.setPen(QPen(Qt::black, 1));
            p.drawRect(box.adjusted(-1, -1, 1, 1));
            p.setPen(dashed);
            p.drawRect(box.adjusted(-1, -1, 1, 1));
        }
    }

    if (page == PageImage) {
        const QRect r = imageRectInPanel();
        if (r.isNull()) return;
        if ((MovingImage || ResizingImage) && !dragOverlay_.isNull()) {
            p.save();
            // Smooth like the export, so a sticker grown a lot is not drawn blocky while it is dragged.
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // The transparency box's 0–100 becomes the opacity: 60 draws at 0.6.
            p.setOpacity(qBound(0, sEAlphaBlendValue->value(), 100) / 100.0);
            p.drawImage(r, dragOverlay_);
            p.restore();
        }
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(r);
        p.setPen(dashed);
        p.drawRect(r);
        const EditModel::Edges e = EditModel::Edges::of(r);
        for (const QPoint& h : EditModel::handlePoints(e, ImagePreview->rect())) {
            // Each handle is a 7×7 square centred on its point; a handle at (50, 40) covers x
            // 47–53 and y 37–43.
            const QRect square(h.x() - 3, h.y() - 3, 7, 7);
            p.fillRect(square, Qt::white);
            p.setPen(QPen(Qt::black, 1));
            p.drawRect(square.adjusted(0, 0, -1, -1));
        }
    }
}

QRect TfrmEdit::handleRoom() const {
    // The preview panel in the picture's pixels: handles of a larger image stay on it.
    return ImagePreview->rect().translated(-ImageOffset);
}

void TfrmEdit::previewPress(QPoint pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    // p is in the shown picture's pixels and pos in the panel's; the text frame is tested with
    // pos, the image edges with p.
    const QPoint p = pos - ImageOffset;
    const int page = PageControl1->currentIndex();
    // Every press starts by clearing the image gesture flags.
    HandleIndex = -1;
    MovingImage = ResizingImage = false;

    // A text: drag the selected, checked text by its box.
    if (page == PageText) {
        const QRect box = textFrameInPanel();
        // Only the left button alone starts a text drag, and only inside the selected text's frame
        // with non-empty text.
        if (buttons == Qt::LeftButton && !box.isNull() && box.contains(pos) && !edtAddText->text().isEmpty()) {
            DraggingText = true;
            dragTextBox_ = selection.SelectedTextRect.toAlignedRect();
            textBoxStart_ = dragTextBox_;
            // textGrab_ keeps where in the box the text was grabbed, so the box does not jump to
            // the pointer.
            textGrab_ = p - dragTextBox_.topLeft();
            // The text alone, as the painter draws it, on a transparent overlay.
            AddedItems::AddedText t = textFromControls();
            t.left = 0;
            t.top = 0;
            t.enabled = true;
            QImage overlay(dragTextBox_.size() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
            overlay.fill(Qt::transparent);
            {
                QPainter canvas(&overlay);
                DrawAddTexts(canvas, AddedItems::composeTexts({t}), PreviewScale);
            }
            dragOverlay_ = overlay;
            redrawPreview();  // without the dragged text
        }
        return;
    }
    // Image gestures need the image page and a selected image.
    if (page != PageImage || selection.SelectedImageIndex < 0) return;

    const EditModel::Edges edges = EditModel::Edges::of(selection.SelectedImageRect);
    // Handles are tested first, so a press on a handle inside the rectangle resizes rather than
    // moves.
    const int handle = EditModel::handleAt(edges, p, handleRoom());
    if (handle >= 0) {
        HandleIndex = handle;
        // Resizing starts only with the left button and no modifier or Shift; other combinations
        // record the handle but start nothing.
        ResizingImage = buttons == Qt::LeftButton && (mods == Qt::NoModifier || mods == Qt::ShiftModifier);
        lastPoint_ = p;
    } else {
        MovingImage = edges.contains(p) && buttons == Qt::LeftButton;
    }
    if (!MovingImage && !ResizingImage) return;
    dragEdges_ = dragStart_ = edges;
    // The start values are kept so the placement is worked out from them and the whole drag, not
    // step by step.
    placeStart_ = {sEdAddImageLeft->value(), sEdAddImageTop->value(), edtHPecent->value(), edtVPecent->value()};
    moveAnchor_ = p;
    DraggingImage = true;
    // The moved or resized image is drawn from this overlay while the drag lasts.
    dragOverlay_ = OverlayImage;
    redrawPreview();  // without the image being moved or resized
}

void TfrmEdit::previewMove(QPoint pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    QPoint p = pos - ImageOffset;
    if (DraggingText) {
        if (buttons & Qt::LeftButton) {
            // Grabbed at 10, 5 inside the box with the pointer at 200, 100, the top-left becomes
            // 190, 95 before keepOnPicture holds it on the picture.
            dragTextBox_.moveTopLeft(p - textGrab_);
            dragTextBox_ = EditModel::keepOnPicture(dragTextBox_, shown_.size());
            ImagePreview->update();
        }
        return;
    }
    if (MovingImage && DraggingImage) {
        dragEdges_ = movedImage(p);
        ImagePreview->update();
        return;
    }
    if (ResizingImage) {
        // Shift with the left button alone keeps the image's own proportions for this step.
        const bool proportional = buttons == Qt::LeftButton && mods == Qt::ShiftModifier;
        // lastPoint_ takes the point resizeStep returns, which the next step and the release start
        // from.
        lastPoint_ = EditModel::resizeStep(dragEdges_, HandleIndex, lastPoint_, p, proportional,
                                           selection.SelectedImageNaturalSize);
        const EditModel::ImagePlacement place =
            EditModel::placementAfterDrag(placeStart_, dragStart_, dragEdges_, PreviewScale,
                                          selection.SelectedImageNaturalSize, chkKeepProportion->isChecked() || proportional);
        // The controls follow; their handlers wait for the release.
        sEdAddImageLeft->setValue(place.left);
        sEdAddImageTop->setValue(place.top);
        edtHPecent->setValue(place.widthPercent);
        edtVPecent->setValue(place.heightPercent);
        ImagePreview->update();
        return;
    }
    // No gesture: the pointer's shape tells what a press would do.
    Qt::CursorShape shape = Qt::ArrowCursor;
    const int page = PageControl1->currentIndex();
    if (page == PageImage && selection.SelectedImageIndex >= 0) {
        const EditModel::Edges edges = EditModel::Edges::of(selection.SelectedImageRect);
        // Hovering updates HandleIndex, and handleCursor turns it into the matching resize cursor.
        HandleIndex = EditModel::handleAt(edges, p, handleRoom());
        if (HandleIndex >= 0) shape = EditModel::handleCursor(HandleIndex);
        else if (edges.contains(p)) shape = Qt::SizeAllCursor;
    } else if (page == PageText && textFrameInPanel().contains(pos) && !edtAddText->text().isEmpty()) {
        shape = Qt::SizeAllCursor;
    }
    ImagePreview->setCursor(shape);
}

EditModel::Edges TfrmEdit::movedImage(QPoint p) const {
    // From where the move began, so the image stays under the pointer's grip once it comes back.
    return EditModel::Edges::of(EditModel::keepOnPicture(dragStart_.rect().translated(p - moveAnchor_), shown_.size()));
}

void TfrmEdit::previewRelease(QPoint pos, Qt::KeyboardModifiers mods) {
    const QPoint p = pos - ImageOffset;
    if (DraggingText) {
        DraggingText = false;
        dragOverlay_ = QImage();
        isChangeList = true;
        // By the motion: the text does not creep when it is only picked up and put down.
        seAddTextLeft->setValue(EditModel::movedInPicture(seAddTextLeft->value(),
                                                          dragTextBox_.left() - textBoxStart_.left(), PreviewScale));
        seAddTextTop->setValue(EditModel::movedInPicture(seAddTextTop->value(),
                                                         dragTextBox_.top() - textBoxStart_.top(), PreviewScale));
        isChangeList = false;
        // One textControlChanged call then takes both new values.
        textControlChanged();
        return;
    }
    ImagePreview->unsetCursor();
    if (!MovingImage && !ResizingImage) {
        HandleIndex = -1;
        return;
    }
    // At release only the modifiers are known, so Shift alone decides proportional resizing.
    const bool proportional = mods == Qt::ShiftModifier;
    // The release point applies a last resize step or move before the placement is worked out.
    if (ResizingImage)
        EditModel::resizeStep(dragEdges_, HandleIndex, lastPoint_, p, proportional, selection.SelectedImageNaturalSize);
    else
        dragEdges_ = movedImage(p);
    const EditModel::ImagePlacement place =
        EditModel::placementAfterDrag(placeStart_, dragStart_, dragEdges_, PreviewScale,
                                      selection.SelectedImageNaturalSize, chkKeepProportion->isChecked() || proportional);
    isChangeList = true;
    sEdAddImageLeft->setValue(place.left);
    sEdAddImageTop->setValue(place.top);
    // A move keeps the size percents; only a resize writes them.
    if (ResizingImage) {
        edtHPecent->setValue(place.widthPercent);
        edtVPecent->setValue(place.heightPercent);
    }
    isChangeList = false;
    // The gesture flags are cleared before imageControlChanged, so that call runs with the drag
    // already over.
    MovingImage = ResizingImage = DraggingImage = false;
    HandleIndex = -1;
    dragOverlay_ = QImage();
    imageControlChanged();
}
