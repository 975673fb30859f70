#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/encoder/EncoderTypes.h"

// Synthetic inputs for the encoder and a reader that checks what it wrote.
namespace encoder_testing {

// Draws a frame whose first pixel carries the frame index (blue = low byte,
// green = high byte) over a grey background. `onFrame` runs before the frame is
// drawn; returning false ends the input.
class PatternFrames : public encoder::FrameSource {
public:
    int readFrame(encoder::FrameView canvas, int64_t index, int64_t pts) override;

    std::function<bool(int64_t index)> onFrame;
    std::atomic<int64_t> requested{0};
    std::vector<int64_t> pts;  // of every request, in order
    std::atomic<bool> onWrongThread{false};
    std::function<bool()> isExpectedThread;
};

// A 440 Hz tone, 16-bit interleaved; delivers `chunkBytes` per packet (0: the
// whole packet) and ends after `totalBytes` (negative: never).
class ToneWave : public encoder::WaveSource {
public:
    ToneWave(int sampleRate = 44100, int channels = 2) : sampleRate_(sampleRate), channels_(channels) {}
    int readWave(uint8_t* data, const encoder::WavePacketInfo& info) override;
    void closeWave() override { ++closed; }

    int chunkBytes = 0;
    int64_t totalBytes = -1;
    int64_t delivered = 0;
    std::vector<int64_t> timestamps;
    int closed = 0;

private:
    int sampleRate_;
    int channels_;
};

// Records every output frame's first pixel (the input frame it shows) and time.
class RecordingHook : public encoder::VideoHook {
public:
    void videoOutputHook(encoder::FrameView frame, int64_t pts) override;
    std::vector<int64_t> shownInputs;
    std::vector<int64_t> pts;
    int width = 0, height = 0;
    std::function<void(encoder::FrameView)> draw;
};

class RecordingEvents : public encoder::EncoderEvents {
public:
    void onProgress(const encoder::ProgressInfo& info) override;
    void onTerminate(const encoder::TerminateInfo& info) override;

    std::vector<encoder::ProgressInfo> progress() const;
    std::vector<encoder::TerminateInfo> terminations() const;
    std::function<void()> onJobEnd;  // after the termination of the whole job
    std::function<bool()> isExpectedThread;
    std::atomic<bool> onWrongThread{false};

private:
    mutable std::mutex mutex_;
    std::vector<encoder::ProgressInfo> progress_;
    std::vector<encoder::TerminateInfo> terminations_;
};

struct StreamFacts {
    bool present = false;
    std::string codec;
    int width = 0, height = 0;
    int rateNum = 0, rateDen = 1;  // average frame rate
    int sampleAspectNum = 0, sampleAspectDen = 1;
    int sampleRate = 0, channels = 0;
    int codecFrameSize = 0;      // audio samples per coded frame
    int64_t packets = 0;
    // Video: from the packets' times. Audio: from the samples the decoder gave back.
    double durationSeconds = 0;
    int64_t decodedFrames = 0;   // frames the decoder gave back
    int64_t decodedSamples = 0;
    int decodeErrors = 0;

    // One video frame at 25 fps plus one coded audio frame (codecs pad their last frame).
    double audioTolerance() const {
        return 0.04 + (sampleRate > 0 ? double(codecFrameSize) / sampleRate : 0);
    }
};

struct FileFacts {
    bool opened = false;
    std::string error;
    std::string format;  // the demuxer's name list
    StreamFacts video, audio;
    // Mean luma of the top and bottom halves of the last decoded video frame.
    double topLuma = -1, bottomLuma = -1;
};

// Reads the file back with libavformat and decodes its video.
FileFacts probeFile(const std::string& path);

}  // namespace encoder_testing
