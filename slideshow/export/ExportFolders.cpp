/*
 * Keeps a list of folders in a per-user cache file, one normalised path per line, so that leftover
 * temporary encoder outputs can later be removed from every folder an export used. remember()
 * reads the list, moves the given folder to the end as the newest, drops the oldest beyond 32 and
 * rewrites the file. cleanLeftovers() reads the same list, adds the current folder if missing,
 * asks the encoder code to remove leftovers in each folder, then deletes the list file.
 */
#include "slideshow/export/ExportFolders.h"

#include "platform/base/AppPaths.h"
#include "platform/base/RegularFile.h"
#include "platform/base/SafeWrite.h"
#include "platform/encoder/OutputFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QStringList>

namespace ExportFolders {
namespace {

constexpr int MaxFolders = 32;
constexpr qint64 MaxListBytes = 256 * 1024;

QString normalised(const QString& folder) {
    // A blank or whitespace-only folder becomes an empty string, which every caller treats as
    // nothing to note.
    return folder.trimmed().isEmpty() ? QString() : QDir::cleanPath(QDir::fromNativeSeparators(folder.trimmed()));
}

QStringList noted() {
    QFile file(listFile());
    if (!RegularFile::open(file)) return {};
    QStringList folders;
    for (const QByteArray& line : file.read(MaxListBytes).split('\n'))
        if (const QString folder = normalised(QString::fromUtf8(line)); !folder.isEmpty()) folders << folder;
    return folders;
}

}  // namespace

QString listFile() { return AppPaths::cacheFile(QStringLiteral("ExportFolders")); }

void remember(const QString& folder) {
    const QString added = normalised(folder);
    if (added.isEmpty()) return;
    QStringList folders = noted();
    // Removing before appending keeps each folder once and makes a repeated folder the newest.
    folders.removeAll(added);
    folders.append(added);
    while (folders.size() > MaxFolders) folders.removeFirst();
    QDir().mkpath(QFileInfo(listFile()).absolutePath());
    // A note not written only leaves a leftover for later; the export goes on.
    SafeWrite::writeFile(listFile(), folders.join(QLatin1Char('\n')).toUtf8() + '\n');
}

int cleanLeftovers(const QString& current) {
    QStringList folders = noted();
    if (const QString now = normalised(current); !now.isEmpty() && !folders.contains(now)) folders << now;
    int removed = 0;
    for (const QString& folder : folders) removed += encoder::removeLeftoverOutputs(QFile::encodeName(folder).toStdString());
    // The list is deleted whatever the removals returned, so the next export starts a fresh one.
    QFile::remove(listFile());
    return removed;
}

}  // namespace ExportFolders
