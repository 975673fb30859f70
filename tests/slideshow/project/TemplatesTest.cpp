/*
 * Checks the slideshow template code against a five-item list. ApplyTemplateToList must set the
 * delays, transition and motion fields of every item for each template number. The whole-list
 * random template must vary its picks. TemplateCommands must ask before it applies a template and
 * report back through its callbacks. ChangeListItem must move a dragged item to its drop position,
 * and TemplateMenuTags must give the menu order. The fixture builds the same items in SetUp, and
 * the case loop calls SetUp again, so each template starts from identical values that differ from
 * every template's own.
 */
#include "slideshow/project/Templates.h"

#include "slideshow/project/Language.h"
#include "tests/support/FakeServices.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// S scales every delay in these tests: 3 * S is a delay three S long, and the 1600000 and 2600000
// in the cases are 1.6 S and 2.6 S.
constexpr int64_t S = 1000000;

class TemplatesTest : public testing::Test {
protected:
    // Five items, the middle one a clip, all with a motion and odd times that
    // a template must overwrite (or keep, where it keeps the direction).
    void SetUp() override {
        for (int i = 0; i < 5; ++i) {
            PMyRec rec = list.append();
            rec->Text = QStringLiteral("item%1").arg(i);
            // The added i makes each item's delay distinct (item 3 gets 7 * S + 3), so the No test
            // can prove that each item kept its own value.
            rec->PictureDelay = 7 * S + i;
            rec->TransitionDelay = 3 * S;
            rec->TransitionID = 5;
            rec->PushPullLen = 2;
            // StaticKeepDirection cases expect this 6 to survive the template while PushPullLen is
            // zeroed.
            rec->LenDirection = 6;
            // Only position 2 is a clip, so checks that run over every position also cover a clip.
            rec->isVideo = i == 2;
        }
    }
    // Gathers each item's Text in list order, for comparison with a case's expected order.
    QStringList order() const {
        QStringList texts;
        for (int i = 0; i < list.count(); ++i) texts << list.at(i)->Text;
        return texts;
    }

    MyRecList list;
    // Set by TemplateCommands when it changes the list; the drag test resets it for each case.
    bool modified = false;
    testing_support::FakePrompts prompts;
    testing_support::FakeClock clock;
    // Declared after clock because members are built in declaration order and random is built from
    // clock.
    TemplateRandom random{clock};
};

TEST_F(TemplatesTest, EachTemplateSetsTimesTransitionAndMotionOfEveryItem) {
    // Static expects both motion fields to be 0. StaticKeepDirection expects PushPullLen 0 and
    // LenDirection still 6. Random and PullPushCorner accept the ranges checked in the switch
    // below.
    enum Motion { Static, StaticKeepDirection, Random, PullPushCorner };
    struct Case {
        int number;
        std::set<int> transitions;  // allowed; empty: any of 1..176
        std::vector<int> byPosition;  // exact transitions by position, when fixed
        int64_t picture;
        int64_t transition;
        Motion motion;
    };
    // byPosition is checked before transitions, so a case with fixed positions ignores its set.
    // For example, template 9 must give positions 0 to 4 the IDs 144, 145, 144, 145, 144.
    // Templates 0 and 13 fix neither, so any ID from 1 to 176 passes.
    const std::vector<Case> cases = {
        {0, {}, {}, 3 * S, 1 * S, Static},
        {1, {119}, {}, 5 * S, 1600000, Random},
        {2, {129, 130, 133, 134}, {}, 3 * S, 1 * S, StaticKeepDirection},
        {3, {124, 125, 126, 127}, {}, 3 * S, 1 * S, StaticKeepDirection},
        {4, {168}, {}, 3 * S, 2600000, PullPushCorner},
        {5, {135, 136, 132, 131}, {}, 3 * S, 1 * S, StaticKeepDirection},
        {6, {149, 164, 153, 143, 118}, {}, 3 * S, 1 * S, StaticKeepDirection},
        {7, {151}, {}, 5 * S, 1 * S, Random},
        {8, {172}, {}, 5 * S, 1 * S, Random},
        {9, {}, {144, 145, 144, 145, 144}, 3 * S, 1 * S, StaticKeepDirection},
        {10, {}, {139, 140, 141, 142, 139}, 3 * S, 1 * S, StaticKeepDirection},
        {11, {}, {170, 137, 171, 138, 170}, 3 * S, 1 * S, StaticKeepDirection},
        {12, {14, 15}, {}, 3 * S, 1 * S, StaticKeepDirection},
        {13, {}, {}, 5 * S, 1 * S, Random},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // Without a fresh list and a second SetUp, a case would see the previous template's output
        // and could pass by inheriting its values.
        list = MyRecList();  // fresh items
        SetUp();
        ApplyTemplateToList(list, c.number, random);
        ASSERT_EQ(list.count(), 5);
        for (int p = 0; p < list.count(); ++p) {
            SCOPED_TRACE(p);
            const TMyRec& rec = *list.at(p);
            // Clips get the template's times too.
            EXPECT_EQ(rec.PictureDelay, c.picture);
            EXPECT_EQ(rec.TransitionDelay, c.transition);
            if (!c.byPosition.empty())
                EXPECT_EQ(rec.TransitionID, c.byPosition[size_t(p)]);
            else if (!c.transitions.empty())
                EXPECT_TRUE(c.transitions.count(rec.TransitionID)) << rec.TransitionID;
            else
                EXPECT_TRUE(rec.TransitionID >= 1 && rec.TransitionID <= 176) << rec.TransitionID;
            switch (c.motion) {
            case Static:
                EXPECT_EQ(rec.PushPullLen, 0);
                EXPECT_EQ(rec.LenDirection, 0);
                break;
            case StaticKeepDirection:
                EXPECT_EQ(rec.PushPullLen, 0);
                EXPECT_EQ(rec.LenDirection, 6);
                break;
            case Random:
                // PushPullLen must be 1 to 3. LenDirection must be 1 to 8 when PushPullLen is 3,
                // and otherwise only at most 8, so 0 passes there.
                EXPECT_TRUE(rec.PushPullLen >= 1 && rec.PushPullLen <= 3);
                if (rec.PushPullLen == 3)
                    EXPECT_TRUE(rec.LenDirection >= 1 && rec.LenDirection <= 8);
                else
                    EXPECT_LE(rec.LenDirection, 8);
                break;
            case PullPushCorner:
                // Here the motion is narrower: PushPullLen 1 or 2 and LenDirection at most 3.
                EXPECT_TRUE(rec.PushPullLen == 1 || rec.PushPullLen == 2);
                EXPECT_LE(rec.LenDirection, 3);
                break;
            }
        }
    }
}

// A whole list changed at once (all within one clock tick) gets varied
// transitions and motions, not one of each repeated down the list.
TEST_F(TemplatesTest, RandomTemplateVariesDownTheList) {
    // This makes 60 items in all, the 5 from SetUp plus 55. The fake clock never advances, so all
    // picks happen in one tick, and at least 35 distinct transitions and 12 distinct motion pairs
    // show that the picks vary down the list.
    for (int i = 0; i < 55; ++i) list.append()->PictureDelay = 3 * S;
    ApplyTemplateToList(list, 13, random);
    std::set<int> transitions;
    std::set<std::pair<int, int>> motions;
    for (int i = 0; i < list.count(); ++i) {
        transitions.insert(list.at(i)->TransitionID);
        motions.insert({list.at(i)->PushPullLen, list.at(i)->LenDirection});
    }
    EXPECT_GE(transitions.size(), 35u);
    EXPECT_GE(motions.size(), 12u);
}

TEST_F(TemplatesTest, ChoosingAfterYesMakesTheTemplateCurrentAndAppliesIt) {
    TemplateCommands commands(list, modified, prompts, random);
    std::vector<int> checked;
    int repaints = 0;
    commands.UpdateTemplateChecked = [&](int n) { checked.push_back(n); };
    commands.repaintList = [&] { ++repaints; };
    // The one prompt chooseTemplate shows takes this queued answer.
    prompts.queue(Prompts::Answer::Yes);

    // Template 3 allows transitions 124 to 127 and a picture delay of 3 * S, which the loop at the
    // end checks.
    EXPECT_TRUE(commands.chooseTemplate(3, LangTemplate3));

    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_TRUE(prompts.shown[0].text.contains(LangTemplate3));
    EXPECT_EQ(prompts.shown[0].icon, Prompts::Icon::Confirmation);
    EXPECT_EQ(prompts.shown[0].buttons, Prompts::Buttons::YesNo);
    EXPECT_TRUE(modified);
    // Each callback must fire exactly once: the checked callback with the template's number, and
    // the repaint callback once.
    EXPECT_EQ(checked, std::vector<int>{3});
    EXPECT_EQ(repaints, 1);
    for (int p = 0; p < list.count(); ++p) {
        EXPECT_EQ(list.at(p)->PictureDelay, 3 * S);
        EXPECT_TRUE(list.at(p)->TransitionID >= 124 && list.at(p)->TransitionID <= 127);
    }
}

TEST_F(TemplatesTest, AnsweringNoChangesNothing) {
    TemplateCommands commands(list, modified, prompts, random);
    bool checked = false;
    commands.UpdateTemplateChecked = [&](int) { checked = true; };
    prompts.queue(Prompts::Answer::No);

    // On No, chooseTemplate returns false and leaves the flag, the callback and every item
    // untouched.
    EXPECT_FALSE(commands.chooseTemplate(9, LangTemplate9));

    EXPECT_FALSE(modified);
    EXPECT_FALSE(checked);
    for (int p = 0; p < list.count(); ++p) {
        EXPECT_EQ(list.at(p)->TransitionID, 5);
        EXPECT_EQ(list.at(p)->PictureDelay, 7 * S + p);
    }
}

TEST_F(TemplatesTest, DraggedThumbnailLandsBeforeAHigherTargetAndAfterALowerOne) {
    struct Case {
        int selected;
        int inserted;
        bool moved;
        QStringList order;
    };
    const QString i0 = "item0", i1 = "item1", i2 = "item2", i3 = "item3", i4 = "item4", i5 = "item5", i6 = "item6";
    // The lists hold seven items. Item 5 dropped on the lower position 2 lands before item2: i0,
    // i1, i5, i2 and so on. Item 2 dropped on the higher position 5 lands after item5: i0, i1, i3,
    // i4, i5, i2, i6. Dropping an item on itself, a selected index of 7, or an inserted index of
    // -1 returns false and keeps the order.
    const std::vector<Case> cases = {
        {5, 2, true, {i0, i1, i5, i2, i3, i4, i6}},
        {2, 5, true, {i0, i1, i3, i4, i5, i2, i6}},
        {0, 6, true, {i1, i2, i3, i4, i5, i6, i0}},
        {6, 0, true, {i6, i0, i1, i2, i3, i4, i5}},
        {3, 3, false, {i0, i1, i2, i3, i4, i5, i6}},
        {7, 1, false, {i0, i1, i2, i3, i4, i5, i6}},
        {1, -1, false, {i0, i1, i2, i3, i4, i5, i6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 onto %2").arg(c.selected).arg(c.inserted).toStdString());
        list = MyRecList();
        for (int i = 0; i < 7; ++i) list.append()->Text = QStringLiteral("item%1").arg(i);
        // Reset per case so each check of modified sees only its own move.
        modified = false;
        TemplateCommands commands(list, modified, prompts, random);
        EXPECT_EQ(commands.ChangeListItem(c.selected, c.inserted), c.moved);
        EXPECT_EQ(modified, c.moved);
        EXPECT_EQ(order(), c.order);
    }
}

TEST(TemplateMenu, FourteenTemplatesAndOneSeparatorInMenuOrder) {
    const std::vector<int> tags(TemplateMenuTags().begin(), TemplateMenuTags().end());
    // Each template number from 0 to 13 appears once; -1 is the separator's place between 13 and
    // 1.
    EXPECT_EQ(tags, (std::vector<int>{0, 13, -1, 1, 4, 5, 2, 6, 12, 3, 7, 8, 9, 10, 11}));
}

}  // namespace
