/*
 * Builds the web service's query and page addresses from a base address, derives the machine value
 * from a disk serial or network card under a sysfs root, parses update and advertisement replies,
 * and fetches over HTTP with size and status checks. get is the single fetch path. UpdateCheck
 * passes its raw reply on through its finished signal, and decideUpdate judges such a reply.
 * AdvertisementDownload chains two gets, first the reply and then its picture, parsing in between
 * and caching the picture by file name in its folder. Both classes clear running_ before emitting
 * finished, so a slot may start the next run.
 */
#include "common/WebQueries.h"

#include "platform/base/Services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSysInfo>
#include <memory>

namespace WebQueries {

namespace {

QString num(int v) { return QString::number(v); }

// True only for a valid http or https address with a host, with the scheme compared
// case-insensitively. get and the update link both pass through it, so file:, ftp: or host-less
// addresses are never fetched or kept.
bool isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

}  // namespace

// A service whose address is invalid or empty falls back to kDefaultBase, just as a null service
// does.
QUrl baseUrl(WebService* service) {
    if (service) {
        const QUrl url = service->baseUrl();
        if (url.isValid() && !url.isEmpty()) return url;
    }
    return QUrl(QString::fromLatin1(kDefaultBase));
}

// Takes the first two dot-separated kernel numbers, e.g. "5.15.0-91-generic" yields "5.15". Fewer
// than two parts, or a non-numeric major, gives "0.0".
QString osVersionText() {
    const QStringList parts = QSysInfo::kernelVersion().split(u'.');
    if (parts.size() >= 2) {
        bool okMajor = false;
        bool okMinor = false;
        const int major = parts[0].toInt(&okMajor);
        // "6.1.0-13-amd64": the minor number ends at the first non-digit
        QString minorText;
        for (QChar c : parts[1]) {
            if (!c.isDigit()) break;
            minorText += c;
        }
        const int minor = minorText.toInt(&okMinor);
        if (okMajor && okMinor) return num(major) + u'.' + num(minor);
    }
    return QStringLiteral("0.0");
}

QString pageText(const QUrl& base, const QString& path, const Params& params) {
    QString text = base.toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
    if (!text.endsWith(u'/')) text += u'/';
    text += path;
    QStringList pairs;
    for (const auto& [key, value] : params) pairs.append(key + u'=' + value);
    if (!pairs.isEmpty()) text += u'?' + pairs.join(u'&');
    return text;
}

namespace {

QString machineWord() { return QString::fromLatin1(kInstallWord); }

}  // namespace

QUrl zandrelUpdateQuery(const QUrl& base, const QString& os) {
    return QUrl(pageText(base, QStringLiteral("update/newver.php"),
                         {{"id", num(kZandrelProduct)},
                          {"aid", num(kDistributor)},
                          {"machine", machineWord()},
                          {"ver", num(kVersion)},
                          {"os", os},
                          {"refer", "client"}}));
}

// Same page as the Zandrel query, but with the caller's machine value and the parameters in a
// different order, refer before ver.
QUrl corviskUpdateQuery(const QUrl& base, const QString& machine) {
    return QUrl(pageText(base, QStringLiteral("update/newver.php"),
                         {{"id", num(kCorviskProduct)},
                          {"aid", num(kDistributor)},
                          {"machine", machine},
                          {"refer", "client"},
                          {"ver", num(kVersion)}}));
}

QUrl advertisementReplyQuery(const QUrl& base, const QString& os) {
    return QUrl(pageText(base, QStringLiteral("myad/product.php"),
                         {{"soid", num(kZandrelProduct)},
                          {"aid", num(kDistributor)},
                          {"machine", machineWord()},
                          {"ver", num(kVersion)},
                          {"os", os}}));
}

QUrl advertisementPage(const QUrl& base, const QString& os) {
    return QUrl(pageText(base, QStringLiteral("myad/index.php"),
                         {{"soid", num(kZandrelProduct)},
                          {"aid", num(kDistributor)},
                          {"machine", machineWord()},
                          {"ver", num(kVersion)},
                          {"os", os},
                          {"refer", "sorvelprogress"}}));
}

// Only the part built by pageText is lower-cased. The machine word, version and os are appended
// after it as given, joined with "&" because the head already carries "?id=...&aid=...".
QUrl zandrelInstallNotice(const QUrl& base, const QString& os) {
    const QString head =
        pageText(base, QStringLiteral("install/"), {{"id", num(kZandrelProduct)}, {"aid", num(kDistributor)}})
            .toLower();
    return QUrl(head + QStringLiteral("&machine=") + machineWord() + QStringLiteral("&ver=") + num(kVersion) + QStringLiteral("&os=") + os);
}

// Lower-casing the whole text also lower-cases the machine value, which MachineCode produces in
// upper case.
QUrl corviskInstallNotice(const QUrl& base, const QString& machine) {
    return QUrl(pageText(base, QStringLiteral("install/"),
                         {{"id", num(kCorviskProduct)}, {"aid", num(kDistributor)}, {"machine", machine}})
                    .toLower());
}

QUrl shareUrl(const QUrl& base, int product, int button) {
    return QUrl(pageText(base, QStringLiteral("share/go.php"), {{"sid", num(product)}, {"id", num(button)}}).toLower());
}

QUrl framePage(const QUrl& base) {
    return QUrl(pageText(base, QStringLiteral("Frame/index.php"), {{"id", num(kZandrelProduct)}}).toLower());
}

QUrl productPage(const QUrl& base, int product) {
    // Any product other than kCorviskProduct, not only kZandrelProduct, gets the zandrel/ page.
    const QString page = product == kCorviskProduct ? QStringLiteral("corvisk/") : QStringLiteral("zandrel/");
    return QUrl(pageText(base, page, {}).toLower());
}

QUrl corviskAdvertisementPage(const QUrl& base) {
    return QUrl(pageText(base, QStringLiteral("myad/rxeditorad.html"), {}));
}

QUrl corviskAdvertisementTarget(const QUrl& base, int which) {
    // Any value of which other than 0 opens the lyrics page.
    const QString page = which == 0 ? QStringLiteral("corvisk/karaoke.html") : QStringLiteral("corvisk/lyrics.html");
    return QUrl(pageText(base, page, {}).toLower());
}

// Finds the first "<title" case-insensitively, then the ">" closing that tag and the "</title"
// after it; e.g. "<TITLE lang=x> Hi </title>" gives "Hi". A missing part, or an end before the
// ">", gives an empty string.
QString htmlTitle(const QByteArray& html) {
    const QString text = QString::fromUtf8(html);
    const qsizetype open = text.indexOf(QStringLiteral("<title"), 0, Qt::CaseInsensitive);
    if (open < 0) return QString();
    const qsizetype start = text.indexOf(QLatin1Char('>'), open);
    const qsizetype end = text.indexOf(QStringLiteral("</title"), open, Qt::CaseInsensitive);
    if (start < 0 || end < 0 || end < start) return QString();
    return text.mid(start + 1, end - start - 1).trimmed();
}

QString corviskHelpAddress(const QUrl& base) {
    QString text = pageText(base, QStringLiteral("tips/karaok-lyrics.html"), {});
    const qsizetype scheme = text.indexOf(QStringLiteral("://"));
    if (scheme >= 0) text = text.mid(scheme + 3);
    return text.toLower();
}

// Matching is case-sensitive, and the name appearing anywhere in the title is enough.
bool advertisementTitleAccepted(const QString& title) {
    return title.contains(QStringLiteral("Vormaxel")) || title.contains(QStringLiteral("TavorinAD"));
}

// --- machine value -------------------------------------------------------------

QString machineCodeFromDiskSerial(const QString& serial) {
    QString s = serial.trimmed();
    s.remove(u' ');
    s.remove(u'-');
    // Worked case: "AB-12 CD" becomes "AB12CD", six characters, which doubled gives
    // "AB12CDAB12CD". A serial of five or fewer characters is still short of 12 after doubling and
    // so gives "ERROR".
    s = s.size() > 11 ? s.right(12) : (s + s).left(12);
    s = s.toUpper();
    if (s.size() < 12) return QStringLiteral("ERROR");
    // Any character outside A-Z and 0-9, such as "_" or a non-Latin letter, rejects the whole
    // value.
    for (QChar c : s)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))) return QStringLiteral("ERROR");
    return s;
}

namespace {

// Reads at most 256 bytes as Latin-1 and trims them. An unopenable file gives an empty string, the
// same as an empty file, and callers treat both as missing.
QString readSmall(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(file.read(256)).trimmed();
}

}  // namespace

QString NetworkCardCode(const QString& sysRoot) {
    const QDir net(sysRoot + QStringLiteral("/class/net"));
    // Cards are tried in name order, so the result is the first card alphabetically with a usable
    // address, not necessarily the one in use.
    for (const QString& card : net.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        if (card == u"lo") continue;
        // The permanent address where the card gives it, else the current one.
        QString address = readSmall(net.filePath(card + QStringLiteral("/perm_address")));
        if (address.isEmpty()) address = readSmall(net.filePath(card + QStringLiteral("/address")));
        address.remove(u':');
        address.remove(u' ');
        address = address.toUpper();
        // An address counts only when it is exactly 12 hex digits and not all zeros; e.g.
        // "aa:bb:cc:dd:ee:ff" becomes "AABBCCDDEEFF". Otherwise the next card is tried.
        bool hex = address.size() == 12 && address != QStringLiteral("000000000000");
        for (QChar c : address) hex = hex && ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'));
        if (hex) return address;
    }
    return QString::fromLatin1(kFallbackMachine);
}

QString DiskSerialNumber(const QString& sysRoot) {
    const QDir block(sysRoot + QStringLiteral("/block"));
    for (const QString& disk : block.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        // Loop, RAM and zram devices are skipped. The first other disk in name order with a
        // non-empty serial wins.
        if (disk.startsWith(u"loop") || disk.startsWith(u"ram") || disk.startsWith(u"zram")) continue;
        const QString serial = readSmall(block.filePath(disk + QStringLiteral("/device/serial")));
        if (!serial.isEmpty()) return serial;
    }
    return QStringLiteral("ERROR");
}

QString MachineCode(const QString& sysRoot) {
    // DiskSerialNumber's "ERROR" also reaches machineCodeFromDiskSerial, where its five characters
    // double to ten and come back as "ERROR". A missing serial and an unusable one therefore both
    // fall through to the network card.
    const QString fromDisk = machineCodeFromDiskSerial(DiskSerialNumber(sysRoot));
    return fromDisk == u"ERROR" ? NetworkCardCode(sysRoot) : fromDisk;
}

// --- update reply ------------------------------------------------------------

UpdateReply parseUpdateReply(const QByteArray& body) {
    UpdateReply reply;
    const QString text = QString::fromLatin1(body.left(kMaxReplyBytes));
    const QString date = text.mid(2, 8);
    bool digits = date.size() == 8;
    for (QChar c : date) digits = digits && c >= u'0' && c <= u'9';
    if (digits) {
        reply.readable = true;
        reply.date = date.toInt();
    }

    QString rest;
    const qsizetype at = text.indexOf(QStringLiteral("&u="));
    // Without "&u=" the link candidate starts at index 2, where a readable reply has its date, so
    // it fails the address check and the link stays empty. The candidate ends at the next "&".
    rest = at >= 0 ? text.mid(at + 3) : text.mid(2);
    const qsizetype end = rest.indexOf(u'&');
    if (end >= 0) rest.truncate(end);
    rest = rest.trimmed();
    if (isWebAddress(QUrl(rest, QUrl::StrictMode))) reply.link = rest;
    return reply;
}

UpdateDecision decideUpdate(bool ok, const QByteArray& body, bool manual, bool announceAutomatic) {
    UpdateDecision decision;
    // A failed request says nothing about versions, and keeps the link of
    // the last reply that did arrive.
    if (!ok) {
        decision.message = manual ? UpdateMessage::ConnectError : UpdateMessage::None;
        return decision;
    }
    decision.reply = parseUpdateReply(body);
    // From here on the link is replaced even when the reply is unreadable, so an arrived reply
    // without a valid link clears the old one.
    decision.replaceLink = true;
    if (!decision.reply.readable) {
        decision.message = manual ? UpdateMessage::ConnectError : UpdateMessage::None;
    } else if (decision.reply.date >= kNewVersionFrom) {
        if (manual || announceAutomatic) {
            decision.message = UpdateMessage::NewVersion;
            decision.openHomepage = true;
        }
    } else if (manual) {
        decision.message = UpdateMessage::Latest;
    }
    return decision;
}

// --- advertisement reply -------------------------------------------------------

AdvertisementReply parseAdvertisementReply(const QByteArray& body) {
    AdvertisementReply reply;
    const QString text = QString::fromUtf8(body.left(kMaxReplyBytes));
    if (!text.startsWith(QStringLiteral("|OK|"))) return reply;
    reply.ok = true;
    const QString rest = text.mid(4);
    const qsizetype bar = rest.indexOf(u'|');
    // With no second bar the whole rest is the text and the picture address stays empty, which
    // pictureFileName later rejects.
    if (bar < 0) {
        reply.text = rest;
        return reply;
    }
    reply.text = rest.left(bar);
    const QString after = rest.mid(bar + 1);
    const qsizetype end = after.indexOf(u'|');
    reply.pictureUrl = (end >= 0 ? after.left(end) : after).trimmed();
    return reply;
}

QString pictureFileName(const QString& pictureUrl) {
    const QUrl url(pictureUrl);
    QString path = url.isValid() ? url.path() : pictureUrl;
    QString name = path.mid(path.lastIndexOf(u'/') + 1);
    if (name.isEmpty() || name == u"." || name == u".." || name.size() > 200) return {};
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
            c == u'>' || c == u'|')
            return {};
    }
    return name;
}

// ".gif" anywhere in the name counts, in any case, so "A.GIF" gives 101 and "a.png" gives 100.
int pictureTag(const QString& fileName) { return fileName.toLower().contains(QStringLiteral(".gif")) ? 101 : 100; }

// --- fetching ----------------------------------------------------------------

QNetworkProxy systemProxy() {
    // Asks for the proxy of a sample http address and takes the first HTTP proxy offered. Other
    // proxy types, such as SOCKS, count as none.
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(QUrl(QStringLiteral("http://www.example.com/"))));
    for (const QNetworkProxy& proxy : proxies)
        if (proxy.type() == QNetworkProxy::HttpProxy) return proxy;
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

QNetworkReply* get(QNetworkAccessManager& manager, const QUrl& url, const FetchOptions& options,
                   std::function<void(bool, QByteArray)> done) {
    // The failure is delivered through the manager's event queue, so done runs after get has
    // returned, as it would for a real request, and the caller gets nullptr.
    if (!isWebAddress(url)) {
        QMetaObject::invokeMethod(&manager, [done] { done(false, {}); }, Qt::QueuedConnection);
        return nullptr;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(options.timeoutMs);
    // Redirects are followed at most five times, and never from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    if (!options.userAgent.isEmpty()) request.setHeader(QNetworkRequest::UserAgentHeader, options.userAgent);
    if (options.referer.isValid()) request.setRawHeader("Referer", options.referer.toEncoded());

    QNetworkReply* reply = manager.get(request);
    // body and overflow are shared by both handlers and outlive each call. Both handlers use reply
    // as their context, so they are disconnected when it is deleted.
    auto body = std::make_shared<QByteArray>();
    auto overflow = std::make_shared<bool>(false);
    const qint64 cap = options.maxBytes;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, overflow, cap] {
        if (*overflow) return;
        // Reading at most cap + 1 - size bytes lets the body reach exactly one byte over the cap,
        // which tells an oversize reply apart from one of exactly cap bytes. With cap 65536, a
        // 65537th byte aborts the transfer.
        const QByteArray chunk = reply->read(cap + 1 - body->size());
        body->append(chunk);
        if (body->size() > cap) {
            *overflow = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, body, overflow, cap, done] {
        // Data that arrived without a final readyRead is read here under the same cap.
        if (!*overflow && reply->bytesAvailable() > 0) {
            body->append(reply->read(cap + 1 - body->size()));
            if (body->size() > cap) *overflow = true;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // An abort after overflow also ends here. The overflow flag, a transfer error or a non-2xx
        // status each make ok false, and the body is then dropped.
        const bool ok = !*overflow && reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
        // deleteLater keeps reply valid until control returns to the event loop, so it still
        // exists while done runs.
        reply->deleteLater();
        done(ok, ok ? *body : QByteArray());
    });
    return reply;
}

UpdateCheck::UpdateCheck(QNetworkAccessManager& manager, QObject* parent) : QObject(parent), manager_(manager) {}

// QPointer lets the callback notice that this object was destroyed before the reply arrived.
// running_ is cleared before emitting, so a slot connected to finished may start the next check.
bool UpdateCheck::start(const QUrl& query, bool manual) {
    if (running_) return false;
    running_ = true;
    FetchOptions options;
    options.timeoutMs = timeoutMs_;
    QPointer<UpdateCheck> self(this);
    get(manager_, query, options, [self, manual](bool ok, QByteArray body) {
        if (!self) return;
        self->running_ = false;
        emit self->finished(ok, body, manual);
    });
    return true;
}

AdvertisementDownload::AdvertisementDownload(QNetworkAccessManager& manager, QString folder, QObject* parent)
    : QObject(parent), manager_(manager), folder_(std::move(folder)) {}

AdvertisementDownload::~AdvertisementDownload() {
    // Replies of the proxied manager must not call back into a half-destroyed object.
    alive_ = false;
    // QPointer is only cleared by ~QObject, which runs after this body, so alive_ is what the
    // picture callback checks. Resetting here destroys the manager while state_ and folder_ still
    // exist, rather than near the end of member destruction.
    proxied_.reset();
}

void AdvertisementDownload::start(const QUrl& replyQuery, const QUrl& referer) {
    // A second start while running is ignored silently; unlike UpdateCheck::start, it reports
    // nothing.
    if (running_) return;
    running_ = true;
    referer_ = referer;
    // lastWrite_ is cleared so that it only reports a write made by this run.
    lastWrite_ = {};
    FetchOptions options;
    options.timeoutMs = timeoutMs_;
    options.userAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)";
    options.referer = referer;
    QPointer<AdvertisementDownload> self(this);
    get(manager_, replyQuery, options, [self](bool ok, QByteArray body) {
        if (self) self->replyArrived(ok, body);
    });
}

void AdvertisementDownload::replyArrived(bool ok, const QByteArray& body) {
    // A failed fetch and a reply not starting with "|OK|" both end without a picture, clearing any
    // picture from an earlier run.
    const AdvertisementReply reply = ok ? parseAdvertisementReply(body) : AdvertisementReply{};
    if (!reply.ok) return finish(false, {});
    // The caption is stored before the kNoAdvertisement check, so a hide reply also sets it.
    state_.text = reply.text;
    if (reply.text == kNoAdvertisement) {
        state_.hide = true;
        return finish(false, {});
    }
    const QString name = pictureFileName(reply.pictureUrl);
    if (name.isEmpty()) return finish(false, {});
    const QString file = QDir(folder_).filePath(name);
    // The folder acts as a cache keyed by file name: a picture already there is used without
    // downloading, whatever its content.
    if (QFileInfo::exists(file)) return finish(true, file);

    FetchOptions options;
    options.timeoutMs = timeoutMs_;
    options.maxBytes = kMaxPictureBytes;
    options.userAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)";
    options.referer = referer_;
    QNetworkAccessManager* pictures = &manager_;
    // The proxied manager is created once and kept. Its proxy is set again for each picture so
    // that a changed pictureProxy_ takes effect.
    if (pictureProxy_.type() != QNetworkProxy::NoProxy) {
        if (!proxied_) proxied_ = std::make_unique<QNetworkAccessManager>();
        proxied_->setProxy(pictureProxy_);
        pictures = proxied_.get();
    }
    QPointer<AdvertisementDownload> self(this);
    get(*pictures, QUrl(reply.pictureUrl), options, [self, file](bool ok, QByteArray picture) {
        if (self && self->alive_) self->pictureArrived(ok, picture, file);
    });
}

void AdvertisementDownload::pictureArrived(bool ok, const QByteArray& body, const QString& file) {
    // An empty 2xx body counts as a failure, so no empty picture file is written.
    if (!ok || body.isEmpty()) return finish(false, file);
    // The folder is created only when there is a picture to write, and SafeWrite's result is kept
    // for lastWrite.
    QDir().mkpath(folder_);
    lastWrite_ = SafeWrite::writeFile(file, body);
    finish(lastWrite_.ok(), file);
}

void AdvertisementDownload::finish(bool downloaded, const QString& file) {
    running_ = false;
    // The file must exist on disk at this point, so a failed write leaves no stale path. The tag
    // follows the name through pictureTag.
    if (downloaded && !file.isEmpty() && QFileInfo::exists(file)) {
        state_.picture = file;
        state_.tag = pictureTag(QFileInfo(file).fileName());
    } else {
        state_.picture.clear();
        state_.tag = -1;
    }
    emit finished();
}

}  // namespace WebQueries
