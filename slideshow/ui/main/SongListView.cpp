/*
 * Shows the song list in a Qt tree view and turns mouse, focus, resize and drag events into calls
 * on SongListModel. SongListItemModel reads texts, icons and hints straight from SongListModel.
 * The view brackets changes with model resets, or with the row removal callbacks the model
 * invokes. A reset loses Qt's selection, so the view keeps it as song Ids and puts it back
 * afterwards, with restoring_ keeping the saved Ids unchanged in between. The lyrics file column
 * is sized to the width the other columns leave, and laying_ stops the resize signals from
 * re-entering. ListPopupMenu builds the shared popup and applies visibility and enabling states to
 * its items.
 */
#include "slideshow/ui/main/SongListView.h"

#include "platform/base/Services.h"
#include "slideshow/project/Colours.h"
#include "slideshow/ui/main/SorvelIcons.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

// Draws the lyrics command in its own colour and gives every row its height.
class SongItemDelegate : public QStyledItemDelegate {
public:
    // The view is kept for its focus state and the song model for per-cell colours; the view owns
    // the delegate as its parent.
    SongItemDelegate(SongListView* view, SongListModel& songs) : QStyledItemDelegate(view), view_(view), songs_(songs) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Every row gets the fixed NodeHeight, whatever its font or icon would need, which matches
        // the uniform row heights the view is set to.
        size.setHeight(SongListModel::NodeHeight);
        return size;
    }

    // The option a cell is drawn with; public for hit testing.
    void prepare(QStyleOptionViewItem* option, const QModelIndex& index) const { initStyleOption(option, index); }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Active only for a selected row while the list has the focus, so the model can choose
        // another colour when the focus leaves; the focus handlers repaint for that.
        const bool active = (option->state & QStyle::State_Selected) && view_->hasFocus();
        // An empty result keeps the style's colours; a value is in BBGGRR order and is set for
        // both plain and highlighted text, so a selected row keeps it.
        if (const auto colour = songs_.fontColour(index.row(), index.column(), active)) {
            const QColor c = Colours::fromBBGGRR(*colour);
            option->palette.setColor(QPalette::Text, c);
            option->palette.setColor(QPalette::HighlightedText, c);
        }
    }

private:
    SongListView* view_;
    SongListModel& songs_;
};

}  // namespace

// ---------------------------------------------------------------- item model

SongListItemModel::SongListItemModel(SongListModel& songs, QObject* parent)
    : QAbstractTableModel(parent), songs_(songs) {}

// A flat table: only the invisible root has rows, so any valid parent gets 0, and the same holds
// for columns.
int SongListItemModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : songs_.rowCount();
}

int SongListItemModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : SongListModel::ColumnCount;
}

QVariant SongListItemModel::data(const QModelIndex& index, int role) const {
    // An index past the song count gives an empty value rather than a read from the list.
    if (!index.isValid() || index.row() >= songs_.rowCount()) return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return songs_.text(index.row(), index.column());
    case Qt::DecorationRole: {
        const int image = songs_.imageIndex(index.row(), index.column());
        // A negative image number means the cell has no icon.
        return image < 0 ? QVariant() : QVariant(imageIcon(image));
    }
    case Qt::ToolTipRole:
        return songs_.hint(index.row(), index.column());
    default:
        return QVariant();
    }
}

QVariant SongListItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
    // A section with no caption given shows an empty one.
    return section < captions_.size() ? captions_[section] : QString();
}

Qt::ItemFlags SongListItemModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Cells are never editable; the drag and drop flags let the view start drags from rows and
    // show its drop indicator over them.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

void SongListItemModel::setCaptions(const QStringList& captions) {
    captions_ = captions;
    // All columns are announced as changed, however many captions were given.
    emit headerDataChanged(Qt::Horizontal, 0, SongListModel::ColumnCount - 1);
}

QIcon SongListItemModel::imageIcon(int imageIndex) {
    using K = SorvelIcons::Kind;
    // Numbers with no case give an empty icon, which the view draws as none; 1 is also the drag
    // picture in startDrag.
    switch (imageIndex) {
    case 1: return SorvelIcons::icon(K::Music);
    case 4: return SorvelIcons::icon(K::Picture);
    case SongListModel::ImageAddLyrics: {
        // The lyrics picture, faded: no lyrics yet.
        QIcon icon;
        icon.addPixmap(SorvelIcons::pixmap(K::Lyrics, 16, true));
        return icon;
    }
    case SongListModel::ImageLyricsSet: return SorvelIcons::icon(K::Lyrics);
    case SongListModel::ImageDelete: return SorvelIcons::icon(K::Remove);
    default: return QIcon();
    }
}

// ---------------------------------------------------------------- view

const QString SongListView::DragFormat = QStringLiteral("application/x-zandrel-song-rows");

SongListView::SongListView(SongListModel& songs, Prompts& prompts, QWidget* parent)
    : QTreeView(parent), songs_(songs), prompts_(prompts), items_(new SongListItemModel(songs, this)) {
    // The item model is created with this view as its parent, so the view owns it.
    setModel(items_);
    setItemDelegate(new SongItemDelegate(this, songs_));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setIconSize(QSize(16, 16));
    setMouseTracking(true);
    // Dragging inside the list reorders it; the list scrolls by its own rule.
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(true);
    // Qt's own edge scrolling is off because dragMoveEvent scrolls by
    // SongListModel::dragScrollStep.
    setAutoScroll(false);

    QHeaderView* head = header();
    head->setStretchLastSection(false);
    head->setSectionsMovable(false);
    // A zero minimum keeps the widths from Columns and from clampColumnWidth as given instead of
    // raising them to the header's default minimum.
    head->setMinimumSectionSize(0);
    for (int c = 0; c < SongListModel::ColumnCount; ++c) head->resizeSection(c, SongListModel::Columns[size_t(c)].width);
    head->setSectionResizeMode(QHeaderView::Interactive);
    // The lyrics file column follows the others; the delete column never changes.
    head->setSectionResizeMode(SongListModel::ColLyricsFile, QHeaderView::Fixed);
    head->setSectionResizeMode(SongListModel::ColDelete, QHeaderView::Fixed);
    // sectionResized also fires for the resizes this class makes itself; laying_ keeps those from
    // running columnResized again.
    connect(head, &QHeaderView::sectionResized, this, &SongListView::columnResized);

    // Both selection and focus changes refresh the Id copy, so it is up to date when a reset
    // throws Qt's selection away.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &SongListView::rememberSelection);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &SongListView::rememberSelection);
    // The model calls these around deleting one row, so the view removes just that row instead of
    // resetting.
    songs_.rowAboutToBeRemoved = [this](int row) { items_->beginRemove(row); };
    songs_.rowRemoved = [this] { items_->endRemove(); };
    fitLyricsColumn();
}

SongListView::~SongListView() {
    // The callbacks capture this, so they are cleared when the view goes.
    songs_.rowAboutToBeRemoved = nullptr;
    songs_.rowRemoved = nullptr;
}

void SongListView::listChanged() {
    // The model has already changed, so the empty reset just makes the view read it again;
    // restoring_ keeps the signals the reset sends from overwriting the saved Ids.
    restoring_ = true;
    items_->beginChange();
    items_->endChange();
    restoreSelection();
}

void SongListView::rememberSelection() {
    if (restoring_) return;
    selectedIds_.clear();
    // Ids are saved in list order; null records are skipped.
    for (int row : selectedRows())
        if (PMyRec rec = songs_.list().at(row)) selectedIds_ << rec->Id;
    const PMyRec current = focusedSong();
    // An empty Id stands for no focused song.
    currentId_ = current ? current->Id : QString();
}

void SongListView::restoreSelection() {
    // Ids are never reused, so they find the same songs after any change.
    std::vector<int> rows;
    QModelIndex current;
    for (int row = 0; row < songs_.rowCount(); ++row) {
        const QString& id = songs_.list().at(row)->Id;
        if (selectedIds_.contains(id)) rows.push_back(row);
        if (!currentId_.isEmpty() && id == currentId_) current = items_->index(row, 0);
    }
    // NoUpdate moves the focus without touching the selection; an invalid index, when the focused
    // song is gone, leaves no current row.
    selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    // Cleared before the final select, so that select runs rememberSelection and saves only the
    // Ids still found.
    restoring_ = false;
    selectRows(rows);
}

std::vector<int> SongListView::selectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
    // Qt returns rows in the order they were picked; sorting gives list order, so picking rows 5
    // then 2 yields {2, 5}.
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool SongListView::hasSelection() const { return selectionModel()->hasSelection(); }

PMyRec SongListView::focusedSong() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? songs_.list().at(current.row()) : nullptr;
}

void SongListView::selectRows(const std::vector<int>& rows) {
    QItemSelection selection;
    for (int row : rows)
        if (row >= 0 && row < songs_.rowCount())
            selection.select(items_->index(row, 0), items_->index(row, SongListModel::ColumnCount - 1));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

QRect SongListView::partRect(const QModelIndex& index, SongListModel::HitPart part) const {
    if (!index.isValid()) return QRect();
    // Rebuilds the option the delegate paints with and asks the style for the decoration or text
    // area, so hit areas match what is drawn.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    static_cast<SongItemDelegate*>(itemDelegate())->prepare(&option, index);
    const QWidget* w = this;
    if (part == SongListModel::HitPart::Icon) {
        if (!(option.features & QStyleOptionViewItem::HasDecoration)) return QRect();
        const QRect area = style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, w);
        // The picture itself, centred in its area.
        QRect icon(QPoint(), option.decorationSize.boundedTo(area.size()));
        // The decoration area can be larger than the picture: a 16x16 icon in a 20x18 area gives a
        // 16x16 rectangle at the area's centre.
        icon.moveCenter(area.center());
        return icon;
    }
    if (part == SongListModel::HitPart::Label) {
        if (option.text.isEmpty()) return QRect();
        QRect text = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, w);
        const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
        // Narrows the label to the text's width plus a focus margin each side, so blank space
        // after short text counts as Other. With a margin of 2+1=3 and text 40 wide, the label is
        // 46 wide unless the area is narrower.
        text.setWidth(std::min(text.width(), option.fontMetrics.horizontalAdvance(option.text) + 2 * margin));
        return text;
    }
    return QRect();
}

SongListModel::HitPart SongListView::hitPart(const QModelIndex& index, const QPoint& viewportPos) const {
    // The icon is tested before the label.
    if (partRect(index, SongListModel::HitPart::Icon).contains(viewportPos)) return SongListModel::HitPart::Icon;
    if (partRect(index, SongListModel::HitPart::Label).contains(viewportPos)) return SongListModel::HitPart::Label;
    return SongListModel::HitPart::Other;
}

std::pair<int, DropMode> SongListView::dropTarget(const QPoint& viewportPos) const {
    const QModelIndex index = indexAt(viewportPos);
    // A drop on blank space below the rows gives row -1 and DropMode::None.
    if (!index.isValid()) return {-1, DropMode::None};
    // Near the top or bottom edge of a row: above or below it; else onto it.
    const QRect rect = visualRect(index);
    // Row height 22 gives qRound(4.0)=4: within 4 pixels of the top is Above, within 4 of the
    // bottom is Below, else OnNode; the clamp keeps the band 2 to 12 pixels.
    const int margin = std::clamp(qRound(rect.height() / 5.5), 2, 12);
    if (viewportPos.y() - rect.top() < margin) return {index.row(), DropMode::Above};
    if (rect.bottom() - viewportPos.y() < margin) return {index.row(), DropMode::Below};
    return {index.row(), DropMode::OnNode};
}

void SongListView::fitLyricsColumn() {
    if (laying_) return;
    // resizeSection below emits sectionResized, which would call back into columnResized and this
    // method.
    laying_ = true;
    std::array<int, SongListModel::ColumnCount> widths{};
    for (int c = 0; c < SongListModel::ColumnCount; ++c) widths[size_t(c)] = header()->sectionSize(c);
    // The rows' own width: the list's frame and scroll bar are as wide as the
    // style makes them, so no fixed margin fits every style.
    header()->resizeSection(SongListModel::ColLyricsFile,
                            SongListModel::lyricsFileColumnWidth(viewport()->width(), widths));
    laying_ = false;
}

void SongListView::columnResized(int column, int, int newWidth) {
    if (laying_) return;
    // The model limits a user's resize; when it changed the width, the section is set again with
    // laying_ on, so that second signal is ignored, and then the lyrics column takes the width
    // left over.
    const int kept = SongListModel::clampColumnWidth(column, newWidth);
    if (kept != newWidth) {
        laying_ = true;
        header()->resizeSection(column, kept);
        laying_ = false;
    }
    fitLyricsColumn();
}

void SongListView::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    // A new list width changes the room left for the lyrics file column.
    fitLyricsColumn();
}

bool SongListView::viewportEvent(QEvent* event) {
    const bool handled = QTreeView::viewportEvent(event);
    // The rows narrow when the vertical scroll bar comes, and widen when it goes.
    if (event->type() == QEvent::Resize) fitLyricsColumn();
    return handled;
}

void SongListView::focusInEvent(QFocusEvent* event) {
    QTreeView::focusInEvent(event);
    viewport()->update();  // the lyrics command's colour follows the focus
}

void SongListView::focusOutEvent(QFocusEvent* event) {
    QTreeView::focusOutEvent(event);
    viewport()->update();
}

void SongListView::mousePressEvent(QMouseEvent* event) {
    // The pressed cell is remembered so a release counts as a click only on that same cell; a
    // persistent index follows row moves.
    pressed_ = indexAt(event->position().toPoint());
    QTreeView::mousePressEvent(event);
    // Only the right button alone, with no modifiers, prepares the popup, after the base class has
    // updated the selection.
    if (event->buttons() == Qt::RightButton && event->modifiers() == Qt::NoModifier) emit popupPrepare();
}

void SongListView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    const bool click = event->button() == Qt::LeftButton && index.isValid() && index == pressed_;
    // The hit part comes from the cell's geometry before the base class handles the release;
    // nodeClick runs last, once the press is forgotten.
    const SongListModel::HitPart hit = click ? hitPart(index, pos) : SongListModel::HitPart::Other;
    QTreeView::mouseReleaseEvent(event);
    pressed_ = QPersistentModelIndex();
    if (click) songs_.nodeClick(index.row(), index.column(), hit, prompts_);
}

void SongListView::mouseMoveEvent(QMouseEvent* event) {
    emit pointerMoved();
    QTreeView::mouseMoveEvent(event);
}

void SongListView::contextMenuEvent(QContextMenuEvent* event) {
    // Whoever handles popupRequested shows the menu; accepting the event keeps it from going
    // further.
    emit popupRequested(event->globalPos());
    event->accept();
}

void SongListView::startDrag(Qt::DropActions) {
    // The supported actions are ignored; there is no drag without a selection or when the model
    // forbids it.
    if (!hasSelection() || !SongListModel::dragAllowed()) return;
    auto* data = new QMimeData;
    // The payload is this view's address as a decimal number, so isOwnDrag can tell a drag from
    // this very view apart from another view or program using the same format.
    data->setData(DragFormat, QByteArray::number(quintptr(this)));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(SongListItemModel::imageIcon(1).pixmap(16, 16));
    // The drop reorders the list itself; nothing is removed afterwards.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

bool SongListView::isOwnDrag(const QMimeData* data) const {
    return data && data->hasFormat(DragFormat) && data->data(DragFormat) == QByteArray::number(quintptr(this));
}

void SongListView::dragEnterEvent(QDragEnterEvent* event) {
    // The model decides, given whether the drag came from this list; a refused drag gets no drop
    // indicator.
    if (songs_.dragAccepted(isOwnDrag(event->mimeData()))) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void SongListView::dragMoveEvent(QDragMoveEvent* event) {
    const bool accepted = songs_.dragAccepted(isOwnDrag(event->mimeData()));
    if (accepted) {
        // Lets the view place its drop indicator.
        QTreeView::dragMoveEvent(event);
        const QPoint pos = event->position().toPoint();
        // A positive step scrolls one row down, a negative one up, and zero leaves the list where
        // it is.
        if (const int step = SongListModel::dragScrollStep(pos.x(), pos.y(), viewport()->height()))
            verticalScrollBar()->triggerAction(step > 0 ? QAbstractSlider::SliderSingleStepAdd
                                                        : QAbstractSlider::SliderSingleStepSub);
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void SongListView::dropEvent(QDropEvent* event) {
    const bool inside = isOwnDrag(event->mimeData());
    const auto [target, mode] = dropTarget(event->position().toPoint());
    // The rows are read before the reset, which clears Qt's selection.
    const std::vector<int> rows = selectedRows();
    // restoring_ stops the reset from overwriting the saved Ids, so restoreSelection can select
    // the same songs at their new rows.
    restoring_ = true;
    items_->beginChange();
    const bool moved = songs_.dragDrop(rows, target, mode, inside);
    items_->endChange();
    // The moved songs stay selected at their new places.
    restoreSelection();
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // The base class never sees the drop, so its drag state is ended here by hand and the drop
    // indicator is painted away.
    setState(NoState);
    viewport()->update();
    // orderChanged is emitted only when the model reports that something moved.
    if (moved) emit orderChanged();
}

// ---------------------------------------------------------------- popup menu

ListPopupMenu::ListPopupMenu(QWidget* parent) : menu(new QMenu(parent)) {
    // The menu and each action get fixed object names; their captions stay empty until bind copies
    // them from their twins.
    menu->setObjectName(QStringLiteral("spSkinPopupMenu1"));
    const auto item = [this](const char* name) {
        QAction* a = menu->addAction(QString());
        a->setObjectName(QLatin1String(name));
        return a;
    };
    popupAddimage = item("popupAddimage");
    popupMenuAddVideoFile = item("popupMenuAddVideoFile");
    popupAddaudioFiles = item("popupAddaudioFiles");
    menu->addSeparator();
    popupMenuEdit = item("popupMenuEdit");
    popUpmenuLRC = item("popUpmenuLRC");
    menu->addSeparator();
    popupRemoveSelectedImage = item("popupRemoveSelectedImage");
    popupRemoveSelectedAudio = item("popupRemoveSelectedAudio");
    popupClearAllImages = item("popupClearAllImages");
    popupClearAllAudios = item("popupClearAllAudios");
    menu->addSeparator();
    popupOpenFileLocation = item("popupOpenFileLocation");
    // The edit item starts hidden; only apply with a ListPopupState shows it.
    popupMenuEdit->setVisible(false);
}

void ListPopupMenu::bind(QAction* item, QAction* twin) {
    // With a null item or twin nothing is bound.
    if (!item || !twin) return;
    const auto copy = [item, twin] {
        item->setText(twin->text());
        item->setIcon(twin->icon());
    };
    copy();
    // The connection lives with item; every change of the twin copies its caption and icon again.
    QObject::connect(twin, &QAction::changed, item, copy);
}

void ListPopupMenu::apply(const ListPopupState& s) {
    popupRemoveSelectedAudio->setVisible(s.popupRemoveSelectedAudio);
    popupAddaudioFiles->setVisible(s.popupAddaudioFiles);
    popupClearAllAudios->setVisible(s.popupClearAllAudios);
    popupRemoveSelectedImage->setVisible(s.popupRemoveSelectedImage);
    popupAddimage->setVisible(s.popupAddimage);
    popupMenuAddVideoFile->setVisible(s.popupMenuAddVideoFile);
    popupClearAllImages->setVisible(s.popupClearAllImages);
    // Without a value the add audio item keeps the enabling it had.
    if (s.popupAddaudioFilesEnabled) popupAddaudioFiles->setEnabled(*s.popupAddaudioFilesEnabled);
    popupOpenFileLocation->setEnabled(s.popupOpenFileLocationEnabled);
    popupMenuEdit->setVisible(s.popupMenuEdit);
    popUpmenuLRC->setVisible(s.popUpmenuLRC);
}

void ListPopupMenu::apply(const EditMenuState& s) {
    // Only the remove and clear items change here; every other item keeps its last state.
    popupRemoveSelectedAudio->setVisible(s.popupRemoveSelectedAudio);
    popupRemoveSelectedImage->setVisible(s.popupRemoveSelectedImage);
    popupClearAllImages->setVisible(s.popupClearAllImages);
    popupClearAllAudios->setVisible(s.popupClearAllAudios);
}

void ListPopupMenu::apply(const ClearingItems& s) {
    // Only the enabling of the two clear items changes; visibility stays as last set.
    popupClearAllImages->setEnabled(s.clearAllImages);
    popupClearAllAudios->setEnabled(s.clearAllAudios);
}
