#pragma once
#include <QString>
#include <QStringList>

class QTranslator;

// The toolkit's own texts (buttons of message boxes, file dialogs, the context
// menus of edit fields) in Japanese, like the rest of both programs, from the
// Qt translations installed with the system.
namespace ToolkitTranslation {

// The folders searched for qtbase_ja.qm: Qt's own translations folder first.
QStringList folders();
// Loads qtbase_ja into translator; false when no folder holds it.
bool load(QTranslator& translator, const QStringList& searchFolders = folders());
// Loads it into a translator that lives as long as the application and
// installs it. Call after the application object exists.
bool install();

}  // namespace ToolkitTranslation
