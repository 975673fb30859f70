/*
 * Holds the table that maps each transition number to the name users see and the routine that
 * draws it, and answers name lookups against that table. Block and region rows use one template
 * routine each, with the row's own number as the template argument; in every row that argument
 * equals the row's index. A few rows name dedicated routines, and Fade blends the whole frame.
 * Every routine has the TEffectProc shape: the frame being drawn, the incoming picture, the size,
 * the progress as distances and as a percentage, and the shared context. Lookup and listing both
 * walk the table by index, so the order of the rows decides their results.
 */
#include "effects/TransitionTable.h"

#include <algorithm>

#include "effects/BlockTransitions.h"
#include "effects/PixelHelpers.h"
#include "effects/RegionTransitions.h"
#include "effects/PixelTransitions.h"

namespace effects {
namespace {

// Adapts the numbered block drawer to the table's routine shape, and each block row gets its own
// instantiation. Display is passed in both of the first two frame positions, so whatever that
// routine reads there is the outgoing picture the frame held on entry. X and Y carry the progress
// as distances along the width and height; Progress and the context are not used.
template <int N>
void BlockEntry(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t X, int32_t Y,
                int32_t, const EffectContext&) {
    DrawBlockTransition(N, Display, Display, Image, W, H, X, Y);
}

// The whole frame blended toward the incoming picture.
void Fade(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t, int32_t,
          int32_t Progress, const EffectContext&) {
    // Covers the rectangle from (0,0) of size W by H, which is the whole frame, with Progress as
    // the amount (1..99 when called through the table). X and Y are ignored because nothing moves
    // with distance; Image is the picture blended in.
    BlendRect(Display, Image, Progress, 0, 0, W, H);
}

// Lower-cases only the 26 ASCII capitals, shifting each by the distance from 'A' to 'a', so 'F'
// becomes 'f'. Every other byte passes through unchanged, including the bytes of UTF-8 sequences,
// so accented letters must match exactly. No locale is consulted, so the result does not depend on
// the system.
char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Compares byte by byte after folding both sides. The size test comes first and must stay, because
// the three-iterator std::equal reads as many bytes of b as a holds, and a longer a would read
// past the end of b. For example, "FADE" matches "Fade", but "Fade " does not, since it has five
// bytes against four.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return foldAscii(x) == foldAscii(y); });
}

}  // namespace

// The names are shown to users and looked up as they are spelt here;
// 18 and 33 share a name, and so do 25 and 34.
constinit const std::array<TEffect, TransitionCount + 1> TransitionEffects = {
    TEffect{CustomStyleName, nullptr},  // 0
    TEffect{"Expand from right", BlockEntry<1>},  // 1
    TEffect{"Expand from left", BlockEntry<2>},  // 2
    TEffect{"Slide in from right", BlockEntry<3>},  // 3
    TEffect{"Slide in from left", BlockEntry<4>},  // 4
    TEffect{"Reveal from left", BlockEntry<5>},  // 5
    TEffect{"Reveal from right", BlockEntry<6>},  // 6
    TEffect{"Expand in from right", BlockEntry<7>},  // 7
    TEffect{"Expand in from left", BlockEntry<8>},  // 8
    TEffect{"Expand in to middle", BlockEntry<9>},  // 9
    TEffect{"Expand out from middle", BlockEntry<10>},  // 10
    TEffect{"Reveal out from middle", BlockEntry<11>},  // 11
    TEffect{"Reveal in from sides", BlockEntry<12>},  // 12
    TEffect{"Expand in from sides", BlockEntry<13>},  // 13
    TEffect{"Unroll from left", UnrollFromLeft},  // 14
    TEffect{"Unroll from right", UnrollFromRight},  // 15
    TEffect{"Build up from right", BlockEntry<16>},  // 16
    TEffect{"Build up from left", BlockEntry<17>},  // 17
    TEffect{"Expand from bottom", BlockEntry<18>},  // 18
    TEffect{"Expand from top", BlockEntry<19>},  // 19
    TEffect{"Slide in from bottom", BlockEntry<20>},  // 20
    TEffect{"Slide in from top", BlockEntry<21>},  // 21
    TEffect{"Reveal from top", BlockEntry<22>},  // 22
    TEffect{"Reveal from bottom", BlockEntry<23>},  // 23
    TEffect{"Expand in from bottom", BlockEntry<24>},  // 24
    TEffect{"Expand in from top", BlockEntry<25>},  // 25
    TEffect{"Expand in to middle (horizontal)", BlockEntry<26>},  // 26
    TEffect{"Expand out from middle (horizontal)", BlockEntry<27>},  // 27
    TEffect{"Reveal from middle (horizontal)", BlockEntry<28>},  // 28
    TEffect{"Slide in from top and bottom", BlockEntry<29>},  // 29
    TEffect{"Expand in from top and bottom", BlockEntry<30>},  // 30
    TEffect{"Unroll from top", UnrollFromTop},  // 31
    TEffect{"Unroll from bottom", UnrollFromBottom},  // 32
    TEffect{"Expand from bottom", BlockEntry<33>},  // 33
    TEffect{"Expand in from top", BlockEntry<34>},  // 34
    TEffect{"Expand from bottom right", BlockEntry<35>},  // 35
    TEffect{"Expand from top right", BlockEntry<36>},  // 36
    TEffect{"Expand from top left", BlockEntry<37>},  // 37
    TEffect{"Expand from bottom left", BlockEntry<38>},  // 38
    TEffect{"Slide in from bottom right", BlockEntry<39>},  // 39
    TEffect{"Slide in from top right", BlockEntry<40>},  // 40
    TEffect{"Slide in from top left", BlockEntry<41>},  // 41
    TEffect{"Slide in from bottom left", BlockEntry<42>},  // 42
    TEffect{"Reveal from top left", BlockEntry<43>},  // 43
    TEffect{"Reveal from bottom left", BlockEntry<44>},  // 44
    TEffect{"Reveal from bottom right", BlockEntry<45>},  // 45
    TEffect{"Reveal from top right", BlockEntry<46>},  // 46
    TEffect{"Appear and Contract to top left", BlockEntry<47>},  // 47
    TEffect{"Appear and Contract to bottom left", BlockEntry<48>},  // 48
    TEffect{"Appear and Contract to bottom right", BlockEntry<49>},  // 49
    TEffect{"Appear and Contract to top right", BlockEntry<50>},  // 50
    TEffect{"Appear and Contract to middle", BlockEntry<51>},  // 51
    TEffect{"Expand out from centre", BlockEntry<52>},  // 52
    TEffect{"Reveal out from centre", BlockEntry<53>},  // 53
    TEffect{"Reveal in to centre", BlockEntry<54>},  // 54
    TEffect{"Quarters Reveal in to middle", BlockEntry<55>},  // 55
    TEffect{"Quarters Expand to middle", BlockEntry<56>},  // 56
    TEffect{"Quarters Slide in to middle", BlockEntry<57>},  // 57
    TEffect{"Curved Reveal from left", RegionEntry<58>},  // 58
    TEffect{"Curved Reveal from right", RegionEntry<59>},  // 59
    TEffect{"Bars in from right", RegionEntry<60>},  // 60
    TEffect{"Bars in from left", RegionEntry<61>},  // 61
    TEffect{"Bars left then right", RegionEntry<62>},  // 62
    TEffect{"Bars right then left", RegionEntry<63>},  // 63
    TEffect{"Bars from both sides", RegionEntry<64>},  // 64
    TEffect{"Uneven shred from right", RegionEntry<65>},  // 65
    TEffect{"Uneven shred from left", RegionEntry<66>},  // 66
    TEffect{"Uneven shred out from middle (horizontal)", RegionEntry<67>},  // 67
    TEffect{"Uneven shred in to middle (horizontal)", RegionEntry<68>},  // 68
    TEffect{"Curved Reveal from top", RegionEntry<69>},  // 69
    TEffect{"Curved Reveal from bottom", RegionEntry<70>},  // 70
    TEffect{"Bars from bottom", RegionEntry<71>},  // 71
    TEffect{"Bars from top", RegionEntry<72>},  // 72
    TEffect{"Bars top then bottom", RegionEntry<73>},  // 73
    TEffect{"Bars bottom then top", RegionEntry<74>},  // 74
    TEffect{"Bars from top and bottom", RegionEntry<75>},  // 75
    TEffect{"Unven shred from bottom", RegionEntry<76>},  // 76
    TEffect{"Uneven shred from top", RegionEntry<77>},  // 77
    TEffect{"Uneven shred from horizon", RegionEntry<78>},  // 78
    TEffect{"Uneven shred in to horizon", RegionEntry<79>},  // 79
    TEffect{"Curved reveal from top left", RegionEntry<80>},  // 80
    TEffect{"Curved reveal from top right", RegionEntry<81>},  // 81
    TEffect{"Curved reveal from bottom left", RegionEntry<82>},  // 82
    TEffect{"Curved reveal from bottom right", RegionEntry<83>},  // 83
    TEffect{"Elliptic reveal out from centre", RegionEntry<84>},  // 84
    TEffect{"Elliptic reveal in to centre", RegionEntry<85>},  // 85
    TEffect{"Criss Cross reveal from bottom right", RegionEntry<86>},  // 86
    TEffect{"Criss Cross reveal from top right", RegionEntry<87>},  // 87
    TEffect{"Criss Cross reveal from bottom left", RegionEntry<88>},  // 88
    TEffect{"Criss Cross reveal from top left", RegionEntry<89>},  // 89
    TEffect{"Criss Cross reveal bounce from top left", RegionEntry<90>},  // 90
    TEffect{"Criss Cross reveal bounce from bottom left", RegionEntry<91>},  // 91
    TEffect{"Criss Cross reveal bounce from top right", RegionEntry<92>},  // 92
    TEffect{"Criss Cross reveal bounce from bottom right", RegionEntry<93>},  // 93
    TEffect{"Criss Cross reveal from right top and bottom", RegionEntry<94>},  // 94
    TEffect{"Criss Cross reveal from left top and bottom", RegionEntry<95>},  // 95
    TEffect{"Criss Cross reveal from left right and bottom", RegionEntry<96>},  // 96
    TEffect{"Criss Cross reveal from left right and top", RegionEntry<97>},  // 97
    TEffect{"Criss Cross reveal from top left right and bottom", RegionEntry<98>},  // 98
    TEffect{"Criss Cross reveal from bottom left top right", RegionEntry<99>},  // 99
    TEffect{"Uneven shred from bottom and right", RegionEntry<100>},  // 100
    TEffect{"Uneven shred from top and right", RegionEntry<101>},  // 101
    TEffect{"Uneven shred from bottom and left", RegionEntry<102>},  // 102
    TEffect{"Uneven shred from top and left", RegionEntry<103>},  // 103
    TEffect{"Uneven shred from horizon and right", RegionEntry<104>},  // 104
    TEffect{"Uneven shred from horizon and left", RegionEntry<105>},  // 105
    TEffect{"Uneven shred from bottom and vert middle", RegionEntry<106>},  // 106
    TEffect{"Uneven shred from top and vert middle", RegionEntry<107>},  // 107
    TEffect{"Uneven shred from centre", RegionEntry<108>},  // 108
    TEffect{"Uneven shred to centre", RegionEntry<109>},  // 109
    TEffect{"Reveal diagonal from top left", RegionEntry<110>},  // 110
    TEffect{"Reveal diagonal from top right", RegionEntry<111>},  // 111
    TEffect{"Reveal diagonal from bottom left", RegionEntry<112>},  // 112
    TEffect{"Reveal diagonal from bottom right", RegionEntry<113>},  // 113
    TEffect{"Diagonal sweep from top left bottom right anticlockwise", RegionEntry<114>},  // 114
    TEffect{"Diagonal sweep from top left bottom right clockwise", RegionEntry<115>},  // 115
    TEffect{"Starburst clockwise from center", RegionEntry<116>},  // 116
    TEffect{"Starburst anticlockwise from center", RegionEntry<117>},  // 117
    TEffect{"Triangular shred", RegionEntry<118>},  // 118
    TEffect{"Fade", Fade},  // 119
    TEffect{"Pivot from top left", PivotFromTopLeft},  // 120
    TEffect{"Pivot from bottom left", PivotFromBottomLeft},  // 121
    TEffect{"Pivot from top right", PivotFromTopRight},  // 122
    TEffect{"Pivot from bottom right", PivotFromBottomRight},  // 123
    TEffect{"Speckle appear from right", RegionEntry<124>},  // 124
    TEffect{"Speckle appear from left", RegionEntry<125>},  // 125
    TEffect{"Speckle appear from bottom", RegionEntry<126>},  // 126
    TEffect{"Speckle appear from top", RegionEntry<127>},  // 127
    TEffect{"Random squares appear", RegionEntry<128>},  // 128
    TEffect{"Push right", BlockEntry<129>},  // 129
    TEffect{"Push left", BlockEntry<130>},  // 130
    TEffect{"Push and squeeze right", BlockEntry<131>},  // 131
    TEffect{"Push and squeeze left", BlockEntry<132>},  // 132
    TEffect{"Push down", BlockEntry<133>},  // 133
    TEffect{"Push up", BlockEntry<134>},  // 134
    TEffect{"Push and sqeeze down", BlockEntry<135>},  // 135
    TEffect{"Push and sqeeze up", BlockEntry<136>},  // 136
    TEffect{"Blind vertically", RegionEntry<137>},  // 137
    TEffect{"Blind horizontally", RegionEntry<138>},  // 138
    TEffect{"Uneven blind from left", RegionEntry<139>},  // 139
    TEffect{"Uneven blind from right", RegionEntry<140>},  // 140
    TEffect{"Uneven blind from top", RegionEntry<141>},  // 141
    TEffect{"Uneven blind from bottom", RegionEntry<142>},  // 142
    TEffect{"Rectangular shred", RegionEntry<143>},  // 143
    TEffect{"Sweep clockwise", RegionEntry<144>},  // 144
    TEffect{"Sweep anticlockwise", RegionEntry<145>},  // 145
    TEffect{"Rectangles apear from left and disapear to right", RegionEntry<146>},  // 146
    TEffect{"Rectangles apear from right and disapear to left", RegionEntry<147>},  // 147
    TEffect{"Rectangles apear from up and disapear to bottom", RegionEntry<148>},  // 148
    TEffect{"Rectangles apear from bottom and disapear to up", RegionEntry<149>},  // 149
    TEffect{"Rotational rectangle in center", RegionEntry<150>},  // 150
    TEffect{"Rotational star in center", RegionEntry<151>},  // 151
    TEffect{"Spiral rectangle", RegionEntry<152>},  // 152
    TEffect{"Circular shred", RegionEntry<153>},  // 153
    TEffect{"Reveal V from left", RegionEntry<154>},  // 154
    TEffect{"Reveal V from right", RegionEntry<155>},  // 155
    TEffect{"Reveal V from top", RegionEntry<156>},  // 156
    TEffect{"Reveal V from bottom", RegionEntry<157>},  // 157
    TEffect{"Bow Tie Horizontal", RegionEntry<158>},  // 158
    TEffect{"Bow Tie Vertical", RegionEntry<159>},  // 159
    TEffect{"Diagonal Cross In", RegionEntry<160>},  // 160
    TEffect{"Diagonal Cross Out", RegionEntry<161>},  // 161
    TEffect{"Zigzag Horizontal", RegionEntry<162>},  // 162
    TEffect{"Zigzag Vertical", RegionEntry<163>},  // 163
    TEffect{"Diamond shred", RegionEntry<164>},  // 164
    TEffect{"Reveal diamond out from centre", RegionEntry<165>},  // 165
    TEffect{"Reveal diamond in to centre", RegionEntry<166>},  // 166
    TEffect{"Diagonal Box Out", RegionEntry<167>},  // 167
    TEffect{"Pixelate", Pixelate},  // 168
    TEffect{"Dissolve", Dissolve},  // 169
    TEffect{"Random Bars Horizontal", RandomBarsHorizontal},  // 170
    TEffect{"Random Bars Vertical", RandomBarsVertical},  // 171
    TEffect{"Channel Mix", ChannelMix},  // 172
    TEffect{"Slide out from right", BlockEntry<173>},  // 173
    TEffect{"Slide out from left", BlockEntry<174>},  // 174
    TEffect{"Slide out from bottom", BlockEntry<175>},  // 175
    TEffect{"Slide out from top", BlockEntry<176>},  // 176
};

// Scans the numbers in ascending order and stops at the first match. "Custom" at index 0 is
// therefore tried before any transition, and when two rows share a name the lower number wins.
// "expand from bottom" gives 18 and never 33, and "Expand in from top" gives 25 and never 34, so
// 33 and 34 can be chosen only by number. The caller's style is written only on success, so a
// caller can preload it with the current value and keep that value when the lookup fails.
bool LookupTransitionName(std::string_view name, TShowStyle& style) {
    // The bound includes TransitionCount itself because the table holds TransitionCount + 1 rows,
    // which makes index 176 the last valid one.
    for (TShowStyle n = 0; n <= TransitionCount; ++n) {
        // The cast to size_t is needed because TShowStyle is a signed 32-bit number and std::array
        // indexes with size_t.
        if (equalsIgnoringCase(name, TransitionEffects[size_t(n)].Name)) {
            style = n;
            return true;
        }
    }
    // Reached only when no row matched; style still holds whatever the caller passed in.
    return false;
}

// Starts at 1, so "Custom" is never listed, and appends exactly TransitionCount names, one per
// number in table order. Duplicate names are appended twice, so the list is not a set; when the
// list was empty on entry, position k holds the name of number k + 1. The reserve grows the
// capacity by the full count before the loop, so the loop never reallocates. Each name is copied
// into its own std::string, so the list does not refer to the table's storage.
void AppendTransitionNames(std::vector<std::string>& list) {
    list.reserve(list.size() + TransitionCount);
    for (TShowStyle n = 1; n <= TransitionCount; ++n) list.emplace_back(TransitionEffects[size_t(n)].Name);
}

}  // namespace effects
