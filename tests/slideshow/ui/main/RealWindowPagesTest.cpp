// Web pages from the main window on a machine where no web browser can be
// started: a page the user asked for is told with its address, one the program
// opens by itself stays silent.
#include "common/WebQueries.h"
#include "platform/base/DelphiFormat.h"
#include "platform/base/QtServices.h"
#include "slideshow/project/Language.h"
#include "slideshow/ui/dialogs/ShareFrm.h"
#include "slideshow/ui/edit/EditFrm.h"
#include "tests/slideshow/ui/main/RealWindowFixture.h"
#include "tests/support/EventLoop.h"
#include "tests/support/NoWebBrowser.h"

#include <QMouseEvent>

using namespace real_window;

namespace {

// The window as open() makes it, without the automatic update check: the
// tests start the checks themselves.
TfrmSorvel& openWith(MainWindowParts& parts, const Services& services) {
    parts = buildMainWindow(services, {});
    parts.hooks->web().TimerUpdate.stop();
    parts.window->show();
    settle();
    return *parts.window;
}

QStringList errorsShown(const testing_support::FakeServiceSet& fakes) {
    QStringList texts;
    for (const auto& shown : fakes.prompts.shown)
        if (shown.icon == Prompts::Icon::Error) texts << shown.text;
    return texts;
}

QString noBrowser(const QUrl& page) {
    return DelphiFormat::format(LangDialogNoBrowser, {QLatin1Char('\n') + page.toDisplayString()});
}

void leftClick(QWidget* w) {
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

// Each page a user asks for, through its menu item or button, with the
// desktop's own opener finding nothing to start: the message names the page.
TEST_F(RealWindowTest, PagesAskedForWithoutABrowserAreToldWithTheirAddress) {
    web.answer("/update/newver.php", {200, "v=20131201&u=HTTP://Dl.Test/New", false, {}});
    testing_support::NoWebBrowser none;
    DesktopUrlOpener desktop;
    struct WindowFirst {  // the window goes before the opener it was given
        MainWindowParts& parts;
        ~WindowFirst() { parts = MainWindowParts(); }
    } windowFirst{parts};
    Services services = fakes.services();
    services.opener = &desktop;
    TfrmSorvel& w = openWith(parts, services);
    arrange(w, State::Pictures);
    const QUrl base = web.base();

    // In the dialogs: the first share button, and the frame tab's link to more frames.
    ModalDriver driver([](QWidget* modal) {
        if (auto* share = qobject_cast<TfrmShare*>(modal)) {
            leftClick(share->btnSinaWB);
            share->accept();
        } else if (auto* edit = qobject_cast<TfrmEdit*>(modal)) {
            if (edit->btnMoreBorder->isVisible()) edit->btnMoreBorder->click();
            edit->reject();
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        }
    });
    const struct Case {
        const char* name;
        std::function<void()> act;
        QUrl page;
        QStringList before;  // what the command says first
    } cases[] = {
        {"help contents", [&] { w.menuHelpContent->trigger(); },
         QUrl::fromLocalFile(program + QStringLiteral("/help/index.html")), {}},
        {"home page", [&] { w.menuHomepage->trigger(); }, WebQueries::productPage(base, WebQueries::kZandrelProduct),
         {}},
        {"share", [&] { w.btnShare->click(); }, WebQueries::shareUrl(base, WebQueries::kZandrelProduct, 1), {}},
        {"more frames", [&] { w.btnAddEdge->click(); }, WebQueries::framePage(base), {}},
        // The check the user started finds a newer version: its page is asked for too.
        {"update check from the menu",
         [&] {
             w.menuCheckforupdates->trigger();
             ASSERT_TRUE(testing_support::runUntil([&] { return !parts.hooks->web().checkRunning(); }));
         },
         QUrl(QStringLiteral("http://dl.test/new")), {LangDialogFindNewVer}},
    };
    ASSERT_NE(LangDialogNoBrowser.indexOf(QStringLiteral("ブラウザー")), -1) << "in the window's language";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes.prompts.shown.clear();
        c.act();
        settle();
        const QString expected = noBrowser(c.page);
        EXPECT_EQ(fakes.prompts.texts(), c.before + QStringList{expected});
        EXPECT_EQ(errorsShown(fakes), QStringList{expected});
        // The address on a line of its own, as it can be copied.
        EXPECT_TRUE(expected.endsWith(QLatin1Char('\n') + c.page.toDisplayString())) << qPrintable(expected);
    }
}

// The first start's page and the page after an automatic update check are the
// program's own doing: when they cannot be shown, nothing is said.
TEST_F(RealWindowTest, PagesTheProgramOpensByItselfStaySilentWithoutABrowser) {
    web.answer("/update/newver.php", {200, "v=20131201&u=http://dl.test/new", false, {}});
    fakes.opener.result = false;
    TfrmSorvel& w = openWith(parts, fakes.services());
    ASSERT_TRUE(testing_support::runUntil([&] { return !fakes.opener.urls.isEmpty(); }));
    ASSERT_EQ(fakes.opener.urls.size(), 1);
    EXPECT_TRUE(fakes.opener.urls[0].toString().startsWith(web.base().toString() + QStringLiteral("install/?id=202")))
        << qPrintable(fakes.opener.urls[0].toString());
    EXPECT_TRUE(errorsShown(fakes).isEmpty());

    fakes.prompts.shown.clear();
    parts.hooks->web().TimerUpdateTimer();
    ASSERT_TRUE(testing_support::runUntil([&] { return !parts.hooks->web().checkRunning(); }));
    settle();
    EXPECT_EQ(fakes.opener.urls.size(), 2);
    EXPECT_EQ(fakes.opener.urls.value(1), QUrl(QStringLiteral("http://dl.test/new")));
    EXPECT_EQ(fakes.prompts.texts(), QStringList{LangDialogFindNewVer});
    EXPECT_TRUE(w.isVisible());
}

}  // namespace
