#include "effects/view/TransViewLogic.h"

#include "effects/MulDiv.h"

namespace effects {

uint16_t ClampedStep(uint16_t step) {
    if (step == 0) return 1;
    if (step > 100) return 99;
    return step;
}

int32_t ProgressIncrement(uint16_t step, uint16_t delay, bool exactTiming, uint32_t elapsedMs) {
    // Without a delay there is no rate to scale by; take the plain step
    // rather than MulDiv's -1, which would run the progress the wrong way.
    if (!exactTiming || delay == 0) return step;
    const int32_t elapsed = elapsedMs > 0x7FFFFFFFu ? 0x7FFFFFFF : int32_t(elapsedMs);
    const int32_t d = MulDiv(step, elapsed, delay);
    return d < 0 ? 100 : d;  // -1 means too large to fit: the run is over
}

TPercent NextProgress(TPercent progress, int32_t d, bool reverse) {
    if (!reverse) return progress < 100 - d ? progress + d : 100;
    return d < progress ? progress - d : 0;
}

ViewRect ComputeDisplayRect(const DisplayLayout& l) {
    const int32_t cw = l.ClientWidth - 2 * l.FrameWidth;
    const int32_t ch = l.ClientHeight - 2 * l.FrameWidth;
    int32_t a = l.PictureWidth;
    int32_t b = l.PictureHeight;
    if (l.Proportional && a > 0 && b > 0 && (l.Stretch || a > cw || b > ch)) {
        if (double(ch) / b > double(cw) / a) {
            b = MulDiv(b, cw, a);
            a = cw;
        } else {
            a = MulDiv(a, ch, b);
            b = ch;
        }
    } else if (l.Stretch) {
        a = cw;
        b = ch;
    }
    ViewRect r{l.FrameWidth, l.FrameWidth, a, b};
    if (l.Center) {
        r.Left += (cw - a) / 2;
        r.Top += (ch - b) / 2;
    }
    return r;
}

}  // namespace effects
