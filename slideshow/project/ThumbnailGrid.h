#pragma once
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstdint>

// The thumbnail grid of the picture-and-clip list without its widget: where
// each thumbnail stands, where a dragged one would drop, and the items with
// their highlights.
namespace ThumbnailGeometry {

constexpr int Cell = 100;    // one thumbnail per 100 x 100 cell
constexpr int Margin = 4;    // first thumbnail at (4, 4)
constexpr int Side = 96;     // thumbnail
constexpr int FrameSide = 98;  // highlight frame around it

// Columns for a panel this wide; at least one, however narrow the panel.
int columns(int panelWidth);
// Top-left of thumbnail i.
QPoint thumbnailPos(int i, int columns);
// Height of the panel for count thumbnails: whole rows plus the margin, and at
// least clientHeight - 1 so that the panel fills the visible area.
int panelHeight(int count, int columns, int clientHeight);
// Thumbnail under a point of the panel (only the 96 x 96 squares count); -1 for none.
int thumbnailAt(QPoint point, int count, int columns);
// Position where thumbnail selected, dragged so that its top-left lies at
// (X, Y) in the panel, would be dropped; -1 when the grid is empty.
int dropPosition(int X, int Y, int selected, int count, int columns);
// Scroll step while dragging; v is the dragged thumbnail's top in the visible
// area. Negative scrolls up.
int autoScrollStep(int v, int visibleHeight);

}  // namespace ThumbnailGeometry

// The thumbnails in list order. Each item has a serial of its own so that a
// late result can find its thumbnail after others moved, or learn that it is
// gone. Highlights belong to the items and move with them.
class ThumbnailList {
public:
    struct Item {
        uint64_t serial = 0;
        QString file;
        QString size;      // "W*H", empty until loaded
        QImage picture;    // null: not loaded yet, or the file failed
        bool highlighted = false;
    };

    int count() const { return int(items_.size()); }
    const Item& at(int i) const { return items_.at(i); }
    bool isValid(int i) const { return i >= 0 && i < count(); }

    // New items without pictures at the end; their serials in order.
    QList<uint64_t> append(const QStringList& files);
    int indexOfSerial(uint64_t serial) const;  // -1 when gone
    void setPicture(int i, const QImage& picture, const QString& size);
    // Item s goes to position t (both positions of the list).
    bool move(int s, int t);
    bool remove(int i);
    void clear();

    QStringList files() const;
    QStringList sizes() const;
    // Items without a picture (clips or pictures that failed), last first.
    QList<int> withoutPicture() const;

    // Highlights and the Shift anchor.
    int AnchorIndex = -1;
    QList<int> highlightedIndexes() const;
    void clearHighlights();
    // Left button pressed on thumbnail i.
    void pressed(int i, bool shift, bool ctrl);
    // Left button released after thumbnail s was dropped at t (already moved there).
    void released(int s, int t, bool shift, bool ctrl);
    // Pressed on the empty panel: with an anchor set, the anchor and all highlights go.
    void pressedOutside();

private:
    void highlightRange(int a, int b);

    QList<Item> items_;
    uint64_t nextSerial_ = 1;
};
