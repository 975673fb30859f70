#include "effects/MulDiv.h"

#include <limits>

namespace effects {

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return -1;
    int64_t p = int64_t(a) * int64_t(b);
    int64_t d = c;
    if (d < 0) {
        p = -p;
        d = -d;
    }
    // Integer division truncates toward zero, so moving half a divisor away
    // from zero first rounds halves away from zero.
    const int64_t q = p >= 0 ? (p + d / 2) / d : (p - d / 2) / d;
    if (q > std::numeric_limits<int32_t>::max() || q < std::numeric_limits<int32_t>::min()) return -1;
    return int32_t(q);
}

TransitionSpan SpanForProgress(int32_t W, int32_t H, int32_t Progress) {
    TransitionSpan s;
    if (W <= 0 || H <= 0) return s;  // an empty frame has nowhere to go (and MulDiv(.., 0) is -1)
    if (W >= H) {
        s.X = MulDiv(W, Progress, 100);
        s.Y = MulDiv(s.X, H, W);
    } else {
        s.Y = MulDiv(H, Progress, 100);
        s.X = MulDiv(s.Y, W, H);
    }
    return s;
}

}  // namespace effects
