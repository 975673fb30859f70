#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/encoder/EncoderTypes.h"

// The encoder: a list of tasks, each with a frame input, an optional wave input
// and an output file described by ffmpeg-style option texts, run one after the
// other on a worker thread.
//
// Control calls (tasks, start, pause, resume, stop, wait) are made from one
// thread, normally the Invoker's. Frame requests, the preview and the events go
// through the Invoker when one is set; the wave input and the video hook run on
// the worker.
namespace encoder {

class Encoder {
public:
    Encoder();
    ~Encoder();  // stops a running job and waits for it
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    void setInvoker(Invoker* invoker);
    void setEvents(EncoderEvents* events);
    // Frames are shown to the preview at most once per interval (microseconds).
    void setPreview(PreviewSink* preview, int64_t intervalUs = 100000);

    // The task calls return the task index, or -1 with lastError() set.
    void clearTasks();
    int addTask(FrameSource& source, std::string_view inputOptions);
    int addTask(WaveSource& source, std::string_view inputOptions);
    int addInput(int task, WaveSource& source, std::string_view inputOptions);
    int addInput(int task, FrameSource& source, std::string_view inputOptions);
    int setOutput(int task, const std::string& path, const OutputOptions& options);
    bool removeTask(int task);
    int taskCount() const;
    // A log text describing input `input` (0, 1) of a task; empty when there is none.
    std::string inputInfoText(int task, int input) const;

    const std::string& lastError() const;
    const std::string& lastErrorDetail() const;

    // Starts the worker; false (lastError()) when running already or a task lacks its output.
    bool start();
    void pause();
    void resume();
    bool isPaused() const;
    // Asks the job to stop and returns at once. The worker finishes the file
    // that is being written (it plays up to where it stopped) and reports the
    // termination as usual.
    void stop();
    // Waits for the worker. On the Invoker's thread it answers the frame
    // requests and previews itself meanwhile, so waiting never deadlocks.
    void wait();
    bool isRunning() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace encoder
