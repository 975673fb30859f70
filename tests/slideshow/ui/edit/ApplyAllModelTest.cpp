/*
 * Tests the logic of apply-to-all that works on copies. CopyApplyAllGroups copies the fields of
 * the chosen groups from a source into one record. ComputeApplyAll returns changed copies, with
 * their list indexes, for every other picture in list order, passing over clips. ApplyAllNoRedraw
 * says whether a set of groups needs no new rendering. For the text and image groups, the strings
 * copied are the dialog's addTexts and addImages, not the source record's own.
 */
#include "slideshow/ui/edit/ApplyAllModel.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A picture whose grouped fields all differ from source(), so a copied group always shows as a
// change.
TMyRec picture(const QString& id)
{
    TMyRec r;
    r.Id = id;
    r.PictureDelay = 1000;
    r.TransitionDelay = 2000;
    r.TransitionID = 3;
    r.AddTexts = "old text";
    r.AddImages = "old image";
    r.AddEdgeImage = "old.png";
    return r;
}

// The source sets every group's fields to values that no untouched record holds.
ApplyAllSource source()
{
    ApplyAllSource s;
    // The source keeps the Id Pictrues1; the list entry with that Id is the one passed over as the
    // source.
    s.rec = picture("Pictrues1");
    s.rec.hasAddText = true;
    s.rec.hasAddImage = true;
    s.rec.FlipHorizontal = true;
    s.rec.FlipVertical = true;
    s.rec.Rotate = 90;
    s.rec.TransitionID = 42;
    s.rec.PushPullLen = 2;
    s.rec.LenDirection = 5;
    s.rec.EnableEdge = true;
    s.rec.AddEdgeImage = "frame.png";
    s.rec.PictureDelay = 7000;
    s.rec.TransitionDelay = 9000;
    // The record's strings may lag behind the dialog; the dialog's are copied.
    s.rec.AddTexts = "stale";
    s.addTexts = "dialog text";
    s.addImages = "dialog image";
    return s;
}

}  // namespace

TEST(ApplyAllModel, EachGroupWritesOnlyItsOwnFields)
{
    const ApplyAllSource s = source();
    // Every group's check is false on this record, so each case sees only what its copy changed.
    const TMyRec untouched = picture("Pictrues2");
    struct Case {
        unsigned group;
        std::function<bool(const TMyRec&)> changed;
    };
    const Case cases[] = {
        {ApplyAddText, [](const TMyRec& r) { return r.hasAddText && r.AddTexts == "dialog text"; }},
        {ApplyAddImage, [](const TMyRec& r) { return r.hasAddImage && r.AddImages == "dialog image"; }},
        {ApplyHori, [](const TMyRec& r) { return bool(r.FlipHorizontal); }},
        {ApplyVert, [](const TMyRec& r) { return bool(r.FlipVertical); }},
        {ApplyRotate, [](const TMyRec& r) { return r.Rotate == 90; }},
        {ApplyTran, [](const TMyRec& r) { return r.TransitionID == 42; }},
        {ApplyShowMode, [](const TMyRec& r) { return r.PushPullLen == 2 && r.LenDirection == 5; }},
        {ApplyEdge, [](const TMyRec& r) { return r.EnableEdge && r.AddEdgeImage == "frame.png"; }},
        {ApplyPictureDelay, [](const TMyRec& r) { return r.PictureDelay == 7000; }},
        {ApplyTransitionDelay, [](const TMyRec& r) { return r.TransitionDelay == 9000; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        TMyRec t = untouched;
        // One group bit per case; the inner loop then checks that no other group's fields changed.
        CopyApplyAllGroups(t, s, c.group);
        EXPECT_TRUE(c.changed(t));
        // No other group's fields moved.
        for (const Case& other : cases)
            if (other.group != c.group) {
                EXPECT_FALSE(other.changed(t)) << "group " << other.group;
            }
        // Id is not copied by any group.
        EXPECT_EQ(t.Id, "Pictrues2");
    }
}

TEST(ApplyAllModel, ClipsAndTheSourceAreSkippedInListOrder)
{
    std::vector<TMyRec> list{picture("Pictrues2"), picture("Pictrues1"), picture("Pictrues3"),
                             picture("Pictrues4")};
    // Index 1 is the source and index 2 a clip, so only indexes 0 and 3 come back.
    list[2].isVideo = true;
    const auto results = ComputeApplyAll(list, source(), ApplyAllGroups);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].index, 0);
    EXPECT_EQ(results[1].index, 3);
    for (const auto& r : results) {
        // All groups were applied, so each result carries the source's transition delay and the
        // dialog's text.
        EXPECT_EQ(r.rec.TransitionDelay, 9000);
        EXPECT_EQ(r.rec.AddTexts, "dialog text");
        EXPECT_EQ(r.rec.Id, list[size_t(r.index)].Id);
    }
    // The input list is untouched: the results are copies.
    EXPECT_EQ(list[0].TransitionDelay, 2000);
}

TEST(ApplyAllModel, OnlyTimingAndMotionGroupsSkipTheRedraw)
{
    struct Case {
        unsigned groups;
        bool noRedraw;
    };
    // A transition delay alone, or transition, show mode and picture delay together, need no
    // redraw; adding rotate, asking for all groups, or the edge alone needs one, and an empty set
    // also gives false.
    const Case cases[] = {
        {ApplyTransitionDelay, true},
        {ApplyTran | ApplyShowMode | ApplyPictureDelay, true},
        {ApplyTransitionDelay | ApplyRotate, false},
        {ApplyAllGroups, false},
        {ApplyEdge, false},
        {0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groups);
        EXPECT_EQ(ApplyAllNoRedraw(c.groups), c.noRedraw);
    }
}
