#pragma once
#include "common/ShellIntegration.h"
#include "common/WebQueries.h"
#include "platform/base/Services.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>

class QAction;
class QNetworkAccessManager;
class QWidget;
class SlideshowSettings;
class TfrmShare;

// Zandrel's web and desktop commands: the update check (automatic after start
// and from the Help menu), the advertisement for the progress window, the
// install notice, file associations, help, home page, the file location and
// the share dialog.
class WebShellCommands : public QObject {
    Q_OBJECT
public:
    // settings may be null (AutoUpdate then counts as on).
    WebShellCommands(const Services& services, SlideshowSettings* settings, QObject* parent = nullptr);
    ~WebShellCommands() override;

    // The Help menu's items; any may be null.
    void attach(QAction* checkForUpdates, QAction* homepage);
    // The same items when the caller connects them itself.
    void setMenuItems(QAction* checkForUpdates, QAction* homepage);
    void setUpdateTimeoutMs(int ms);

    QTimer TimerUpdate;

    // Update check
    void menuCheckforupdatesClick();
    void TimerUpdateTimer();
    void UpdateCheckDone(bool ok, const QByteArray& body, bool manual);
    bool checkRunning() const;
    // The download link of the last update reply (the home page's hint).
    QString homepageLink() const { return homepageLink_; }

    // Advertisement; its picture goes through the system's proxy when one is set.
    void readProxySettings();
    void setProxy(const QNetworkProxy& proxy) { proxy_ = proxy; }
    void startAdvertisement();
    const WebQueries::AdvertisementState& advertisement() const;
    QUrl advertisementPage() const;

    // Shell
    bool isFirstRun(const QString& registryPath = ShellIntegration::registryFile());
    void openInstallNotice();
    void registerAssociations(const ShellIntegration::AssociationPaths& paths = ShellIntegration::defaultPaths());
    void menuHelpContentClick();
    void menuHomepageClick();
    void popupOpenFileLocationClick(const QString& file);

    // The share command: the dialog titled title + " - 共有" without its check box.
    TfrmShare* createShareDialog(QWidget* parent, const QString& title);
    void btnShareClick(QWidget* parent, const QString& title);

signals:
    void advertisementReady();

private:
    QUrl base() const;
    // asked: the user wants the page, and hears when no browser can show it.
    void openHomepage(bool asked);
    Prompts& prompts();

    Services services_;
    SlideshowSettings* settings_;
    std::unique_ptr<Prompts> silentPrompts_;
    std::unique_ptr<QNetworkAccessManager> network_;
    std::unique_ptr<WebQueries::UpdateCheck> check_;
    std::unique_ptr<WebQueries::AdvertisementDownload> advertisement_;
    WebQueries::AdvertisementState noAdvertisement_;
    QPointer<QAction> menuCheckforupdates_;
    QPointer<QAction> menuHomepage_;
    QString homepageLink_;
    QNetworkProxy proxy_{QNetworkProxy::NoProxy};
    int timerTag_ = 0;  // 1 while an automatic check runs
};
