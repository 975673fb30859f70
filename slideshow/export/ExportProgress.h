#pragma once
#include "platform/base/Services.h"
#include "platform/encoder/EncoderTypes.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

namespace encoder {
class Encoder;
}

// A running export seen from the GUI thread: the encoder's progress and
// termination events, pause, resume and stop, and what follows the end of the
// job (the after-done action). No widgets: the main window and the progress
// window connect to the signals and call the commands.

// "--:--" for 0 s and below, "mm:ss" below an hour, "h:mm:ss" from an hour on.
QString FormatClock(int64_t seconds);

// "elapsed / remaining" with the remaining time extrapolated linearly from the
// elapsed seconds; total and current in microseconds. "00:00 / 00:00" when the
// remaining time cannot be computed.
QString FormatTimeProgress(int64_t total, int64_t current, int64_t elapsed);

// The progress text of the gauge: the [Status] Converting text filled with the
// percentage, the whole length, the time texts and the megabytes written.
QString ProgressText(double percent, int64_t timeLength, const QString& times, double megabytes);

// The encoder as the progress logic drives it.
class EncoderControl {
public:
    virtual ~EncoderControl() = default;
    // False when the job could not be started; lastError() says why.
    virtual bool start() = 0;
    virtual QString lastError() const = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual bool isPaused() const = 0;
    // Asks the job to stop and returns at once; the termination event follows.
    virtual void stop() = 0;
};

// EncoderControl over the platform encoder.
class EncoderControlOf : public EncoderControl {
public:
    explicit EncoderControlOf(encoder::Encoder& encoder) : encoder_(encoder) {}
    bool start() override;
    QString lastError() const override;
    void pause() override;
    void resume() override;
    bool isPaused() const override;
    void stop() override;

private:
    encoder::Encoder& encoder_;
};

// How an export ended.
enum class ExportOutcome { Finished, Stopped, Failed };

// Values of the AfterDone setting.
enum AfterDoneAction {
    AfterDoneNothing = 0,
    AfterDoneOpenFolder = 1,
    AfterDoneExit = 2,
    AfterDoneShutdown = 3,
    AfterDoneHibernate = 4,
    AfterDoneStandby = 5,
};

// What the after-done step does for a setting and an outcome.
struct AfterDoneDecision {
    QString status;            // text of the status panel
    bool finishedBox = false;  // the information box [Dialog] Finished
    bool openFolder = false;
    bool exitProgram = false;
    int powerAction = 0;       // argument of DoPowerAction; 0 = none
    bool operator==(const AfterDoneDecision&) const = default;
};

// The finished box, exit and power actions follow only a job that ran to its
// end: after a stop or an error the user is at the machine and is told so. The
// output folder opens whatever the outcome, with the box only after success.
AfterDoneDecision decideAfterDone(int afterDoneIndex, ExportOutcome outcome);

// Power actions by their old numbers: 3 and 4 shut down, 5 stand-by, 6 and
// above hibernate; the others (log off, reboot) are not offered and return
// false. The request is made, never forced, so other programs may save. A
// refused request shows an error box.
bool DoPowerAction(int Action, PowerActions& power, Prompts& prompts);

class ExportProgress : public QObject, public encoder::EncoderEvents {
    Q_OBJECT
public:
    // Uses prompts, opener, power and clock of the set, which must be given.
    explicit ExportProgress(const Services& services, QObject* parent = nullptr);
    ~ExportProgress() override;

    // The export start, before the progress window is shown: the encoder of
    // this run, the whole output length (µs), the AfterDone setting and the
    // folder that after-done action 1 opens.
    void begin(EncoderControl& encoder, int64_t timeLength, int afterDoneIndex, const QString& outputFolder);
    // The progress window's first activation. A start that the encoder refuses
    // ends the run as failed, so the windows do not wait for events that never come.
    bool startEncoder();

    // Encoder events, on the GUI thread.
    void onProgress(const encoder::ProgressInfo& info) override { FFEncoderProgress(info); }
    void onTerminate(const encoder::TerminateInfo& info) override { FFEncoderTerminate(info); }
    void FFEncoderProgress(const encoder::ProgressInfo& info);
    void FFEncoderTerminate(const encoder::TerminateInfo& info);

    // Asks whether to stop, over the window the user asked from (null: where
    // the prompts put their boxes); the encoder waits paused meanwhile. On Yes
    // the stop is requested and the call returns at once: the termination
    // event ends the run. True when the user confirmed.
    bool StopConverter(QObject* owner = nullptr);
    // The stop question alone, without pausing or stopping (closing the main
    // window asks it). True on Yes while the job still runs. While either
    // question is open the after-done step waits, and the end of the job
    // closes the question, so the end is told once and alone.
    bool askStop(QObject* owner);
    // The stop question of a close (askStop). On Yes the encoder waits paused
    // until the close is through, since the save question follows: the job
    // must not end, and run its after-done step, behind it. closeCalledOff
    // resumes a job this paused when the close does not happen.
    bool askStopForClose(QObject* owner);
    void closeCalledOff();
    // The progress window stays while one of its handlers waits in a box, and
    // the after-done step (the finished box, exit, power) waits for it to go:
    // the window holds the step from the handler's start to its end. The box
    // telling why the job failed holds it the same way.
    void holdAfterDone();
    void releaseAfterDone();
    void menuPauseClick();
    void menuResumeClick();
    // The progress window's pause button: pauses or resumes; true when paused now.
    bool btnPauseClick();
    // The after-done step; normally run by the timer armed at the termination.
    void TimerAfterDoneTimer();

    // Caption of the progress window's pause button.
    static QString pauseCaption(bool paused);

    bool isRunning() const { return running_; }  // from begin() to the job's termination
    bool isPaused() const;
    bool afterDonePending() const { return afterDonePending_; }
    ExportOutcome outcome() const { return outcome_; }
    int gaugePosition() const { return gauge_; }
    const QString& progressText() const { return progressText_; }
    const QString& outputFolder() const { return outputFolder_; }
    void setOutputFolder(const QString& folder) { outputFolder_ = folder; }
    // The video being written, named in the status line after a stop.
    void setOutputFile(const QString& file) { outputFile_ = file; }
    // Where the video went; after a run whose name was taken meanwhile, not outputFile.
    const QString& outputPlaced() const { return outputPlaced_; }
    // The status line after the run: a stop, or a name taken meanwhile, says
    // what became of the video.
    QString endStatus(const AfterDoneDecision& decision) const;
    // The finished box; after a run whose name was taken meanwhile it names
    // the whole path the video went to.
    QString finishedBoxText() const;

    bool Converting = false;    // from the first progress event to the termination
    uint32_t BTime = 0;         // tick (ms) of the previous progress event
    uint32_t ETime = 0;         // tick of the current one
    int64_t Utime = 0;          // working time (ms); a gap of 3 s or more counts as 1 s
    double ProgressProcent = 0; // at most 100
    bool UserStop = false;      // the user confirmed the stop
    int AfterDoneIndex = AfterDoneOpenFolder;
    int64_t TimeLength = 0;     // whole output length (µs)

    // Runs the after-done step once the termination handler has returned; a
    // 1 ms single-shot timer unless a test sets its own.
    std::function<void(std::function<void()>)> defer;

    // Where the progress window's own messages go.
    Prompts& prompts() const { return prompts_; }

signals:
    // The progress window's gauge position (0..100) and text.
    void progressChanged(int position, const QString& text);
    // The preview button and menu item: off while the encoder reports progress, on again at the end.
    void previewCommandsEnabled(bool enabled);
    // The main window's Pause and Resume menu items.
    void pauseCommandsChanged(bool pauseEnabled, bool resumeEnabled);
    // The progress window's pause button.
    void pausedChanged(bool paused);
    // The user confirmed the stop: the start button and menu item show "Start"
    // again, and the progress window takes no more commands.
    void stopConfirmed();
    // Text of the main window's status panel.
    void statusChanged(const QString& text);
    // The whole job has ended: the main window restores its commands and the
    // progress window closes.
    void exportEnded(ExportOutcome outcome);
    // After-done step: flash the taskbar entry and refresh the start button.
    void alertRequested();
    // After-done action 2: close the main window, which ends the program.
    void exitRequested();

private:
    void runAfterDone();

    Prompts& prompts_;
    UrlOpener& opener_;
    PowerActions& power_;
    Clock& clock_;
    EncoderControl* encoder_ = nullptr;
    QString outputFolder_;
    QString outputFile_;
    encoder::OutputKept outputKept_ = encoder::OutputKept::None;
    QString outputPlaced_;  // where the encoder put the video
    int64_t outputDuration_ = 0;
    QString progressText_;
    int gauge_ = 0;
    bool running_ = false;
    bool hadProgress_ = false;
    bool failed_ = false;
    bool afterDonePending_ = false;
    int questionDepth_ = 0;         // the stop question is open
    int holds_ = 0;                 // holdAfterDone calls not yet released
    bool afterDoneWaiting_ = false;  // the after-done step waits for the question to close
    bool pausedForClose_ = false;    // askStopForClose paused the encoder
    ExportOutcome outcome_ = ExportOutcome::Stopped;
};
