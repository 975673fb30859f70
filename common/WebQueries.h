#pragma once
#include <QByteArray>
#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/base/SafeWrite.h"

class QNetworkAccessManager;
class QNetworkReply;
class WebService;

// The pages of the maker's web service that both programs ask or open, the
// replies they read and the small HTTP fetches behind them. Replies come from
// the network: every size is capped and every part is checked before use.
namespace WebQueries {

inline constexpr int kZandrelProduct = 202;
inline constexpr int kCorviskProduct = 210;
inline constexpr int kDistributor = 0;
inline constexpr int kVersion = 20131102;        // build date, yyyymmdd
inline constexpr int kNewVersionFrom = 20131103;  // a reply date from here on is newer
// Zandrel's machine value.
inline constexpr const char* kInstallWord = "qolvirnsetup";
inline constexpr const char* kDefaultBase = "http://www.tavorin.example/";

inline constexpr int kTimeoutMs = 30000;
inline constexpr qint64 kMaxReplyBytes = 64 * 1024;
inline constexpr qint64 kMaxPictureBytes = 8 * 1024 * 1024;

using Params = std::vector<std::pair<QString, QString>>;

// The service's base address, or kDefaultBase without a service.
QUrl baseUrl(WebService* service);
// "major.minor" of the running kernel, standing in for the system version.
QString osVersionText();

// scheme://host/ + path + "?" + key=value joined by "&" (no "?" without parameters).
QString pageText(const QUrl& base, const QString& path, const Params& params);

// The queries, as built (callers that open them in the browser lower-case as
// the table of pages says).
QUrl zandrelUpdateQuery(const QUrl& base, const QString& os);
QUrl corviskUpdateQuery(const QUrl& base, const QString& machine);
QUrl advertisementReplyQuery(const QUrl& base, const QString& os);
QUrl advertisementPage(const QUrl& base, const QString& os);
// Lower-cased up to the machine parameter.
QUrl zandrelInstallNotice(const QUrl& base, const QString& os);
// Lower-cased as a whole.
QUrl corviskInstallNotice(const QUrl& base, const QString& machine);
QUrl shareUrl(const QUrl& base, int product, int button);
QUrl framePage(const QUrl& base);
QUrl productPage(const QUrl& base, int product);
QUrl corviskAdvertisementPage(const QUrl& base);
// The product pages that Corvisk's advertisement picture (0) and the text
// beside it (1) open; lower case.
QUrl corviskAdvertisementTarget(const QUrl& base, int which);
// The text of a page's <title>, empty without one.
QString htmlTitle(const QByteArray& html);
// Corvisk's help: host and path without scheme, lower case.
QString corviskHelpAddress(const QUrl& base);
// Corvisk shows its embedded advertisement page only when the loaded page's
// title names the maker.
bool advertisementTitleAccepted(const QString& title);

// --- machine value of Corvisk ----------------------------------------------

// The disk serial as the machine value: blanks and "-" removed, the last 12
// characters, or (shorter) the first 12 of the serial written twice; upper
// case. "ERROR" when it is shorter than 12 characters or holds anything but
// A-Z and 0-9.
QString machineCodeFromDiskSerial(const QString& serial);
// The first network card's permanent address as 12 upper-case hex digits
// (sysRoot: "/sys", tests give a folder); kFallbackMachine without one.
inline constexpr const char* kFallbackMachine = "VXQ7K2M9TB4R";
QString NetworkCardCode(const QString& sysRoot = QStringLiteral("/sys"));
// The serial of the first disk, "ERROR" unless it can be read.
QString DiskSerialNumber(const QString& sysRoot = QStringLiteral("/sys"));
// 12 characters A-Z and 0-9: from the disk, else the network card, else the fallback.
QString MachineCode(const QString& sysRoot = QStringLiteral("/sys"));

// --- update reply --------------------------------------------------------

struct UpdateReply {
    bool readable = false;  // characters 3 to 10 are eight decimal digits
    int date = 0;
    // The download page after "&u=", only when it is an http(s) address:
    // the home-page command opens it in the browser.
    QString link;
};
UpdateReply parseUpdateReply(const QByteArray& body);

enum class UpdateMessage { None, NewVersion, Latest, ConnectError };
struct UpdateDecision {
    UpdateMessage message = UpdateMessage::None;
    bool openHomepage = false;
    bool replaceLink = false;  // the home page's link becomes reply.link
    UpdateReply reply;
};
// ok: the request succeeded with body. announceAutomatic: whether an automatic
// check announces a newer version (Zandrel's AutoUpdate option; always for Corvisk).
UpdateDecision decideUpdate(bool ok, const QByteArray& body, bool manual, bool announceAutomatic);

// --- advertisement reply -------------------------------------------------

inline const QString kNoAdvertisement = QStringLiteral("不显示");

struct AdvertisementReply {
    bool ok = false;  // began with "|OK|"
    QString text;
    QString pictureUrl;
};
AdvertisementReply parseAdvertisementReply(const QByteArray& body);

// The local name of a picture: the part of its address after the last "/",
// without query or fragment; empty when that cannot name a file in one folder.
QString pictureFileName(const QString& pictureUrl);
// 101 for a GIF animation, else 100.
int pictureTag(const QString& fileName);

// --- fetching ------------------------------------------------------------

struct FetchOptions {
    int timeoutMs = kTimeoutMs;
    qint64 maxBytes = kMaxReplyBytes;
    QByteArray userAgent;
    QUrl referer;
};
// The proxy the system names for web addresses (http_proxy and no_proxy of
// the environment); NoProxy when none.
QNetworkProxy systemProxy();

// GET url; done(ok, body) runs once on the manager's thread. A transfer
// error, an HTTP status other than 2xx, a time-out or a body over maxBytes is
// a failure with an empty body. Only http and https addresses are fetched.
QNetworkReply* get(QNetworkAccessManager& manager, const QUrl& url, const FetchOptions& options,
                   std::function<void(bool, QByteArray)> done);

// The update check: one request at a time.
class UpdateCheck : public QObject {
    Q_OBJECT
public:
    explicit UpdateCheck(QNetworkAccessManager& manager, QObject* parent = nullptr);
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }
    // False (and nothing sent) while a check is running.
    bool start(const QUrl& query, bool manual);
    bool running() const { return running_; }

signals:
    void finished(bool ok, const QByteArray& body, bool manual);

private:
    QNetworkAccessManager& manager_;
    int timeoutMs_ = kTimeoutMs;
    bool running_ = false;
};

// What the progress window shows as advertisement.
struct AdvertisementState {
    bool hide = false;   // the reply asked for no advertisement at all
    QString text;        // caption of the recommendation group
    QString picture;     // the downloaded picture
    int tag = -1;        // -1 nothing, 100 a still picture, 101 a GIF animation
};

// Fetches the advertisement reply and, unless it is there already, its
// picture into folder.
class AdvertisementDownload : public QObject {
    Q_OBJECT
public:
    AdvertisementDownload(QNetworkAccessManager& manager, QString folder, QObject* parent = nullptr);
    ~AdvertisementDownload() override;
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }
    // The picture (not the reply) goes through this proxy unless it is NoProxy.
    void setPictureProxy(const QNetworkProxy& proxy) { pictureProxy_ = proxy; }
    // referer: the root page of the web service.
    void start(const QUrl& replyQuery, const QUrl& referer);
    const AdvertisementState& state() const { return state_; }
    bool running() const { return running_; }
    // The picture's write, when the last download got that far.
    const SafeWrite::Result& lastWrite() const { return lastWrite_; }

signals:
    void finished();

private:
    void replyArrived(bool ok, const QByteArray& body);
    void pictureArrived(bool ok, const QByteArray& body, const QString& file);
    void finish(bool downloaded, const QString& file);

    QNetworkAccessManager& manager_;
    std::unique_ptr<QNetworkAccessManager> proxied_;
    QNetworkProxy pictureProxy_{QNetworkProxy::NoProxy};
    QString folder_;
    int timeoutMs_ = kTimeoutMs;
    QUrl referer_;
    bool running_ = false;
    bool alive_ = true;
    AdvertisementState state_;
    SafeWrite::Result lastWrite_;
};

}  // namespace WebQueries
