/*
 * Shows the pictures and clips of a list as a scrolling grid of thumbnails, with a hover bar for
 * editing or removing one and drag and drop for reordering. TfrmImageList owns a scroll area whose
 * inner Panel paints through paintPanel and hands every mouse, wheel, key, leave and tooltip event
 * back to the window. startBatch appends files to items_, remembers their serials in batchSerials_
 * and starts the ThumbnailLoader. The loader's thumbnailReady, fileFailed and batchFinished
 * signals carry a batch number, and those of any batch but the current one are dropped. The panel
 * stays disabled while a batch loads; at its end the new items go out through addImagesToList, or
 * through restoreFinished for a restore.
 */
#include "slideshow/ui/main/ImageListUnit.h"

#include "platform/base/DelphiFormat.h"
#include "platform/base/Services.h"
#include "slideshow/project/Language.h"

#include <QFileInfo>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

namespace G = ThumbnailGeometry;

namespace {

// Hover frame pieces relative to the thumbnail's top-left.
const QRect TopBar(1, 0, 94, 20);
// Both icons lie inside TopBar, the edit icon over x 6 to 22 and the remove icon over x 75 to 91,
// both at y 2 to 18; iconAt tests them in thumbnail-local coordinates.
const QRect EditRect(6, 2, 17, 17);
const QRect RemoveRect(75, 2, 17, 17);
// A scroll line is a third of a row: the desktop's usual three lines a wheel
// notch move the grid by one row.
constexpr int ScrollLine = G::Cell / 3;

// Colour of the two-pixel frame that paintPanel draws around highlighted thumbnails.
const QColor HighlightColour(0x2F, 0x8C, 0xE8);

// Paints the rounded background at an alpha chosen by state, then the white glyph inside an inset
// of 4.5 pixels; a 17 by 17 icon rect leaves an 8 by 8 square for the cross or the pencil.
void drawIcon(QPainter& p, const QRect& r, bool remove, int state) {
    // state 0 normal, 1 under the pointer, 2 pressed
    const QColor back = state == 2 ? QColor(255, 255, 255, 90) : state == 1 ? QColor(255, 255, 255, 60) : Qt::transparent;
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawRoundedRect(r, 3, 3);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QRectF in = QRectF(r).adjusted(4.5, 4.5, -4.5, -4.5);
    if (remove) {
        p.drawLine(in.topLeft(), in.bottomRight());
        p.drawLine(in.topRight(), in.bottomLeft());
    } else {
        // A pencil: a slanted stroke with its tip at the bottom left.
        p.drawLine(QPointF(in.left() + 1, in.bottom() - 1), QPointF(in.right(), in.top()));
        p.setPen(QPen(Qt::white, 1));
        p.drawLine(QPointF(in.left(), in.bottom()), QPointF(in.left() + 3, in.bottom()));
    }
}

}  // namespace

// The grid itself: paints the thumbnails and hands its input to the window.
class TfrmImageList::Panel : public QWidget {
public:
    // The panel is created without a parent; QScrollArea::setWidget in the window's constructor
    // reparents it and takes ownership.
    explicit Panel(TfrmImageList* owner) : QWidget(nullptr), owner_(owner) {
        setMouseTracking(true);
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);
        // A click or the wheel gives it the keys that scroll (Home, End, Page Up, Page Down).
        setFocusPolicy(Qt::WheelFocus);
        setObjectName(QStringLiteral("Panel1"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        owner_->paintPanel(p);
    }
    void mouseMoveEvent(QMouseEvent* e) override { owner_->panelMouseMove(e); }
    void mousePressEvent(QMouseEvent* e) override { owner_->panelMousePress(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { owner_->panelMouseRelease(e); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { owner_->panelDoubleClick(e); }
    void wheelEvent(QWheelEvent* e) override { owner_->panelWheel(e); }
    // Keys that panelKey does not handle take the widget's default path.
    void keyPressEvent(QKeyEvent* e) override {
        if (!owner_->panelKey(e)) QWidget::keyPressEvent(e);
    }
    void leaveEvent(QEvent*) override { owner_->panelLeave(); }
    bool event(QEvent* e) override {
        // Tooltip events go to the owner, and its answer is the result, so a hidden tip is
        // consumed as well.
        if (e->type() == QEvent::ToolTip) return owner_->panelToolTip(static_cast<QHelpEvent*>(e));
        return QWidget::event(e);
    }

private:
    TfrmImageList* owner_;
};

TfrmImageList::TfrmImageList(Prompts& prompts, QWidget* parent, ThumbnailExecutor* executor)
    : QWidget(parent), prompts_(prompts), loader_(std::make_unique<ThumbnailLoader>(executor)) {
    setObjectName(QStringLiteral("frmImageList"));
    scrollBox_ = new QScrollArea(this);
    scrollBox_->setObjectName(QStringLiteral("ScrollBox1"));
    scrollBox_->setFrameShape(QFrame::NoFrame);
    scrollBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The panel is not stretched to the viewport, because ReShowImage sets its size from the item
    // count and the column count.
    scrollBox_->setWidgetResizable(false);
    scrollBox_->setBackgroundRole(QPalette::Base);
    QPalette pal = scrollBox_->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Window, Qt::white);
    scrollBox_->setPalette(pal);
    panel_ = new Panel(this);
    scrollBox_->setWidget(panel_);

    // Every result of the loader comes back through these three slots; each one checks the batch
    // number before using its position.
    connect(loader_.get(), &ThumbnailLoader::thumbnailReady, this, &TfrmImageList::onThumbnailReady);
    connect(loader_.get(), &ThumbnailLoader::fileFailed, this, &TfrmImageList::onFileFailed);
    connect(loader_.get(), &ThumbnailLoader::batchFinished, this, &TfrmImageList::onBatchFinished);
    // Gives the empty panel its first size before any item exists.
    ReShowImage();
}

TfrmImageList::~TfrmImageList() {
    // The loader waits for its workers before the items they report to go.
    loader_.reset();
}

void TfrmImageList::setPopupMenu(QMenu* menu) { popupMenu_ = menu; }

QWidget* TfrmImageList::panel() const { return panel_; }

// The width here is the one ReShowImage gave the panel, which already leaves out the scroll bar.
int TfrmImageList::columns() const { return G::columns(panel_->width()); }

void TfrmImageList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The scroll area covers the whole widget, so each resize recomputes the panel size and the
    // scroll steps.
    scrollBox_->setGeometry(rect());
    ReShowImage();
}

void TfrmImageList::ReShowImage() {
    // The scroll bar's width is always kept free, so that its coming and going
    // never changes the number of columns.
    const int scrollWidth = scrollBox_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrollBox_);
    const int width = std::max(1, scrollBox_->width() - scrollWidth);
    const int height = G::panelHeight(items_.count(), G::columns(width), scrollBox_->viewport()->height());
    // Width and height are both clamped to at least one pixel, so the panel never ends up with an
    // empty size before the scroll area is laid out.
    panel_->resize(width, std::max(height, 1));
    QScrollBar* bar = scrollBox_->verticalScrollBar();
    bar->setSingleStep(ScrollLine);
    // The page step is the viewport height, but never less than one scroll line, so even a very
    // short viewport still pages.
    bar->setPageStep(std::max(ScrollLine, scrollBox_->viewport()->height()));
    panel_->update();
}

void TfrmImageList::setPanelEnabled(bool on) {
    panel_->setEnabled(on);
    // Disabling also ends any drag, hover or icon press, so a stale drag or pressed icon cannot
    // carry over when the panel comes back.
    if (!on) {
        DragImageing = false;
        hoverIndex_ = -1;
        iconPressed_ = NoIcon;
    }
    panel_->update();
}

// Every file of the batch is treated as a picture; ShowVideo treats every file as a clip, and
// ShowItems takes the flag for each file.
bool TfrmImageList::ShowImage(const QStringList& files) {
    return startBatch(files, QList<bool>(files.size(), false));
}

bool TfrmImageList::ShowVideo(const QStringList& files) { return startBatch(files, QList<bool>(files.size(), true)); }

bool TfrmImageList::ShowItems(const QStringList& files, const QList<bool>& clipOf) { return startBatch(files, clipOf); }

bool TfrmImageList::startBatch(const QStringList& files, const QList<bool>& clipOf) {
    // While a batch loads, a new one is refused with false and nothing changes.
    if (loader_->isLoading()) return false;
    const bool clips = clipOf.contains(true);
    addvideofile = clips;
    setPanelEnabled(false);
    // An empty list clears the status text and returns true without appending anything or starting
    // the loader.
    if (files.isEmpty()) {
        emit statusText(QString());
        return true;
    }
    // batchSerials_ and batchDone_ are indexed by the file's position in the batch, which is the
    // position the loader reports back.
    batchSerials_ = items_.append(files);
    batchDone_ = QList<bool>(batchSerials_.size(), false);
    finishedRun_ = 0;
    emit statusText(DelphiFormat::format(LangThumbLoading, {int(files.size())}));
    ReShowImage();
    loader_->start(files, clipOf);
    return true;
}

void TfrmImageList::onThumbnailReady(quint64 batch, int position, const QImage& picture, const QString& size, bool) {
    // Results of an older, abandoned batch carry an older batch number and are ignored.
    if (batch != loader_->currentBatch() || position < 0 || position >= batchSerials_.size()) return;
    batchDone_[position] = true;
    // Counted when done, not when begun, and only as part of the run from the
    // first file: that run is what a cancel keeps, so the gauge never shows
    // more than the list would get.
    const int before = finishedRun_;
    while (finishedRun_ < batchDone_.size() && batchDone_.at(finishedRun_)) ++finishedRun_;
    // Example with four files finishing in the order 2, 0, 1: finishing 2 leaves the run at 0,
    // finishing 0 makes it 1, and finishing 1 makes it 3; loadingProgress reports 1, then 3.
    if (finishedRun_ != before) emit loadingProgress(finishedRun_);
    // The thumbnail may have moved or gone since its batch started.
    const int index = items_.indexOfSerial(batchSerials_.at(position));
    if (index < 0) return;
    items_.setPicture(index, picture, size);
    // A null picture still counts as done but leaves an empty cell; ClearBadVideo can remove such
    // items later.
    if (!picture.isNull()) emit thumbnailShown();
    panel_->update();
}

// Reports a failed file only when its batch is current and its thumbnail is still in the list.
void TfrmImageList::onFileFailed(quint64 batch, int position, const QString& file) {
    if (batch != loader_->currentBatch() || position < 0 || position >= batchSerials_.size()) return;
    if (items_.indexOfSerial(batchSerials_.at(position)) < 0) return;
    prompts_.error(DelphiFormat::format(LangThumbLoadError, {file}));
}

void TfrmImageList::cancelLoading() {
    // A list restore cannot be cancelled; the flag is read and reset by onBatchFinished through
    // std::exchange.
    if (!loader_->isLoading() || listRestore) return;
    loadCancelled_ = true;
    loader_->abandon();
}

void TfrmImageList::onBatchFinished(quint64, bool abandoned) {
    const bool cancelled = std::exchange(loadCancelled_, false);
    if (cancelled) {
        // The loaders finish files out of order. What stays is the run of
        // finished files from the start of the user's order, so that the list
        // shows plainly where the adding stopped and the rest can be added
        // again; everything from the first unfinished file on goes (it has no
        // list item yet).
        const int kept = finishedRun_;
        // batchSerials_ is still filled during this loop, so RemoveThumbnail counts these
        // thumbnails as pending and emits no removeListItem for them. Example: five files with a
        // run of 2 remove positions 4, 3 and 2.
        for (int position = int(batchSerials_.size()) - 1; position >= kept; --position) {
            const int k = items_.indexOfSerial(batchSerials_.at(position));
            if (k >= 0) RemoveThumbnail(k);
        }
    }
    batchDone_.clear();
    // New thumbnails stand at the end; whatever of them is left is handed on.
    int present = 0;
    for (uint64_t serial : batchSerials_)
        if (items_.indexOfSerial(serial) >= 0) ++present;
    batchSerials_.clear();
    const bool clips = addvideofile;
    // The clip flag is read and reset before any signal, so the next batch starts without it.
    addvideofile = false;
    // A restore ends with restoreFinished instead of handing its items on through addImagesToList.
    if (listRestore) {
        listRestore = false;
        setPanelEnabled(true);
        // A restore dropped on the way (the list was emptied) has loaded nothing.
        if (!abandoned) emit statusText(LangThumbLoaded);
        emit restoreFinished();
        return;
    }
    // Before the hand-over, so that what the list half reports stays.
    if (!cancelled) emit statusText(LangThumbLoaded);
    // The receiver gets the whole file and size lists, whether the batch held clips, and the index
    // where the new items start.
    emit addImagesToList(items_.files(), items_.sizes(), clips, items_.count() - present);
    setPanelEnabled(true);
}

void TfrmImageList::ClearBadVideo() {
    // Goes through RemoveThumbnail, so any item that already has a list item loses it as well.
    for (int k : items_.withoutPicture()) RemoveThumbnail(k);
}

bool TfrmImageList::RemoveThumbnail(int k) {
    if (!items_.isValid(k)) return false;
    // Thumbnails of a batch still loading have no list item yet.
    int pending = 0;
    for (uint64_t serial : batchSerials_)
        if (items_.indexOfSerial(serial) >= 0) ++pending;
    // Example: with 12 items and 3 pending, only indices 0 to 8 have a list item, so removing
    // index 10 emits no removeListItem.
    const bool hasListItem = k < items_.count() - pending;
    items_.remove(k);
    if (hasListItem) emit removeListItem(k);
    hoverIndex_ = -1;
    // Selection and drop target indices past the new end are cleared, not clamped.
    if (ImageSelectedID >= items_.count()) ImageSelectedID = -1;
    if (ImageInsertedID >= items_.count()) ImageInsertedID = -1;
    ReShowImage();
    return true;
}

void TfrmImageList::Clear() {
    // Scrolls to the top, drops every item and abandons any running batch, whose later results
    // then fail the batch check.
    scrollBox_->verticalScrollBar()->setValue(0);
    items_.clear();
    loader_->abandon();
    hoverIndex_ = -1;
    DragImageing = false;
    ImageSelectedID = -1;
    ImageInsertedID = -1;
    ReShowImage();
}

// Makes one thumbnail at once for an existing index; if that fails, the old picture stays.
void TfrmImageList::GetImageFile(const QString& FileName, int Index) {
    if (!items_.isValid(Index)) return;
    const ThumbnailResult r = MakePictureThumbnail(FileName);
    if (!r.ok) return;
    items_.setPicture(Index, r.picture, r.sizeText);
    panel_->update();
}

void TfrmImageList::scrollToBottom() {
    QScrollBar* bar = scrollBox_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

int TfrmImageList::liveThumbnailAt(QPoint point) const {
    const int i = G::thumbnailAt(point, items_.count(), columns());
    // Only loaded thumbnails are hits, so empty cells can never be hovered, dragged, clicked or
    // given a tooltip.
    return i >= 0 && !items_.at(i).picture.isNull() ? i : -1;
}

TfrmImageList::Icon TfrmImageList::iconAt(QPoint point) const {
    // Icons exist only on the hovered thumbnail and never during a drag.
    if (hoverIndex_ < 0 || DragImageing) return NoIcon;
    const QPoint local = point - G::thumbnailPos(hoverIndex_, columns());
    if (EditRect.contains(local)) return EditIcon;
    if (RemoveRect.contains(local)) return RemoveIcon;
    return NoIcon;
}

QString TfrmImageList::hintFor(int index) const {
    const ThumbnailList::Item& item = items_.at(index);
    // The order is counted from 1, and the name is shown without its folder.
    return LangThumbOrder + QString::number(index + 1) + QLatin1Char('\n') + LangThumbFileName +
           QFileInfo(item.file).fileName() + QLatin1Char('\n') + LangThumbResolution + item.size;
}

void TfrmImageList::panelMouseMove(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int cols = columns();
    if (DragImageing && items_.isValid(ImageSelectedID)) {
        // dragPos_ is the dragged thumbnail's top-left, keeping the offset of the grab; grabbed at
        // (30, 40) with the pointer at (230, 140), it is drawn at (200, 100).
        dragPos_ = pos - QPoint(OldX, OldY);
        ImageInsertedID = G::dropPosition(dragPos_.x(), dragPos_.y(), ImageSelectedID, items_.count(), cols);
        hoverIndex_ = -1;
        // Near the edges of the visible area the grid scrolls along.
        QScrollBar* bar = scrollBox_->verticalScrollBar();
        const int step = G::autoScrollStep(dragPos_.y() - bar->value(), scrollBox_->viewport()->height());
        if (step != 0) bar->setValue(bar->value() + step);
        panel_->update();
        return;
    }
    // The icon is taken against the old hover, so a pointer on an icon but off any live thumbnail
    // keeps the hover bar showing.
    const Icon icon = iconAt(pos);
    const int index = liveThumbnailAt(pos);
    if (index >= 0) {
        // Hovering alone moves ImageSelectedID, so the edit and remove icons act on the thumbnail
        // under the pointer.
        ImageSelectedID = index;
        const QPoint at = G::thumbnailPos(index, cols);
        ImageInsertedID = G::dropPosition(at.x(), at.y(), index, items_.count(), cols);
        hoverIndex_ = index;
    } else if (icon == NoIcon) {
        hoverIndex_ = -1;
    }
    // Taken again after the hover may have moved to another thumbnail.
    iconHover_ = iconAt(pos);
    panel_->update();
}

namespace {
// Tells the window after a click, whatever way the handler leaves.
struct SelectionTouched {
    TfrmImageList* list;
    ~SelectionTouched() { emit list->selectionTouched(); }
};
}  // namespace

void TfrmImageList::panelMousePress(QMouseEvent* event) {
    const SelectionTouched touched{this};
    const QPoint pos = event->position().toPoint();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // buttons() must be exactly the left button; a press while another button is held matches
    // neither branch.
    if (event->buttons() == Qt::LeftButton) {
        // An icon press only marks the icon; the action waits for the release over the same icon.
        if (const Icon icon = iconAt(pos); icon != NoIcon) {
            iconPressed_ = icon;
            panel_->update();
            return;
        }
        const int index = liveThumbnailAt(pos);
        if (index < 0) {
            // The empty panel.
            ImageSelectedID = -1;
            ImageInsertedID = -1;
            emit preparePopupMenu(-1);
            items_.pressedOutside();
            panel_->update();
            return;
        }
        const QPoint at = G::thumbnailPos(index, columns());
        // The grab offset inside the thumbnail, which panelMouseMove keeps while dragging.
        OldX = pos.x() - at.x();
        OldY = pos.y() - at.y();
        dragPos_ = at;
        DragImageing = true;
        ImageSelectedID = index;
        ImageInsertedID = index;
        hoverIndex_ = index;
        // Tooltips stay off until the release, so none appears in the middle of a drag.
        hintsOn_ = false;
        QToolTip::hideText();
        items_.pressed(index, shift, ctrl);
        panel_->update();
    } else if (event->buttons() == Qt::RightButton) {
        const int index = liveThumbnailAt(pos);
        if (index < 0) {
            ImageSelectedID = -1;
            ImageInsertedID = -1;
            emit preparePopupMenu(-1);
            items_.pressedOutside();
            panel_->update();
            return;
        }
        ImageSelectedID = index;
        // The menu is prepared for the clicked index before it pops up.
        emit preparePopupMenu(index);
        if (popupMenu_) popupMenu_->popup(event->globalPosition().toPoint());
    }
}

void TfrmImageList::panelMouseRelease(QMouseEvent* event) {
    const SelectionTouched touched{this};
    if (event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    if (iconPressed_ != NoIcon) {
        const Icon pressed = iconPressed_;
        iconPressed_ = NoIcon;
        panel_->update();
        // Releasing away from the pressed icon cancels it.
        if (iconAt(pos) != pressed) return;
        if (pressed == EditIcon)
            editSelected();
        else
            removeSelected();
        return;
    }
    hintsOn_ = true;
    if (!DragImageing) return;
    DragImageing = false;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int s = ImageSelectedID;
    const int t = ImageInsertedID;
    if (items_.isValid(s) && items_.isValid(t)) {
        // items_ still gets move and released when source and target are the same, so the
        // selection follows the click; only a real move is reported to the list.
        if (s != t) emit moveListItem(s, t);
        items_.move(s, t);
        items_.released(s, t, shift, ctrl);
        hoverIndex_ = t;
    }
    ImageSelectedID = -1;
    ImageInsertedID = -1;
    // The layout is rebuilt after the drop, and the drag image is no longer drawn.
    ReShowImage();
}

void TfrmImageList::panelDoubleClick(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    // Qt sends a release after the double-click, so the second click on an icon runs that icon's
    // action.
    if (iconAt(pos) != NoIcon) {
        // A quick second click on an icon is a click of its own.
        panelMousePress(event);
        return;
    }
    const int index = liveThumbnailAt(pos);
    if (index < 0) return;
    ImageSelectedID = index;
    editSelected();
}

void TfrmImageList::editSelected() {
    // Only an index that is still valid is reported to the receiver.
    if (!items_.isValid(ImageSelectedID)) return;
    emit editImage(ImageSelectedID);
}

void TfrmImageList::removeSelected() {
    if (!items_.isValid(ImageSelectedID)) return;
    // The index is taken before the question, so the answer applies to the thumbnail that was
    // selected when asked.
    const int k = ImageSelectedID;
    if (!prompts_.confirm(LangConfirmRemoveImage)) return;
    RemoveThumbnail(k);
}

void TfrmImageList::panelWheel(QWheelEvent* event) {
    // The scroll bar knows the desktop's lines per notch, high-resolution
    // wheels and the page step as the most one notch may move.
    if (!panel_->hasFocus()) panel_->setFocus(Qt::MouseFocusReason);
    // The wheel event goes to the scroll bar, and the panel accepts it, so it never reaches the
    // scroll area a second time.
    QApplication::sendEvent(scrollBox_->verticalScrollBar(), event);
    event->accept();
}

bool TfrmImageList::panelKey(QKeyEvent* event) {
    QScrollBar* bar = scrollBox_->verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_Home: bar->triggerAction(QAbstractSlider::SliderToMinimum); break;
    case Qt::Key_End: bar->triggerAction(QAbstractSlider::SliderToMaximum); break;
    case Qt::Key_PageUp: bar->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case Qt::Key_PageDown: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case Qt::Key_Up: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_Down: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    // Returning false lets the panel pass other keys to the widget default.
    default: return false;
    }
    event->accept();
    return true;
}

void TfrmImageList::panelLeave() {
    // Leaving during a drag keeps the state, so the drag goes on if the pointer comes back.
    if (DragImageing) return;
    hoverIndex_ = -1;
    iconHover_ = NoIcon;
    panel_->update();
}

bool TfrmImageList::panelToolTip(QHelpEvent* event) {
    const int index = liveThumbnailAt(event->pos());
    if (!hintsOn_ || index < 0) {
        QToolTip::hideText();
        // The event is consumed even here, so Qt shows no tooltip of its own.
        event->ignore();
        return true;
    }
    QToolTip::showText(event->globalPos(), hintFor(index), panel_);
    return true;
}

// Paints in layers: highlight frames and thumbnails or empty cells first, then the dragged
// thumbnail at 85 per cent opacity at dragPos_, then the hover bar on top.
void TfrmImageList::paintPanel(QPainter& p) {
    const int cols = columns();
    const int dragged = DragImageing ? ImageSelectedID : -1;
    for (int i = 0; i < items_.count(); ++i) {
        const ThumbnailList::Item& item = items_.at(i);
        const QPoint at = G::thumbnailPos(i, cols);
        if (item.highlighted && i != dragged) {
            p.setPen(QPen(HighlightColour, 2));
            p.setBrush(Qt::NoBrush);
            // The frame starts one pixel outside the thumbnail and is FrameSide on each side; the
            // dragged item gets neither its frame nor its cell.
            p.drawRect(QRectF(at.x() - 1, at.y() - 1, G::FrameSide, G::FrameSide).adjusted(0, 0, -1, -1));
        }
        if (i == dragged) continue;
        if (item.picture.isNull()) {
            // Not loaded yet, or failed: an empty cell.
            p.setPen(QColor(0xD8, 0xDC, 0xE2));
            p.setBrush(QColor(0xF4, 0xF6, 0xF8));
            p.drawRect(QRect(at, QSize(G::Side - 1, G::Side - 1)));
        } else {
            p.drawImage(at, item.picture);
        }
    }
    if (items_.isValid(dragged) && !items_.at(dragged).picture.isNull()) {
        p.setOpacity(0.85);
        p.drawImage(dragPos_, items_.at(dragged).picture);
        p.setOpacity(1.0);
    }
    // The hover bar is not drawn during a drag; antialiasing is on only for the icons and is
    // switched off again afterwards.
    if (items_.isValid(hoverIndex_) && !DragImageing) {
        const QPoint at = G::thumbnailPos(hoverIndex_, cols);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(TopBar.translated(at), QColor(0, 0, 0, 140));
        // A pressed icon takes state 2 ahead of a hovered one with state 1, and the background is
        // set from that state.
        const auto state = [this](Icon icon) { return iconPressed_ == icon ? 2 : iconHover_ == icon ? 1 : 0; };
        drawIcon(p, EditRect.translated(at), false, state(EditIcon));
        drawIcon(p, RemoveRect.translated(at), true, state(RemoveIcon));
        p.setRenderHint(QPainter::Antialiasing, false);
    }
}
