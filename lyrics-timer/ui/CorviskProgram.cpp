#include "lyrics-timer/ui/CorviskProgram.h"

#include <QApplication>

#include "lyrics-timer/ui/LyricsLanguage.h"
#include "lyrics-timer/ui/LyricsSettings.h"
#include "lyrics-timer/ui/MainWindow.h"
#include "platform/base/AppPaths.h"
#include "platform/base/QtServices.h"
#include "platform/base/ToolkitTranslation.h"
#include "platform/desktop/QuitOnSignals.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/MessageBoxPrompts.h"
#include "platform/ui/Skin.h"

int runCorvisk(QApplication& app, const CorviskStart& start) {
    // SIGTERM and SIGINT end the program cleanly, or by force once the grace
    // is over.
    QuitOnSignals quitOnSignals(QuitOnSignals::DefaultGraceMs);
    // The title is the name message boxes show; no display name, which Qt
    // would add to the window caption that already names the program.
    QApplication::setApplicationName(LyricsWizard::applicationTitle());
    AppPaths::setApplication(QStringLiteral("corvisk"));
    Skin::apply(app, Skin::sheetPath(QStringLiteral("sorvel")));
    // File dialogs, message-box buttons and edit menus in Japanese like the rest.
    ToolkitTranslation::install();

    SystemFontCatalog fonts;
    const QString iniPath = LyricsSettingsFile::path();
    LyricsSettings settings = LyricsSettingsFile::Init(iniPath, AppPaths::programDir(), fonts.families(),
                                                       LyricsSettingsFile::GetWindowsVersionNumber(),
                                                       QCoreApplication::arguments());
    LoadLanguage(LyricsLanguage::defaultLanguageFile());

    MessageBoxPrompts prompts;
    QtFileDialogs dialogs;
    DesktopUrlOpener opener;
    Services services;
    services.prompts = &prompts;
    services.fileDialogs = &dialogs;
    services.opener = &opener;
    services.fonts = &fonts;

    TfrmMain window(services, settings, iniPath, start.makePlayer ? start.makePlayer() : nullptr);
    window.registerShell({ShellIntegration::defaultPaths(), ShellIntegration::registryFile()});
    prompts.setParent(&window);
    dialogs.setParent(&window);
    window.show();
    if (start.shown) start.shown(window);
    return app.exec();
}
