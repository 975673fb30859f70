#pragma once
#include "effects/Frame32.h"

namespace effects {

// A rectangle in pixel units, fractional edges allowed.
struct RectF {
    double X = 0, Y = 0, Width = 0, Height = 0;
};

// How the rows are filtered: the fastest way this processor has, or plain C++
// (the same arithmetic, kept for processors without AVX2 and to check the other).
enum class ResampleWay { Best, Plain };

// Draws the window From of Source (in Source's pixels) into the rectangle To of
// Display, with bilinear filtering. Only the part of From inside Source is
// drawn, into the matching part of To; the samples near its edges repeat the
// edge pixels of that part (rounded out to whole pixels). A Display pixel is
// drawn when its column lies in [round(left), round(right)) and its row in
// [round(top), round(bottom)) of the drawn part; every other pixel keeps its
// value. The weights are 1/256 steps across and 1/128 steps down (finer than
// anyone sees), the channels are rounded to nearest, and
// all four bytes are filtered alike (premultiplied pixels stay premultiplied).
// Streamed: Display is read back only after much else has been drawn, so the
// vector rows write it past the caches (the same pixels).
void ResampleBilinear(const Frame32& Display, const ConstFrame32& Source, const RectF& To, const RectF& From,
                      ResampleWay Way = ResampleWay::Best, bool Streamed = false);

}  // namespace effects
