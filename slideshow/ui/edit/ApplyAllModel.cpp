/*
 * Decides which records take part in apply-to-all and copies the chosen setting groups into them.
 * ComputeApplyAll walks a list of record copies, keeps the targets and applies CopyApplyAllGroups
 * to each copy, leaving the input untouched. ApplyAllNoRedraw tells from the same flags whether
 * the results need rendering again.
 */
#include "slideshow/ui/edit/ApplyAllModel.h"

bool IsApplyAllTarget(const TMyRec& node, const TMyRec& source)
{
    // The source is recognised by Id, not by position; video records are never targets.
    return node.Id != source.Id && !node.isVideo;
}

void CopyApplyAllGroups(TMyRec& target, const ApplyAllSource& source, unsigned groups)
{
    const TMyRec& s = source.rec;
    if (groups & ApplyAddText) {
        target.hasAddText = s.hasAddText;
        // The strings come from the dialog's source.addTexts and source.addImages, not from
        // source.rec.
        target.AddTexts = source.addTexts;
    }
    if (groups & ApplyAddImage) {
        target.hasAddImage = s.hasAddImage;
        target.AddImages = source.addImages;
    }
    if (groups & ApplyHori)
        target.FlipHorizontal = s.FlipHorizontal;
    if (groups & ApplyVert)
        target.FlipVertical = s.FlipVertical;
    if (groups & ApplyRotate)
        target.Rotate = s.Rotate;
    if (groups & ApplyTran)
        target.TransitionID = s.TransitionID;
    if (groups & ApplyShowMode) {
        target.PushPullLen = s.PushPullLen;
        target.LenDirection = s.LenDirection;
    }
    if (groups & ApplyEdge) {
        target.EnableEdge = s.EnableEdge;
        target.AddEdgeImage = s.AddEdgeImage;
    }
    if (groups & ApplyPictureDelay)
        target.PictureDelay = s.PictureDelay;
    if (groups & ApplyTransitionDelay)
        target.TransitionDelay = s.TransitionDelay;
}

bool ApplyAllNoRedraw(unsigned groups)
{
    constexpr unsigned looks = ApplyAddText | ApplyAddImage | ApplyHori | ApplyVert | ApplyRotate | ApplyEdge;
    constexpr unsigned timing = ApplyTran | ApplyShowMode | ApplyPictureDelay | ApplyTransitionDelay;
    // ApplyTran | ApplyPictureDelay gives true; adding ApplyRotate, or passing 0, gives false.
    return (groups & looks) == 0 && (groups & timing) != 0;
}

std::vector<ApplyAllResult> ComputeApplyAll(const std::vector<TMyRec>& list, const ApplyAllSource& source,
                                            unsigned groups)
{
    std::vector<ApplyAllResult> out;
    for (int i = 0; i < int(list.size()); ++i) {
        if (!IsApplyAllTarget(list[size_t(i)], source.rec))
            continue;
        // index is the position in the whole list, skipped entries included, so it matches the
        // list that was copied.
        ApplyAllResult r{i, list[size_t(i)]};
        CopyApplyAllGroups(r.rec, source, groups);
        out.push_back(std::move(r));
    }
    return out;
}
