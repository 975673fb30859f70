/*
 * Checks the table of transition effects and its two helpers. Entry 0 is "Custom" with no routine,
 * and entries 1 to TransitionCount each carry a name and a routine. Name lookup ignores case and
 * takes the lowest index when two entries share a name. The listing appends the numbered names
 * after whatever the list already holds.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "effects/TransitionTable.h"

using namespace effects;

namespace {

TEST(TransitionTable, HoldsTheNamesAsShownWithARoutineForEveryEntry) {
    // Entry 0 plus 176 numbered effects, so TransitionCount is 176, the last index the loops
    // reach.
    ASSERT_EQ(TransitionEffects.size(), 177u);
    EXPECT_EQ(TransitionEffects[0].Name, "Custom");
    EXPECT_EQ(TransitionEffects[0].Proc, nullptr);
    for (int n = 1; n <= TransitionCount; ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(TransitionEffects[size_t(n)].Name.empty());
        EXPECT_NE(TransitionEffects[size_t(n)].Proc, nullptr);
    }
    // Spelling as users have always seen it, slips included.
    const struct {
        int n;
        const char* name;
    } samples[] = {
        {1, "Expand from right"},
        {18, "Expand from bottom"},
        {25, "Expand in from top"},
        {33, "Expand from bottom"},
        {34, "Expand in from top"},
        {47, "Appear and Contract to top left"},
        {76, "Unven shred from bottom"},
        {116, "Starburst clockwise from center"},
        {119, "Fade"},
        {135, "Push and sqeeze down"},
        {146, "Rectangles apear from left and disapear to right"},
        {168, "Pixelate"},
        {176, "Slide out from top"},
    };
    for (const auto& s : samples) {
        SCOPED_TRACE(s.n);
        EXPECT_EQ(TransitionEffects[size_t(s.n)].Name, s.name);
    }
    // Only the two known pairs share a name.
    std::set<std::string_view> distinct;
    for (int n = 1; n <= TransitionCount; ++n) distinct.insert(TransitionEffects[size_t(n)].Name);
    // Of the 176 names, 33 repeats 18 and 34 repeats 25, which leaves 174 distinct names.
    EXPECT_EQ(distinct.size(), 174u);
}

TEST(TransitionTable, LooksNamesUpIgnoringCaseFirstMatchWins) {
    const struct Case {
        const char* name;
        bool found;
        TShowStyle expected;
    } cases[] = {
        {"expand FROM bottom", true, 18},  // not 33
        {"Expand in from top", true, 25},  // not 34
        {"custom", true, 0},
        {"CUSTOM", true, 0},
        {"Fade", true, 119},
        {"slide out from TOP", true, 176},
        {"Expand from right", true, 1},
        {"Unknown effect", false, 42},
        {"", false, 42},
        {"Fade ", false, 42},
        {"Expand from bottom right ", false, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Preset to 42 so a failed lookup is seen to leave the output untouched. The
        // trailing-space cases show the whole string must match, not a prefix.
        TShowStyle style = 42;
        EXPECT_EQ(LookupTransitionName(c.name, style), c.found);
        EXPECT_EQ(style, c.expected);
    }
}

TEST(TransitionTable, ListingAppendsTheNamesInTableOrder) {
    std::vector<std::string> list{"already there"};
    // Entry 0 is not listed: one existing item plus 176 names makes 177, and name n lands at index
    // n.
    AppendTransitionNames(list);
    ASSERT_EQ(list.size(), 177u);
    EXPECT_EQ(list[0], "already there");
    for (int n = 1; n <= TransitionCount; ++n) EXPECT_EQ(list[size_t(n)], TransitionEffects[size_t(n)].Name);
}

}  // namespace
