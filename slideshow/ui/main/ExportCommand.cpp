#include "slideshow/ui/main/ExportCommand.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "common/WebQueries.h"
#include "platform/base/QtServices.h"
#include "platform/encoder/Encoder.h"
#include "slideshow/export/EncoderJob.h"
#include "slideshow/export/ExportProgress.h"
#include "slideshow/export/ExportRunner.h"
#include "slideshow/export/ExportStart.h"
#include "slideshow/project/DocumentPackage.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/Recovery.h"
#include "slideshow/project/Settings.h"
#include "slideshow/ui/main/BasicMainWindowHooks.h"
#include "slideshow/ui/main/EditCommands.h"
#include "slideshow/ui/main/SorvelFrm.h"
#include "slideshow/ui/main/WebShellCommands.h"
#include "slideshow/ui/output/MoreSetFrm.h"
#include "slideshow/ui/output/OutputFrm.h"
#include "slideshow/ui/output/PreviewPage.h"
#include "slideshow/ui/output/ProgressFrm.h"

// The progress logic drives the job through this: starting goes through the
// runner, which hands the encoder its inputs; the rest is the encoder's.
class ExportCommand::RunnerControl : public EncoderControl {
public:
    explicit RunnerControl(ExportRunner& runner) : runner_(runner), encoder_(runner.encoder()) {}
    bool start() override { return runner_.start(); }
    // Told to the user: in their language, the engine's words after it.
    QString lastError() const override {
        return EncoderMessageForUser(runner_.encoder().lastError(), runner_.encoder().lastErrorDetail());
    }
    void pause() override { encoder_.pause(); }
    void resume() override { encoder_.resume(); }
    bool isPaused() const override { return encoder_.isPaused(); }
    void stop() override { encoder_.stop(); }

private:
    ExportRunner& runner_;
    EncoderControlOf encoder_;
};

namespace {
bool packRecoveryFolder(const QString& folder, const QString& document, SafeWrite::Failure* failure) {
    return DocumentPackage::PackFolder(folder, document, nullptr, failure);
}
}  // namespace

ExportCommand::ExportCommand(TfrmSorvel& window, const Services& services, Prompts& prompts,
                             SlideshowSettings* settings)
    : QObject(&window), window_(window), services_(services), prompts_(prompts), settings_(settings) {
    services_.prompts = &prompts_;
    progress_ = std::make_unique<ExportProgress>(services_);
    connect(progress_.get(), &ExportProgress::statusChanged, this,
            [this](const QString& text) { window_.statusPanels[0]->setText(text); });
    connect(progress_.get(), &ExportProgress::exportEnded, this, [this](ExportOutcome) { finishRun(); });
    // Queued: the export may end under the stop question of a close, and a
    // close asked for inside that close would be dropped.
    connect(progress_.get(), &ExportProgress::exitRequested, &window_, &QWidget::close, Qt::QueuedConnection);
    connect(progress_.get(), &ExportProgress::alertRequested, this, [this] { QApplication::alert(&window_); });
    // Pause and Resume follow the encoder; a confirmed stop shows Start again.
    connect(progress_.get(), &ExportProgress::pauseCommandsChanged, this, [this] { window_.refreshCommands(); });
    connect(progress_.get(), &ExportProgress::stopConfirmed, this, [this] { showStartState(true); });
}

void ExportCommand::showStartState(bool start) {
    window_.btnStartConvert->setText(start ? LangToolBarStartConvert : LangToolBarStopConvert);
    window_.btnStartConvert->setToolTip((start ? LangToolBarStartConvert : LangToolBarStopConvert) +
                                        QLatin1Char('\n') + (start ? LangMenuSCHint1 : LangMenuSCHint2));
    window_.menuStartConverter->setText(start ? LangMenuStartConverter : LangMenuStopConverter);
}

bool ExportCommand::askStopForClose() { return progress_->askStopForClose(&window_); }

void ExportCommand::closeCalledOff() { progress_->closeCalledOff(); }

bool ExportCommand::stopForClose() {
    if (!runner_ || !progress_->isRunning()) return false;
    // The close question was the stop question.
    progress_->UserStop = true;
    emit progress_->statusChanged(LangStatusStoped);
    runner_->encoder().stop();
    // The termination event closes the run (outcome Stopped) and the progress
    // window; it comes through the event loop once the encoder has stopped.
    QElapsedTimer waited;
    waited.start();
    while (progress_->isRunning() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 50);
    // Nothing of the job outlives the window (the run's end may have freed it already).
    if (runner_) runner_->setEvents(nullptr);
    runner_.reset();
    control_.reset();
    return true;
}

ExportCommand::~ExportCommand() {
    // The runner stops a job that still runs and waits for it; the progress
    // logic must not hear of it any more.
    if (runner_) runner_->setEvents(nullptr);
    runner_.reset();
}

bool ExportCommand::running() const { return progress_->isRunning(); }
bool ExportCommand::paused() const { return progress_->isRunning() && progress_->isPaused(); }

void ExportCommand::menuPauseClick() { progress_->menuPauseClick(); }
void ExportCommand::menuResumeClick() { progress_->menuResumeClick(); }

void ExportCommand::menuStartConverterClick() {
    if (progress_->isRunning()) {
        progress_->StopConverter(&window_);
        return;
    }
    SorvelLifeCycle& project = window_.project();
    if (settings_) table_.setProfiles(settings_->Profiles);

    ExportState state;
    state.pictures = &project.vsttree;
    state.songs = &project.vsttree1;
    state.table = &table_;
    state.summary = &summary_;
    state.settings = settings_;
    for (int i = 0; i < window_.cbxProfile->count(); ++i) {
        const ProfileItemTexts texts = UpdateProfileItem(table_.cell(10, i));
        state.ProfileItems.append(ProfileItem{texts.Title, texts.Caption});
    }
    state.ProfileIndex = qMax(0, window_.cbxProfile->currentIndex());
    state.Profile = table_.cell(10, state.ProfileIndex);
    state.CurrentDocPath = project.CurrentDocPath;
    state.OutputPath = window_.edtOutput->text();  // checked for writing before the export
    state.Converting = project.Converting;
    state.Extras = moreSettings_.Extras;
    // The lyrics and watermark checks compare with the size of the profile finally chosen.
    outputSizeTexts(state.ProfileIndex, state.OutputWidthText, state.OutputSizeText);

    OutputDialogEnvironment env;
    env.prompts = &prompts_;
    env.profileSelected = [this, &state](int index) {
        window_.cbxProfile->setCurrentIndex(index);
        outputSizeTexts(index, state.OutputWidthText, state.OutputSizeText);
    };
    env.saveProfileIndex = [this](int index) {
        if (settings_) settings_->setProfileIndex(index);
    };
    env.setMainWindowReady = [&project](bool ready) { project.MainWindowReady = ready; };
    env.openMoreSettings = [this, &state](int page) {
        openMoreSettings(page);
        state.Extras = moreSettings_.Extras;
        return state.Extras;
    };
    OutputFrmDialog dialog(&window_, env);

    ExportStartServices startServices;
    startServices.prompts = &prompts_;
    startServices.screen = services_.screen;
    startServices.dialog = &dialog;
    startServices.StopConverter = [this] { progress_->StopConverter(); };
    // The lists are copied here, on the GUI thread; the worker writes the copy.
    startServices.startRecoveryCopy = [this, &project] {
        const ItemListProject settings = projectSettings();
        Recovery::StartRecoveryCopy(project.vsttree, project.vsttree1, &settings, Recovery::defaultFiles(),
                                    packRecoveryFolder, this, recoveryCopyWritten());
    };
    ExportStart command(startServices);
    const ExportStart::Result result = command.menuStartConverterClick(state);
    if (result.outcome != ExportStart::Outcome::Ready) {
        if (const QString status = NotStartedStatus(result.outcome); !status.isEmpty())
            window_.statusPanels[0]->setText(status);
        return;
    }

    // Without the files the user agreed to leave out, when there were any.
    readable_ = state.readable;
    ExportOrder order;
    order.pictures = state.pictures;
    order.songs = state.songs;
    order.table = &table_;
    order.summary = &summary_;
    order.settings = settings_;
    order.ProfileIndex = state.ProfileIndex;
    order.OutputMode = result.plan.OutputMode;
    order.OutputPath = window_.edtOutput->text();
    order.OutputFileName = state.OutputFileName;
    order.Extras = state.Extras;
    order.CurrentDocPath = project.CurrentDocPath;

    ExportRunnerServices runnerServices;
    runnerServices.prompts = &prompts_;
    runnerServices.screen = services_.screen;
    runnerServices.log = [this](const QString& line) { window_.memoLog->appendPlainText(line); };
    // A new previewer for each export; it finds the progress window's page
    // control on each frame, so frames before the window or after it has gone
    // paint nothing.
    auto preview = std::make_unique<PreviewPage>([this]() -> QTabWidget* {
        return progressWindow_ ? progressWindow_->PageControlFPreview : nullptr;
    });
    runnerServices.preview = preview.get();
    runner_ = std::make_unique<ExportRunner>(runnerServices);  // the previous job ends here
    preview_ = std::move(preview);
    if (runner_->prepare(order, result.plan) != ExportRunner::Outcome::Ready) {
        runner_.reset();
        window_.statusPanels[0]->setText(LangStatusNotStarted);
        return;
    }
    startRun();
}

bool ExportCommand::openMoreSettings(int page) {
    SorvelLifeCycle& project = window_.project();
    MoreSettingsEnvironment env;
    env.dialogs = services_.fileDialogs;
    env.settings = settings_;
    env.setModified = [&project] { project.ProjectModified = true; };
    // The watermark is placed on a canvas of the size the selected profile gives.
    if (settings_) table_.setProfiles(settings_->Profiles);
    QString width;
    outputSizeTexts(qMax(0, window_.cbxProfile->currentIndex()), width, env.OutputSizeText);
    QWidget* parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : &window_;
    env.editOverlays = EditCommands::overlayEditor(prompts_, &services_, settings_, parent);
    return TfrmMoreSet::run(moreSettings_, env, page, parent);
}

void FillAdvertisement(ProgressWindowSetup& setup, const WebQueries::AdvertisementState& state, const QUrl& page) {
    setup.hideAdvertisement = state.hide;
    setup.advertisementText = state.text;
    setup.advertisementPicture = state.picture;
    setup.advertisementTag = state.tag;
    setup.advertisementPage = page;
}

void ExportCommand::attachHooks(BasicMainWindowHooks& hooks) {
    WebShellCommands* web = &hooks.web();
    advertisement_ = [web](ProgressWindowSetup& setup) {
        FillAdvertisement(setup, web->advertisement(), web->advertisementPage());
    };
    if (DocumentPackage::DocumentCommands* documents = hooks.documents()) {
        DocumentPackage::DocumentCommands::Environment& env = documents->environment();
        env.project = &documentProject_;
        env.projectToSave = [this] { documentProject_ = projectSettings(); };
        env.projectChanged = [this] { moreSettings_.fromItemList(documentProject_); };
    }
}

void ExportCommand::startRecoveryUpdates() {
    if (recoveryUpdates_) return;
    SorvelLifeCycle& project = window_.project();
    RecoveryAutoSave::Hooks hooks;
    // While a list fills, a document is read or an export runs, the lists are
    // in flux or already copied by the export start.
    hooks.busy = [&project] { return project.Opening || project.Converting; };
    hooks.snapshot = [this, &project] {
        const ItemListProject settings = projectSettings();
        return Recovery::takeSnapshot(project.vsttree, project.vsttree1, &settings);
    };
    hooks.write = [this, &project](Recovery::Snapshot snapshot, QObject* context, TAutoSaveList::Done done) {
        // The restore makes the document of the moment the current one again.
        const bool lists = !snapshot.pictures.isEmpty() || !snapshot.songs.isEmpty();
        if (lists && settings_ && (!settings_->NonNormalExit || settings_->LastFileName != project.CurrentDocPath)) {
            settings_->setNonNormalExit(true);
            settings_->setLastFileName(project.CurrentDocPath);
        }
        TAutoSaveList::Create(std::move(snapshot), Recovery::defaultFiles(), packRecoveryFolder, context,
                              std::move(done));
    };
    recoveryUpdates_ = new RecoveryAutoSave(std::move(hooks), 1000, 2, this);
    recoveryUpdates_->setObjectName(QStringLiteral("recoveryUpdates"));
    connect(recoveryUpdates_, &RecoveryAutoSave::copyWritten, this, recoveryCopyWritten());
    project.stopRecoveryUpdates = [updates = QPointer<RecoveryAutoSave>(recoveryUpdates_)] {
        if (updates) updates->stop();
    };
    recoveryUpdates_->start();
}

TAutoSaveList::Done ExportCommand::recoveryCopyWritten() {
    if (!recoveryNotice_)
        recoveryNotice_ = std::make_unique<RecoveryWriteNotice>(
            Recovery::defaultFiles().lastPad, [this](const QString& message) { prompts_.error(message); });
    return [notice = recoveryNotice_.get()](bool ok, SafeWrite::Failure failure) { notice->copyWritten(ok, failure); };
}

ItemListProject ExportCommand::projectSettings() const {
    // Fields the extras do not hold (profile, ...) stay as the last document had them.
    ItemListProject project = documentProject_;
    moreSettings_.toItemList(project);
    return project;
}

QString ExportCommand::profileOfRow(int row) const {
    // The row as it is now: the encoder settings may have changed it since the last export.
    return settings_ && row >= 0 && row < settings_->Profiles.size() ? settings_->Profiles.at(row).current
                                                                      : table_.cell(10, row);
}

void ExportCommand::outputSizeTexts(int row, QString& width, QString& size) const {
    PrimaryScreenInfo primary;
    ScreenInfo* screen = services_.screen ? services_.screen : &primary;
    GetOutputFrameWidth(profileOfRow(row), window_.project().vsttree, screen->availableSize(), width, size);
}

QSize ExportCommand::exportCanvas(int row) const {
    PrimaryScreenInfo primary;
    ScreenInfo* screen = services_.screen ? services_.screen : &primary;
    // The reference picture as the export start finds it; no clip is opened.
    ExportSummary summary;
    GetPictruePara(window_.project().vsttree, summary, {});
    return ExportCanvasSize(profileOfRow(row), QSize(summary.ImageWidth, summary.ImageHeight), screen->availableSize());
}

void ExportCommand::startRun() {
    SorvelLifeCycle& project = window_.project();
    control_ = std::make_unique<RunnerControl>(*runner_);
    runner_->setEvents(progress_.get());
    progress_->begin(*control_, runner_->outputLength(), settings_ ? settings_->AfterDoneIndex : 1,
                     window_.edtOutput->text());
    progress_->setOutputFile(runner_->jobState().LOutFileName);
    project.Converting = true;
    showStartState(false);
    window_.UpdateStatus(0);

    ProgressWindowSetup setup;
    setup.TimeLength = runner_->outputLength();
    if (advertisement_)
        advertisement_(setup);
    else
        setup.hideAdvertisement = true;  // no download to show
    setup.owner = &window_;
    ProgressWindowHooks hooks;
    hooks.setMainWindowReady = [&project](bool ready) { project.MainWindowReady = ready; };
    hooks.setMainWindowEnabled = [this](bool enabled) { window_.setEnabled(enabled); };
    progressWindow_ = new TPregressFrm(*progress_, *services_.opener, setup, hooks);
    // The preview area takes the shape of the output frame, so a wide export is not cropped.
    const ExportPlan& plan = runner_->plan();
    if (plan.FFrameWidth > 0 && plan.FFrameHeight > 0) progressWindow_->layoutPanel2(plan.FFrameWidth, plan.FFrameHeight);
    window_.progressWindow = progressWindow_;
    window_.setEnabled(false);
    progressWindow_->show();
}

void ExportCommand::finishRun() {
    window_.project().Converting = false;
    showStartState(true);
    window_.setEnabled(true);
    window_.UpdateStatus(0);
    // The encoder has ended: the job can go once the queued events are out.
    if (runner_) runner_->setEvents(nullptr);
    QMetaObject::invokeMethod(this, [this] {
        if (!progress_->isRunning()) {
            control_.reset();
            runner_.reset();
        }
    }, Qt::QueuedConnection);
}
