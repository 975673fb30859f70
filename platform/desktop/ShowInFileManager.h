#pragma once
#include <QString>

// Asks the desktop's file manager to show file selected in its folder (the
// freedesktop FileManager1 ShowItems call on the session bus). False when no
// file manager offers the call; callers then open the folder instead.
bool ShowInFileManager(const QString& file);
