#include "slideshow/export/ExportRunner.h"

#include "platform/base/QtServices.h"
#include "platform/base/Services.h"
#include "platform/encoder/Encoder.h"
#include "platform/encoder/QtInvoker.h"
#include "platform/media/AudioDecoder.h"
#include "platform/media/MediaLayer.h"
#include "slideshow/export/ExportAudio.h"
#include "slideshow/export/FrameProducer.h"
#include "slideshow/export/OutputDialogModel.h"
#include "slideshow/export/PicturePrep.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/Profile.h"
#include "slideshow/project/Settings.h"

#include <QEventLoop>
#include <QObject>
#include <QThread>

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
    std::unique_ptr<FrameProducer> producer;
    std::unique_ptr<ExportAudio> audio;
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
        if (events) events->onTerminate(info);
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

ExportRunner::Outcome ExportRunner::prepare(ExportOrder& order) {
    if (!order.summary) order.summary = &d->ownSummary;
    QString error;
    if (!MediaLayer::ensureInitialised(&error)) {
        d->log(error);
        d->prompts().error(LangDialogError + QStringLiteral(" : ") + error);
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
    return prepare(order, planned.plan);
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
    job.OutputPath = order.OutputPath;
    job.OutputFileName = order.OutputFileName;

    EncoderJobContext context{d->enc,        d->frames, d->wave, nullptr, d->songDecoder, d->prompts(),
                              [this](const QString& line) { d->log(line); }};
    if (!BuildEncoderJob(context, encoderSettings_, record, job)) return Outcome::JobFailed;

    // What the producer shows besides the list: opening and closing pictures and
    // the background, at the frame size.
    PictureContext pictures;
    ExtrasSettings prep;
    prep.BackgroundEnabled = extras.BackgroundEnabled;
    prep.BackgroundFileName = extras.BackgroundFileName;
    FrameProducerSetup setup;
    setup.pictures = order.pictures;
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
    if (extras.HeaderEnabled && extras.HeaderMode == 0)
        LoadImage(pictures, prep, extras.HeaderFileName, setup.HeaderBitmap, false, plan.FFrameHeight,
                  plan.FFrameWidth);
    if (extras.TrailerEnabled && extras.TrailerMode == 0)
        LoadImage(pictures, prep, extras.TrailerFileName, setup.TrailerBitmap, true, plan.FFrameHeight,
                  plan.FFrameWidth);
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

    d->schedule = ExportSchedule::fromSummary(summary);
    d->producer = std::make_unique<FrameProducer>(std::move(setup), d->schedule);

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
    sound.ErrorText = LangDialogError;
    ExportAudioServices soundServices;
    if (plan.MusicCount > 0) soundServices.song = DecoderAudioSource::borrow(d->songDecoder);
    soundServices.log = [this](const QString& line) { d->log(line); };
    soundServices.showError = [this](const QString& text) {
        d->onGuiThread([this, text] { d->prompts().error(text); });
    };
    d->audio = std::make_unique<ExportAudio>(std::move(sound), d->schedule, std::move(soundServices));

    d->frames.target = d->producer.get();
    d->wave.target = d->audio.get();
    return Outcome::Ready;
}

bool ExportRunner::start() {
    if (d->enc.start()) return true;
    d->log(QString::fromStdString(d->enc.lastError()));
    return false;
}

namespace {

class EndWaiter final : public encoder::EncoderEvents {
public:
    void onTerminate(const encoder::TerminateInfo& info) override {
        if (info.task >= 0) return;
        ended = true;
        result = info;
        loop.quit();
    }
    QEventLoop loop;
    bool ended = false;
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
