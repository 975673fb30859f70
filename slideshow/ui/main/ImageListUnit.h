#pragma once
#include "slideshow/project/ThumbnailGrid.h"
#include "slideshow/project/ThumbnailLoader.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>

class Prompts;
class QMenu;
class QHelpEvent;
class QKeyEvent;
class QMouseEvent;
class QPainter;
class QScrollArea;
class QWheelEvent;

// The thumbnail window of the picture-and-clip list: one painted panel in a
// scroll area, 96 x 96 thumbnails in 100-pixel cells in list order. The user
// reorders by dragging, highlights with clicks (Shift, Ctrl), edits or removes
// through the icons of the hover frame and opens the list's popup menu.
// Thumbnails are made by the loader; when a batch ends the window hands it to
// the main window (addImagesToList), which makes the list items.
class TfrmImageList : public QWidget {
    Q_OBJECT
public:
    // executor: where the loader runs its chunks; null for its own thread pool.
    explicit TfrmImageList(Prompts& prompts, QWidget* parent = nullptr, ThumbnailExecutor* executor = nullptr);
    ~TfrmImageList() override;

    // Appends files as new thumbnails and starts loading them. False (and
    // nothing appended) while a batch is still loading.
    bool ShowImage(const QStringList& files);
    bool ShowVideo(const QStringList& files);
    // Pictures and clips of a list read back, each read as what it is.
    bool ShowItems(const QStringList& files, const QList<bool>& clipOf);
    bool isLoading() const { return loader_->isLoading(); }
    // Stops the batch being loaded (not a list restore): files not begun are
    // skipped and results still on their way are dropped. When its running
    // files are over, the thumbnails that got their picture are handed on as
    // usual and those still empty go.
    void cancelLoading();

    // Lays the grid out again for the current size and count.
    void ReShowImage();
    // Removes every thumbnail without a picture (files that failed) with its list item.
    void ClearBadVideo();
    // Removes all thumbnails; results still coming for them are dropped.
    void Clear();
    // Removes thumbnail k and its list item; false for no such thumbnail.
    bool RemoveThumbnail(int k);
    // Makes thumbnail Index again from picture file FileName (after an edit).
    void GetImageFile(const QString& FileName, int Index);
    void scrollToBottom();

    int ImageTotalCount() const { return items_.count(); }
    QStringList ImageFileList() const { return items_.files(); }
    QStringList SizeList() const { return items_.sizes(); }
    const ThumbnailList& items() const { return items_; }
    QList<int> highlightedIndexes() const { return items_.highlightedIndexes(); }

    // The batch being loaded consists of clips.
    bool addvideofile = false;
    // The batch restores a saved list: its items exist already, so the end
    // of the batch only enables the panel.
    bool listRestore = false;
    // The thumbnail under the pointer (or being dragged) and where it would drop.
    int ImageSelectedID = -1;
    int ImageInsertedID = -1;

    // The list's popup menu, opened by a right click on a thumbnail.
    void setPopupMenu(QMenu* menu);
    // Input on the thumbnails is off while a batch loads.
    void setPanelEnabled(bool on);

    QScrollArea* scrollBox() const { return scrollBox_; }
    QWidget* panel() const;
    ThumbnailLoader& loader() { return *loader_; }

signals:
    // A batch has ended: Files[FromIndex..] are new and are to become list items.
    void addImagesToList(const QStringList& Files, const QStringList& Sizes, bool IsVideo, int FromIndex);
    void restoreFinished();
    void removeListItem(int index);
    void moveListItem(int from, int to);
    void editImage(int index);
    // A click may have changed the thumbnail under the pointer or the highlight.
    void selectionTouched();
    // The popup menu is about to open for thumbnail index (-1: the empty panel).
    void preparePopupMenu(int index);
    // The run of files from the batch's first that have their thumbnails
    // (made or failed) has grown to finished files: what a cancel now would
    // keep, which the adding gauge shows. Files done out of order count once
    // the run reaches them.
    void loadingProgress(int finished);
    // A thumbnail got its picture (the welcome panel goes).
    void thumbnailShown();
    void statusText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Panel;
    friend class Panel;
    enum Icon { NoIcon, EditIcon, RemoveIcon };

    bool startBatch(const QStringList& files, const QList<bool>& clipOf);
    void onThumbnailReady(quint64 batch, int position, const QImage& picture, const QString& size, bool ok);
    void onFileFailed(quint64 batch, int position, const QString& file);
    void onBatchFinished(quint64 batch, bool abandoned);
    int columns() const;
    // Thumbnail with a picture under a panel point, or -1.
    int liveThumbnailAt(QPoint point) const;
    Icon iconAt(QPoint point) const;
    QString hintFor(int index) const;

    // Panel input.
    void panelMouseMove(QMouseEvent* event);
    void panelMousePress(QMouseEvent* event);
    void panelMouseRelease(QMouseEvent* event);
    void panelDoubleClick(QMouseEvent* event);
    void panelWheel(QWheelEvent* event);
    // Home, End, Page Up, Page Down and the arrows scroll the grid; false for other keys.
    bool panelKey(QKeyEvent* event);
    void panelLeave();
    bool panelToolTip(QHelpEvent* event);
    void paintPanel(QPainter& painter);

    void editSelected();
    void removeSelected();

    Prompts& prompts_;
    QScrollArea* scrollBox_ = nullptr;
    Panel* panel_ = nullptr;
    QPointer<QMenu> popupMenu_;
    std::unique_ptr<ThumbnailLoader> loader_;
    ThumbnailList items_;
    QList<uint64_t> batchSerials_;  // the loading batch's thumbnails by batch position
    QList<bool> batchDone_;         // by batch position: its thumbnail has come back (made or failed)
    int finishedRun_ = 0;           // batch positions from the first whose thumbnails are all back
    bool loadCancelled_ = false;    // the user stopped the loading batch

    int hoverIndex_ = -1;  // thumbnail showing the hover frame
    Icon iconHover_ = NoIcon;
    Icon iconPressed_ = NoIcon;
    bool DragImageing = false;
    int OldX = 0;
    int OldY = 0;
    QPoint dragPos_;       // top-left of the dragged thumbnail in the panel
    bool hintsOn_ = true;
};
