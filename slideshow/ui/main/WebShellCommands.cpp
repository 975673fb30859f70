#include "slideshow/ui/main/WebShellCommands.h"

#include "platform/base/AppPaths.h"
#include "platform/base/SafeWrite.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/Settings.h"
#include "slideshow/ui/dialogs/ShareFrm.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCheckBox>
#include <QNetworkAccessManager>

namespace {

// The shipped icons are a few KiB; anything larger is not ours.
constexpr qint64 kMaxIconBytes = 4 * 1024 * 1024;

// Used when the program gives no prompts: nothing is shown.
class NoPrompts : public Prompts {
public:
    // Shows nothing and answers Ok to every question, so any caller that acts on Ok goes ahead.
    Answer show(const QString&, Icon, Buttons) override { return Answer::Ok; }
};

}  // namespace

// network_ is declared before check_, so it exists when check_ takes its reference. The timer is
// only set up here; starting it is left to the caller.
WebShellCommands::WebShellCommands(const Services& services, SlideshowSettings* settings, QObject* parent)
    : QObject(parent),
      services_(services),
      settings_(settings),
      network_(std::make_unique<QNetworkAccessManager>()),
      check_(std::make_unique<WebQueries::UpdateCheck>(*network_)) {
    TimerUpdate.setInterval(1000);
    connect(&TimerUpdate, &QTimer::timeout, this, &WebShellCommands::TimerUpdateTimer);
    connect(check_.get(), &WebQueries::UpdateCheck::finished, this, &WebShellCommands::UpdateCheckDone);
}

WebShellCommands::~WebShellCommands() = default;

// The items are held in QPointer fields, so an action deleted later reads as null and the enable
// and status-tip calls skip it.
void WebShellCommands::attach(QAction* checkForUpdates, QAction* homepage) {
    menuCheckforupdates_ = checkForUpdates;
    menuHomepage_ = homepage;
    if (checkForUpdates)
        connect(checkForUpdates, &QAction::triggered, this, &WebShellCommands::menuCheckforupdatesClick);
    if (homepage) connect(homepage, &QAction::triggered, this, &WebShellCommands::menuHomepageClick);
}

// Stores the items without connecting them, for a caller that wires the triggers itself.
void WebShellCommands::setMenuItems(QAction* checkForUpdates, QAction* homepage) {
    menuCheckforupdates_ = checkForUpdates;
    menuHomepage_ = homepage;
}

void WebShellCommands::setUpdateTimeoutMs(int ms) { check_->setTimeoutMs(ms); }

QUrl WebShellCommands::base() const { return WebQueries::baseUrl(services_.web); }

// The silent prompts are created on the first need and reused after that.
Prompts& WebShellCommands::prompts() {
    if (services_.prompts) return *services_.prompts;
    if (!silentPrompts_) silentPrompts_ = std::make_unique<NoPrompts>();
    return *silentPrompts_;
}

bool WebShellCommands::checkRunning() const { return check_->running(); }

// Stopping the timer makes it fire once. Tag 1 makes the following start pass manual as false.
void WebShellCommands::TimerUpdateTimer() {
    TimerUpdate.stop();
    timerTag_ = 1;
    menuCheckforupdatesClick();
}

// A second click while a check runs does nothing. The item stays disabled until UpdateCheckDone
// enables it again.
void WebShellCommands::menuCheckforupdatesClick() {
    if (check_->running()) return;
    if (menuCheckforupdates_) menuCheckforupdates_->setEnabled(false);
    TimerUpdate.stop();
    check_->start(WebQueries::zandrelUpdateQuery(base(), WebQueries::osVersionText()), timerTag_ == 0);
}

// Without settings the automatic check counts as on. timerTag_ goes back to 0 here, so the next
// menu click is treated as manual.
void WebShellCommands::UpdateCheckDone(bool ok, const QByteArray& body, bool manual) {
    if (menuCheckforupdates_) menuCheckforupdates_->setEnabled(true);
    const bool autoUpdate = settings_ ? settings_->AutoUpdateChecked : true;
    const WebQueries::UpdateDecision decision = WebQueries::decideUpdate(ok, body, manual, autoUpdate);
    if (decision.replaceLink) {
        homepageLink_ = decision.reply.link;
        if (menuHomepage_) menuHomepage_->setStatusTip(homepageLink_);
    }
    timerTag_ = 0;
    using M = WebQueries::UpdateMessage;
    switch (decision.message) {
    case M::NewVersion:
        prompts().show(LangDialogFindNewVer, Prompts::Icon::Information, Prompts::Buttons::Ok);
        break;
    case M::Latest:
        prompts().show(LangDialogLastVer, Prompts::Icon::Information, Prompts::Buttons::Ok);
        break;
    case M::ConnectError:
        prompts().error(LangDialogConnectErr);
        break;
    case M::None:
        break;
    }
    // After a check the user started, the page counts as asked for.
    if (decision.openHomepage) openHomepage(manual);
}

void WebShellCommands::readProxySettings() { proxy_ = WebQueries::systemProxy(); }

// The downloader is built and connected on the first call only. Later calls reuse it with the
// proxy current at that time. root keeps base's scheme and host, with the path replaced by "/".
void WebShellCommands::startAdvertisement() {
    if (!advertisement_) {
        advertisement_ = std::make_unique<WebQueries::AdvertisementDownload>(*network_, AppPaths::cacheDir());
        connect(advertisement_.get(), &WebQueries::AdvertisementDownload::finished, this,
                &WebShellCommands::advertisementReady);
    }
    advertisement_->setPictureProxy(proxy_);
    QUrl root = base();
    root.setPath(QStringLiteral("/"));
    advertisement_->start(WebQueries::advertisementReplyQuery(base(), WebQueries::osVersionText()), root);
}

// Before the first start, this returns the empty default state.
const WebQueries::AdvertisementState& WebShellCommands::advertisement() const {
    return advertisement_ ? advertisement_->state() : noAdvertisement_;
}

QUrl WebShellCommands::advertisementPage() const {
    return WebQueries::advertisementPage(base(), WebQueries::osVersionText());
}

bool WebShellCommands::isFirstRun(const QString& registryPath) {
    return ShellIntegration::IsFirstRun(ShellIntegration::zandrelMarker(), registryPath);
}

void WebShellCommands::openInstallNotice() {
    if (services_.opener) services_.opener->openUrl(WebQueries::zandrelInstallNotice(base(), WebQueries::osVersionText()));
}

// After the association message, each size folder under the shipped icons/hicolor is visited. For
// "48x48", "48x48/apps/zandrel.png" is copied into the user's icons/hicolor tree. A copy is
// skipped when the source is missing, when the target already has the same byte size, or when the
// source opens at more than kMaxIconBytes.
void WebShellCommands::registerAssociations(const ShellIntegration::AssociationPaths& paths) {
    const ShellIntegration::AssociationResult registered = ShellIntegration::RegisterFileTypes(paths, services_.launcher);
    // One message for all the files, so that a full disk is told once per start.
    const QString failed = ShellIntegration::failureMessage(registered, Language::writeFailureTexts());
    if (!failed.isEmpty()) prompts().error(failed);
    // The icon the desktop entry names, from beside the program into the user's icon theme.
    if (paths.dataHome.isEmpty()) return;
    const QDir shipped(AppPaths::programFile(QStringLiteral("icons/hicolor")));
    for (const QString& size : shipped.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString relative = size + QStringLiteral("/apps/zandrel.png");
        const QString from = shipped.filePath(relative);
        const QString to = QDir(paths.dataHome).filePath(QStringLiteral("icons/hicolor/") + relative);
        if (!QFileInfo::exists(from) || (QFileInfo::exists(to) && QFileInfo(to).size() == QFileInfo(from).size()))
            continue;
        QFile icon(from);
        if (!icon.open(QIODevice::ReadOnly) || icon.size() > kMaxIconBytes) continue;
        QDir().mkpath(QFileInfo(to).absolutePath());
        SafeWrite::writeFile(to, icon.readAll());  // a missing icon only looks plain
    }
}

// Local pages at help/index.html are preferred and opened as a file URL. Only when they are absent
// does openHelp search the program folder.
void WebShellCommands::menuHelpContentClick() {
    if (!services_.opener) return;
    // Our help: HTML pages beside the program, opened in the browser.
    const QString pages = QDir(AppPaths::programDir()).filePath(QStringLiteral("help/index.html"));
    if (QFileInfo::exists(pages)) {
        ShellIntegration::openPage(QUrl::fromLocalFile(pages), *services_.opener, &prompts(), LangDialogNoBrowser);
        return;
    }
    ShellIntegration::openHelp(AppPaths::programDir(), *services_.opener, prompts(), LangDialogNotFindHelpFile);
}

void WebShellCommands::menuHomepageClick() { openHomepage(true); }

// A stored reply link, lowercased, wins over the product page. An asked-for page goes through
// openPage, which can report a missing browser; otherwise the page opens silently.
void WebShellCommands::openHomepage(bool asked) {
    if (!services_.opener) return;
    const QUrl page = homepageLink_.isEmpty() ? WebQueries::productPage(base(), WebQueries::kZandrelProduct)
                                              : QUrl(homepageLink_.toLower());
    if (asked)
        ShellIntegration::openPage(page, *services_.opener, &prompts(), LangDialogNoBrowser);
    else
        services_.opener->openUrl(page);
}

void WebShellCommands::popupOpenFileLocationClick(const QString& file) {
    if (services_.opener) ShellIntegration::openFileLocation(file, *services_.opener);
}

// The caller owns the returned dialog. btnShareClick deletes it after exec.
TfrmShare* WebShellCommands::createShareDialog(QWidget* parent, const QString& title) {
    auto* dialog = new TfrmShare(*services_.opener, &prompts(), base(), WebQueries::kZandrelProduct, parent);
    dialog->setWindowTitle(title + QStringLiteral(" - 共有"));
    dialog->chbNoShowAgain->hide();
    return dialog;
}

// Returns before building the dialog when no opener exists, since the dialog is given the opener.
void WebShellCommands::btnShareClick(QWidget* parent, const QString& title) {
    if (!services_.opener) return;
    TfrmShare* dialog = createShareDialog(parent, title);
    dialog->exec();
    delete dialog;
}
