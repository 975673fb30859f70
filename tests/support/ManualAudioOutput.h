#pragma once
#include <QByteArray>

#include "platform/player/AudioOutput.h"

namespace testing_support {

// An audio device that plays when the test says so, on a clock the test sets.
// With no latency a block counts as heard the moment it is pulled.
class ManualAudioOutput : public AudioOutput {
public:
    Source source;
    bool failOpen = false;
    int latency = 0;
    int64_t clockUs = 1'000'000;
    QByteArray played;  // every block pulled, silence included
    int opens = 0;      // successful opens
    int closes = 0;
    bool gone = false;  // lost() says so while open

    bool open(Source s) override {
        if (failOpen) return false;
        source = std::move(s);
        gone = false;
        ++opens;
        return true;
    }
    void close() override {
        if (source) ++closes;
        source = nullptr;
    }
    bool lost() const override { return gone && isOpen(); }
    int latencyFrames() const override { return latency; }
    int64_t nowUs() const override { return clockUs; }

    bool isOpen() const { return bool(source); }
    // One pull of `frames` frames at the current clock; the block's bytes.
    QByteArray pull(int frames) {
        QByteArray block(frames * 4, '\x55');
        if (source) source(reinterpret_cast<uint8_t*>(block.data()), int(block.size()));
        played.append(block);
        return block;
    }
};

}  // namespace testing_support
