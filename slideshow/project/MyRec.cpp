/*
 * Keeps records behind unique_ptr in a vector, so erasing or moving entries shifts only pointers
 * and record addresses stay fixed; bad indices yield null, false or -1.
 */
#include "slideshow/project/MyRec.h"

PMyRec MyRecList::at(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return items_[size_t(index)].get();
}

int MyRecList::indexOf(const TMyRec* rec) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == rec) return int(i);
    return -1;
}

PMyRec MyRecList::append() {
    items_.push_back(std::make_unique<TMyRec>());
    return items_.back().get();
}

bool MyRecList::remove(int index) {
    if (index < 0 || index >= count()) return false;
    items_.erase(items_.begin() + index);
    return true;
}

bool MyRecList::move(int from, int to) {
    if (from < 0 || from >= count() || to < 0 || to >= count()) return false;
    std::unique_ptr<TMyRec> rec = std::move(items_[size_t(from)]);
    items_.erase(items_.begin() + from);
    // to counts after the erase: of three items, move(0, 2) puts the first one last.
    items_.insert(items_.begin() + to, std::move(rec));
    return true;
}
