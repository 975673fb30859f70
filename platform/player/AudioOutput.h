#pragma once
#include <cstdint>

// Where decoded sound goes: 44100 Hz, 2 channels, signed 16-bit little-endian.
// The player queues blocks ahead of the device and learns how far playback got
// from what is still queued; tests pass a fake that "plays" on request.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool queue(const uint8_t* data, int bytes) = 0;
    virtual int64_t queuedBytes() = 0;
    virtual void clear() = 0;
    virtual void setPaused(bool paused) = 0;
};

// SDL2's default audio device, fed through SDL's queue (no callback, so the
// player needs no locking: SDL's own thread only drains what was queued).
class SdlAudioOutput : public AudioOutput {
public:
    ~SdlAudioOutput() override;
    bool open() override;
    void close() override;
    bool queue(const uint8_t* data, int bytes) override;
    int64_t queuedBytes() override;
    void clear() override;
    void setPaused(bool paused) override;

private:
    uint32_t device_ = 0;
    bool sdlStarted_ = false;
};
