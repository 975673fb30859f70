/*
 * Picks the folder where an open or save dialog starts. A requested folder is kept if it exists
 * and is not inside the program folder. Otherwise the first known extension in the filter picks
 * the user's music, pictures or videos folder, and the home folder is used when that choice fails
 * the same test. startFile applies this rule to a suggested file's folder and keeps the file name.
 */
#include "platform/base/DialogFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include "platform/base/AppPaths.h"

namespace DialogFolders {
namespace {

// An empty path stays empty; any other path becomes absolute and normalised, so relative forms and
// ".." compare equal.
QString clean(const QString& path) { return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

bool isFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

bool inside(const QString& path, const QString& folder) {
    if (folder.isEmpty()) return false;
    const QString p = clean(path), f = clean(folder);
    // The prefix tested ends in '/': with folder "/opt/app", "/opt/app/data" matches but
    // "/opt/application" does not.
    return p == f || p.startsWith(f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/'));
}

}  // namespace

UserFolders UserFolders::current() {
    UserFolders f;
    f.program = AppPaths::programDir();
    f.home = QDir::homePath();
    f.music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    f.pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    f.videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    return f;
}

FileKind kindOfFilter(const QString& filter) {
    static const QStringList audio = {"mp3", "wav", "wma", "m4a", "aac", "flac", "ogg", "oga", "opus",
                                      "ape", "mid", "midi", "lrc", "ksc", "aks", "srt"};
    static const QStringList pictures = {"jpg", "jpeg", "png", "bmp", "gif", "tif", "tiff", "webp", "ico", "emf", "wmf"};
    static const QStringList videos = {"mp4", "avi", "mkv", "mov", "wmv", "mpg", "mpeg", "flv", "m4v", "3gp", "vob",
                                       "ts", "webm", "asf", "rm", "rmvb"};
    // Only "*.ext" patterns count, so "*.*" or "*" gives Any. For "Songs (*.txt *.mp3)", txt is
    // skipped and mp3 gives Audio.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    for (auto it = pattern.globalMatch(filter); it.hasNext();) {
        const QString ext = it.next().captured(1).toLower();
        if (audio.contains(ext)) return FileKind::Audio;
        if (pictures.contains(ext)) return FileKind::Picture;
        if (videos.contains(ext)) return FileKind::Video;
    }
    return FileKind::Any;
}

QString startFolder(const QString& requested, const QString& filter, const UserFolders& folders) {
    if (isFolder(requested) && !inside(requested, folders.program)) return requested;
    QString fallback;
    switch (kindOfFilter(filter)) {
    case FileKind::Audio: fallback = folders.music; break;
    case FileKind::Picture: fallback = folders.pictures; break;
    case FileKind::Video: fallback = folders.videos; break;
    case FileKind::Any: break;
    }
    // Any leaves the fallback empty, and a user folder may be missing or inside the program
    // folder. Home is returned without a check.
    if (!isFolder(fallback) || inside(fallback, folders.program)) fallback = folders.home;
    return fallback;
}

QString startFile(const QString& suggested, const QString& filter, const UserFolders& folders) {
    if (suggested.isEmpty()) return startFolder(QString(), filter, folders);
    const QFileInfo info(suggested);
    // A bare name like "a.mp3" has no folder, so the fallback is chosen; info.path() would give
    // ".".
    const QString folder = suggested.contains(QLatin1Char('/')) ? info.path() : QString();
    const QString chosen = startFolder(folder, filter, folders);
    if (chosen == folder) return suggested;
    // "/opt/app/x.lrc" with program "/opt/app" becomes the music folder plus "x.lrc". A suggestion
    // ending in '/' yields just the folder.
    return info.fileName().isEmpty() ? chosen : QDir(chosen).filePath(info.fileName());
}

}  // namespace DialogFolders
