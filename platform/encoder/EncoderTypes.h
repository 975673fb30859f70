#pragma once
#include <cstdint>
#include <functional>
#include <string>

// What the encoder asks of the program and what it tells it. Plain C++, no Qt:
// the program's side is reached through these small interfaces.
namespace encoder {

// A 32-bit BGRA picture (alpha 0xFF), top-down, borrowed for one call.
struct FrameView {
    uint8_t* data = nullptr;
    int stride = 0;  // bytes per row
    int width = 0;
    int height = 0;
};

// What readFrame and lendFrame may answer besides 0 (a frame) and a negative
// value (the end): the frame shows exactly the picture of the frame given
// before, so the canvas was left as it was and a lent frame is the one lent
// before. With an output hook, only when the hook reports the rows it
// draws (the encoder then draws into a copy of a frame that may be repeated).
constexpr int kSameFrame = 1;
// Also a frame given, with the promise that the next call does not answer
// kSameFrame: an output hook may then draw into this frame itself.
constexpr int kNextFrameDiffers = 2;

// Gives the frames of a frame input. In the product the call is made on the
// thread of the encoder's Invoker (the GUI thread); without an Invoker on the
// encoder's worker.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    // Draws input frame `index` (time `pts`, microseconds from 0) into `canvas`,
    // which holds the previous frame. 0 = a frame was given; kSameFrame = the
    // previous frame again; negative = the input ends.
    virtual int readFrame(FrameView canvas, int64_t index, int64_t pts) = 0;
    // True when readFrame may be called on the encoder's worker even with an
    // Invoker (it touches nothing of the Invoker's thread): the worker then
    // reads frames itself instead of waiting for a hop to that thread.
    virtual bool readsOnAnyThread() const { return false; }
    // True when every readFrame that gives a frame writes the whole canvas
    // (it never builds on the previous frame): the output hook may then draw
    // straight into the canvas instead of into a copy of it.
    virtual bool fillsWholeCanvas() const { return false; }
    // True when lendFrame gives whole frames of exactly width x height: the
    // worker then reads from the source's own memory instead of a copy of it.
    virtual bool lendsFrames(int width, int height) const {
        (void)width;
        (void)height;
        return false;
    }
    // Like readFrame, but points `frame` at the finished frame in the source's
    // memory. It stays the caller's, who may draw into it, until the next
    // lendFrame or readFrame call. Called on the encoder's worker.
    virtual int lendFrame(FrameView& frame, int64_t index, int64_t pts) {
        (void)frame;
        (void)index;
        (void)pts;
        return -1;
    }
};

struct WavePacketInfo {
    int64_t timestamp = 0;  // microseconds of the first sample, counted from the bytes delivered
    int frameSize = 0;      // bytes the packet has room for
    int sampleRate = 0;
    int channels = 0;
    int bytesPerSample = 0;
};

// Gives the audio of a wave input, always on the encoder's worker.
class WaveSource {
public:
    virtual ~WaveSource() = default;
    // Fills at most info.frameSize bytes of interleaved samples; returns the byte
    // count delivered (1 .. frameSize), or a negative value (or 0) to end the input.
    virtual int readWave(uint8_t* data, const WavePacketInfo& info) = 0;
    // The encoder no longer reads this input.
    virtual void closeWave() {}
};

// Sees every output frame after scaling, before encoding, on the worker; it may
// draw into the frame.
class VideoHook {
public:
    virtual ~VideoHook() = default;
    virtual void videoOutputHook(FrameView frame, int64_t pts) = 0;
    // The rows [top, bottom) the last videoOutputHook call drew into; false
    // when they are not known. A hook that answers draws nowhere else, so the
    // encoder may convert just those rows of a frame whose picture below is
    // unchanged.
    // True when drawnRows answers. The encoder then lets the hook draw into
    // the source's frame only when the source answered kNextFrameDiffers, so
    // an unchanged frame still holds the picture alone.
    virtual bool reportsDrawnRows() const { return false; }
    virtual bool drawnRows(int& top, int& bottom) const {
        (void)top;
        (void)bottom;
        return false;
    }
};

// Shown some of the output frames (after the hook), at most one per interval of
// wall-clock time. Like frame requests it is called on the Invoker's thread
// while the worker waits. Returning false switches the preview off for the
// rest of the job.
class PreviewSink {
public:
    virtual ~PreviewSink() = default;
    virtual bool paintFrame(FrameView frame, int64_t frameNumber, int64_t pts) = 0;
};

struct ProgressInfo {
    int task = 0;
    int64_t currentSize = 0;      // bytes written so far
    int64_t currentDuration = 0;  // microseconds of output written
    int64_t totalDuration = 0;    // microseconds expected (the output length), 0 when unknown
    int64_t frames = 0;           // output video frames encoded
};

// What the end of a task did with its output file.
enum class OutputKept {
    None,         // no file was written (an error, or nothing to write)
    Complete,     // the whole video, under its name
    Renamed,      // the whole video, under a numbered name: a file took its name while it was written
    CutShort,     // stopped: the video up to the stop, under its name (the name was free)
    EarlierKept,  // stopped: a file of that name was there and stays as it was; the cut video is gone
};

struct TerminateInfo {
    int task = -1;           // negative: the whole job has ended
    bool finished = false;   // ran to its end (not stopped, no error)
    bool exception = false;  // ended by an error
    std::string message;     // the error's text
    std::string detail;      // what FFmpeg or the failing step said, for the log
    // Set when writing the output file failed because the disk is full (1) or
    // the folder cannot be written (2), so the program can say so in its language.
    int outputFailure = 0;
    OutputKept output = OutputKept::None;
    std::string outputPath;      // where the video went (Complete, Renamed, CutShort)
    int64_t outputDuration = 0;  // microseconds the output file holds
};

// Receives progress and termination, on the Invoker's thread.
class EncoderEvents {
public:
    virtual ~EncoderEvents() = default;
    virtual void onProgress(const ProgressInfo&) {}
    virtual void onTerminate(const TerminateInfo&) {}
};

// Runs calls on another thread (the GUI thread) without waiting for them.
// Frame requests, the preview and the events go through it.
class Invoker {
public:
    virtual ~Invoker() = default;
    virtual void post(std::function<void()> call) = 0;
    // True on the thread that runs the posted calls.
    virtual bool isTargetThread() const = 0;
};

struct OutputOptions {
    std::string options;           // ffmpeg-style option text
    VideoHook* videoHook = nullptr;  // frames are handed over as 32-bit BGRA
    // A finished video whose name another file took meanwhile goes under
    // numberedBase + 1, 2, ... + the path's extension, the first that is free
    // (empty: the path without its extension). Initialised so that brace
    // initialisation may leave it out.
    std::string numberedBase = {};
};

}  // namespace encoder
