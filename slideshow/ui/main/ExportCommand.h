#pragma once
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "platform/base/Services.h"
#include "slideshow/project/ItemListFile.h"
#include "slideshow/project/PicPram.h"
#include "slideshow/ui/output/MoreSettingsModel.h"

#include <QUrl>

class BasicMainWindowHooks;
class ExportProgress;
class ExportRunner;
class PreviewPage;
class RecoveryAutoSave;
class RecoveryWriteNotice;
class SlideshowSettings;
class TfrmSorvel;
class TPregressFrm;
struct ReadableItems;
struct ProgressWindowSetup;
namespace WebQueries {
struct AdvertisementState;
}

// The progress window shows what the advertisement download brought; it
// leaves the advertisement out only when the reply asked for none.
void FillAdvertisement(ProgressWindowSetup& setup, const WebQueries::AdvertisementState& state, const QUrl& page);

// The main window's start-converting command, from the button to the file:
// the export command with its output dialog, the encoder job, the progress
// window whose first activation starts the encoder, and the after-done step.
// It owns what lives for one export and what the progress logic keeps between
// exports.
class ExportCommand : public QObject {
    Q_OBJECT
public:
    ExportCommand(TfrmSorvel& window, const Services& services, Prompts& prompts, SlideshowSettings* settings);
    ~ExportCommand() override;

    // The button and the menu item: starts an export, or asks to stop the
    // running one.
    void menuStartConverterClick();
    void menuPauseClick();
    void menuResumeClick();
    bool running() const;
    bool paused() const;
    // The window closes during an export and the user agreed to stop it: the
    // encoder is stopped without a second question and waited for, so the
    // partial file is closed and the run reported as stopped before the
    // window cleans up. False when no export ran.
    bool stopForClose();
    // The stop question of that close, over the main window; true on Yes
    // while the export still runs.
    bool askStopForClose();
    // A close that asked askStopForClose did not happen: the export goes on.
    void closeCalledOff();

    // The extras of the exported video, kept for the whole session.
    MoreSettings& moreSettings() { return moreSettings_; }
    // The more-settings dialog at a page (-1: the first); true after OK.
    bool openMoreSettings(int page);

    // Documents save and restore the extras; the progress window takes the
    // downloaded advertisement. Both come from the hooks.
    void attachHooks(BasicMainWindowHooks& hooks);
    // The extras as the item list files carry them.
    ItemListProject projectSettings() const;

    // Begins keeping the recovery copy up to date (after the start-up restore).
    void startRecoveryUpdates();
    RecoveryAutoSave* recoveryUpdates() const { return recoveryUpdates_; }

    // Frame width and size texts of a profile row of the table.
    void outputSizeTexts(int row, QString& width, QString& size) const;
    // The canvas an export with that row would draw its frames on, for the
    // pictures of the list as they are now.
    QSize exportCanvas(int row) const;

private:
    QString profileOfRow(int row) const;
    void startRun();
    // The start button and menu item as Start, or as Stop while an export runs.
    void showStartState(bool start);
    void finishRun();
    // Where every recovery copy this window starts reports; a failed one is told once a run.
    std::function<void(bool ok, SafeWrite::Failure failure)> recoveryCopyWritten();

    TfrmSorvel& window_;
    Services services_;
    Prompts& prompts_;
    SlideshowSettings* settings_;
    PicPram table_;
    MoreSettings moreSettings_;
    ItemListProject documentProject_;  // what documents read and write
    RecoveryAutoSave* recoveryUpdates_ = nullptr;
    std::unique_ptr<RecoveryWriteNotice> recoveryNotice_;
    std::function<void(ProgressWindowSetup&)> advertisement_;
    ExportSummary summary_;
    std::shared_ptr<ReadableItems> readable_;  // the lists of the last export when files were left out
    std::unique_ptr<ExportProgress> progress_;
    // Declared before the runner, which may still paint into it while it stops.
    std::unique_ptr<PreviewPage> preview_;
    std::unique_ptr<ExportRunner> runner_;
    class RunnerControl;
    std::unique_ptr<RunnerControl> control_;
    QPointer<TPregressFrm> progressWindow_;
};
