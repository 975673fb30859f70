#pragma once
#include <cstdint>
#include <functional>

// Where decoded sound goes: 44100 Hz, 2 channels, signed 16-bit little-endian.
// The device pulls: from its own thread it asks the source to fill each block
// it is about to play, so nothing on the GUI thread can starve it.
class AudioOutput {
public:
    // Fills exactly `bytes` bytes; runs on the device's thread.
    using Source = std::function<void(uint8_t* data, int bytes)>;

    virtual ~AudioOutput() = default;
    // Starts pulling from source until close().
    virtual bool open(Source source) = 0;
    // Returns once the source is no longer called.
    virtual void close() = 0;
    // The open device went away since (unplugged, its sound server ended):
    // it pulls no more, and only opening it again brings the sound back.
    virtual bool lost() const { return false; }
    // Frames between the end of what was handed over and the sample heard at
    // the moment of a pull.
    virtual int latencyFrames() const = 0;
    // The monotonic clock, in microseconds, that the pulls and the player's
    // position are measured on; safe from any thread.
    virtual int64_t nowUs() const;
};

// SDL2's default audio device with a callback. SDL reports no latency, so the
// device is taken to hold the one buffer it asks for (the obtained `samples`):
// the first frame of a block is the one heard when the block is asked for.
class SdlAudioOutput : public AudioOutput {
public:
    ~SdlAudioOutput() override;
    bool open(Source source) override;
    void close() override;
    bool lost() const override;
    int latencyFrames() const override { return bufferFrames_; }

private:
    static void callback(void* self, uint8_t* stream, int len);
    Source source_;
    uint32_t device_ = 0;
    bool sdlStarted_ = false;
    int bufferFrames_ = 0;
};
