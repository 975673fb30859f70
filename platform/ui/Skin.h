#pragma once
#include <QString>

class QApplication;

// The programs' look: one light style sheet over the Fusion style, read from
// "skins/" beside the executable.
namespace Skin {

// Full path of a shipped sheet, e.g. sheetPath("sorvel") -> <program>/skins/sorvel.qss.
QString sheetPath(const QString& name);

// Applies the style and the sheet at path. A sheet that cannot be read leaves
// the application's sheet as it was and returns false; the programs still run
// with the plain style.
bool apply(QApplication& app, const QString& path);

}  // namespace Skin
