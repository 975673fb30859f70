#include "slideshow/ui/main/MainWindowBuilder.h"

#include "platform/ui/WindowPlacement.h"

#include <QApplication>

MainWindowParts buildMainWindow(const Services& services, const QStringList& arguments) {
    MainWindowParts parts;
    // Every window and dialog of the program stays inside the screen.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) WindowPlacement::install(*app);
    parts.hooks = std::make_unique<BasicMainWindowHooks>(services);
    parts.window = std::make_unique<TfrmSorvel>(*parts.hooks, services, arguments);
    return parts;
}
