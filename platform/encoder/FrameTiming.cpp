/*
 * Converts frame indices and durations at rational rates into microsecond times, frame counts and
 * sample counts with av_rescale_rnd.
 */
#include "platform/encoder/FrameTiming.h"

extern "C" {
#include <libavutil/mathematics.h>
}

namespace encoder::timing {

int64_t frameTimeUs(int64_t index, Rational rate) {
    // Rounds to the nearest microsecond: frame 3 at 30000/1001 falls at 100100.
    return av_rescale_rnd(index, int64_t(1000000) * rate.den, rate.num, AV_ROUND_NEAR_INF);
}

int64_t framesBefore(int64_t durationUs, Rational rate) {
    if (durationUs <= 0) return 0;
    // Rounds up: 1.01 s at 25 fps counts 26 frames.
    return av_rescale_rnd(durationUs, rate.num, int64_t(1000000) * rate.den, AV_ROUND_UP);
}

int64_t outputFramesThrough(int64_t inputIndex, Rational in, Rational out) {
    if (inputIndex < 0) return 0;
    // j shows round(j * in / out) <= inputIndex  <=>  j < (inputIndex + 1/2) * out / in.
    return av_rescale_rnd(2 * inputIndex + 1, int64_t(out.num) * in.den, 2 * int64_t(out.den) * in.num,
                          AV_ROUND_UP);
}

int64_t samplesIn(int64_t durationUs, int sampleRate) {
    if (durationUs <= 0) return 0;
    // Rounds to nearest: one second at 44100 Hz gives 44100 samples.
    return av_rescale_rnd(durationUs, sampleRate, 1000000, AV_ROUND_NEAR_INF);
}

}  // namespace encoder::timing
