#pragma once
#include <cstdint>

#include "platform/encoder/EncoderOptions.h"

// Time arithmetic of the encoder: frames of a constant rate against
// microseconds, and the mapping of input frames onto output frames when the
// rates differ.
namespace encoder::timing {

// Start time in microseconds of frame `index` at `rate` frames per second.
int64_t frameTimeUs(int64_t index, Rational rate);

// Number of frames at `rate` that start before `durationUs`.
int64_t framesBefore(int64_t durationUs, Rational rate);

// Output frame j shows the input frame nearest to its time (halves go to the
// later frame). Returns how many output frames (counted from 0) show input
// frames 0 .. inputIndex; frames are repeated or dropped by time this way.
int64_t outputFramesThrough(int64_t inputIndex, Rational inputRate, Rational outputRate);

// Samples at `sampleRate` in `durationUs`, to the nearest sample.
int64_t samplesIn(int64_t durationUs, int sampleRate);

}  // namespace encoder::timing
