/*
 * Tests WebShellCommands, which checks for updates, opens web pages, registers file associations,
 * fetches an advertisement picture and builds the share dialog. Every test runs against a local
 * TinyHttpServer and a set of fakes. The WebCommands fixture points AppPaths at a temporary root
 * and sets the fake web base to the server's base URL. Each prompt shown and each URL opened is
 * then recorded in the fakes, and the tests compare these records. Update checks go through
 * check(), which spins the event loop until checkRunning() is false. The last test covers
 * ShareButtonImages alone, without a dialog.
 */
#include "slideshow/ui/main/WebShellCommands.h"

#include "common/ShellIntegration.h"
#include "platform/base/AppPaths.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/Settings.h"
#include "slideshow/ui/dialogs/ShareFrm.h"
#include "tests/common/TinyHttpServer.h"
#include "tests/support/EventLoop.h"
#include "tests/support/FakeServices.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using testing_support::runUntil;

// Members are built in declaration order before the constructor body runs, so root and server
// already exist when the constructor reads their paths.
class WebCommands : public ::testing::Test {
protected:
    WebCommands() {
        // AppPaths is process-wide state; the destructor's reset keeps this test's temporary root
        // from reaching later tests.
        AppPaths::setRoot(root.path());
        // Command URLs are built from this base, which is why the expectations below are written
        // relative to server.base().
        fakes.web.base = server.base();
        // Auto-update is on by default; the table-driven update test sets it per case.
        settings.AutoUpdateChecked = true;
    }
    ~WebCommands() override { AppPaths::reset(); }

    // Runs one check to its end; automatic through the timer's handler.
    void check(WebShellCommands& web, bool manual) {
        // The manual path fires the menu action, so attach() must have connected checkItem first;
        // every test that calls check() attaches before it.
        if (manual)
            checkItem.trigger();
        else
            web.TimerUpdateTimer();
        // This is read before any event is processed, so the action has to be disabled as soon as
        // the check starts.
        EXPECT_FALSE(checkItem.isEnabled()) << "disabled while the check runs";
        // The reply arrives asynchronously from the local server, so the loop is spun until the
        // running flag drops.
        runUntil([&] { return !web.checkRunning(); });
        // The action must be enabled again whatever the reply was, including the 500, 404 and
        // unreadable cases.
        EXPECT_TRUE(checkItem.isEnabled());
    }

    testing_support::TempDir root;
    TinyHttpServer server;
    testing_support::FakeServiceSet fakes;
    SlideshowSettings settings;
    // Passed to attach() as the update-check menu item; homeItem opens the stored homepage link.
    QAction checkItem;
    QAction homeItem;
};

// Registration at start on a full disk: every file that needed writing is
// named with the reason in one message, and an outdated file stays as it was.
TEST_F(WebCommands, RegistrationOnAFullDiskIsToldOnceNamingEachFile) {
    // dataHome lies under the temporary root so that every written file can be read back. The
    // executable path only goes into the written files.
    ShellIntegration::AssociationPaths paths;
    paths.dataHome = root.file(QStringLiteral("data"));
    paths.templateDir = QCoreApplication::applicationDirPath() + QStringLiteral("/shell");
    paths.executable = QStringLiteral("/opt/zandrel/zandrel");
    // An outdated desktop file is placed ahead of time; a failed rewrite must leave these bytes
    // exactly as they were.
    root.write(QStringLiteral("data/applications/zandrel.desktop"), "[Desktop Entry]\nExec=old\n");
    WebShellCommands web(fakes.services(), &settings);
    {
        // Caps file sizes at 16 bytes while the block is in scope, so each registration write
        // fails as too large; the braces lift the cap before the results are read.
        testing_support::FileSizeLimit full(16);
        web.registerAssociations(paths);
    }
    // The expected lines come from the same SafeWrite::userMessage and language texts, so no
    // translated wording is hard-coded here.
    const SafeWrite::Texts texts = Language::writeFailureTexts();
    const auto line = [&](const QString& relative) {
        return SafeWrite::userMessage(texts, root.file(QStringLiteral("data/") + relative), SafeWrite::Failure::TooLarge);
    };
    // A single prompt text: the two MIME package files, then the desktop file, each line naming
    // its path and the TooLarge reason, joined by '\n'.
    const QStringList expected{line(QStringLiteral("mime/packages/aks-lyrics.xml")) + '\n' +
                               line(QStringLiteral("mime/packages/zandrel-documents.xml")) + '\n' +
                               line(QStringLiteral("applications/zandrel.desktop"))};
    EXPECT_EQ(fakes.prompts.texts(), expected);
    EXPECT_EQ(root.read(QStringLiteral("data/applications/zandrel.desktop")), "[Desktop Entry]\nExec=old\n");
    EXPECT_TRUE(fakes.launcher.started.empty()) << "nothing written, nothing to refresh";
}

}  // namespace

// Case by case: a reply of v=20131201 counts as newer and v=20131102 as the latest. Automatic
// checks stay silent unless a newer version is found and the option is on. Manual checks always
// answer, and a 500 or a body without v= gives the connection error.
TEST_F(WebCommands, UpdateCheckAnnouncesAsTheCheckKindAndTheOptionSay) {
    // This is the page opened when a reply announces a newer version but carries no u= link.
    const QUrl product = WebQueries::productPage(server.base(), WebQueries::kZandrelProduct);
    struct Case {
        const char* name;
        TinyHttpServer::Answer reply;
        bool manual;
        bool autoUpdate;
        QString message;  // empty: none
        QUrl opened;      // empty: nothing
    };
    const Case cases[] = {
        {"newer, automatic", {200, "v=20131201&u=HTTP://Dl.Test/New"}, false, true, LangDialogFindNewVer,
         QUrl("http://dl.test/new")},
        {"newer, automatic, option off", {200, "v=20131201&u=http://dl.test/new"}, false, false, {}, {}},
        {"newer, manual, option off", {200, "v=20131201"}, true, false, LangDialogFindNewVer, product},
        {"latest, manual", {200, "v=20131102"}, true, true, LangDialogLastVer, {}},
        {"latest, automatic", {200, "v=20131102"}, false, true, {}, {}},
        {"server error, manual", {500, "v=20131201"}, true, true, LangDialogConnectErr, {}},
        {"server error, automatic", {500, "v=20131201"}, false, true, {}, {}},
        {"unreadable, manual", {200, "<html>"}, true, true, LangDialogConnectErr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The route's answer is replaced for each case, and the recorded prompts and URLs are
        // cleared just below, so nothing from an earlier case is counted.
        server.answer("/update/newver.php", c.reply);
        settings.AutoUpdateChecked = c.autoUpdate;
        fakes.prompts.shown.clear();
        fakes.opener.urls.clear();
        // A fresh instance per case, because an instance keeps the link of its last good reply
        // (see the next test).
        WebShellCommands web(fakes.services(), &settings);
        web.attach(&checkItem, &homeItem);
        check(web, c.manual);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(fakes.prompts.shown.empty());
        } else {
            ASSERT_EQ(fakes.prompts.shown.size(), 1u);
            EXPECT_EQ(fakes.prompts.shown[0].text, c.message);
            // The Error icon is used only for the connection error; both other messages use
            // Information.
            EXPECT_EQ(fakes.prompts.shown[0].icon, c.message == LangDialogConnectErr ? Prompts::Icon::Error
                                                                                     : Prompts::Icon::Information);
        }
        if (c.opened.isEmpty())
            EXPECT_TRUE(fakes.opener.urls.isEmpty());
        else
            EXPECT_EQ(fakes.opener.urls, QList<QUrl>{c.opened});
    }
    // Only the request of the final case is checked: its query starts with id=202&aid=0, followed
    // by a machine= value.
    ASSERT_FALSE(server.requests.isEmpty());
    EXPECT_TRUE(server.requests.back().target.startsWith("/update/newver.php?id=202&aid=0&machine="));
}

TEST_F(WebCommands, FailedCheckKeepsTheLinkOfTheLastReply) {
    WebShellCommands web(fakes.services(), &settings);
    web.attach(&checkItem, &homeItem);
    server.answer("/update/newver.php", {200, "v=20131102&u=http://dl.test/page&x=1"});
    check(web, true);
    EXPECT_EQ(web.homepageLink(), "http://dl.test/page");

    // A 404 with an empty body fails the check without clearing the stored link.
    server.answer("/update/newver.php", {404, ""});
    check(web, true);
    EXPECT_EQ(web.homepageLink(), "http://dl.test/page");
    // One prompt per manual check, in order: the latest-version notice, then the connection error.
    EXPECT_EQ(fakes.prompts.texts(), (QStringList{LangDialogLastVer, LangDialogConnectErr}));

    homeItem.trigger();
    EXPECT_EQ(fakes.opener.urls, QList<QUrl>{QUrl("http://dl.test/page")});
}

TEST_F(WebCommands, InstallNoticeOpensOnlyOnTheFirstStart) {
    WebShellCommands web(fakes.services(), &settings);
    const QString registry = root.file("registry.ini");
    // The second call on the same registry file must return false, so the first call has to leave
    // its mark in that file.
    for (int start = 0; start < 2; ++start)
        if (web.isFirstRun(registry)) web.openInstallNotice();
    ASSERT_EQ(fakes.opener.urls.size(), 1);
    // The install page uses the same id, aid and machine query as the update request, on the
    // server's base URL.
    EXPECT_TRUE(fakes.opener.urls[0].toString().startsWith(server.base().toString() + "install/?id=202&aid=0&machine="));
}

TEST_F(WebCommands, AdvertisementPictureLandsInTheCacheFolder) {
    // The picture's URL points back at the local server, so the download is served by the second
    // route.
    server.answer("/myad/product.php", {200, "|OK|Tools|" + server.base().toString().toUtf8() + "ad/pic.png|"});
    server.answer("/ad/pic.png", {200, "png-bytes"});
    WebShellCommands web(fakes.services(), &settings);
    // Before startAdvertisement() the tag is -1; a successful fetch sets it to 100.
    EXPECT_EQ(web.advertisement().tag, -1);
    bool ready = false;
    // Connected before the start, so a signal emitted during startAdvertisement() is not missed.
    QObject::connect(&web, &WebShellCommands::advertisementReady, [&] { ready = true; });
    web.startAdvertisement();
    runUntil([&] { return ready; });
    ASSERT_TRUE(ready);
    EXPECT_EQ(web.advertisement().tag, 100);
    EXPECT_EQ(web.advertisement().text, "Tools");
    // The picture keeps its URL's file name, pic.png, and is stored in the cache folder.
    EXPECT_EQ(web.advertisement().picture, QDir(AppPaths::cacheDir()).filePath("pic.png"));
}

TEST_F(WebCommands, ShareDialogOpensEachButtonsRedirectEveryTime) {
    WebShellCommands web(fakes.services(), &settings);
    // The caller owns the returned dialog; the unique_ptr deletes it at the end of the test.
    std::unique_ptr<TfrmShare> dialog(web.createShareDialog(nullptr, "Zandrel"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Zandrel - 共有"));
    dialog->show();
    EXPECT_FALSE(dialog->chbNoShowAgain->isVisible());
    EXPECT_TRUE(dialog->lblTitle->isVisible());
    EXPECT_FALSE(dialog->Panel1->isVisible());
    EXPECT_EQ(dialog->lblTitle->text(), LangShareTilte);

    // Sends a press and then a release at (5,5). The press carries the button in its buttons
    // state, and the release carries NoButton, as a real click would.
    auto click = [](QWidget* w, Qt::MouseButton button) {
        const QPointF at(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), button, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(w, &release);
    };
    // Two left clicks on the same button open its redirect twice. The right click on btnTXWB opens
    // nothing, which is why the next expected id is 3.
    click(dialog->btnSinaWB, Qt::LeftButton);
    click(dialog->btnSinaWB, Qt::LeftButton);
    click(dialog->btnTXWB, Qt::RightButton);
    click(dialog->btnQQKJ, Qt::LeftButton);
    const QString base = server.base().toString();
    EXPECT_EQ(fakes.opener.urls, (QList<QUrl>{QUrl(base + "share/go.php?sid=202&id=1"),
                                              QUrl(base + "share/go.php?sid=202&id=1"),
                                              QUrl(base + "share/go.php?sid=202&id=3")}));
    EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
}

// With a normal image of 3, hovering gives 4 and a left press gives 5. Moving while pressed keeps
// 5. A right press never presses, and release or leave return to 3, even when no hover came first.
TEST(ShareButtonImages, PressedOnlyByTheLeftButtonAndNormalAgainOnReleaseOrLeave) {
    enum Step { Press, PressRight, Move, Release, Leave };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int image;  // for the button whose normal image is 3
    };
    const Case cases[] = {
        {"hover", {Move}, 4},
        {"left press", {Move, Press}, 5},
        {"moving while pressed", {Press, Move}, 5},
        {"right press", {Move, PressRight}, 4},
        {"right press and release", {PressRight, Release}, 3},
        {"release", {Press, Release}, 3},
        {"leave", {Move, Leave}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShareButtonImages images(3);
        for (Step s : c.steps) {
            switch (s) {
            case Press: images.press(Qt::LeftButton); break;
            case PressRight: images.press(Qt::RightButton); break;
            case Move: images.move(); break;
            case Release: images.release(); break;
            case Leave: images.leave(); break;
            }
        }
        EXPECT_EQ(images.current(), c.image);
    }
}
