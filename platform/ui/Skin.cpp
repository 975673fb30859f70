#include "platform/ui/Skin.h"

#include "platform/base/AppPaths.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace Skin {

QString sheetPath(const QString& name) {
    return AppPaths::programFile(QStringLiteral("skins/") + name + QStringLiteral(".qss"));
}

bool apply(QApplication& app, const QString& path) {
    // Fusion draws the same on every desktop, so the sheet looks as designed.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);

    QPalette palette = app.style()->standardPalette();
    palette.setColor(QPalette::Window, QColor(0xF4, 0xF6, 0xF9));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xF7, 0xF9, 0xFC));
    palette.setColor(QPalette::Highlight, QColor(0x2F, 0x6F, 0xDB));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xF2));
    palette.setColor(QPalette::ToolTipText, QColor(0x20, 0x24, 0x2B));
    app.setPalette(palette);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray sheet = file.read(1024 * 1024);  // a sheet is small; never read a huge file whole
    if (sheet.isEmpty()) return false;
    app.setStyleSheet(QString::fromUtf8(sheet));
    return true;
}

}  // namespace Skin
