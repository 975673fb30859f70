#pragma once
#include "slideshow/project/MyRec.h"
#include <QString>
#include <vector>

// Groups of picture settings the edit dialog can copy to every other picture.
enum ApplyAllGroup : unsigned {
    ApplyAddText = 1u << 0,
    ApplyAddImage = 1u << 1,
    ApplyHori = 1u << 2,
    ApplyVert = 1u << 3,
    ApplyRotate = 1u << 4,
    ApplyTran = 1u << 5,
    ApplyShowMode = 1u << 6,
    ApplyEdge = 1u << 7,
    ApplyPictureDelay = 1u << 8,
    ApplyTransitionDelay = 1u << 9,
    ApplyAllGroups = (1u << 10) - 1,
};

// What is copied: the stored source record plus the dialog's text and image
// strings (copied whole, at the same picture-pixel positions).
struct ApplyAllSource {
    TMyRec rec;
    QString addTexts;
    QString addImages;
};

// A picture other than the source; clips are never changed.
bool IsApplyAllTarget(const TMyRec& node, const TMyRec& source);

// Writes the chosen groups of source into target.
void CopyApplyAllGroups(TMyRec& target, const ApplyAllSource& source, unsigned groups);

// True when the chosen groups change only timing or motion, so the targets'
// rendered copies stay valid.
bool ApplyAllNoRedraw(unsigned groups);

// One target's result: its position in the list and the updated copy.
struct ApplyAllResult {
    int index = -1;
    TMyRec rec;
};

// Copies of the list's targets with the groups applied, in list order.
std::vector<ApplyAllResult> ComputeApplyAll(const std::vector<TMyRec>& list, const ApplyAllSource& source,
                                            unsigned groups);
