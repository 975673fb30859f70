/*
 * Runs encoding jobs on a worker thread while the control thread builds tasks and steers pause,
 * stop and wait. A task gets at most one frame input and one wave input, then an output whose
 * container and encoders are checked against FFmpeg. start() hands a copy of the tasks to a new
 * worker, which runs one EncodeSession per task in order. The worker reaches the Invoker's thread
 * only through posted calls: a blocking call waits as a PendingCall in the shared Control,
 * progress is merged into its latest figures, and termination is reported per task and then once
 * for the whole job with task -1.
 */
#include "platform/encoder/Encoder.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/encoder/EncodeSession.h"
#include "platform/encoder/EncoderError.h"
#include "platform/encoder/EncoderOptions.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace encoder {

namespace {

// One call (a frame request, a preview) handed to the Invoker's thread.
// Whoever runs it first (the posted call or wait()) takes it; a stop cancels
// it while it is still queued.
struct PendingCall {
    // Only the step out of Queued is decided under the mutex, so runPending and the cancelling
    // worker never both claim one call: Queued goes either to Running and then Done, or to
    // Cancelled.
    enum class State { Queued, Running, Done, Cancelled };
    State state = State::Queued;
    std::function<void()> call;  // refers to the worker's stack: run only while the worker waits
    // Whatever the call threw; callOnInvoker rethrows it on the worker.
    std::exception_ptr error;
};

// State shared by the control thread, the worker and calls still queued on the
// Invoker's thread (which may run after the encoder is gone).
struct Control {
    std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;
    bool paused = false;
    // Starts true so pause() and stop() do nothing before the first start(); start() clears it and
    // runJob sets it again at the end.
    bool finished = true;
    // The one call the worker is blocked on; wait() reads it when it runs on the Invoker's thread
    // and cannot let posted calls run.
    std::shared_ptr<PendingCall> pending;
    // Set by the Encoder's destructor; callbacks still queued on the Invoker's thread check it and
    // skip the events target. Atomic because they read it without the mutex.
    std::atomic<bool> detached{false};
    // At most one progress callback is queued at a time; it reads latestProgress when it runs
    // rather than a copy taken when posted.
    bool progressQueued = false;
    ProgressInfo latestProgress;
};

// Reached either through the posted call or from wait(), whichever comes first; the state check
// makes the later caller return without running anything.
void runPending(const std::shared_ptr<Control>& control, const std::shared_ptr<PendingCall>& request) {
    {
        std::lock_guard lock(control->mutex);
        // After a stop the worker cancels a call still queued: it is not run.
        if (request->state != PendingCall::State::Queued || control->stop) return;
        request->state = PendingCall::State::Running;
    }
    try {
        // The worker is still blocked in callOnInvoker, which waits for Done, so the worker stack
        // the call refers to is alive here. The mutex is not held, so the call can take as long as
        // it needs.
        request->call();
    } catch (...) {
        request->error = std::current_exception();
    }
    {
        std::lock_guard lock(control->mutex);
        request->state = PendingCall::State::Done;
    }
    control->changed.notify_all();
}

struct Input {
    InputSettings settings;
    FrameSource* frameSource = nullptr;
    WaveSource* waveSource = nullptr;
};

struct Task {
    std::vector<Input> inputs;
    bool hasOutput = false;
    std::string outputPath;
    std::string numberedBase;
    OutputSettings output;
    VideoHook* videoHook = nullptr;

    // Returns the first input of that kind; addInputTo refuses a second one, so there is never
    // more than one.
    const Input* input(InputKind kind) const {
        for (const Input& i : inputs)
            if (i.settings.kind == kind) return &i;
        return nullptr;
    }
};

}  // namespace

struct Encoder::Private : SessionHost {
    std::shared_ptr<Control> control = std::make_shared<Control>();
    Invoker* invoker = nullptr;
    EncoderEvents* events = nullptr;
    PreviewSink* preview = nullptr;
    // Microseconds between previews unless setPreview gives another value.
    int64_t previewInterval = 100000;
    std::vector<Task> tasks;
    std::string lastError;
    std::string lastErrorDetail;
    std::thread worker;
    std::atomic<bool> running{false};

    // Keeps the message, uses it as the detail when none is given, and returns -1 so callers can
    // write return fail(...).
    int fail(std::string message, std::string detail = {}) {
        lastError = std::move(message);
        lastErrorDetail = detail.empty() ? lastError : std::move(detail);
        return -1;
    }

    bool validTask(int task) const { return task >= 0 && task < int(tasks.size()); }

    bool refuseWhileRunning() {
        if (!running) return false;
        fail("The encoder is running");
        return true;
    }

    // The kind comes from which source pointer is set. Options may name the kind but must agree,
    // so a FrameSource given -f waveinput fails; a frame input also needs a positive width and
    // height.
    int addInputTo(Task& task, FrameSource* frames, WaveSource* wave, std::string_view options) {
        Input input;
        std::string error;
        if (!parseInputOptions(options, input.settings, error)) return fail(error);
        const InputKind kind = frames ? InputKind::Frame : InputKind::Wave;
        if (input.settings.kind == InputKind::Unspecified) input.settings.kind = kind;
        if (input.settings.kind != kind)
            return fail(kind == InputKind::Frame ? "A frame input needs -f frameinput"
                                                 : "A wave input needs -f waveinput");
        if (task.input(kind)) return fail("The task has such an input already");
        if (kind == InputKind::Frame && (input.settings.width <= 0 || input.settings.height <= 0))
            return fail("A frame input needs its frame size (-s)");
        input.frameSource = frames;
        input.waveSource = wave;
        task.inputs.push_back(std::move(input));
        return 0;
    }

    // Returns the new task's index. If the input is refused, no task is added.
    int addTask(FrameSource* frames, WaveSource* wave, std::string_view options) {
        if (refuseWhileRunning()) return -1;
        Task task;
        if (addInputTo(task, frames, wave, options) < 0) return -1;
        tasks.push_back(std::move(task));
        return int(tasks.size()) - 1;
    }

    int addInput(int index, FrameSource* frames, WaveSource* wave, std::string_view options) {
        if (refuseWhileRunning()) return -1;
        if (!validTask(index)) return fail("No such task");
        if (addInputTo(tasks[index], frames, wave, options) < 0) return -1;
        return index;
    }

    // Checks what can be checked before the job starts: the container, and that
    // this FFmpeg has an encoder for every stream that will be written.
    int checkOutput(const Task& task, const std::string& path, const OutputSettings& out) {
        // An explicit format name wins; without one the format is guessed from the path, for
        // example from its extension.
        const AVOutputFormat* format = out.format.empty() ? av_guess_format(nullptr, path.c_str(), nullptr)
                                                          : av_guess_format(out.format.c_str(), nullptr, nullptr);
        if (!format) {
            if (!out.format.empty()) return fail("Unknown output format '" + out.format + "'");
            return fail("Unable to find a suitable output format for '" + path + "'");
        }
        struct Stream {
            InputKind kind;
            const std::string& name;
            AVCodecID fallback;
            AVMediaType type;
        };
        const Stream streams[] = {
            {InputKind::Frame, out.videoCodec, format->video_codec, AVMEDIA_TYPE_VIDEO},
            {InputKind::Wave, out.audioCodec, format->audio_codec, AVMEDIA_TYPE_AUDIO},
        };
        for (const Stream& s : streams) {
            // Only streams the task has inputs for are checked, using the inputs present when
            // setOutput is called; a wave-only task needs no video encoder.
            if (!task.input(s.kind)) continue;
            const AVCodec* codec = s.name.empty() ? avcodec_find_encoder(s.fallback)
                                                  : avcodec_find_encoder_by_name(s.name.c_str());
            // A codec found by name can be of the wrong media type, such as an audio encoder named
            // for video; that is refused too.
            if (!codec || codec->type != s.type) {
                const std::string name = s.name.empty() ? avcodec_get_name(s.fallback) : s.name;
                return fail(kEncoderOpenFailedMessage, "Unknown encoder '" + name + "'");
            }
        }
        return 0;
    }

    // ---- SessionHost, on the worker ----

    bool stopRequested() override {
        std::lock_guard lock(control->mutex);
        return control->stop;
    }

    void waitWhilePaused() override {
        std::unique_lock lock(control->mutex);
        control->changed.wait(lock, [this] { return !control->paused || control->stop; });
    }

    // Publishes the call as pending, posts it, then blocks until it is Done, or until a stop comes
    // while it is still Queued. A call already Running is waited for even after a stop, because it
    // uses the worker's stack.
    bool callOnInvoker(const std::function<void()>& call) override {
        if (!invoker) {
            call();
            return true;
        }
        auto request = std::make_shared<PendingCall>();
        request->call = call;
        {
            std::lock_guard lock(control->mutex);
            // After a stop nothing new is queued; the caller is told with false.
            if (control->stop) return false;
            control->pending = request;
        }
        // Wakes wait() if it is blocking the Invoker's thread, so it runs the call itself.
        control->changed.notify_all();
        invoker->post([control = control, request] { runPending(control, request); });

        std::unique_lock lock(control->mutex);
        control->changed.wait(lock, [&] {
            return request->state == PendingCall::State::Done ||
                   (control->stop && request->state == PendingCall::State::Queued);
        });
        control->pending.reset();
        // Still Queued here means a stop arrived first. Cancelled makes any later runPending
        // return without running it.
        if (request->state == PendingCall::State::Queued) {
            request->state = PendingCall::State::Cancelled;
            return false;
        }
        lock.unlock();
        // Rethrown after the mutex is released, so the worker handles the call's exception like
        // its own.
        if (request->error) std::rethrow_exception(request->error);
        return true;
    }

    void reportProgress(const ProgressInfo& info) override {
        EncoderEvents* target = events;
        if (!target) return;
        if (!invoker) {
            target->onProgress(info);
            return;
        }
        {
            std::lock_guard lock(control->mutex);
            control->latestProgress = info;
            // One progress call waits on the Invoker's thread at most; it shows the latest figures.
            if (control->progressQueued) return;
            control->progressQueued = true;
        }
        // Captures the shared Control and the target rather than this, so a callback running after
        // the Encoder is destroyed touches only Control, and the detached flag keeps it away from
        // the target.
        invoker->post([control = control, target] {
            ProgressInfo latest;
            {
                std::lock_guard lock(control->mutex);
                latest = control->latestProgress;
                control->progressQueued = false;
            }
            if (!control->detached) target->onProgress(latest);
        });
    }

    PreviewSink* previewSink() override { return preview; }
    int64_t previewIntervalUs() override { return previewInterval; }

    // Unlike progress, every termination report is posted on its own; none is merged or dropped.
    void reportTermination(const TerminateInfo& info) {
        EncoderEvents* target = events;
        if (!target) return;
        if (!invoker) {
            target->onTerminate(info);
            return;
        }
        invoker->post([control = control, target, info] {
            if (!control->detached) target->onTerminate(info);
        });
    }

    // ---- the worker ----

    TerminateInfo runTask(int index, const Task& task) {
        // Copies the task's frame and wave inputs, whichever it has, and its output into the
        // session's configuration.
        TaskConfig config;
        if (const Input* frames = task.input(InputKind::Frame)) {
            config.frameSource = frames->frameSource;
            config.frameInput = frames->settings;
        }
        if (const Input* wave = task.input(InputKind::Wave)) {
            config.waveSource = wave->waveSource;
            config.waveInput = wave->settings;
        }
        config.outputPath = task.outputPath;
        config.numberedBase = task.numberedBase;
        config.output = task.output;
        config.videoHook = task.videoHook;

        TerminateInfo info;
        info.task = index;
        EncodeSession session(index, config, *this);
        try {
            session.open();
            info.finished = session.run();
            // finish receives run's result: a stopped job's file is removed, a finished one gets
            // its final name.
            info.output = session.finish(info.finished);
            info.outputPath = session.placedPath();
            info.outputDuration = session.writtenDuration();
        } catch (const EncoderError& e) {
            session.abandon();
            info.finished = false;
            info.exception = true;
            info.message = e.what();
            info.detail = e.detail().empty() ? info.message : e.detail();
            info.outputFailure = int(e.outputFailure());
        } catch (const std::exception& e) {
            session.abandon();
            info.finished = false;
            info.exception = true;
            info.message = e.what();
            info.detail = info.message;
        }
        return info;
    }

    // Works on the copy start() made. A stop ends the job after the current task, so later tasks
    // are neither run nor reported; the whole-job report counts as finished only when every task
    // finished and no stop came.
    void runJob(std::vector<Task> job) {
        bool allFinished = true;
        for (size_t i = 0; i < job.size(); ++i) {
            const TerminateInfo info = runTask(int(i), job[i]);
            allFinished = allFinished && info.finished;
            reportTermination(info);
            if (stopRequested()) break;
        }
        TerminateInfo whole;
        whole.task = -1;
        whole.finished = allFinished && !stopRequested();
        reportTermination(whole);
        {
            std::lock_guard lock(control->mutex);
            // finished is set before running is cleared, so a wait() on the Invoker's thread can
            // leave its loop and join.
            control->finished = true;
        }
        running = false;
        control->changed.notify_all();
    }

    // On the Invoker's thread, posted calls cannot run while this thread blocks in join, so it
    // runs each pending call itself until the job finishes. For example, a frame request made by
    // the worker is run here and the worker goes on. After a stop it runs nothing new; the worker
    // cancels instead.
    void wait() {
        if (!worker.joinable()) return;
        if (invoker && invoker->isTargetThread()) {
            std::unique_lock lock(control->mutex);
            for (;;) {
                control->changed.wait(lock, [this] {
                    return control->finished || (!control->stop && control->pending &&
                                                 control->pending->state == PendingCall::State::Queued);
                });
                if (control->finished) break;
                auto request = control->pending;
                lock.unlock();
                runPending(control, request);
                lock.lock();
            }
        }
        worker.join();
    }
};

Encoder::Encoder() : d(std::make_unique<Private>()) {}

// Stops and joins first; only then does detached tell callbacks still queued on the Invoker's
// thread to skip the events target.
Encoder::~Encoder() {
    stop();
    wait();
    d->control->detached = true;
}

void Encoder::setInvoker(Invoker* invoker) { d->invoker = invoker; }
void Encoder::setEvents(EncoderEvents* events) { d->events = events; }
void Encoder::setPreview(PreviewSink* preview, int64_t intervalUs) {
    d->preview = preview;
    d->previewInterval = intervalUs;
}

void Encoder::clearTasks() {
    if (d->refuseWhileRunning()) return;
    d->tasks.clear();
}

int Encoder::addTask(FrameSource& source, std::string_view options) { return d->addTask(&source, nullptr, options); }
int Encoder::addTask(WaveSource& source, std::string_view options) { return d->addTask(nullptr, &source, options); }
int Encoder::addInput(int task, WaveSource& source, std::string_view options) {
    return d->addInput(task, nullptr, &source, options);
}
int Encoder::addInput(int task, FrameSource& source, std::string_view options) {
    return d->addInput(task, &source, nullptr, options);
}

int Encoder::setOutput(int task, const std::string& path, const OutputOptions& options) {
    if (d->refuseWhileRunning()) return -1;
    if (!d->validTask(task)) return d->fail("No such task");
    OutputSettings settings;
    std::string error;
    if (!parseOutputOptions(options.options, settings, error)) return d->fail(error);
    if (d->checkOutput(d->tasks[task], path, settings) < 0) return -1;
    Task& t = d->tasks[task];
    t.hasOutput = true;
    t.outputPath = path;
    t.output = std::move(settings);
    t.videoHook = options.videoHook;
    t.numberedBase = options.numberedBase;
    return task;
}

bool Encoder::removeTask(int task) {
    if (d->refuseWhileRunning()) return false;
    if (!d->validTask(task)) return false;
    d->tasks.erase(d->tasks.begin() + task);
    return true;
}

int Encoder::taskCount() const { return int(d->tasks.size()); }

std::string Encoder::inputInfoText(int task, int input) const {
    if (!d->validTask(task) || input < 0 || input >= int(d->tasks[task].inputs.size())) return {};
    return describeInput(task, input, d->tasks[task].inputs[input].settings);
}

const std::string& Encoder::lastError() const { return d->lastError; }
const std::string& Encoder::lastErrorDetail() const { return d->lastErrorDetail; }

bool Encoder::start() {
    if (d->refuseWhileRunning()) return false;
    // fail returns -1, so the comparison turns each refusal into false.
    if (d->tasks.empty()) return d->fail("There is no task") >= 0;
    for (const Task& t : d->tasks)
        if (!t.hasOutput) return d->fail("A task has no output") >= 0;
    // A thread that is still joinable cannot be assigned a new one, so a worker whose job ended by
    // itself is joined first.
    if (d->worker.joinable()) d->worker.join();  // a job that ended by itself
    {
        std::lock_guard lock(d->control->mutex);
        d->control->stop = false;
        d->control->paused = false;
        d->control->finished = false;
        d->control->pending.reset();
    }
    d->running = true;
    // The worker gets a copy of the tasks; the raw Private pointer stays valid because the
    // destructor joins the worker.
    d->worker = std::thread([p = d.get(), job = d->tasks]() mutable { p->runJob(std::move(job)); });
    return true;
}

// Ignored when no job is running, so a pause cannot carry over into the next start(), which also
// clears it.
void Encoder::pause() {
    {
        std::lock_guard lock(d->control->mutex);
        if (d->control->finished) return;
        d->control->paused = true;
    }
    d->control->changed.notify_all();
}

// No finished check: clearing the flag when idle changes nothing.
void Encoder::resume() {
    {
        std::lock_guard lock(d->control->mutex);
        d->control->paused = false;
    }
    d->control->changed.notify_all();
}

bool Encoder::isPaused() const {
    std::lock_guard lock(d->control->mutex);
    return d->control->paused && !d->control->finished;
}

// Ignored when no job is running; start() clears the flag for the next job.
void Encoder::stop() {
    {
        std::lock_guard lock(d->control->mutex);
        if (d->control->finished) return;
        d->control->stop = true;
    }
    d->control->changed.notify_all();
}

void Encoder::wait() { d->wait(); }

// Cleared by the worker at the end of runJob, possibly before anyone has joined it.
bool Encoder::isRunning() const { return d->running; }

}  // namespace encoder
