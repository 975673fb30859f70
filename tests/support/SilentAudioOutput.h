#pragma once
#include "platform/player/AudioOutput.h"

namespace testing_support {

// An audio device that takes every sample at once and plays nothing: the
// player's clock then runs from what was queued, with no sound card.
class SilentAudioOutput : public AudioOutput {
public:
    int64_t queued = 0;
    bool open() override { return true; }
    void close() override {}
    bool queue(const uint8_t*, int bytes) override {
        queued += bytes;
        return true;
    }
    int64_t queuedBytes() override { return queued; }
    void clear() override { queued = 0; }
    void setPaused(bool) override {}
};

}  // namespace testing_support
