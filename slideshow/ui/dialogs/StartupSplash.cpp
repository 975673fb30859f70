#include "slideshow/ui/dialogs/StartupSplash.h"

#include <QObject>

#include "platform/base/QtServices.h"
#include "slideshow/ui/dialogs/SplashFrm.h"

bool splashWanted(const QStringList& arguments) { return arguments.isEmpty(); }

void playStartupSplash() {
    SteadyClock clock;
    // The window stays up until the event loop runs, that is until the main
    // window has been shown.
    TSplashForm::Execute({}, clock).release()->deleteLater();
}
