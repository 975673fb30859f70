#pragma once
#include <cstdint>
#include <initializer_list>

#include "effects/Frame32.h"

namespace effects {

// A rectangle of frame pixels: left, top, width, height.
struct Rect32 {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

// The block transfers that the transitions are made of. Each one draws only
// where both its destination rectangle lies inside dst and its source pixel
// lies inside src; rectangles of zero or negative width or height draw
// nothing. The source may be dst itself (or overlap it): it is then read as it
// was before the call, as a move would.

// The source rectangle (sx, sy, w, h) to (dx, dy).
void Blit(const Frame32& dst, int32_t dx, int32_t dy, const ConstFrame32& src, int32_t sx, int32_t sy, int32_t w,
          int32_t h);

// src's rectangle r to the same place in dst (the incoming picture shown in place).
inline void CopyRect(const Frame32& dst, const ConstFrame32& src, Rect32 r) {
    Blit(dst, r.Left, r.Top, src, r.Left, r.Top, r.Width, r.Height);
}

// All of src with its top-left corner at (x, y).
inline void PlaceAt(const Frame32& dst, const ConstFrame32& src, int32_t x, int32_t y) {
    Blit(dst, x, y, src, 0, 0, src.Width, src.Height);
}

// src's rectangle s stretched onto dst's rectangle d by nearest neighbour
// (rows and columns are repeated or dropped, never blended). Destination pixel
// i of a run of n takes source pixel (2i + 1) * m / 2n of the m it stretches,
// the one under its centre. d may reach beyond dst: the part outside is cut
// off, the mapping is that of the whole rectangle.
void StretchRect(const Frame32& dst, Rect32 d, const ConstFrame32& src, Rect32 s);

// Several stretches, drawn as one after another. When none of them reads dst
// and no two draw on the same pixels, they are drawn a row at a time all
// together: rows shared by pieces side by side are then written in one
// stream, which takes the memory half the time that each piece's column of
// part rows does.
struct StretchJob {
    Rect32 Dest;
    ConstFrame32 Source;
    Rect32 From;
};
void StretchRects(const Frame32& dst, std::initializer_list<StretchJob> jobs);

// The whole of src into the whole of dst; sizes must match.
void CopyFrame(const Frame32& dst, const ConstFrame32& src);

}  // namespace effects
