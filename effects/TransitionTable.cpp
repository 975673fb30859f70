#include "effects/TransitionTable.h"

#include <algorithm>

#include "effects/BlockTransitions.h"
#include "effects/PixelHelpers.h"
#include "effects/PixelTransitions.h"

namespace effects {
namespace {

template <int N>
void BlockEntry(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t X, int32_t Y,
                int32_t, const EffectContext&) {
    DrawBlockTransition(N, Display, Display, Image, W, H, X, Y);
}

// The whole frame blended toward the incoming picture.
void Fade(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t, int32_t,
          int32_t Progress, const EffectContext&) {
    BlendRect(Display, Image, Progress, 0, 0, W, H);
}

// Entries whose drawing is still to come keep the outgoing picture.
void NotDrawnYet(const Frame32&, const ConstFrame32&, int32_t, int32_t, int32_t, int32_t, int32_t,
                 const EffectContext&) {}

char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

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
    TEffect{"Curved Reveal from left", NotDrawnYet},  // 58
    TEffect{"Curved Reveal from right", NotDrawnYet},  // 59
    TEffect{"Bars in from right", NotDrawnYet},  // 60
    TEffect{"Bars in from left", NotDrawnYet},  // 61
    TEffect{"Bars left then right", NotDrawnYet},  // 62
    TEffect{"Bars right then left", NotDrawnYet},  // 63
    TEffect{"Bars from both sides", NotDrawnYet},  // 64
    TEffect{"Uneven shred from right", NotDrawnYet},  // 65
    TEffect{"Uneven shred from left", NotDrawnYet},  // 66
    TEffect{"Uneven shred out from middle (horizontal)", NotDrawnYet},  // 67
    TEffect{"Uneven shred in to middle (horizontal)", NotDrawnYet},  // 68
    TEffect{"Curved Reveal from top", NotDrawnYet},  // 69
    TEffect{"Curved Reveal from bottom", NotDrawnYet},  // 70
    TEffect{"Bars from bottom", NotDrawnYet},  // 71
    TEffect{"Bars from top", NotDrawnYet},  // 72
    TEffect{"Bars top then bottom", NotDrawnYet},  // 73
    TEffect{"Bars bottom then top", NotDrawnYet},  // 74
    TEffect{"Bars from top and bottom", NotDrawnYet},  // 75
    TEffect{"Unven shred from bottom", NotDrawnYet},  // 76
    TEffect{"Uneven shred from top", NotDrawnYet},  // 77
    TEffect{"Uneven shred from horizon", NotDrawnYet},  // 78
    TEffect{"Uneven shred in to horizon", NotDrawnYet},  // 79
    TEffect{"Curved reveal from top left", NotDrawnYet},  // 80
    TEffect{"Curved reveal from top right", NotDrawnYet},  // 81
    TEffect{"Curved reveal from bottom left", NotDrawnYet},  // 82
    TEffect{"Curved reveal from bottom right", NotDrawnYet},  // 83
    TEffect{"Elliptic reveal out from centre", NotDrawnYet},  // 84
    TEffect{"Elliptic reveal in to centre", NotDrawnYet},  // 85
    TEffect{"Criss Cross reveal from bottom right", NotDrawnYet},  // 86
    TEffect{"Criss Cross reveal from top right", NotDrawnYet},  // 87
    TEffect{"Criss Cross reveal from bottom left", NotDrawnYet},  // 88
    TEffect{"Criss Cross reveal from top left", NotDrawnYet},  // 89
    TEffect{"Criss Cross reveal bounce from top left", NotDrawnYet},  // 90
    TEffect{"Criss Cross reveal bounce from bottom left", NotDrawnYet},  // 91
    TEffect{"Criss Cross reveal bounce from top right", NotDrawnYet},  // 92
    TEffect{"Criss Cross reveal bounce from bottom right", NotDrawnYet},  // 93
    TEffect{"Criss Cross reveal from right top and bottom", NotDrawnYet},  // 94
    TEffect{"Criss Cross reveal from left top and bottom", NotDrawnYet},  // 95
    TEffect{"Criss Cross reveal from left right and bottom", NotDrawnYet},  // 96
    TEffect{"Criss Cross reveal from left right and top", NotDrawnYet},  // 97
    TEffect{"Criss Cross reveal from top left right and bottom", NotDrawnYet},  // 98
    TEffect{"Criss Cross reveal from bottom left top right", NotDrawnYet},  // 99
    TEffect{"Uneven shred from bottom and right", NotDrawnYet},  // 100
    TEffect{"Uneven shred from top and right", NotDrawnYet},  // 101
    TEffect{"Uneven shred from bottom and left", NotDrawnYet},  // 102
    TEffect{"Uneven shred from top and left", NotDrawnYet},  // 103
    TEffect{"Uneven shred from horizon and right", NotDrawnYet},  // 104
    TEffect{"Uneven shred from horizon and left", NotDrawnYet},  // 105
    TEffect{"Uneven shred from bottom and vert middle", NotDrawnYet},  // 106
    TEffect{"Uneven shred from top and vert middle", NotDrawnYet},  // 107
    TEffect{"Uneven shred from centre", NotDrawnYet},  // 108
    TEffect{"Uneven shred to centre", NotDrawnYet},  // 109
    TEffect{"Reveal diagonal from top left", NotDrawnYet},  // 110
    TEffect{"Reveal diagonal from top right", NotDrawnYet},  // 111
    TEffect{"Reveal diagonal from bottom left", NotDrawnYet},  // 112
    TEffect{"Reveal diagonal from bottom right", NotDrawnYet},  // 113
    TEffect{"Diagonal sweep from top left bottom right anticlockwise", NotDrawnYet},  // 114
    TEffect{"Diagonal sweep from top left bottom right clockwise", NotDrawnYet},  // 115
    TEffect{"Starburst clockwise from center", NotDrawnYet},  // 116
    TEffect{"Starburst anticlockwise from center", NotDrawnYet},  // 117
    TEffect{"Triangular shred", NotDrawnYet},  // 118
    TEffect{"Fade", Fade},  // 119
    TEffect{"Pivot from top left", PivotFromTopLeft},  // 120
    TEffect{"Pivot from bottom left", PivotFromBottomLeft},  // 121
    TEffect{"Pivot from top right", PivotFromTopRight},  // 122
    TEffect{"Pivot from bottom right", PivotFromBottomRight},  // 123
    TEffect{"Speckle appear from right", NotDrawnYet},  // 124
    TEffect{"Speckle appear from left", NotDrawnYet},  // 125
    TEffect{"Speckle appear from bottom", NotDrawnYet},  // 126
    TEffect{"Speckle appear from top", NotDrawnYet},  // 127
    TEffect{"Random squares appear", NotDrawnYet},  // 128
    TEffect{"Push right", BlockEntry<129>},  // 129
    TEffect{"Push left", BlockEntry<130>},  // 130
    TEffect{"Push and squeeze right", BlockEntry<131>},  // 131
    TEffect{"Push and squeeze left", BlockEntry<132>},  // 132
    TEffect{"Push down", BlockEntry<133>},  // 133
    TEffect{"Push up", BlockEntry<134>},  // 134
    TEffect{"Push and sqeeze down", BlockEntry<135>},  // 135
    TEffect{"Push and sqeeze up", BlockEntry<136>},  // 136
    TEffect{"Blind vertically", NotDrawnYet},  // 137
    TEffect{"Blind horizontally", NotDrawnYet},  // 138
    TEffect{"Uneven blind from left", NotDrawnYet},  // 139
    TEffect{"Uneven blind from right", NotDrawnYet},  // 140
    TEffect{"Uneven blind from top", NotDrawnYet},  // 141
    TEffect{"Uneven blind from bottom", NotDrawnYet},  // 142
    TEffect{"Rectangular shred", NotDrawnYet},  // 143
    TEffect{"Sweep clockwise", NotDrawnYet},  // 144
    TEffect{"Sweep anticlockwise", NotDrawnYet},  // 145
    TEffect{"Rectangles apear from left and disapear to right", NotDrawnYet},  // 146
    TEffect{"Rectangles apear from right and disapear to left", NotDrawnYet},  // 147
    TEffect{"Rectangles apear from up and disapear to bottom", NotDrawnYet},  // 148
    TEffect{"Rectangles apear from bottom and disapear to up", NotDrawnYet},  // 149
    TEffect{"Rotational rectangle in center", NotDrawnYet},  // 150
    TEffect{"Rotational star in center", NotDrawnYet},  // 151
    TEffect{"Spiral rectangle", NotDrawnYet},  // 152
    TEffect{"Circular shred", NotDrawnYet},  // 153
    TEffect{"Reveal V from left", NotDrawnYet},  // 154
    TEffect{"Reveal V from right", NotDrawnYet},  // 155
    TEffect{"Reveal V from top", NotDrawnYet},  // 156
    TEffect{"Reveal V from bottom", NotDrawnYet},  // 157
    TEffect{"Bow Tie Horizontal", NotDrawnYet},  // 158
    TEffect{"Bow Tie Vertical", NotDrawnYet},  // 159
    TEffect{"Diagonal Cross In", NotDrawnYet},  // 160
    TEffect{"Diagonal Cross Out", NotDrawnYet},  // 161
    TEffect{"Zigzag Horizontal", NotDrawnYet},  // 162
    TEffect{"Zigzag Vertical", NotDrawnYet},  // 163
    TEffect{"Diamond shred", NotDrawnYet},  // 164
    TEffect{"Reveal diamond out from centre", NotDrawnYet},  // 165
    TEffect{"Reveal diamond in to centre", NotDrawnYet},  // 166
    TEffect{"Diagonal Box Out", NotDrawnYet},  // 167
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

bool LookupTransitionName(std::string_view name, TShowStyle& style) {
    for (TShowStyle n = 0; n <= TransitionCount; ++n) {
        if (equalsIgnoringCase(name, TransitionEffects[size_t(n)].Name)) {
            style = n;
            return true;
        }
    }
    return false;
}

void AppendTransitionNames(std::vector<std::string>& list) {
    list.reserve(list.size() + TransitionCount);
    for (TShowStyle n = 1; n <= TransitionCount; ++n) list.emplace_back(TransitionEffects[size_t(n)].Name);
}

}  // namespace effects
