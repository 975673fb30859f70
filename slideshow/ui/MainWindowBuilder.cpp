/*
 * Makes the main window hooks first, then the window bound to them, and returns both.
 */
#include "slideshow/ui/MainWindowBuilder.h"

MainWindowParts buildMainWindow(const Services& services, const QStringList& arguments) {
    MainWindowParts parts;
    parts.hooks = std::make_unique<BasicMainWindowHooks>(services);
    parts.window = std::make_unique<TfrmSorvel>(*parts.hooks, services, arguments);
    return parts;
}
