#include "slideshow/ui/main/ZandrelProgram.h"

#include <QApplication>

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

int runZandrel(QApplication& app, const ZandrelStart& start) {
    // SIGTERM and SIGINT end the program cleanly, or by force once the grace
    // is over.
    QuitOnSignals quitOnSignals(QuitOnSignals::DefaultGraceMs);
    // The name every box shows, from the first one on (a box raised while the
    // settings load comes before the window exists).
    QApplication::setApplicationName(TfrmSorvel::programTitle());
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
    services.fileDialogs = start.fileDialogs ? start.fileDialogs : &fileDialogs;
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
    if (SingleInstance* instance = start.instance) {
        QObject::connect(instance, &SingleInstance::restoreRequested, &window, &TfrmSorvel::WMRestoreInstance);
        QObject::connect(instance, &SingleInstance::openDocumentRequested, &window, &TfrmSorvel::WMOpenDocAtom);
        instance->listen();
    }

    window.show();
    if (start.shown) start.shown(window);
    return app.exec();
}
