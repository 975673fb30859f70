/*
 * Drives the update check, page opening, first-run notice and advertisement download over a
 * network manager of its own. The constructor wires the one-second TimerUpdate to an automatic
 * check and the check's finished signal to UpdateCheckDone. timerTag_ is 1 between the timer's
 * check and its reply, which tells an automatic check from a menu click. Results go through the
 * services' prompts, and pages open through the services' opener when one is set.
 */
#include "lyrics-timer/ui/CorviskWeb.h"

#include <QAction>
#include <QNetworkAccessManager>

#include "lyrics-timer/ui/LyricsLanguage.h"

CorviskWeb::CorviskWeb(const Services& services, QString machine, QObject* parent)
    : QObject(parent),
      services_(services),
      machine_(std::move(machine)),
      network_(std::make_unique<QNetworkAccessManager>()),
      check_(std::make_unique<WebQueries::UpdateCheck>(*network_)) {
    TimerUpdate.setInterval(1000);
    connect(&TimerUpdate, &QTimer::timeout, this, &CorviskWeb::TimerUpdateTimer);
    connect(check_.get(), &WebQueries::UpdateCheck::finished, this, &CorviskWeb::UpdateCheckDone);
}

CorviskWeb::~CorviskWeb() = default;

void CorviskWeb::attach(QAction* checkForUpdates, QAction* homePage) {
    checkItem_ = checkForUpdates;
    homeItem_ = homePage;
    // Either action may be null; it is then left unconnected, and the later checks on checkItem_
    // and homeItem_ skip it.
    if (checkForUpdates)
        connect(checkForUpdates, &QAction::triggered, this, &CorviskWeb::popMenuCheckforupdatesClick);
    if (homePage) connect(homePage, &QAction::triggered, this, &CorviskWeb::popMenuHomePageClick);
}

void CorviskWeb::setTimeoutMs(int ms) {
    timeoutMs_ = ms;
    // The same value goes to the update check and, through timeoutMs_, to later advertisement
    // fetches.
    check_->setTimeoutMs(ms);
}

QUrl CorviskWeb::base() const { return WebQueries::baseUrl(services_.web); }

bool CorviskWeb::checkRunning() const { return check_->running(); }

void CorviskWeb::TimerUpdateTimer() {
    // Stopping makes the timer fire once; the tag marks the check as automatic, so start gets
    // false as its last argument.
    TimerUpdate.stop();
    timerTag_ = 1;
    popMenuCheckforupdatesClick();
}

void CorviskWeb::popMenuCheckforupdatesClick() {
    if (check_->running()) return;
    if (checkItem_) checkItem_->setEnabled(false);
    // A check started from the menu also cancels a pending automatic one.
    TimerUpdate.stop();
    check_->start(WebQueries::corviskUpdateQuery(base(), machine_), timerTag_ == 0);
}

void CorviskWeb::UpdateCheckDone(bool ok, const QByteArray& body, bool manual) {
    if (checkItem_) checkItem_->setEnabled(true);
    // Reset here so the next menu click counts as manual again.
    timerTag_ = 0;
    // A newer version is always announced, and the home page is Corvisk's own
    // product page rather than the reply's link.
    const WebQueries::UpdateDecision decision = WebQueries::decideUpdate(ok, body, manual, true);
    if (homeItem_ && decision.replaceLink) homeItem_->setStatusTip(decision.reply.link);
    if (prompts()) {
        using M = WebQueries::UpdateMessage;
        switch (decision.message) {
        case M::NewVersion:
            prompts()->show(LangDialogFindNewVer, Prompts::Icon::Information, Prompts::Buttons::Ok);
            break;
        case M::Latest: prompts()->show(LangDialogLastVer, Prompts::Icon::Information, Prompts::Buttons::Ok); break;
        case M::ConnectError: prompts()->error(LangDialogConnectErr); break;
        case M::None: break;
        }
    }
    // After a check the user started, the page counts as asked for.
    if (decision.message == WebQueries::UpdateMessage::NewVersion) {
        const QUrl page = WebQueries::productPage(base(), WebQueries::kCorviskProduct);
        // A manual check opens the page through openPage, which reports a missing browser; an
        // automatic one calls the opener directly, so that is not reported.
        if (manual)
            openPage(page);
        else if (services_.opener)
            services_.opener->openUrl(page);
    }
}

void CorviskWeb::openPage(const QUrl& page) {
    // Without an opener nothing happens and no prompt is shown.
    if (services_.opener) ShellIntegration::openPage(page, *services_.opener, prompts(), LangDialogNoBrowser);
}

void CorviskWeb::popMenuHomePageClick() { openPage(WebQueries::productPage(base(), WebQueries::kCorviskProduct)); }

void CorviskWeb::btnHelpClick() {
    // The address has no scheme; the browser is given the web address it means.
    openPage(QUrl(QStringLiteral("http://") + WebQueries::corviskHelpAddress(base())));
}

void CorviskWeb::ImageADClick() { openPage(WebQueries::corviskAdvertisementTarget(base(), 0)); }

void CorviskWeb::LabelAdClick() { openPage(WebQueries::corviskAdvertisementTarget(base(), 1)); }

void CorviskWeb::FormActivate(const QString& registryPath) {
    // The notice needs a non-empty registryPath, a first run by the marker and an opener; the
    // advertisement is loaded in every case.
    if (!registryPath.isEmpty() &&
        ShellIntegration::IsFirstRun(ShellIntegration::corviskMarker(), registryPath) && services_.opener)
        services_.opener->openUrl(WebQueries::corviskInstallNotice(base(), machine_));
    loadAdvertisement();
}

void CorviskWeb::loadAdvertisement() {
    // One request at a time; adRunning_ is cleared only in the reply callback.
    if (adRunning_) return;
    adRunning_ = true;
    WebQueries::FetchOptions options;
    options.timeoutMs = timeoutMs_;
    // The reply can arrive after this object is gone; the guarded pointer lets the callback return
    // early then.
    QPointer<CorviskWeb> self(this);
    WebQueries::get(*network_, WebQueries::corviskAdvertisementPage(base()), options,
                    [self](bool ok, const QByteArray& body) {
                        if (!self) return;
                        self->adRunning_ = false;
                        // Anything but the maker's page (an error page of a
                        // proxy, say) leaves the fallback picture.
                        if (ok && WebQueries::advertisementTitleAccepted(WebQueries::htmlTitle(body)))
                            emit self->advertisementAccepted(QString::fromUtf8(body));
                    });
}

ShellIntegration::AssociationResult CorviskWeb::RegisterAksFileType(const ShellIntegration::AssociationPaths& paths) {
    return ShellIntegration::RegisterAksFileType(paths, LangMainExtDescription);
}
