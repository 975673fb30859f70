#include "slideshow/project/DocumentPackage.h"

#include "platform/base/AppPaths.h"
#include "platform/storage/CompoundFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

namespace DocumentPackage {

QString SaveFolder() { return AppPaths::cacheFile(QStringLiteral("RXTmp2")); }
QString OpenFolder() { return AppPaths::cacheFile(QStringLiteral("RXTmp1")); }

bool IsCompleteDocument(const QString& path) {
    return QFileInfo(path).suffix().toLower().contains(QLatin1String("padx"));
}

bool PackFolder(const QString& Folder, const QString& DocumentFile, QString* error) {
    return CompoundFile::packFolder(Folder, DocumentFile, error);
}

bool UnpackDocument(const QString& DocumentFile, const QString& Folder, const std::function<void(int64_t)>& progress,
                    QString* error) {
    return CompoundFile::extractToFolder(DocumentFile, Folder, error, progress);
}

int64_t FreeSpaceMB(const QString& Path) {
    if (Path.isEmpty())
        return 0;
    // Ask the nearest folder that exists: the work folder may not be made yet.
    QFileInfo info(Path);
    QDir dir(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
    while (!dir.exists() && !dir.isRoot())
        dir.setPath(QFileInfo(dir.absolutePath()).absolutePath());
    QStorageInfo storage(dir.absolutePath());
    if (!storage.isValid() || !storage.isReady())
        return 0;
    const qint64 bytes = storage.bytesAvailable();
    return bytes > 0 ? bytes / 1048576 : 0;
}

namespace {
QStringList nameFiltersOf(const QString& Mask) {
    // "*.*" is every file on the system the documents come from, with or without a dot.
    if (Mask.isEmpty() || Mask == QLatin1String("*.*"))
        return {QStringLiteral("*")};
    return {Mask};
}
}  // namespace

void FindFiles(QStringList& List, const QString& Folder, const QString& Mask, bool Recursive) {
    QString folder = Folder.trimmed();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    if (!QFileInfo(folder).isDir()) {
        List.clear();
        return;
    }
    QDir dir(folder);
    const QStringList files =
        dir.entryList(nameFiltersOf(Mask), QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : files)
        List.append(folder + name);
    if (Recursive) {
        // Links to folders are not followed: they could lead out of the tree or round in a circle.
        const QStringList subs = dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
        for (const QString& sub : subs)
            FindFiles(List, folder + sub + u'/', Mask, Recursive);
    }
}

bool DeleteFiles(const QString& Folder, const QString& Mask) {
    QStringList files;
    FindFiles(files, Folder, Mask, false);
    for (const QString& file : files)
        QFile::remove(file);
    return true;
}

bool PrepareFolder(const QString& folder) {
    if (QFileInfo(folder).isDir())
        return DeleteFiles(folder, QStringLiteral("*.*"));
    return QDir().mkpath(folder);
}

SaveResult SaveDocument(const MyRecList& pictures, const MyRecList& songs, const ItemListProject* project,
                        const QString& DocumentFile, bool complete, const QString& workFolder) {
    SaveResult result;
    if (!PrepareFolder(workFolder)) {
        result.error = QStringLiteral("Cannot create the folder %1").arg(workFolder);
        return result;
    }
    const QDir work(workFolder);
    ItemListSaveOptions options;
    options.SaveMode = complete ? 1 : 0;
    bool listsWritten = true;
    auto writeList = [&](const MyRecList& list, ItemListKind kind, const char* name, const ItemListProject* withProject) {
        if (list.isEmpty() || !listsWritten)
            return;
        options.project = withProject;
        const ItemListSaveResult saved = AutoSaveLastImageAudio(list, kind, work.filePath(QLatin1String(name)), options);
        result.problems += saved.problems;
        if (!saved.ok) {
            // A document without its list would open as an empty project.
            listsWritten = false;
            result.error = saved.error.isEmpty() ? QStringLiteral("Cannot write %1").arg(QLatin1String(name)) : saved.error;
        }
    };
    writeList(pictures, ItemListKind::Pictures, kPictureList, project);
    writeList(songs, ItemListKind::Songs, kSongList, nullptr);
    if (listsWritten)
        result.ok = PackFolder(workFolder, DocumentFile, &result.error);
    DeleteFiles(workFolder, QStringLiteral("*.*"));
    return result;
}

OpenResult OpenDocument(const QString& DocumentFile, MyRecList& pictures, MyRecList& songs,
                        ItemListLoadContext& context, const OpenOptions& options) {
    OpenResult result;
    const QString workFolder = options.workFolder.isEmpty() ? OpenFolder() : options.workFolder;
    if (!QFileInfo(DocumentFile).isFile()) {
        result.error = QStringLiteral("The document %1 does not exist").arg(DocumentFile);
        return result;
    }
    if (!QDir().mkpath(workFolder)) {
        result.error = QStringLiteral("Cannot create the folder %1").arg(workFolder);
        return result;
    }
    result.complete = IsCompleteDocument(DocumentFile);
    const int64_t documentSize = QFileInfo(DocumentFile).size();
    if (result.complete) {
        // Its media are unpacked whole: room for the document and 50 MiB more.
        const int64_t freeMB = options.freeSpaceMB ? options.freeSpaceMB(workFolder) : FreeSpaceMB(workFolder);
        if (freeMB - 50 < documentSize / 1048576) {
            result.status = OpenStatus::NotEnoughSpace;
            result.volume = QStorageInfo(workFolder).rootPath();
            if (result.volume.isEmpty())
                result.volume = workFolder;
            result.error = QStringLiteral("%1 MiB free, the document needs %2 MiB and 50 more")
                               .arg(freeMB)
                               .arg(documentSize / 1048576);
            return result;
        }
    }
    if ((!pictures.isEmpty() || !songs.isEmpty()) && options.clearLists)
        options.clearLists();

    const bool recovery = !options.recoveryDocument.isEmpty() &&
                          QFileInfo(DocumentFile).absoluteFilePath().compare(
                              QFileInfo(options.recoveryDocument).absoluteFilePath(), Qt::CaseInsensitive) == 0;
    if (!recovery)
        DeleteFiles(workFolder, QStringLiteral("*.*"));

    std::function<void(int64_t)> progress;
    if (options.progress)
        progress = [&](int64_t bytes) { options.progress(bytes, documentSize); };
    if (!UnpackDocument(DocumentFile, workFolder, progress, &result.error))
        return result;

    const QDir work(workFolder);
    const int mode = result.complete ? 1 : 0;
    if (QFileInfo::exists(work.filePath(QLatin1String(kPictureList))))
        result.pictures = AutoLoadLastImage(pictures, work.filePath(QLatin1String(kPictureList)), mode, context);
    if (QFileInfo::exists(work.filePath(QLatin1String(kSongList)))) {
        // The song list carries no project sections.
        ItemListLoadContext songContext = context;
        songContext.project = nullptr;
        result.songs = AutoLoadLastImage(songs, work.filePath(QLatin1String(kSongList)), mode, songContext);
    }
    result.status = OpenStatus::Opened;
    return result;
}

}  // namespace DocumentPackage
