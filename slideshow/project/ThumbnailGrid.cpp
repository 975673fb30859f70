/*
 * Lays out the picture list's thumbnails on a fixed 100-pixel grid and keeps the thumbnail items
 * with their highlights. The geometry functions are pure and map between thumbnail indexes and
 * panel pixels. ThumbnailList stores items in list order with rising serials. pressed and released
 * together implement Shift and Ctrl selection around AnchorIndex.
 */
#include "slideshow/project/ThumbnailGrid.h"

#include <algorithm>

namespace ThumbnailGeometry {

// Example: a width of 404 gives (404 - 4) / 100 = 4 columns, and a width of 50 gives 0, which is
// raised to 1.
int columns(int panelWidth) { return std::max(1, (panelWidth - Margin) / Cell); }

QPoint thumbnailPos(int i, int columns) {
    columns = std::max(columns, 1);
    // Example: i = 5 with 4 columns lands at column 1, row 1, which is (104, 104).
    return {Margin + (i % columns) * Cell, Margin + (i / columns) * Cell};
}

int panelHeight(int count, int columns, int clientHeight) {
    columns = std::max(columns, 1);
    // Example: 9 thumbnails in 4 columns give 2 * 100 + 4 = 204, and the partial third row adds
    // 100, making 304.
    int height = (count / columns) * Cell + Margin;
    if (count % columns > 0) height += Cell;
    return std::max(height, clientHeight - 1);
}

int thumbnailAt(QPoint point, int count, int columns) {
    columns = std::max(columns, 1);
    if (point.x() < Margin || point.y() < Margin) return -1;
    const int col = (point.x() - Margin) / Cell;
    const int row = (point.y() - Margin) / Cell;
    if (col >= columns) return -1;
    // The 4-pixel gaps between squares miss. For example, x = 100 gives 96 % 100 = 96, which is
    // not below Side.
    if ((point.x() - Margin) % Cell >= Side || (point.y() - Margin) % Cell >= Side) return -1;
    const int i = row * columns + col;
    return i < count ? i : -1;
}

int dropPosition(int X, int Y, int selected, int count, int columns) {
    if (count <= 0) return -1;
    columns = std::max(columns, 1);
    // The 2-pixel offset, not Margin, decides the cell; the index is clamped to the last
    // thumbnail.
    const int col = X > 2 ? (X - 2) / Cell : 0;
    const int row = Y > 2 ? (Y - 2) / Cell : 0;
    const int i = std::min(col + columns * row, count - 1);
    const int top = thumbnailPos(i, columns).y();
    int r;
    if (X >= 2 && Y >= 2)
        r = Y < top + 50 ? i + 1 : i + columns + 1;
    else if (X >= 2)
        r = i + 1;
    else if (Y >= 2)
        r = Y < top + 50 ? i : i + columns;
    else
        r = 0;
    // Positions past the dragged one shift down once it is taken out. Example: selected = 0 turns
    // r = 2 into 1.
    if (r > selected) --r;
    return std::min(r, count - 1);
}

int autoScrollStep(int v, int visibleHeight) {
    if (v < 0) {
        if (v >= -29) return -1;
        if (v >= -59) return -5;
        if (v >= -89) return -20;
        return 0;
    }
    // u is how far the thumbnail's bottom passes the visible bottom. Example: visibleHeight 400
    // and v = 340 give u = 40, a step of 5.
    const int u = v - visibleHeight + Cell;
    if (u <= 0) return 0;
    if (u < 30) return 1;
    if (u < 50) return 5;
    if (u < 80) return 20;
    return 0;
}

}  // namespace ThumbnailGeometry

QList<uint64_t> ThumbnailList::append(const QStringList& files) {
    QList<uint64_t> serials;
    for (const QString& file : files) {
        Item item;
        // Serials only grow, so a removed item's serial is never found again.
        item.serial = nextSerial_++;
        item.file = file;
        items_.append(item);
        serials.append(item.serial);
    }
    return serials;
}

int ThumbnailList::indexOfSerial(uint64_t serial) const {
    for (int i = 0; i < count(); ++i)
        if (items_.at(i).serial == serial) return i;
    return -1;
}

void ThumbnailList::setPicture(int i, const QImage& picture, const QString& size) {
    // An index gone since the load began is ignored.
    if (!isValid(i)) return;
    items_[i].picture = picture;
    items_[i].size = size;
}

bool ThumbnailList::move(int s, int t) {
    if (!isValid(s) || !isValid(t)) return false;
    items_.move(s, t);
    return true;
}

bool ThumbnailList::remove(int i) {
    if (!isValid(i)) return false;
    items_.removeAt(i);
    // The anchor is dropped only when it falls past the end.
    if (AnchorIndex >= count()) AnchorIndex = -1;
    return true;
}

void ThumbnailList::clear() {
    items_.clear();
    AnchorIndex = -1;
}

QStringList ThumbnailList::files() const {
    QStringList out;
    for (const Item& item : items_) out << item.file;
    return out;
}

QStringList ThumbnailList::sizes() const {
    QStringList out;
    for (const Item& item : items_) out << item.size;
    return out;
}

QList<int> ThumbnailList::withoutPicture() const {
    QList<int> out;
    // Descending order lets a caller remove the items one by one without shifting the indexes
    // still to come.
    for (int i = count() - 1; i >= 0; --i)
        if (items_.at(i).picture.isNull()) out << i;
    return out;
}

QList<int> ThumbnailList::highlightedIndexes() const {
    QList<int> out;
    for (int i = 0; i < count(); ++i)
        if (items_.at(i).highlighted) out << i;
    return out;
}

void ThumbnailList::clearHighlights() {
    for (Item& item : items_) item.highlighted = false;
}

void ThumbnailList::highlightRange(int a, int b) {
    if (a > b) std::swap(a, b);
    // Bounds are swapped and clamped to the list, so an anchor after i works too.
    for (int i = std::max(a, 0); i <= std::min(b, count() - 1); ++i) items_[i].highlighted = true;
}

void ThumbnailList::pressed(int i, bool shift, bool ctrl) {
    if (!isValid(i)) return;
    if (shift) {
        clearHighlights();
        if (isValid(AnchorIndex))
            highlightRange(AnchorIndex, i);
        else
            items_[i].highlighted = true;
    } else if (!ctrl) {
        clearHighlights();
        items_[i].highlighted = true;
    }
}

void ThumbnailList::released(int s, int t, bool shift, bool ctrl) {
    if (!isValid(s) || !isValid(t)) return;
    // The dropped item now stands at t.
    if (ctrl)
        items_[t].highlighted = !items_[t].highlighted;
    else
        items_[t].highlighted = true;
    // Shift re-highlights from the anchor to s and leaves the anchor where it was.
    if (shift && isValid(AnchorIndex) && AnchorIndex != s) {
        clearHighlights();
        highlightRange(AnchorIndex, s);
    }
    if (!shift) AnchorIndex = t;
}

void ThumbnailList::pressedOutside() {
    if (AnchorIndex < 0) return;
    AnchorIndex = -1;
    clearHighlights();
}
