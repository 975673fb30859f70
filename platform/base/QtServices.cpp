/*
 * Implements the service interfaces with Qt and the system. URLs and folders open through
 * QDesktopServices and programs start through a detached QProcess. Power requests run systemctl
 * and wait for its exit status. Time comes from the std::chrono steady clock. Screen and font
 * queries answer only when a QGuiApplication exists.
 */
#include "platform/base/QtServices.h"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <chrono>

bool DesktopUrlOpener::openUrl(const QUrl& url) {
    if (!url.isValid()) return false;
    return QDesktopServices::openUrl(url);
}

bool DesktopUrlOpener::openFolder(const QString& path) {
    if (path.isEmpty()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool DetachedProgramLauncher::startDetached(const QString& program, const QStringList& arguments) {
    if (program.isEmpty()) return false;
    return QProcess::startDetached(program, arguments);
}

SystemPowerActions::SystemPowerActions(QString systemctl, int timeoutMs)
    : systemctl_(std::move(systemctl)), timeoutMs_(timeoutMs) {}

QString SystemPowerActions::verb(Action action) {
    switch (action) {
    case Action::Shutdown: return QStringLiteral("poweroff");
    case Action::Standby: return QStringLiteral("suspend");
    case Action::Hibernate: return QStringLiteral("hibernate");
    }
    // Reached only for a value outside the enum; systemctl then gets an empty verb.
    return QString();
}

bool SystemPowerActions::request(Action action) {
    QProcess process;
    // systemctl's output goes to this program's own output, so no unread pipe can fill.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(systemctl_, {verb(action)});
    if (!process.waitForStarted(timeoutMs_)) return false;
    // A run that outlasts the timeout is killed, given up to a second to end, and counts as
    // failed.
    if (!process.waitForFinished(timeoutMs_)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    // Success needs both a normal exit and code 0; a crash or any non-zero code gives false.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

int64_t SteadyClock::nowMicroseconds() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

uint32_t SteadyClock::tickMilliseconds() {
    using namespace std::chrono;
    // Wraps after 49.7 days like the tick count it stands for.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SteadyClock::sleepMilliseconds(int ms) {
    if (ms > 0) QThread::msleep(unsigned(ms));
}

QSize PrimaryScreenInfo::availableSize() {
    // Without a QGuiApplication there are no screens to ask, so the fallback size is used. An
    // empty work area also falls back.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return kFallback;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return kFallback;
    const QSize size = screen->availableGeometry().size();
    return size.isEmpty() ? kFallback : size;
}

QStringList SystemFontCatalog::families() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
    return QFontDatabase::families();
}
