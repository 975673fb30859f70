/*
 * Exercises the desktop service wrappers. DesktopUrlOpener is tested against URL handlers
 * registered on QDesktopServices. SystemPowerActions runs a shell script that records its
 * arguments and exits with a chosen code, and DetachedProgramLauncher is given real and missing
 * programs. The screen, font, clock and web-service wrappers are compared with Qt's own values.
 * URL handlers are process-wide, so the test removes them before its assertions can return early.
 */
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include "platform/base/QtServices.h"
#include "tests/support/NoWebBrowser.h"
#include "tests/support/TempDir.h"

using testing_support::TempDir;

namespace {

// Takes the URLs that QDesktopServices would hand to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // URLs are kept in arrival order because the test checks them by index.
    QList<QUrl> urls;
public slots:
    // QDesktopServices invokes the slot by the name "handle" given to setUrlHandler, so the slot
    // must keep that name.
    void handle(const QUrl& url) { urls.append(url); }
};

QString writeScript(const TempDir& dir, const QString& name, int exitCode) {
    // The script appends its arguments as one line to calls.log in its own folder and exits with
    // exitCode. A test can then check both what was asked and how the exit code is read.
    const QString path = dir.write(name, QStringLiteral("#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/calls.log\"\n"
                                                       "exit %1\n")
                                             .arg(exitCode)
                                             .toUtf8());
    // Without the owner-execute bit the script could not be run.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

}  // namespace

TEST(QtServices, OpenerHandsUrlsAndFoldersToTheDesktop) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "handle");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "handle");
    DesktopUrlOpener opener;
    EXPECT_TRUE(opener.openUrl(QUrl(QStringLiteral("https://example.invalid/help"))));
    EXPECT_TRUE(opener.openFolder(QStringLiteral("/tmp/out folder")));
    // An empty folder and an empty URL fail without reaching a handler, which is why exactly two
    // URLs are expected.
    EXPECT_FALSE(opener.openFolder(QString()));
    EXPECT_FALSE(opener.openUrl(QUrl()));
    // The handlers point at a local object, so they are removed before any ASSERT can leave the
    // test early.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0], QUrl(QStringLiteral("https://example.invalid/help")));
    // The folder arrives as a file URL; toLocalFile recovers the path, space included.
    EXPECT_EQ(catcher.urls[1].toLocalFile(), QStringLiteral("/tmp/out folder"));
}

// Nothing to show a page with (no launcher on the path, no browser variable,
// or a platform without desktop services) is a failure the callers can tell
// the user of, not a silent success.
TEST(QtServices, OpenerSaysWhenNoBrowserCanBeStarted) {
    testing_support::NoWebBrowser none;
    DesktopUrlOpener opener;
    EXPECT_FALSE(opener.openUrl(QUrl(QStringLiteral("http://127.0.0.1:9/help/index.html"))));
    EXPECT_FALSE(opener.openUrl(QUrl::fromLocalFile(QStringLiteral("/tmp/help/index.html"))));
    EXPECT_FALSE(opener.openFolder(QStringLiteral("/tmp")));
}

TEST(QtServices, PowerActionsAskSystemctlAndReportItsAnswer) {
    struct Case {
        PowerActions::Action action;
        const char* verb;
        int exitCode;
        bool expected;
    };
    // Each action maps to one systemctl verb. The Hibernate case shows that a nonzero exit is
    // reported as false.
    const Case cases[] = {
        {PowerActions::Action::Shutdown, "poweroff", 0, true},
        {PowerActions::Action::Standby, "suspend", 0, true},
        {PowerActions::Action::Hibernate, "hibernate", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verb);
        TempDir dir;
        SystemPowerActions power(writeScript(dir, QStringLiteral("systemctl"), c.exitCode));
        EXPECT_EQ(power.request(c.action), c.expected);
        // A single line means the program was called once, with the verb as its only argument.
        EXPECT_EQ(dir.read(QStringLiteral("calls.log")), QByteArray(c.verb) + "\n");
    }
    TempDir dir;
    SystemPowerActions missing(dir.file(QStringLiteral("no-such-program")));
    // A program that does not exist makes request return false.
    EXPECT_FALSE(missing.request(PowerActions::Action::Shutdown));
}

TEST(QtServices, LauncherReportsWhetherTheProgramStarted) {
    DetachedProgramLauncher launcher;
    EXPECT_TRUE(launcher.startDetached(QStringLiteral("/bin/true"), {}));
    EXPECT_FALSE(launcher.startDetached(QStringLiteral("/nonexistent/corvisk"), {QStringLiteral("-x")}));
    EXPECT_FALSE(launcher.startDetached(QString(), {}));
}

TEST(QtServices, ScreenFontsClockAndWeb) {
    PrimaryScreenInfo screen;
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    // Compares against the primary screen's available geometry, so a QGuiApplication and a screen
    // must exist.
    EXPECT_EQ(screen.availableSize(), QGuiApplication::primaryScreen()->availableGeometry().size());
    EXPECT_FALSE(screen.availableSize().isEmpty());

    SystemFontCatalog fonts;
    EXPECT_FALSE(fonts.families().isEmpty());

    SteadyClock clock;
    const int64_t a = clock.nowMicroseconds();
    clock.sleepMilliseconds(0);
    // Sleeping zero milliseconds must not make the clock go backwards.
    EXPECT_GE(clock.nowMicroseconds(), a);

    FixedWebService web(QUrl(QStringLiteral("http://127.0.0.1:8123/api/")));
    // The base URL is kept as given, port included.
    EXPECT_EQ(web.baseUrl().port(), 8123);
}

#include "QtServicesTest.moc"
