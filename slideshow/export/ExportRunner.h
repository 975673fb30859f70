#pragma once
#include "platform/encoder/EncoderTypes.h"
#include "slideshow/export/EncoderJob.h"
#include "slideshow/export/ExportPlan.h"
#include "slideshow/export/ExportStart.h"
#include "slideshow/export/PicturePrep.h"
#include "slideshow/project/PicPram.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class Prompts;
class ScreenInfo;
class SlideshowSettings;
namespace encoder {
class Encoder;
}

// What the dialogs decided for one export. The pointers are owned by the
// caller (the main window) and must outlive the run.
struct ExportOrder {
    MyRecList* pictures = nullptr;  // display times change in output modes 3 and 7
    const MyRecList* songs = nullptr;
    PicPram* table = nullptr;        // the profile rows; the song rows are rebuilt
    ExportSummary* summary = nullptr;  // null: the runner keeps its own
    SlideshowSettings* settings = nullptr;  // Tensile and the recovery keys; may be null
    int ProfileIndex = 0;
    uint8_t OutputMode = 1;  // 1..7
    QString OutputPath;      // the output folder, with its trailing separator
    QString OutputFileName;  // with its extension
    OutputExtras Extras;  // with the texts, pictures and edges of the opening and closing pictures
    QString CurrentDocPath;
    // Frame width and size that the lyrics and watermarks were placed for;
    // empty: those of the profile.
    QString OutputWidthText;
    QString OutputSizeText;
};

struct ExportRunnerServices {
    Prompts* prompts = nullptr;   // confirmations and error boxes; null: answered Yes/OK, errors logged
    ScreenInfo* screen = nullptr;  // for an automatic frame size; null: the primary screen
    AudioDecoderFactory makeDecoder;  // clip sound; empty: the platform's decoder
    std::function<void(const QString&)> log;  // the log memo; called on the GUI thread
    encoder::PreviewSink* preview = nullptr;  // the progress window's preview page
    // False: each frame is drawn only when the encoder asks for it, on the
    // GUI thread, and each picture decoded when it comes on: the one-thread
    // drawing the threaded pipeline must match byte for byte.
    bool drawAhead = true;
};

// The export after its dialogs, without widgets: the parameter rebuild and the
// plan, the encoder job, the frame producer and the audio read as the encoder's
// frame and wave inputs, and the encoder itself. Frame requests and the
// encoder's events arrive through the event loop of the thread that made the
// runner (the GUI thread), so that thread must run one while the job runs.
class ExportRunner {
public:
    enum class Outcome {
        Ready,        // the job is built; start() runs it
        PlanRefused,  // the export command refused (planOutcome() says how)
        JobFailed,    // the encoder job could not be built (the message was shown and logged)
    };

    explicit ExportRunner(ExportRunnerServices services = {});
    ~ExportRunner();  // stops a running job and waits for it
    ExportRunner(const ExportRunner&) = delete;
    ExportRunner& operator=(const ExportRunner&) = delete;

    // Rebuilds the parameter table, plans the export for the order's mode and
    // profile row and builds the encoder job.
    Outcome prepare(ExportOrder& order);
    // The same after the export command has planned it (the summary must be the
    // one that command rebuilt and primed).
    Outcome prepare(ExportOrder& order, const ExportPlan& plan);

    // Receives progress and termination on the GUI thread (the progress logic).
    void setEvents(encoder::EncoderEvents* events);
    bool start();
    encoder::Encoder& encoder();

    ExportStart::Outcome planOutcome() const { return planOutcome_; }
    const ExportPlan& plan() const { return plan_; }
    // The whole output in microseconds, opening and closing included.
    int64_t outputLength() const { return jobState_.TimeLength; }
    const EncoderJobState& jobState() const { return jobState_; }
    const EncoderSettings& encoderSettings() const { return encoderSettings_; }
    // The files prepare(order) left out because they cannot be read.
    QStringList leftOut() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
    ExportStart::Outcome planOutcome_ = ExportStart::Outcome::Cancelled;
    ExportPlan plan_;
    EncoderJobState jobState_;
    EncoderSettings encoderSettings_;
};

// For callers without windows (tests, the benchmark driver): prepares, starts
// and runs an event loop until the job has ended. A refused or failed
// preparation comes back as a termination with exception set and its reason.
encoder::TerminateInfo RunExportToEnd(ExportRunner& runner, ExportOrder& order);
