#include "slideshow/ui/main/SorvelIcons.h"

#include <gtest/gtest.h>

namespace {

// The profile box rows in the shipped order: each row's badge must name the
// kind of file the row writes, so rows of the same kind look the same.
TEST(FormatBadges, RowsOfTheSameKindWearTheSameBadge) {
    struct Case {
        int row;
        const char* profile;
        int badge;  // 0 MP4, 1 DVD, 2 MPG, 3 FLV, 4 SWF, 5/7 AVI, 6 WMV, 8 iPad, 9 iPhone
    };
    const Case cases[] = {
        {0, "MP4", 0},          {1, "HD H.264", 0},     {2, "iPad 3-4", 8},      {3, "iPad 1-2", 8},
        {4, "iPhone 5", 9},     {5, "iPhone 4", 9},     {6, "iPhone 1-3GS", 9},  {7, "PAL DVD (.vob)", 1},
        {8, "NTSC DVD (.vob)", 1}, {9, "VCD (.mpg)", 2}, {10, "FLV", 3},         {11, "SWF", 4},
        {12, "AVI", 7},         {13, "AVI (MS-MPEG4)", 5}, {14, "WMV", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        EXPECT_EQ(SorvelIcons::formatIconOfRow(c.row), c.badge);
    }
    // A row the table does not know falls back to the first badge.
    EXPECT_EQ(SorvelIcons::formatIconOfRow(15), 0);
    EXPECT_EQ(SorvelIcons::formatIconOfRow(-1), 0);
}

}  // namespace
