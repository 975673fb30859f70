#pragma once
#include <QSize>
#include <QString>
#include <QUrl>

#include "platform/base/Services.h"

// The real services that need no widgets. Prompts and file dialogs live with the
// widgets (platform/ui).

// Web pages in the user's browser, folders in the file manager.
class DesktopUrlOpener : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override;
    bool openFolder(const QString& path) override;
};

class DetachedProgramLauncher : public ProgramLauncher {
public:
    bool startDetached(const QString& program, const QStringList& arguments) override;
};

// Asks systemd-logind through "systemctl poweroff|suspend|hibernate"; nothing is
// forced, so inhibitors and other sessions are respected. The program is
// replaceable for tests.
class SystemPowerActions : public PowerActions {
public:
    explicit SystemPowerActions(QString systemctl = QStringLiteral("systemctl"), int timeoutMs = 30000);
    bool request(Action action) override;
    static QString verb(Action action);

private:
    QString systemctl_;
    int timeoutMs_;
};

// The monotonic clock and real sleeping.
class SteadyClock : public Clock {
public:
    int64_t nowMicroseconds() override;
    uint32_t tickMilliseconds() override;
    void sleepMilliseconds(int ms) override;
};

// The primary screen's work area; 1280x800 when there is no screen (no GUI
// application, or a platform without screens).
class PrimaryScreenInfo : public ScreenInfo {
public:
    static constexpr QSize kFallback{1280, 800};
    QSize availableSize() override;
};

// The font families Qt finds (fontconfig); empty without a GUI application.
class SystemFontCatalog : public FontCatalog {
public:
    QStringList families() override;
};

class FixedWebService : public WebService {
public:
    explicit FixedWebService(QUrl base) : base_(std::move(base)) {}
    QUrl baseUrl() override { return base_; }

private:
    QUrl base_;
};
