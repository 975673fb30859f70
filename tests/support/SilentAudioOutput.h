#pragma once
#include "platform/player/AudioOutput.h"

namespace testing_support {

// An audio device that never asks for sound: the player's clock stays where
// it was opened or sought to, with no sound card.
class SilentAudioOutput : public AudioOutput {
public:
    bool open(Source) override { return true; }
    void close() override {}
    int latencyFrames() const override { return 0; }
};

}  // namespace testing_support
