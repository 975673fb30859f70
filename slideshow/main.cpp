#include <QApplication>

#include "platform/base/AppPaths.h"
#include "platform/base/QtServices.h"
#include "platform/base/ToolkitTranslation.h"
#include "platform/desktop/QuitOnSignals.h"
#include "platform/desktop/SingleInstance.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/MessageBoxPrompts.h"
#include "platform/ui/Skin.h"
#include "slideshow/ui/dialogs/StartupSplash.h"
#include "slideshow/ui/main/MainWindowBuilder.h"
#include "slideshow/ui/main/SorvelIcons.h"

int main(int argc, char** argv) {
    AppPaths::setApplication(QStringLiteral("zandrel"));

    // One instance per user. A later start wakes the running one and ends
    // before any window exists; its command line is not passed on. While the
    // first instance still shows its splash nobody listens, and nothing is sent.
    SingleInstance instance(QStringLiteral("Tavorin_QOLVIRN_JPN_Class"), SingleInstance::defaultFolder());
    if (!instance.tryLock()) {
        instance.send(SingleInstance::RestoreInstance);
        return 0;
    }

    QApplication app(argc, argv);
    QuitOnSignals quitOnSignals;  // SIGTERM and SIGINT end the program cleanly
    QApplication::setApplicationName(QStringLiteral("Zandrel"));
    QApplication::setWindowIcon(SorvelIcons::icon(SorvelIcons::Kind::Logo));
    Skin::apply(app, Skin::sheetPath(QStringLiteral("sorvel")));
    // File dialogs, message-box buttons and edit menus in Japanese like the rest.
    ToolkitTranslation::install();

    const QStringList arguments = QApplication::arguments().mid(1);
    if (splashWanted(arguments)) playStartupSplash();

    MessageBoxPrompts prompts;
    QtFileDialogs fileDialogs;
    DesktopUrlOpener opener;
    DetachedProgramLauncher launcher;
    SystemPowerActions power;
    SteadyClock clock;
    PrimaryScreenInfo screen;
    SystemFontCatalog fonts;
    Services services;
    services.prompts = &prompts;
    services.fileDialogs = &fileDialogs;
    services.opener = &opener;
    services.launcher = &launcher;
    services.power = &power;
    services.clock = &clock;
    services.screen = &screen;
    services.fonts = &fonts;

    MainWindowParts parts = buildMainWindow(services, arguments);
    TfrmSorvel& window = *parts.window;
    prompts.setParent(&window);
    fileDialogs.setParent(&window);

    // Messages from later starts, from now on.
    QObject::connect(&instance, &SingleInstance::restoreRequested, &window, &TfrmSorvel::WMRestoreInstance);
    QObject::connect(&instance, &SingleInstance::openDocumentRequested, &window, &TfrmSorvel::WMOpenDocAtom);
    instance.listen();

    window.show();
    return app.exec();
}
