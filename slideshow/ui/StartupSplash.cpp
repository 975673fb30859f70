/*
 * Asks for the splash only when there are no arguments; playing it does nothing.
 */
#include "slideshow/ui/StartupSplash.h"

bool splashWanted(const QStringList& arguments) { return arguments.isEmpty(); }

void playStartupSplash() {}
