/*
 * Tests the web-query helpers in two layers. Pure functions build page addresses, parse update and
 * advertisement replies, and derive picture and machine names; they are checked with tables of
 * inputs. The WebFetch fixture then runs UpdateCheck and AdvertisementDownload against a
 * TinyHttpServer on loopback. It pumps the event loop until each emits finished, then inspects
 * both the resulting state and the requests the server recorded.
 */
#include "common/WebQueries.h"

#include "tests/common/TinyHttpServer.h"
#include "tests/support/EventLoop.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QTimer>
#include <gtest/gtest.h>

using namespace WebQueries;

namespace {

// The mixed-case host shows, in the expected addresses, that the builders emit the host
// lower-cased.
const QUrl kBase(QStringLiteral("http://Example.test/"));

using testing_support::runUntil;

}  // namespace

TEST(WebQueries, PageAddressesKeepTheirParameterOrderAndCase) {
    struct Case {
        const char* name;
        QUrl url;
        const char* expected;
    };
    // Parameter order differs between the two update queries and must stay as listed; the machine
    // code keeps its case in the update query but is lower-cased in corviskInstallNotice, and
    // zandrelInstallNotice lower-cases the base path too.
    const Case cases[] = {
        {"zandrel update", zandrelUpdateQuery(kBase, "6.1"),
         "http://example.test/update/newver.php?id=202&aid=0&machine=qolvirnsetup&ver=20131102&os=6.1&refer=client"},
        {"corvisk update", corviskUpdateQuery(kBase, "AB12CD34EF56"),
         "http://example.test/update/newver.php?id=210&aid=0&machine=AB12CD34EF56&refer=client&ver=20131102"},
        {"advertisement reply", advertisementReplyQuery(kBase, "6.1"),
         "http://example.test/myad/product.php?soid=202&aid=0&machine=qolvirnsetup&ver=20131102&os=6.1"},
        {"advertisement page", advertisementPage(kBase, "6.1"),
         "http://example.test/myad/index.php?soid=202&aid=0&machine=qolvirnsetup&ver=20131102&os=6.1&refer="
         "sorvelprogress"},
        {"zandrel install", zandrelInstallNotice(QUrl("http://Host.TEST/Base/"), "6.1"),
         "http://host.test/base/install/?id=202&aid=0&machine=qolvirnsetup&ver=20131102&os=6.1"},
        {"corvisk install lower-cased", corviskInstallNotice(kBase, "AB12CD34EF56"),
         "http://example.test/install/?id=210&aid=0&machine=ab12cd34ef56"},
        {"share", shareUrl(QUrl("http://Host.TEST"), 202, 3), "http://host.test/share/go.php?sid=202&id=3"},
        {"frame page", framePage(kBase), "http://example.test/frame/index.php?id=202"},
        {"corvisk advertisement", corviskAdvertisementPage(kBase), "http://example.test/myad/rxeditorad.html"},
        {"corvisk advertisement picture", corviskAdvertisementTarget(QUrl("http://Host.TEST/"), 0),
         "http://host.test/corvisk/karaoke.html"},
        {"corvisk advertisement text", corviskAdvertisementTarget(kBase, 1), "http://example.test/corvisk/lyrics.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.url.toString().toStdString(), std::string(c.expected));
    }
}

TEST(WebQueries, UpdateDecisionFollowsTheReplyTheCheckKindAndTheOption) {
    using M = UpdateMessage;
    struct Case {
        const char* name;
        bool ok;
        QByteArray body;
        bool manual;
        bool announce;
        M message;
        bool homepage;
        QString link;
    };
    // replaceLink is expected to equal whether the request succeeded, whatever the message. A
    // manual check reports Latest or ConnectError where an automatic one stays silent with None. A
    // newer version is announced on an automatic check only when announce is set, and on a manual
    // check even with it off. The link is taken from the reply even when no message results, as in
    // the automatic "option off" case.
    const Case cases[] = {
        {"same version, manual", true, "v=20131102&u=http://h.test/dl", true, true, M::Latest, false,
         "http://h.test/dl"},
        {"same version, automatic", true, "v=20131102", false, true, M::None, false, ""},
        {"newer, automatic, option on", true, "v=20131103&u=http://h.test/new&x=1", false, true, M::NewVersion,
         true, "http://h.test/new"},
        {"newer, automatic, option off", true, "v=20140101&u=http://h.test/new", false, false, M::None, false,
         "http://h.test/new"},
        {"newer, manual, option off", true, "v=20140101", true, false, M::NewVersion, true, ""},
        {"no number, manual", true, "v=2013110x", true, true, M::ConnectError, false, ""},
        {"no number, automatic", true, "<html>", false, true, M::None, false, ""},
        {"empty reply, manual", true, "", true, true, M::ConnectError, false, ""},
        {"signed number is no date", true, "v=-2013110", true, true, M::ConnectError, false, ""},
        {"failed request, manual", false, "", true, true, M::ConnectError, false, ""},
        {"failed request, automatic", false, "", false, true, M::None, false, ""},
        // Only web addresses become the link that the home-page command opens.
        {"link with another scheme", true, "v=20131102&u=file:///etc/passwd", true, true, M::Latest, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UpdateDecision d = decideUpdate(c.ok, c.body, c.manual, c.announce);
        EXPECT_EQ(d.message, c.message);
        EXPECT_EQ(d.openHomepage, c.homepage);
        EXPECT_EQ(d.replaceLink, c.ok);
        EXPECT_EQ(d.reply.link, c.link);
    }
}

TEST(WebQueries, AdvertisementReplyAndPictureNames) {
    struct Case {
        QByteArray body;
        bool ok;
        QString text;
        QString picture;
    };
    // The marker is case-sensitive, so "|ok|" is rejected. The third field is the picture address
    // and may be missing, and a body cut off after the text still counts.
    const Case cases[] = {
        {"|OK|Best tools|http://h.test/ad/a.gif|", true, "Best tools", "http://h.test/ad/a.gif"},
        {"|OK|不显示|", true, "不显示", ""},
        {"|OK|only text", true, "only text", ""},
        {"|ok|x|y|", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        const AdvertisementReply r = parseAdvertisementReply(c.body);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.pictureUrl, c.picture);
    }

    struct Name {
        const char* url;
        const char* name;
    };
    // Only the last path segment is kept, without query or fragment; a segment that is empty,
    // "..", or decodes to one holding backslashes yields no name.
    const Name names[] = {
        {"http://h.test/ad/Pic.GIF", "Pic.GIF"},
        {"http://h.test/ad/b.png?size=2#top", "b.png"},
        {"http://h.test/ad/", ""},
        {"http://h.test/ad/..", ""},
        {"http://h.test/ad/a%5C..%5Cb.png", ""},
        {"", ""},
    };
    for (const Name& n : names) {
        SCOPED_TRACE(n.url);
        EXPECT_EQ(pictureFileName(QString::fromUtf8(n.url)), QString::fromUtf8(n.name));
    }
    EXPECT_EQ(pictureTag("Pic.GIF"), 101);
    EXPECT_EQ(pictureTag("b.png"), 100);
}

class WebFetch : public ::testing::Test {
protected:
    TinyHttpServer server;
    QNetworkAccessManager manager;
};

TEST_F(WebFetch, UpdateCheckGetsTheBodyAndFailsOnBadAnswers) {
    struct Case {
        const char* name;
        TinyHttpServer::Answer answer;
        bool ok;
    };
    // Each case reuses one server path with a new answer. A body ten bytes over kMaxReplyBytes
    // must fail despite status 200, the raw answer sends bytes that are no HTTP response, and the
    // silent one only fails because setTimeoutMs(300) ends the wait.
    const Case cases[] = {
        {"reply", {200, "v=20131104&u=http://h.test/d"}, true},
        {"server error", {500, "v=20131104"}, false},
        {"too large", {200, QByteArray(kMaxReplyBytes + 10, 'x')}, false},
        {"garbage", {200, {}, false, QByteArray("\x01\x02\xff garbage\r\n\r\n", 16)}, false},
        {"no answer", {200, {}, true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.answer("/update/newver.php", c.answer);
        UpdateCheck check(manager);
        check.setTimeoutMs(300);
        bool finished = false;
        bool ok = false;
        QByteArray body;
        bool manual = false;
        QObject::connect(&check, &UpdateCheck::finished, [&](bool o, const QByteArray& b, bool m) {
            finished = true;
            ok = o;
            body = b;
            manual = m;
        });
        ASSERT_TRUE(check.start(zandrelUpdateQuery(server.base(), "6.1"), true));
        // The rejected second start must not replace the first: finished still reports manual as
        // true, from the first start.
        EXPECT_FALSE(check.start(zandrelUpdateQuery(server.base(), "6.1"), false)) << "one check at a time";
        runUntil([&] { return finished; });
        ASSERT_TRUE(finished);
        EXPECT_EQ(ok, c.ok);
        EXPECT_TRUE(manual);
        EXPECT_FALSE(check.running());
        if (c.ok) {
            EXPECT_EQ(body, c.answer.body);
        }
    }
    // front() is the request of the first case, so this checks the exact target sent for the
    // update query.
    ASSERT_FALSE(server.requests.isEmpty());
    EXPECT_EQ(server.requests.front().target,
              "/update/newver.php?id=202&aid=0&machine=qolvirnsetup&ver=20131102&os=6.1&refer=client");
}

TEST_F(WebFetch, AdvertisementPictureIsStoredOnceUnderItsLastSegment) {
    testing_support::TempDir cache;
    const QByteArray picture("GIF89a-picture-bytes");
    server.answer("/myad/product.php",
                  {200, "|OK|Recommended|" + server.base().toString().toUtf8() + "pics/Anim.GIF|"});
    server.answer("/pics/Anim.GIF", {200, picture});

    // The second run uses a new AdvertisementDownload on the same cache folder; it finds Anim.GIF
    // already there and must not fetch it again, which pictureRequests checks below.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first download" : "already there");
        AdvertisementDownload download(manager, cache.path());
        bool finished = false;
        QObject::connect(&download, &AdvertisementDownload::finished, [&] { finished = true; });
        download.start(advertisementReplyQuery(server.base(), "6.1"), server.base());
        runUntil([&] { return finished; });
        ASSERT_TRUE(finished);
        EXPECT_EQ(download.state().tag, 101);
        EXPECT_EQ(download.state().text, "Recommended");
        EXPECT_FALSE(download.state().hide);
        EXPECT_EQ(download.state().picture, cache.file("Anim.GIF"));
    }
    QFile stored(cache.file("Anim.GIF"));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), picture);

    int pictureRequests = 0;
    for (const auto& r : server.requests) {
        if (r.target == "/pics/Anim.GIF") ++pictureRequests;
        // TinyHttpServer stores heads lower-cased, so the expected header lines are written in
        // lower case; the referer is the base address given to start().
        EXPECT_TRUE(r.head.contains("user-agent: mozilla/4.0 (compatible; msie 6.0; windows nt 5.1)"));
        EXPECT_TRUE(r.head.contains("referer: " + server.base().toString().toLower().toUtf8()));
    }
    EXPECT_EQ(pictureRequests, 1);
}

// A picture the disk cannot take is no picture: nothing is kept, nothing points
// at it, and the download says why.
TEST_F(WebFetch, AdvertisementPictureThatCannotBeStoredIsNotUsed) {
    testing_support::TempDir cache;
    server.answer("/myad/product.php",
                  {200, "|OK|Recommended|" + server.base().toString().toUtf8() + "pics/Anim.GIF|"});
    server.answer("/pics/Anim.GIF", {200, QByteArray(4096, 'g')});
    AdvertisementDownload download(manager, cache.path());
    bool finished = false;
    QObject::connect(&download, &AdvertisementDownload::finished, [&] { finished = true; });
    {
        // The limit covers only the download; the 4096-byte picture cannot be stored under a limit
        // of 100.
        testing_support::FileSizeLimit limit(100);
        download.start(advertisementReplyQuery(server.base(), "6.1"), server.base());
        runUntil([&] { return finished; });
    }
    ASSERT_TRUE(finished);
    EXPECT_EQ(download.lastWrite().failure, SafeWrite::Failure::TooLarge);
    EXPECT_TRUE(download.state().picture.isEmpty());
    EXPECT_EQ(download.state().tag, -1);
    // Hidden files are listed too, so a leftover temporary file would also fail the test.
    EXPECT_TRUE(QDir(cache.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(WebFetch, AdvertisementWithoutPicture) {
    struct Case {
        const char* name;
        TinyHttpServer::Answer reply;
        QByteArray picturePath;
        TinyHttpServer::Answer picture;
        bool hide;
        QString text;
    };
    const QByteArray base = server.base().toString().toUtf8();
    // Every case must end with tag -1, no picture and an empty cache. Only the first case sets
    // hide, and the text is kept wherever the reply itself was accepted. In "picture missing" the
    // server answers 404 for the asked-for path, and a file: address gives no picture and nothing
    // in the cache.
    const Case cases[] = {
        {"asks for none", {200, "|OK|不显示|" + base + "p/a.png|"}, "/p/a.png", {200, "png"}, true, "不显示"},
        {"no OK", {200, "|NO|text|" + base + "p/a.png|"}, "/p/a.png", {200, "png"}, false, ""},
        {"empty reply", {200, ""}, "/p/a.png", {200, "png"}, false, ""},
        {"reply fails", {503, "|OK|x|" + base + "p/a.png|"}, "/p/a.png", {200, "png"}, false, ""},
        {"picture missing", {200, "|OK|Text|" + base + "p/b.png|"}, "/p/other.png", {200, "png"}, false, "Text"},
        {"picture name leaves the folder", {200, "|OK|Text|" + base + "p/..|"}, "/p/..", {200, "png"}, false,
         "Text"},
        {"picture address not on the web", {200, "|OK|Text|file:///etc/hosts|"}, "/x", {200, ""}, false, "Text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir cache;
        server.answer("/myad/product.php", c.reply);
        server.answer(c.picturePath, c.picture);
        AdvertisementDownload download(manager, cache.path());
        bool finished = false;
        QObject::connect(&download, &AdvertisementDownload::finished, [&] { finished = true; });
        download.start(advertisementReplyQuery(server.base(), "6.1"), server.base());
        runUntil([&] { return finished; });
        ASSERT_TRUE(finished);
        EXPECT_EQ(download.state().tag, -1);
        EXPECT_TRUE(download.state().picture.isEmpty());
        EXPECT_EQ(download.state().hide, c.hide);
        EXPECT_EQ(download.state().text, c.text);
        EXPECT_TRUE(QDir(cache.path()).entryList(QDir::Files).isEmpty());
    }
}

TEST(MachineCode, DiskSerialNormalisedElseNetworkCardElseFallback) {
    struct Serial {
        const char* in;
        const char* out;
    };
    // Normalising drops dashes and blanks, upper-cases letters and keeps the last 12 characters:
    // "WD-WCAV12345678" becomes "WDWCAV12345678" and then "WCAV12345678". Five characters are too
    // few, and an underscore makes the whole serial ERROR.
    const Serial serials[] = {
        {"WD-WCAV12345678", "WCAV12345678"},
        {"  S2R5NX0H 123456B ", "5NX0H123456B"},  // blanks gone, the last 12
        {"AB-CD EF12-3", "ABCDEF123ABC"},         // 9 characters: written twice and cut
        {"ABC12", "ERROR"},
        {"abcdefghijkl", "ABCDEFGHIJKL"},
        {"1234567_89ABC", "ERROR"},
        {"ERROR", "ERROR"},
        {"", "ERROR"},
    };
    for (const Serial& c : serials) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(machineCodeFromDiskSerial(QString::fromLatin1(c.in)), QString::fromLatin1(c.out));
    }

    testing_support::TempDir sys;
    // With no readable files under the folder, the fallback constant is returned.
    EXPECT_EQ(MachineCode(sys.path()), QString::fromLatin1(kFallbackMachine)) << "nothing readable";
    sys.write("class/net/lo/address", "00:00:00:00:00:00\n");
    sys.write("class/net/eth0/address", "00:00:00:00:00:00\n");
    // The lo and eth0 addresses are all zeros and are passed over, so the wlan0 address is used,
    // upper-cased with its colons removed.
    sys.write("class/net/wlan0/address", "a4:5e:60:0b:1c:2d\n");
    EXPECT_EQ(MachineCode(sys.path()), "A45E600B1C2D");
    sys.write("block/loop0/device/serial", "LOOPSERIAL123456\n");
    sys.write("block/sda/device/serial", "ABC12\n");
    EXPECT_EQ(MachineCode(sys.path()), "A45E600B1C2D") << "a short serial falls back to the card";
    sys.write("block/sdb/device/serial", "WD-WCAV12345678\n");
    // The loop device is passed over and sda is taken before sdb, and the raw serial is returned
    // without normalising.
    EXPECT_EQ(DiskSerialNumber(sys.path()), "ABC12");
    sys.write("block/sda/device/serial", "WD-WCAV87654321\n");
    // Once sda's serial is long enough, the disk wins over the network card.
    EXPECT_EQ(MachineCode(sys.path()), "WCAV87654321");
}

TEST(WebQueries, CorviskHelpAndAdvertisementTitle) {
    // The help address has no scheme and a lower-cased host.
    EXPECT_EQ(corviskHelpAddress(QUrl("http://Host.TEST/")), "host.test/tips/karaok-lyrics.html");
    EXPECT_TRUE(advertisementTitleAccepted("Vormaxel lyrics"));
    EXPECT_TRUE(advertisementTitleAccepted("TavorinAD"));
    EXPECT_FALSE(advertisementTitleAccepted("Page not found"));
}

TEST_F(WebFetch, AdvertisementPictureGoesThroughTheProxyTheReplyDoesNot) {
    testing_support::TempDir cache;
    TinyHttpServer proxy;
    // The picture is on a .test host no resolver knows, so it can only arrive through the proxy.
    server.answer("/myad/product.php", {200, "|OK|Ad|http://pictures.test/ad/p.png|"});
    // A proxy request carries the full address as its target, so the proxy's answer is keyed by
    // that address.
    proxy.answer("http://pictures.test/ad/p.png", {200, "png-bytes"});
    AdvertisementDownload download(manager, cache.path());
    download.setPictureProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", proxy.base().port()));
    bool finished = false;
    QObject::connect(&download, &AdvertisementDownload::finished, [&] { finished = true; });
    download.start(advertisementReplyQuery(server.base(), "6.1"), server.base());
    runUntil([&] { return finished; });
    ASSERT_TRUE(finished);
    EXPECT_EQ(download.state().tag, 100);
    EXPECT_EQ(cache.read("p.png"), "png-bytes");
    ASSERT_EQ(proxy.requests.size(), 1);
    EXPECT_EQ(proxy.requests[0].target, "http://pictures.test/ad/p.png");
    // The main server saw only the reply request, so the picture did not bypass the proxy, and the
    // proxy's single request shows the reply did not go through it.
    EXPECT_EQ(server.requests.size(), 1);
}

TEST(WebQueries, HtmlTitleIsTheTextInsideTheTitleElement) {
    struct Case {
        QByteArray html;
        QString title;
    };
    // The tag name is matched in any case and may carry attributes; the text is trimmed, only the
    // first title counts, and an unclosed one gives an empty title.
    const Case cases[] = {
        {"<html><head><TITLE lang=ja> Vormaxel Ad </TITLE></head></html>", "Vormaxel Ad"},
        {"<title>a</title><title>b</title>", "a"},
        {"<title>never closed", ""},
        {"no title at all", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html.constData());
        EXPECT_EQ(htmlTitle(c.html), c.title);
    }
}
