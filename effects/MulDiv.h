#pragma once
#include <cstdint>

namespace effects {

// a * b / c with the product taken at 64 bits and the quotient rounded to the
// nearest integer, halves away from zero. -1 when c is 0 or the result does
// not fit in 32 bits (the value every caller of the original call expects).
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// How far a transition has come, as a distance along the width (X) and along
// the height (Y). The larger side is scaled and the other derived from it, so
// X/W and Y/H are the same fraction up to rounding and squares get X = Y.
struct TransitionSpan {
    int32_t X = 0;
    int32_t Y = 0;
};
TransitionSpan SpanForProgress(int32_t W, int32_t H, int32_t Progress);

}  // namespace effects
