#pragma once
// What a list file keeps of a record, for the targets that save what they read
// and read it back.
#include "slideshow/project/ItemListFile.h"
#include "slideshow/project/ListNodes.h"
#include "slideshow/project/MyRec.h"

#include <cmath>
#include <utility>

namespace fuzzing {

// Ratios are written with 15 significant digits.
inline bool closeRatio(double a, double b) { return std::abs(a - b) <= 1e-12 * std::abs(a); }

// The record as read, with the fields the file does not keep for its kind set
// to what reading gives them: a clip's sound and shape only for clips, the
// lyrics frame width only in a song list.
inline TMyRec keptFields(TMyRec r, const TMyRec& reread, ItemListKind kind) {
    if (!r.isVideo) {
        r.Volume = reread.Volume;
        r.Volume0 = reread.Volume0;
        r.AspectRatio = reread.AspectRatio;
    }
    if (kind == ItemListKind::Pictures) r.LrcFrameWidth = reread.LrcFrameWidth;
    if (closeRatio(r.AspectRatio, reread.AspectRatio)) r.AspectRatio = reread.AspectRatio;
    return r;
}

// Whether a list read back holds the records of the list saved.
inline bool sameRecords(const MyRecList& saved, const MyRecList& reread, ItemListKind kind) {
    if (saved.count() != reread.count()) return false;
    for (int i = 0; i < saved.count(); ++i)
        if (keptFields(*saved.at(i), *reread.at(i), kind) != *reread.at(i)) return false;
    return true;
}

// The project as read, with what the file does not keep set to what reading
// gives: a watermark's entry only while it is enabled, a segment's clip shape
// only for a clip.
inline ItemListProject keptProject(ItemListProject p, const ItemListProject& reread) {
    if (!p.TextLogoEnabled) p.TextLogoStr = reread.TextLogoStr;
    if (!p.ImageLogoEnabled) p.ImageLogoStr = reread.ImageLogoStr;
    for (auto [segment, again] : {std::pair{&p.Header, &reread.Header}, std::pair{&p.Trailer, &reread.Trailer}}) {
        if (segment->Mode != 1 || closeRatio(segment->AspectRatio, again->AspectRatio))
            segment->AspectRatio = again->AspectRatio;
        if (segment->Mode != 1) segment->FrameRate = again->FrameRate;
    }
    return p;
}

// The project sections are read after a list whose last item is a picture.
inline bool keepsProject(const MyRecList& pictures) {
    return pictures.count() > 0 && pictures.at(pictures.count() - 1)->ValueType == vtNone;
}

}  // namespace fuzzing
