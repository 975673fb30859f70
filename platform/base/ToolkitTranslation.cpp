/*
 * Installs the toolkit's Japanese texts: folders() lists where to look, load() tries each folder
 * in that order until one loads, and install() hands a translator owned by the application to the
 * application's translators.
 */
#include "platform/base/ToolkitTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

namespace ToolkitTranslation {

QStringList folders() {
    QStringList list = {QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    // Where Debian's translations package puts them, for a Qt built elsewhere.
    const QString debian = QStringLiteral("/usr/share/qt6/translations");
    // Skipped when Qt's own folder is already this one, so it is not tried twice.
    if (!list.contains(debian)) list << debian;
    return list;
}

bool load(QTranslator& translator, const QStringList& searchFolders) {
    for (const QString& folder : searchFolders)
        if (translator.load(QStringLiteral("qtbase_ja"), folder)) return true;
    return false;
}

bool install() {
    auto* app = QCoreApplication::instance();
    if (!app) return false;
    // Parented to the application so it lives as long as the application does; deleted at once
    // when no folder holds the file.
    auto* translator = new QTranslator(app);
    if (!load(*translator)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace ToolkitTranslation
