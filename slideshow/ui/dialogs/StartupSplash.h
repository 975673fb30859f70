#pragma once
#include <QStringList>

// The splash window before the main window: played to its end only when the
// program was started without arguments.
bool splashWanted(const QStringList& arguments);
// Plays the splash; the splash window itself plugs in here.
void playStartupSplash();
