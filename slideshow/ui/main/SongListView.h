#pragma once
#include "slideshow/project/ListStatus.h"
#include "slideshow/project/SongListModel.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QStringList>
#include <QTreeView>
#include <vector>

class Prompts;
class QAction;
class QMenu;

// The song list's rows for Qt's item views, read from SongListModel.
class SongListItemModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SongListItemModel(SongListModel& songs, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void setCaptions(const QStringList& captions);

    // Around changes of the records the view did not make itself.
    void beginChange() { beginResetModel(); }
    void endChange() { endResetModel(); }
    void beginRemove(int row) { beginRemoveRows(QModelIndex(), row, row); }
    void endRemove() { endRemoveRows(); }

    // The picture of the main window's image list with that number.
    static QIcon imageIcon(int imageIndex);

private:
    SongListModel& songs_;
    QStringList captions_;
};

// The visible song list at the bottom of the main window. Every rule comes
// from SongListModel; this widget turns mouse, keys and drags into its calls.
class SongListView : public QTreeView {
    Q_OBJECT
public:
    // The mime format of a drag inside the list.
    static const QString DragFormat;

    SongListView(SongListModel& songs, Prompts& prompts, QWidget* parent = nullptr);
    ~SongListView() override;

    SongListModel& songs() { return songs_; }
    SongListItemModel* itemModel() const { return items_; }

    // The song list changed (added, removed, cleared, reloaded). Selected songs
    // stay selected.
    void listChanged();
    // Selected rows in list order.
    std::vector<int> selectedRows() const;
    bool hasSelection() const;
    // The song with the focus, null for none.
    PMyRec focusedSong() const;
    void selectRows(const std::vector<int>& rows);

    // Captions of the six columns.
    void setCaptions(const QStringList& captions) { items_->setCaptions(captions); }

    // Where inside the cell at index the label (text) or the icon lies, in
    // viewport coordinates; empty when the cell has none.
    QRect partRect(const QModelIndex& index, SongListModel::HitPart part) const;
    SongListModel::HitPart hitPart(const QModelIndex& index, const QPoint& viewportPos) const;
    // Where a drop at viewportPos lands: the target row (-1 for none) and the mode.
    std::pair<int, DropMode> dropTarget(const QPoint& viewportPos) const;

    // Lays the lyrics file column out over the width the others leave.
    void fitLyricsColumn();

signals:
    // The right button alone was pressed: the list popup is prepared.
    void popupPrepare();
    // The list popup is wanted at globalPos.
    void popupRequested(const QPoint& globalPos);
    // The pointer moved over the list.
    void pointerMoved();
    // Songs were moved by a drop.
    void orderChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool isOwnDrag(const QMimeData* data) const;
    void rememberSelection();
    // After a reset made with restoring_ set; clears it.
    void restoreSelection();
    void columnResized(int column, int oldWidth, int newWidth);

    SongListModel& songs_;
    Prompts& prompts_;
    SongListItemModel* items_;
    QPersistentModelIndex pressed_;
    bool laying_ = false;
    // The selection by song Id: rows may change under the view before it hears of it.
    QStringList selectedIds_;
    QString currentId_;
    bool restoring_ = false;
};

// The popup menu that the song list and the thumbnail window share. Its items
// run the main menu's commands (their twins) and follow the enabling rules of
// UpdatePopupMenu and UpdatePopupMenuInList.
class ListPopupMenu {
public:
    explicit ListPopupMenu(QWidget* parent);

    QMenu* menu = nullptr;
    QAction* popupAddimage = nullptr;
    QAction* popupMenuAddVideoFile = nullptr;
    QAction* popupAddaudioFiles = nullptr;
    QAction* popupMenuEdit = nullptr;
    QAction* popUpmenuLRC = nullptr;
    QAction* popupRemoveSelectedImage = nullptr;
    QAction* popupRemoveSelectedAudio = nullptr;
    QAction* popupClearAllImages = nullptr;
    QAction* popupClearAllAudios = nullptr;
    QAction* popupOpenFileLocation = nullptr;

    // The item shows twin's caption and icon; the window's command table runs both.
    static void bind(QAction* item, QAction* twin);
    void apply(const ListPopupState& state);
    void apply(const EditMenuState& state);
    void apply(const ClearingItems& state);
};
