/*
 * QFileInfo follows links, so a link to a regular file counts as a file. An empty path is neither
 * a file nor other.
 */
#include "platform/base/RegularFile.h"

#include <QFile>
#include <QFileInfo>

namespace RegularFile {

bool is(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

bool isOther(const QString& path) {
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() && !info.isFile();
}

bool open(QFile& file) { return is(file.fileName()) && file.open(QIODevice::ReadOnly); }

}  // namespace RegularFile
