#include "slideshow/export/ExportRunner.h"

#include "platform/base/QtServices.h"
#include "platform/base/Services.h"
#include "platform/encoder/Encoder.h"
#include "platform/encoder/EncoderError.h"
#include "platform/encoder/FrameTiming.h"
#include "platform/encoder/QtInvoker.h"
#include "platform/media/AudioDecoder.h"
#include "platform/media/MediaLayer.h"
#include "slideshow/export/ExportAudio.h"
#include "slideshow/export/ExportFolders.h"
#include "slideshow/export/FrameOverlays.h"
#include "slideshow/export/FrameProducer.h"
#include "slideshow/export/OutputRequest.h"
#include "slideshow/export/PicturePrep.h"
#include "slideshow/lyrics/LrcLyrics.h"
#include "slideshow/lyrics/LyricHooks.h"
#include "slideshow/lyrics/LyricTables.h"
#include "slideshow/project/AddedItems.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/MediaAdding.h"
#include "slideshow/project/Profile.h"
#include "slideshow/project/Settings.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// The encoder job is built before the producer and the audio read exist (the
// producer needs the output length the job build computes), so the job is given
// these stand-ins, which pass every call on once the real inputs are set.
class FrameRelay final : public encoder::FrameSource {
public:
    encoder::FrameSource* target = nullptr;
    int readFrame(encoder::FrameView canvas, int64_t index, int64_t pts) override {
        return target ? target->readFrame(canvas, index, pts) : -1;
    }
    bool readsOnAnyThread() const override { return target && target->readsOnAnyThread(); }
    bool fillsWholeCanvas() const override { return target && target->fillsWholeCanvas(); }
    bool lendsFrames(int width, int height) const override {
        return target && target->lendsFrames(width, height);
    }
    int lendFrame(encoder::FrameView& frame, int64_t index, int64_t pts) override {
        return target ? target->lendFrame(frame, index, pts) : -1;
    }
};

class WaveRelay final : public encoder::WaveSource {
public:
    encoder::WaveSource* target = nullptr;
    int readWave(uint8_t* data, const encoder::WavePacketInfo& info) override {
        return target ? target->readWave(data, info) : -1;
    }
    void closeWave() override {
        if (target) target->closeWave();
    }
};

// Draws the frames on a thread of its own, a few frames ahead of the
// encoder's requests, so that drawing the next frames overlaps scaling and
// encoding the current one. Each frame is drawn straight into a slot of the
// queue, which the encoder then borrows. A frame equal to the one before (a
// still picture held on screen) is not drawn again when the encoder draws
// nothing over its frames, or only lyrics it can redraw row by row: the slot it
// borrowed last is lent once more and the encoder reuses what it made of it.
class FramesAhead final : public encoder::FrameSource {
public:
    FramesAhead(FrameProducer& source, int width, int height, int frameRate, bool reuseUnchanged)
        : source_(source), width_(width), height_(height), rate_{std::max(frameRate, 1), 1} {
        source_.setReportsUnchanged(reuseUnchanged);
    }
    ~FramesAhead() override {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    // Starts drawing before the encoder asks for the first frame, so that the
    // first picture is decoded while the encoder opens. Call before the
    // encoder starts.
    void start() {
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }

    // Only its own queue is touched: the encoder's worker may read it directly.
    bool readsOnAnyThread() const override { return true; }
    // Each frame is copied in whole (a larger canvas gets black around it).
    bool fillsWholeCanvas() const override { return true; }

    // A slot of the queue is lent as it is when the encoder's canvas has its size.
    bool lendsFrames(int width, int height) const override { return width == width_ && height == height_; }

    int lendFrame(encoder::FrameView& frame, int64_t index, int64_t pts) override {
        const Slot slot = take(index, pts, true);
        if (slot.result >= 0) frame = encoder::FrameView{lent_.data(), width_ * 4, width_, height_};
        return slot.result;
    }

    int readFrame(encoder::FrameView canvas, int64_t index, int64_t pts) override {
        Slot slot = take(index, pts, false);
        // An unchanged frame: the canvas holds it already.
        if (slot.result >= 0 && !slot.same) {
            const size_t row = size_t(std::min(width_, canvas.width)) * 4;
            for (int y = 0; y < std::min(height_, canvas.height); ++y)
                std::memcpy(canvas.data + ptrdiff_t(y) * canvas.stride, slot.pixels.data() + size_t(y) * width_ * 4,
                            row);
            for (int y = 0; y < canvas.height; ++y) {
                auto* line = reinterpret_cast<uint32_t*>(canvas.data + ptrdiff_t(y) * canvas.stride);
                std::fill(line + (y < height_ ? std::min(width_, canvas.width) : 0), line + canvas.width, 0xFF000000u);
            }
        }
        std::lock_guard lock(mutex_);
        if (!slot.pixels.empty()) spare_.push_back(std::move(slot.pixels));
        return slot.result;
    }

private:
    struct Slot {
        int64_t index = 0;
        int64_t pts = 0;
        int result = -1;
        bool same = false;  // equal to the frame before; no pixels of its own
        std::exception_ptr error;
        std::vector<uint8_t> pixels;
    };

    // The next finished slot. When lending, the slot lent before goes back to
    // be drawn into, unless the new frame is the same picture.
    Slot take(int64_t index, int64_t pts, bool lending) {
        start();
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !ready_.empty() || done_; });
        if (ready_.empty()) return Slot{};  // the input has ended already
        Slot slot = std::move(ready_.front());
        ready_.pop_front();
        // A hook may draw into a frame that no unchanged frame follows.
        if (slot.result == 0 && ((!ready_.empty() && !ready_.front().same) || (ready_.empty() && done_)))
            slot.result = encoder::kNextFrameDiffers;
        if (lending && !slot.same && !slot.pixels.empty()) {
            if (!lent_.empty()) spare_.push_back(std::move(lent_));
            lent_ = std::move(slot.pixels);
        }
        lock.unlock();
        changed_.notify_all();

        if (slot.error) std::rethrow_exception(slot.error);
        if (slot.index != index || slot.pts != pts)
            throw std::logic_error("The encoder asked for the frames out of order");
        if (slot.same && lending && lent_.empty()) throw std::logic_error("An unchanged frame came first");
        return slot;
    }

    void run() {
        const size_t bytes = size_t(width_) * height_ * 4;
        for (int64_t k = 0;; ++k) {
            std::vector<uint8_t> pixels;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return stop_ || ready_.size() < depth_; });
                if (stop_) return;
                if (!spare_.empty()) {
                    pixels = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
            pixels.resize(bytes);
            Slot slot;
            slot.index = k;
            slot.pts = encoder::timing::frameTimeUs(k, rate_);
            try {
                // The producer covers the whole slot, or leaves it alone for an unchanged frame.
                slot.result = source_.readFrame(encoder::FrameView{pixels.data(), width_ * 4, width_, height_}, k,
                                                slot.pts);
            } catch (...) {
                slot.error = std::current_exception();
            }
            const bool last = slot.error || slot.result < 0;
            slot.same = !last && slot.result == encoder::kSameFrame;
            {
                std::lock_guard lock(mutex_);
                if (!last && !slot.same)
                    slot.pixels = std::move(pixels);
                else
                    spare_.push_back(std::move(pixels));
                ready_.push_back(std::move(slot));
                done_ = last;
            }
            changed_.notify_all();
            if (last) return;
        }
    }

    FrameProducer& source_;
    const int width_, height_;
    const encoder::Rational rate_;
    // A few frames are enough for the overlap; more would let the drawing run
    // further ahead of the audio read, which follows the clip spans it sets.
    static constexpr size_t depth_ = 3;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Slot> ready_;
    std::vector<std::vector<uint8_t>> spare_;
    std::vector<uint8_t> lent_;  // the slot the encoder holds
    bool stop_ = false;
    bool done_ = false;  // the last slot (an end or an error) is queued
    std::thread thread_;
};

// The files an export reads; writing the video over one of them would destroy
// it while it is still being read.
QStringList inputFiles(const ExportOrder& order) {
    QStringList files;
    for (const MyRecList* list : {static_cast<const MyRecList*>(order.pictures), order.songs}) {
        if (!list) continue;
        for (int i = 0; i < list->count(); ++i) {
            const TMyRec& rec = *list->at(i);
            files << rec.ImageFileName << rec.LrcFileName << rec.AddEdgeImage;
            for (const AddedItems::AddedImage& image : AddedItems::dialogImages(rec.AddImages)) files << image.path;
        }
    }
    const OutputExtras& x = order.Extras;
    if (x.HeaderEnabled) files << x.HeaderFileName;
    if (x.TrailerEnabled) files << x.TrailerFileName;
    if (x.BackgroundEnabled) files << x.BackgroundFileName;
    if (x.FrameImageEnabled) files << x.FrameImageFileName;
    if (x.ImageLogoEnabled)
        for (const AddedItems::AddedImage& image : AddedItems::dialogImages(x.ImageLogoStr)) files << image.path;
    return files;
}

bool overwritesInput(const QString& output, const ExportOrder& order) {
    const QString target = QFileInfo(output).canonicalFilePath();
    if (target.isEmpty()) return false;  // not there yet
    for (const QString& file : inputFiles(order))
        if (!file.isEmpty() && QFileInfo(file).canonicalFilePath() == target) return true;
    return false;
}

// Without message boxes (headless runs) every text goes to the log and every
// question is answered as the user would to go on.
class LoggingPrompts final : public Prompts {
public:
    std::function<void(const QString&)> log;
    Answer show(const QString& text, Icon, Buttons buttons) override {
        if (log) log(text);
        return buttons == Buttons::Ok ? Answer::Ok : Answer::Yes;
    }
};

// The output dialog's answer, already given.
class GivenAnswer final : public OutputDialog {
public:
    explicit GivenAnswer(OutputDialogResult answer) : answer_(std::move(answer)) {}
    OutputDialogResult run(const OutputDialogRequest&) override { return answer_; }

private:
    OutputDialogResult answer_;
};

}  // namespace

struct ExportRunner::Private final : encoder::EncoderEvents {
    ExportRunnerServices services;
    QObject context;  // lives on the GUI thread: queued calls run there
    encoder::QtInvoker invoker{&context};
    LoggingPrompts loggingPrompts;
    encoder::EncoderEvents* events = nullptr;

    ExportSummary ownSummary;
    AudioDecoder songDecoder;  // FFDecoder: the job opens the first song in it
    FrameRelay frames;
    WaveRelay wave;
    std::shared_ptr<ExportSchedule> schedule;
    std::shared_ptr<ReadableItems> readable;  // what the order's lists keep when unreadable files are left out
    MyRecList pictures;  // the producer's own copy of the records: it draws on its own thread
    std::unique_ptr<FrameProducer> producer;
    std::unique_ptr<FramesAhead> ahead;  // gone before the producer it drives
    std::unique_ptr<ExportLyrics> lyrics;  // outlives the audio read that calls it
    std::unique_ptr<ExportAudio> audio;
    // The lyrics the output hook draws; the song changes of the audio read rebuild them.
    std::shared_ptr<LyricState> lyricState = std::make_shared<LyricState>();
    std::unique_ptr<FrameOverlays> overlays;  // the encoder's output hook
    // Last, so that it is gone (its worker stopped) before what it reads.
    encoder::Encoder enc;

    Prompts& prompts() { return services.prompts ? *services.prompts : loggingPrompts; }

    // The log memo and the message boxes belong to the GUI thread; the audio
    // read calls these on the encoder's worker.
    void onGuiThread(std::function<void()> call) {
        if (QThread::currentThread() == context.thread())
            call();
        else
            QMetaObject::invokeMethod(&context, std::move(call), Qt::QueuedConnection);
    }
    void log(const QString& line) {
        if (services.log) onGuiThread([this, line] { services.log(line); });
    }

    void onProgress(const encoder::ProgressInfo& info) override {
        if (events) events->onProgress(info);
    }
    void onTerminate(const encoder::TerminateInfo& info) override {
        if (info.task < 0 && info.exception)
            log(QString::fromStdString(info.message + (info.detail.empty() ? "" : ": " + info.detail)));
        if (!events) return;
        // The progress window shows the message: in the user's language.
        if (info.exception) {
            encoder::TerminateInfo told = info;
            told.message = EncoderMessageForUser(info.message, info.detail, info.outputFailure).toStdString();
            events->onTerminate(told);
            return;
        }
        events->onTerminate(info);
    }
};

ExportRunner::ExportRunner(ExportRunnerServices services) : d(std::make_unique<Private>()) {
    d->services = std::move(services);
    d->loggingPrompts.log = [this](const QString& text) { d->log(text); };
    d->enc.setInvoker(&d->invoker);
    d->enc.setEvents(d.get());
    if (d->services.preview) d->enc.setPreview(d->services.preview);
}

ExportRunner::~ExportRunner() {
    d->enc.stop();
    d->enc.wait();
}

void ExportRunner::setEvents(encoder::EncoderEvents* events) { d->events = events; }

encoder::Encoder& ExportRunner::encoder() { return d->enc; }

QStringList ExportRunner::leftOut() const { return d->readable ? d->readable->leftOut : QStringList(); }

ExportRunner::Outcome ExportRunner::prepare(ExportOrder& order) {
    if (!order.summary) order.summary = &d->ownSummary;
    d->readable.reset();
    QString error;
    if (!MediaLayer::ensureInitialised(&error)) {
        d->log(error);
        d->prompts().error(WithEnglishDetail(LangDialogLoadLibErr.trimmed(), error));
        return Outcome::JobFailed;
    }

    ExportState state;
    state.pictures = order.pictures;
    state.songs = order.songs;
    state.table = order.table;
    state.summary = order.summary;
    state.settings = order.settings;
    state.ProfileIndex = order.ProfileIndex;
    state.Profile = order.table->cell(PicPram::ProfileColumn, order.ProfileIndex);
    state.OutputFileName = order.OutputFileName;
    state.OutputPath = order.OutputPath;
    state.CurrentDocPath = order.CurrentDocPath;
    state.Extras = order.Extras;
    state.OutputWidthText = order.OutputWidthText;
    state.OutputSizeText = order.OutputSizeText;
    if (state.OutputWidthText.isEmpty() && state.OutputSizeText.isEmpty()) {
        PrimaryScreenInfo primary;
        ScreenInfo& screen = d->services.screen ? *d->services.screen : primary;
        GetOutputFrameWidth(state.Profile, *order.pictures, screen.availableSize(), state.OutputWidthText,
                            state.OutputSizeText);
    }

    OutputDialogResult answer;
    answer.Tag = order.OutputMode;
    answer.OutputFileName = order.OutputFileName;
    answer.ProfileIndex = order.ProfileIndex;
    GivenAnswer dialog(answer);
    ExportStartServices services;
    services.prompts = &d->prompts();
    services.screen = d->services.screen;
    services.dialog = &dialog;
    services.makeDecoder = d->services.makeDecoder;
    ExportStart::Result planned = ExportStart(std::move(services)).menuStartConverterClick(state);
    planOutcome_ = planned.outcome;
    if (planned.outcome != ExportStart::Outcome::Ready) return Outcome::PlanRefused;
    if (!state.readable) return prepare(order, planned.plan);
    // The rest of the export reads the readable items alone.
    d->readable = state.readable;
    ExportOrder readable = order;
    readable.pictures = state.pictures;
    readable.songs = state.songs;
    readable.Extras = state.Extras;
    return prepare(readable, planned.plan);
}

ExportRunner::Outcome ExportRunner::prepare(ExportOrder& order, const ExportPlan& plan) {
    if (!order.summary) order.summary = &d->ownSummary;
    planOutcome_ = ExportStart::Outcome::Ready;
    plan_ = plan;
    const ExportSummary& summary = *order.summary;
    const OutputExtras& extras = order.Extras;
    const QString profile = order.table->cell(PicPram::ProfileColumn, order.ProfileIndex);

    // The encoder job.
    OutputOptionsRecord record;
    encoderSettings_ = {};
    SetOutputOptions(encoderSettings_, record, profile);
    if (ProfileString::parse(profile).hasAutomaticSize()) encoderSettings_.LFrameSize = plan.OutFrameSize.toLower();

    jobState_ = {};
    EncoderJobState& job = jobState_;
    job.InputFrameRate = plan.InputFrameRate;
    job.FirstSongFile = plan.MusicCount > 0 ? order.table->cell(PicPram::SongFileColumn, 0) : QString();
    job.HasClipAudio = summary.HasClipAudio;
    job.HeaderEnabled = extras.HeaderEnabled;
    job.HeaderMode = extras.HeaderMode;
    job.HeaderMute = extras.HeaderMute;
    job.TrailerEnabled = extras.TrailerEnabled;
    job.TrailerMode = extras.TrailerMode;
    job.TrailerMute = extras.TrailerMute;
    job.HeaderDuration = extras.HeaderEnabled ? extras.HeaderDuration : 0;
    job.HeaderMusicShift = extras.HeaderEnabled ? extras.HeaderMusicShift : 0;
    job.TrailerDuration = extras.TrailerEnabled ? extras.TrailerDuration : 0;
    job.TimeLength = plan.TimeLength;
    job.OrgImageWidth = summary.OrgImageWidth;
    job.OrgImageHeight = summary.OrgImageHeight;
    job.FFrameWidth = plan.FFrameWidth;
    job.FFrameHeight = plan.FFrameHeight;
    job.CPUCount = GetCPUCount();
    // The file name is appended to the folder as it is: a folder typed without
    // its separator would put the file beside it under a joined name.
    job.OutputPath = order.OutputPath;
    if (!job.OutputPath.isEmpty() && !job.OutputPath.endsWith(QLatin1Char('/')) &&
        !job.OutputPath.endsWith(QLatin1Char('\\')))
        job.OutputPath += QLatin1Char('/');
    job.OutputFileName = order.OutputFileName;

    if (overwritesInput(job.OutputPath + job.OutputFileName, order)) {
        const QString file = QDir::toNativeSeparators(job.OutputPath + job.OutputFileName);
        d->log(QStringLiteral("The output file is a file of the project itself: ") + file);
        d->prompts().error(LangDialogOutputIsSource + QLatin1Char('\n') + BreakableForBox(file));
        return Outcome::JobFailed;
    }

    // Album frame, watermarks and lyrics over every output frame, drawn on the
    // encoder's worker; the song clock is read from the audio read and the
    // frame producer made below.
    OverlaySettings overlay;
    if (extras.FrameImageEnabled) {
        PictureContext frameContext;
        OutputExtras frameExtras;
        if (const PrepResult loaded = LoadFrameImage(frameContext, frameExtras, extras.FrameImageFileName); !loaded)
            d->log(loaded.error);
        overlay.FrameImageEnabled = frameExtras.FrameImageEnabled;
        overlay.FrameImage = frameContext.FrameImage;
    }
    overlay.TextLogoEnabled = extras.TextLogoEnabled;
    overlay.ImageLogoEnabled = extras.ImageLogoEnabled;
    overlay.TextLogoStr = extras.TextLogoStr;
    overlay.ImageLogoStr = extras.ImageLogoStr;
    overlay.HeaderDuration = job.HeaderDuration;
    overlay.HeaderMusicShift = job.HeaderMusicShift;
    OverlayClock clock;
    clock.SongStartTime = [this](int64_t pts) { return d->lyrics ? d->lyrics->songStartAt(pts) : int64_t(0); };
    clock.ClosingStart = [this] { return d->producer ? d->producer->ClosingStart() : FrameProducer::NoClosingYet; };
    d->overlays = std::make_unique<FrameOverlays>(std::move(overlay), d->lyricState, std::move(clock));
    if (extras.ImageLogoEnabled) d->overlays->LoadLogoImages(extras.ImageLogoStr);

    // Without anything to draw over the frames the encoder gets no hook, so it
    // may reuse an unchanged frame instead of converting it again.
    bool songLyrics = false;
    for (int i = 0; order.songs && i < order.songs->count(); ++i)
        songLyrics = songLyrics || !order.songs->at(i)->LrcFileName.isEmpty();
    const bool drawsOver = extras.FrameImageEnabled || extras.TextLogoEnabled || extras.ImageLogoEnabled || songLyrics;
    EncoderJobContext context{d->enc,
                              d->frames,
                              d->wave,
                              drawsOver ? d->overlays.get() : nullptr,
                              d->songDecoder,
                              d->prompts(),
                              [this](const QString& line) { d->log(line); }};
    // Noted before anything is written there: a leftover of this export is
    // cleaned at the next start even when the output folder changes meanwhile.
    ExportFolders::remember(job.OutputPath);
    if (!BuildEncoderJob(context, encoderSettings_, record, job)) return Outcome::JobFailed;

    // What the producer shows besides the list: opening and closing pictures and
    // the background, at the frame size.
    PictureContext pictures;
    OutputExtras prep = extras;
    d->pictures.clear();
    for (int i = 0; i < order.pictures->count(); ++i) *d->pictures.append() = *order.pictures->at(i);
    FrameProducerSetup setup;
    setup.pictures = &d->pictures;
    setup.FFrameWidth = plan.FFrameWidth;
    setup.FFrameHeight = plan.FFrameHeight;
    setup.OutFrameRate = plan.OutFrameRate;
    setup.TimeLength = job.TimeLength;
    setup.VRTimes = plan.VRTimes;
    setup.HeaderEnabled = extras.HeaderEnabled;
    setup.HeaderMode = extras.HeaderMode;
    setup.HeaderFileName = extras.HeaderFileName;
    setup.HeaderDuration = job.HeaderDuration;
    setup.TrailerEnabled = extras.TrailerEnabled;
    setup.TrailerMode = extras.TrailerMode;
    setup.TrailerFileName = extras.TrailerFileName;
    setup.TrailerDuration = job.TrailerDuration;
    if (prep.BackgroundEnabled) {
        if (const PrepResult loaded =
                LoadBGImage(pictures, prep, prep.BackgroundFileName, plan.FFrameWidth, plan.FFrameHeight);
            !loaded)
            d->log(loaded.error);
    }
    setup.BackgroundEnabled = prep.BackgroundEnabled;
    setup.BackgroundBitmap = pictures.BackgroundBitmap;
    setup.Tensile = order.settings && order.settings->Tensile;
    setup.StretchFourThree = job.StretchFourThree;
    // Opening and closing pictures are fitted as list pictures are; clips keep
    // their display aspect (an anamorphic clip is not drawn at its pixel shape).
    FitOptions fit;
    fit.Tensile = setup.Tensile;
    fit.StretchFourThree = setup.StretchFourThree;
    fit.BackgroundEnabled = setup.BackgroundEnabled;
    fit.BackgroundBitmap = setup.BackgroundBitmap;
    auto clipAspect = [](const QString& file) {
        TMyRec probe;
        probe.ImageFileName = file;
        GetVideoInfo(probe);
        return probe.AspectRatio;
    };
    if (extras.HeaderEnabled && extras.HeaderMode == 0)
        LoadImage(pictures, prep, extras.HeaderFileName, setup.HeaderBitmap, false, plan.FFrameHeight,
                  plan.FFrameWidth, fit);
    if (extras.HeaderEnabled && extras.HeaderMode == 1) setup.HeaderAspectRatio = clipAspect(extras.HeaderFileName);
    if (extras.TrailerEnabled && extras.TrailerMode == 0)
        LoadImage(pictures, prep, extras.TrailerFileName, setup.TrailerBitmap, true, plan.FFrameHeight,
                  plan.FFrameWidth, fit);
    if (extras.TrailerEnabled && extras.TrailerMode == 1)
        setup.TrailerAspectRatio = clipAspect(extras.TrailerFileName);

    d->schedule = ExportSchedule::fromSummary(summary);
    FrameProducerServices producerServices;
    producerServices.readAhead = d->services.drawAhead;
    d->producer = std::make_unique<FrameProducer>(std::move(setup), d->schedule, std::move(producerServices));

    ExportAudioSetup sound;
    sound.MusicCount = plan.MusicCount;
    sound.takeSongs(*order.table, plan.MusicCount);
    sound.LoopMusic = plan.LoopMusic;
    sound.FOutputDuration = plan.FOutputDuration;
    sound.HeaderEnabled = extras.HeaderEnabled;
    sound.HeaderMode = extras.HeaderMode;
    sound.HeaderFileName = extras.HeaderFileName;
    sound.HeaderDuration = job.HeaderDuration;
    sound.HeaderMusicShift = job.HeaderMusicShift;
    sound.HeaderMute = extras.HeaderMute;
    sound.TrailerEnabled = extras.TrailerEnabled;
    sound.TrailerMode = extras.TrailerMode;
    sound.TrailerFileName = extras.TrailerFileName;
    sound.TrailerDuration = job.TrailerDuration;
    sound.TrailerMute = extras.TrailerMute;
    ExportAudioServices soundServices;
    if (plan.MusicCount > 0) soundServices.song = DecoderAudioSource::borrow(d->songDecoder);
    // Lyrics: the settings' styles first, then the first song's tables and style
    // string; each song change of the audio read loads the next song's.
    if (order.settings) {
        std::lock_guard<std::mutex> lock(d->lyricState->mutex);
        d->lyricState->style.Lrc = order.settings->Lrc;
        d->lyricState->style.Ksc = order.settings->Ksc;
    }
    if (plan.MusicCount > 0 && order.songs) {
        d->lyrics = std::make_unique<ExportLyrics>(d->lyricState, LyricSongs(*order.songs));
        d->lyrics->LoadKscFile(0);
        d->lyrics->SetLRC(0);
        d->lyrics->SetLrcProperty(order.table->cell(PicPram::LyricsStyleColumn, 0));
        // Without the output hook nothing would take the changes over.
        if (drawsOver) soundServices.lyrics = d->lyrics.get();
    }
    soundServices.log = [this](const QString& line) { d->log(line); };
    soundServices.showError = [this](const QString& text) {
        d->onGuiThread([this, text] { d->prompts().error(text); });
    };
    d->audio = std::make_unique<ExportAudio>(std::move(sound), d->schedule, std::move(soundServices));

    if (d->services.drawAhead) {
        d->ahead = std::make_unique<FramesAhead>(*d->producer, plan.FFrameWidth, plan.FFrameHeight,
                                                 plan.InputFrameRate,
                                                 !drawsOver || d->overlays->reportsDrawnRows());
        d->frames.target = d->ahead.get();
    } else {
        d->frames.target = d->producer.get();
    }
    d->wave.target = d->audio.get();
    // The first lyrics are drawn while the encoder opens, not by the first frame that shows them.
    if (drawsOver) d->overlays->PrepareLyrics(plan.FFrameWidth, plan.FFrameHeight);
    return Outcome::Ready;
}

bool ExportRunner::start() {
    if (d->ahead) d->ahead->start();
    if (d->enc.start()) return true;
    d->log(QString::fromStdString(d->enc.lastError()));
    return false;
}

namespace {

class EndWaiter final : public encoder::EncoderEvents {
public:
    void onTerminate(const encoder::TerminateInfo& info) override {
        // The end of the whole job carries no error text; the failed task's does.
        if (info.task >= 0) {
            if (info.exception && !failed.exception) failed = info;
            return;
        }
        ended = true;
        result = failed.exception ? failed : info;
        result.task = info.task;
        loop.quit();
    }
    QEventLoop loop;
    bool ended = false;
    encoder::TerminateInfo failed;
    encoder::TerminateInfo result;
};

encoder::TerminateInfo failure(std::string message) {
    encoder::TerminateInfo info;
    info.exception = true;
    info.message = std::move(message);
    return info;
}

}  // namespace

encoder::TerminateInfo RunExportToEnd(ExportRunner& runner, ExportOrder& order) {
    switch (runner.prepare(order)) {
    case ExportRunner::Outcome::Ready:
        break;
    case ExportRunner::Outcome::PlanRefused:
        return failure("The export was refused before the encoder job was built");
    case ExportRunner::Outcome::JobFailed:
        return failure("The encoder job could not be built");
    }
    EndWaiter waiter;
    runner.setEvents(&waiter);
    if (!runner.start()) {
        runner.setEvents(nullptr);
        return failure("The encoder did not start: " + runner.encoder().lastError());
    }
    if (!waiter.ended) waiter.loop.exec();
    runner.setEvents(nullptr);
    return waiter.result;
}
