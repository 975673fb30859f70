#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/encoder/EncoderOptions.h"
#include "platform/encoder/EncoderTypes.h"

// One task's work on the encoder's worker: opening the output, pulling frames
// and audio from the inputs, converting and encoding them, interleaving the
// packets and closing the file.
namespace encoder {

struct TaskConfig {
    FrameSource* frameSource = nullptr;
    InputSettings frameInput;
    WaveSource* waveSource = nullptr;
    InputSettings waveInput;
    std::string outputPath;
    std::string numberedBase;  // OutputOptions::numberedBase
    OutputSettings output;
    VideoHook* videoHook = nullptr;
};

// What the session needs from the job that runs it.
class SessionHost {
public:
    virtual ~SessionHost() = default;
    virtual bool stopRequested() = 0;
    // Returns once the job is not paused, or is stopping.
    virtual void waitWhilePaused() = 0;
    // Runs a call on the Invoker's thread (or right here without one) and
    // waits for it; false when the job stopped before the call ran.
    virtual bool callOnInvoker(const std::function<void()>& call) = 0;
    virtual void reportProgress(const ProgressInfo& info) = 0;
    virtual PreviewSink* previewSink() = 0;
    virtual int64_t previewIntervalUs() = 0;
};

class EncodeSession {
public:
    EncodeSession(int task, const TaskConfig& config, SessionHost& host);
    ~EncodeSession();
    EncodeSession(const EncodeSession&) = delete;
    EncodeSession& operator=(const EncodeSession&) = delete;

    // Opens the encoders and the file and writes the header; throws EncoderError.
    void open();
    // Encodes until the inputs or the output length end (true) or the job
    // stops (false); throws EncoderError.
    bool run();
    // Flushes the encoders and writes the trailer, so the file plays up to
    // where it stopped, then gives the file (written under a temporary name)
    // its final name. No file replaces one already there: a complete one
    // takes the first free numbered name instead, one that is not complete
    // (the job stopped) is removed. Throws EncoderError.
    OutputKept finish(bool complete);
    // Where finish() put the file.
    const std::string& placedPath() const;
    // Microseconds of output written so far.
    int64_t writtenDuration() const;
    // After an error: closes the inputs and removes the unfinished file; never throws.
    void abandon();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The log text describing an input, as a decoder's file information would.
std::string describeInput(int task, int input, const InputSettings& settings);

}  // namespace encoder
