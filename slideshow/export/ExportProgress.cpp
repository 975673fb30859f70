#include "slideshow/export/ExportProgress.h"

#include "common/ShellIntegration.h"
#include "platform/base/DelphiFormat.h"
#include "platform/encoder/Encoder.h"
#include "platform/encoder/EncoderError.h"
#include "slideshow/export/EncoderJob.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/ListStatus.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QVariantList>
#include <algorithm>
#include <cmath>

namespace {

const QString kNoTimes = QStringLiteral("00:00 / 00:00");

QString twoDigits(int64_t n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

template <typename T>
T& required(T* service, const char* name) {
    if (!service) qFatal("ExportProgress needs the %s service", name);
    return *service;
}

}  // namespace

QString FormatClock(int64_t seconds) {
    if (seconds <= 0) return QStringLiteral("--:--");
    const int64_t hours = seconds / 3600;
    const QString minutesSeconds = twoDigits(seconds / 60 % 60) + QLatin1Char(':') + twoDigits(seconds % 60);
    if (hours == 0) return minutesSeconds;
    return QString::number(hours) + QLatin1Char(':') + minutesSeconds;
}

QString FormatTimeProgress(int64_t total, int64_t current, int64_t elapsed) {
    if (total < current || total < 0) return FormatClock(elapsed) + QStringLiteral(" / 00:00");
    if (current == 0) return kNoTimes;
    const double remaining = std::trunc((double(total) - double(current)) / double(current) * double(elapsed));
    // Past what 64 bits hold there is no sensible estimate.
    if (!std::isfinite(remaining) || std::fabs(remaining) >= 9.2e18) return kNoTimes;
    return FormatClock(elapsed) + QStringLiteral(" / ") + FormatClock(int64_t(remaining));
}

QString ProgressText(double percent, int64_t timeLength, const QString& times, double megabytes) {
    return DelphiFormat::format(LangStatusConverting, {percent, FormatDuration(2, timeLength), times, megabytes});
}

bool EncoderControlOf::start() { return encoder_.start(); }
QString EncoderControlOf::lastError() const { return QString::fromStdString(encoder_.lastError()); }
void EncoderControlOf::pause() { encoder_.pause(); }
void EncoderControlOf::resume() { encoder_.resume(); }
bool EncoderControlOf::isPaused() const { return encoder_.isPaused(); }
void EncoderControlOf::stop() { encoder_.stop(); }

AfterDoneDecision decideAfterDone(int afterDoneIndex, ExportOutcome outcome) {
    AfterDoneDecision d;
    switch (outcome) {
    case ExportOutcome::Finished: d.status = LangStatusFinished; break;
    case ExportOutcome::Stopped: d.status = LangStatusStoped; break;
    case ExportOutcome::Failed: d.status = LangDialogError; break;
    }
    const bool finished = outcome == ExportOutcome::Finished;
    switch (afterDoneIndex) {
    case AfterDoneOpenFolder:
        d.finishedBox = finished;
        d.openFolder = true;
        break;
    case AfterDoneExit: d.exitProgram = finished; break;
    case AfterDoneShutdown: d.powerAction = finished ? 4 : 0; break;
    case AfterDoneHibernate: d.powerAction = finished ? 6 : 0; break;
    case AfterDoneStandby: d.powerAction = finished ? 5 : 0; break;
    default: break;
    }
    return d;
}

bool DoPowerAction(int Action, PowerActions& power, Prompts& prompts) {
    PowerActions::Action action;
    QString name;
    if (Action == 3 || Action == 4) {
        action = PowerActions::Action::Shutdown;
        name = QStringLiteral("Shutdown");
    } else if (Action == 5) {
        action = PowerActions::Action::Standby;
        name = QStringLiteral("Standby");
    } else if (Action >= 6) {
        action = PowerActions::Action::Hibernate;
        name = QStringLiteral("Hibernate");
    } else {
        return false;
    }
    if (power.request(action)) return true;
    prompts.error(QStringLiteral("error: %1 Failed").arg(name));
    return false;
}

ExportProgress::ExportProgress(const Services& services, QObject* parent)
    : QObject(parent),
      prompts_(required(services.prompts, "prompts")),
      opener_(required(services.opener, "opener")),
      power_(required(services.power, "power")),
      clock_(required(services.clock, "clock")) {
    defer = [this](std::function<void()> call) { QTimer::singleShot(1, this, std::move(call)); };
}

ExportProgress::~ExportProgress() = default;

void ExportProgress::begin(EncoderControl& encoder, int64_t timeLength, int afterDoneIndex,
                           const QString& outputFolder) {
    encoder_ = &encoder;
    TimeLength = timeLength;
    AfterDoneIndex = afterDoneIndex;
    outputFolder_ = outputFolder;
    Converting = false;
    BTime = ETime = 0;
    Utime = 0;
    ProgressProcent = 0;
    UserStop = false;
    gauge_ = 0;
    progressText_ = ProgressText(0.0, timeLength, kNoTimes, 0.0);
    hadProgress_ = false;
    failed_ = false;
    afterDonePending_ = false;
    afterDoneWaiting_ = false;
    outcome_ = ExportOutcome::Stopped;
    outputKept_ = encoder::OutputKept::None;
    outputPlaced_.clear();
    outputDuration_ = 0;
    running_ = true;
}

bool ExportProgress::startEncoder() {
    if (!running_ || !encoder_) return false;
    if (encoder_->start()) return true;
    encoder::TerminateInfo info;
    info.task = -1;
    info.exception = true;
    const QString error = encoder_->lastError();
    info.message = (error.isEmpty() ? LangDialogError : error).toStdString();
    FFEncoderTerminate(info);
    return false;
}

void ExportProgress::FFEncoderProgress(const encoder::ProgressInfo& info) {
    if (!running_) return;  // queued behind the end of the job
    Converting = true;
    const uint32_t tick = clock_.tickMilliseconds();
    if (!hadProgress_) {
        hadProgress_ = true;
        BTime = tick;
        Utime = 0;
    } else {
        ETime = tick;
        const uint32_t gap = ETime - BTime;  // unsigned: survives the tick count wrapping
        // A pause or a stall counts as one second of work.
        Utime += gap < 3000 ? gap : 1000;
        BTime = ETime;
    }
    if (Utime > 0) {
        double percent = 0;
        if (TimeLength > 0)
            percent = 100.0 * double(info.currentDuration) / double(TimeLength);
        else if (info.totalDuration > 0)
            percent = 100.0 * double(info.currentDuration) / double(info.totalDuration);
        // The last packets may pass the planned length; neither gauge nor text goes past 100.
        gauge_ = int(std::clamp(std::trunc(percent), 0.0, 100.0));
        ProgressProcent = std::min(percent, 100.0);
        progressText_ = ProgressText(ProgressProcent, TimeLength,
                                     FormatTimeProgress(info.totalDuration, info.currentDuration, Utime / 1000),
                                     double(info.currentSize) / 1048576.0);
        emit progressChanged(gauge_, progressText_);
    }
    emit previewCommandsEnabled(false);
}

void ExportProgress::FFEncoderTerminate(const encoder::TerminateInfo& info) {
    if (info.exception) failed_ = true;
    if (info.task >= 0 && running_) {
        outputKept_ = info.output;
        outputPlaced_ = QString::fromStdString(info.outputPath);
        outputDuration_ = info.outputDuration;
    }
    if (info.task < 0 && running_) {
        running_ = false;
        Converting = false;
        if (failed_)
            outcome_ = ExportOutcome::Failed;
        else if (info.finished && !UserStop)
            outcome_ = ExportOutcome::Finished;
        else
            outcome_ = ExportOutcome::Stopped;
        emit previewCommandsEnabled(true);
        emit pauseCommandsChanged(false, false);
        afterDonePending_ = true;
        defer([this] { TimerAfterDoneTimer(); });
        // A stop question still open has nothing left to ask.
        if (questionDepth_ > 0) prompts_.dismissOpen();
        emit exportEnded(outcome_);
    }
    if (info.exception) {
        QString message = QString::fromStdString(info.message);
        // Failures of the output file are told in the user's language.
        if (info.outputFailure == int(encoder::OutputFailure::DiskFull))
            message = LangDialogOutputDiskFull;
        else if (info.outputFailure == int(encoder::OutputFailure::NotWritable))
            message = LangDialogOutputNotWritable;
        // The end of the job may come, and its after-done timer fire, while
        // this box is open: the folder step and its boxes follow the failure
        // once it has been read, never over it.
        holdAfterDone();
        prompts_.warn(message.isEmpty() ? LangDialogError : message);
        releaseAfterDone();
    }
}

bool ExportProgress::askStop(QObject* owner) {
    if (!running_) return false;
    ++questionDepth_;
    // The end of the job settles it: that closes this question, and no other box.
    const bool yes = prompts_.showDismissible(owner, LangDialogStopCurConver, Prompts::Icon::Confirmation,
                                              Prompts::Buttons::YesNo) == Prompts::Answer::Yes;
    --questionDepth_;
    // The job may have ended while the question was open; then it was closed unanswered.
    const bool stillRunning = running_;
    if (questionDepth_ == 0 && holds_ == 0 && afterDoneWaiting_) {
        afterDoneWaiting_ = false;
        TimerAfterDoneTimer();
    }
    return yes && stillRunning;
}

void ExportProgress::holdAfterDone() { ++holds_; }

void ExportProgress::releaseAfterDone() {
    if (holds_ > 0) --holds_;
    if (holds_ > 0 || questionDepth_ > 0 || !afterDoneWaiting_) return;
    afterDoneWaiting_ = false;
    // From the event loop, once the window that held it has finished its handler.
    defer([this] { TimerAfterDoneTimer(); });
}

bool ExportProgress::askStopForClose(QObject* owner) {
    if (!askStop(owner)) return false;
    pausedForClose_ = encoder_ && !encoder_->isPaused();
    if (pausedForClose_) encoder_->pause();
    return true;
}

void ExportProgress::closeCalledOff() {
    if (pausedForClose_ && running_ && encoder_ && !UserStop) encoder_->resume();
    pausedForClose_ = false;
}

bool ExportProgress::StopConverter(QObject* owner) {
    if (!running_ || !encoder_) return false;
    if (UserStop) return true;
    const bool wasPaused = encoder_->isPaused();
    if (!wasPaused) encoder_->pause();
    const bool yes = askStop(owner);
    // Nothing left to stop when the job has ended meanwhile.
    if (!running_ || UserStop) return false;
    if (!yes) {
        if (!wasPaused) encoder_->resume();
        return false;
    }
    UserStop = true;
    emit stopConfirmed();
    emit statusChanged(LangStatusStoped);
    encoder_->stop();
    return true;
}

void ExportProgress::menuPauseClick() {
    if (!running_ || !encoder_) return;
    emit pauseCommandsChanged(false, true);
    encoder_->pause();
}

void ExportProgress::menuResumeClick() {
    if (!running_ || !encoder_) return;
    emit pauseCommandsChanged(true, false);
    encoder_->resume();
}

bool ExportProgress::btnPauseClick() {
    if (!running_ || !encoder_ || UserStop) return isPaused();
    const bool paused = !encoder_->isPaused();
    if (paused)
        encoder_->pause();
    else
        encoder_->resume();
    emit pausedChanged(paused);
    return paused;
}

QString ExportProgress::endStatus(const AfterDoneDecision& decision) const {
    // The name asked for was taken while the video was written: say where it went.
    if (outcome_ == ExportOutcome::Finished && outputKept_ == encoder::OutputKept::Renamed)
        return DelphiFormat::format(LangStatusFinishedRenamed, {QFileInfo(outputPlaced_).fileName()});
    if (outcome_ != ExportOutcome::Stopped) return decision.status;
    // The folder is the one the window shows; the name tells the video.
    const QString file = QFileInfo(outputFile_).fileName();
    switch (outputKept_) {
    case encoder::OutputKept::CutShort:
        return DelphiFormat::format(LangStatusStopedCutShort,
                                    {FormatDuration(2, outputDuration_), FormatDuration(2, TimeLength), file});
    case encoder::OutputKept::EarlierKept: return DelphiFormat::format(LangStatusStopedEarlierKept, {file});
    default: return decision.status;
    }
}

QString ExportProgress::finishedBoxText() const {
    if (outcome_ != ExportOutcome::Finished || outputKept_ != encoder::OutputKept::Renamed) return LangDialogFinished;
    return LangDialogFinished + QStringLiteral("\n\n") +
           DelphiFormat::format(LangDialogFinishedRenamed,
                                {QStringLiteral("\n") + BreakableForBox(QDir::toNativeSeparators(outputPlaced_))});
}

QString ExportProgress::pauseCaption(bool paused) { return paused ? LangMenuResume : LangMenuPause; }

bool ExportProgress::isPaused() const { return running_ && encoder_ && encoder_->isPaused(); }

void ExportProgress::TimerAfterDoneTimer() {
    if (!afterDonePending_) return;
    // Not while the stop question, or a box of the progress window, waits for
    // an answer: it runs when that closes.
    if (questionDepth_ > 0 || holds_ > 0) {
        afterDoneWaiting_ = true;
        return;
    }
    afterDonePending_ = false;
    runAfterDone();
}

void ExportProgress::runAfterDone() {
    emit alertRequested();
    const AfterDoneDecision d = decideAfterDone(AfterDoneIndex, outcome_);
    emit statusChanged(endStatus(d));
    // A video saved under another name than the one asked for is told where it
    // went even when nothing else follows the export: the status line may cut it.
    const bool renamed = outcome_ == ExportOutcome::Finished && outputKept_ == encoder::OutputKept::Renamed;
    if (d.finishedBox || (renamed && AfterDoneIndex == AfterDoneNothing))
        prompts_.show(finishedBoxText(), Prompts::Icon::Information, Prompts::Buttons::Ok);
    // Told with the folder's path when nothing can show it: the user waited for it.
    if (d.openFolder) ShellIntegration::openFolder(outputFolder_, &opener_, &prompts_, LangDialogNoFileManager);
    if (d.exitProgram) emit exitRequested();
    if (d.powerAction) DoPowerAction(d.powerAction, power_, prompts_);
}
