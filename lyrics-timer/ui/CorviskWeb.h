#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>

#include "common/ShellIntegration.h"
#include "common/WebQueries.h"
#include "platform/base/Services.h"

class QAction;
class QNetworkAccessManager;

// Corvisk's web and desktop commands: the update check (automatically a
// second after start, and from the More menu), the home page, help, the
// advertisement page and its clicks, the first-run notice and the .aks file
// type. Pages are opened through the services' opener, lower-cased.
class CorviskWeb : public QObject {
    Q_OBJECT
public:
    // machine: the machine value of the queries (computed once by the window).
    CorviskWeb(const Services& services, QString machine, QObject* parent = nullptr);
    ~CorviskWeb() override;

    void attach(QAction* checkForUpdates, QAction* homePage);
    void setTimeoutMs(int ms);

    // Off until the window starts it (only when not started by Zandrel).
    QTimer TimerUpdate;
    void TimerUpdateTimer();
    void popMenuCheckforupdatesClick();
    void UpdateCheckDone(bool ok, const QByteArray& body, bool manual);
    bool checkRunning() const;

    void popMenuHomePageClick();
    void btnHelpClick();
    // A page the user asked for (a click on a link or an advertisement): when
    // no browser can be started the user is told, with the address.
    void openPage(const QUrl& page);
    void ImageADClick();
    void LabelAdClick();

    // First activation: the install notice on the first run (registryPath
    // holds the marker; empty: no marker is kept and nothing is opened), then
    // the advertisement page.
    void FormActivate(const QString& registryPath);
    void loadAdvertisement();
    bool advertisementRunning() const { return adRunning_; }

    // The .aks type with the language's description, when its template lies
    // beside the program (paths.dataHome empty: nothing is written).
    static ShellIntegration::AssociationResult RegisterAksFileType(const ShellIntegration::AssociationPaths& paths);

    QString machine() const { return machine_; }

signals:
    // The advertisement page arrived with a title naming the maker.
    void advertisementAccepted(const QString& html);

private:
    QUrl base() const;
    Prompts* prompts() const { return services_.prompts; }

    Services services_;
    QString machine_;
    std::unique_ptr<QNetworkAccessManager> network_;
    std::unique_ptr<WebQueries::UpdateCheck> check_;
    QPointer<QAction> checkItem_;
    QPointer<QAction> homeItem_;
    int timerTag_ = 0;  // 1 while an automatic check runs
    int timeoutMs_ = WebQueries::kTimeoutMs;
    bool adRunning_ = false;
};
