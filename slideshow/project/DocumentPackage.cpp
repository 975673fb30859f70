/*
 * Saves and opens documents, which are compound files packed from a work folder holding the
 * picture and song lists (and, for a complete document, its media). SaveDocument prepares the work
 * folder, writes the lists into it, packs it into the document and empties it again. OpenDocument
 * unpacks into a staging folder beside the work folder and checks that some list holds items. Only
 * then does it clear the current lists, move the files into the work folder and load them.
 * DocumentCommands wraps both as menu commands: it asks about unsaved changes, picks files through
 * dialogs, keeps the window disabled for the outermost command and updates the shared document
 * state from each result.
 */
#include "slideshow/project/DocumentPackage.h"

#include "platform/base/AppPaths.h"
#include "platform/base/DelphiFormat.h"
#include "platform/base/Services.h"
#include "platform/storage/CompoundFile.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/Settings.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

namespace DocumentPackage {

// Two separate cache folders. SaveDocument empties its work folder before and after packing, while
// the open folder keeps the unpacked files that the loaded lists use.
QString SaveFolder() { return AppPaths::cacheFile(QStringLiteral("RXTmp2")); }
QString OpenFolder() { return AppPaths::cacheFile(QStringLiteral("RXTmp1")); }

// Any suffix that contains "padx", in any case, counts as a complete document: "x.PADX" does,
// "x.pad" does not.
bool IsCompleteDocument(const QString& path) {
    return QFileInfo(path).suffix().toLower().contains(QLatin1String("padx"));
}

// Packs with no progress step.
bool PackFolder(const QString& Folder, const QString& DocumentFile, QString* error, SafeWrite::Failure* failure) {
    return CompoundFile::packFolder(Folder, DocumentFile, error, {}, failure);
}

bool UnpackDocument(const QString& DocumentFile, const QString& Folder, const std::function<void(int64_t)>& progress,
                    QString* error, CompoundFile::Problem* problem) {
    return CompoundFile::extractToFolder(DocumentFile, Folder, error, progress, problem);
}

// Reasons about the file's absence or about the disk are not damage; every other reason counts as
// damage. This decides whether a failed start-up recovery copy is set aside.
bool IsDocumentDamage(const CompoundFile::Problem& problem) {
    using R = CompoundFile::Reason;
    switch (problem.reason) {
    case R::None:
    case R::Missing:
    case R::CannotOpen:
    case R::CannotCreateFolder:
    case R::CannotWrite: return false;
    default: return true;
    }
}

// Turns a problem into the user's text. Reasons about the file's structure wrap the part's text,
// formatted with the second argument, into the not-readable message with the first argument. The
// other reasons format their own message with all arguments in order. A write failure uses the
// safe-write wording with the first argument as the path.
QString ProblemText(const CompoundFile::Problem& problem) {
    using R = CompoundFile::Reason;
    const QStringList& a = problem.args;
    const auto text = [&](const QString& format) {
        QVariantList args;
        for (const QString& arg : a)
            args << arg;
        return DelphiFormat::format(format, args);
    };
    // The damaged parts of the file's structure, after the document's name.
    const auto damaged = [&](const QString& part) {
        return DelphiFormat::format(LangDialogDocNotReadable,
                                    {a.value(0), DelphiFormat::format(part, {a.value(1)})});
    };
    switch (problem.reason) {
    case R::None: return QString();
    case R::Missing: return text(LangDialogDocMissing);
    case R::CannotOpen: return text(LangDialogDocCannotOpen);
    case R::NotCompound: return damaged(LangDialogDocNotCompound);
    case R::DamagedSectorSize: return damaged(LangDialogDocSectorSize);
    case R::DamagedAllocationSectors: return damaged(LangDialogDocAllocationSectors);
    case R::DamagedAllocationChain: return damaged(LangDialogDocAllocationChain);
    case R::DamagedDirectoryChain: return damaged(LangDialogDocDirectoryChain);
    case R::DamagedNoRoot: return damaged(LangDialogDocNoRoot);
    case R::DamagedEntryLinks: return damaged(LangDialogDocEntryLinks);
    case R::DamagedEntry: return damaged(LangDialogDocEntry);
    case R::DamagedStreamChildren: return damaged(LangDialogDocStreamChildren);
    case R::DamagedRootSiblings: return damaged(LangDialogDocRootSiblings);
    case R::Damaged: return damaged(LangDialogDocDamaged);
    case R::TooManyElements: return damaged(LangDialogDocTooManyElements);
    case R::ElementUnreadable: return text(LangDialogDocElementUnreadable);
    case R::StreamTooLarge: return text(LangDialogDocStreamTooLarge);
    case R::StreamEndsEarly: return text(LangDialogDocStreamEndsEarly);
    case R::StreamNameRefused: return text(LangDialogDocStreamNameRefused);
    case R::StreamsExceedFile: return text(LangDialogDocStreamsExceedFile);
    case R::CannotCreateFolder: return text(LangDialogDocCannotCreateFolder);
    case R::CannotWrite: {
        SafeWrite::Texts texts = Language::writeFailureTexts();
        texts.message = LangDialogDocCannotWrite;
        return SafeWrite::userMessage(texts, a.value(0), problem.writeFailure);
    }
    }
    // Reached only for a reason value outside the listed enumerators.
    return QString();
}

// Renames copy in its own folder to "<base>.damaged-<yyyyMMdd-HHmmss>.<suffix>", adding "-2", "-3"
// and so on before the suffix while that name is taken. Returns the new path, or copy itself when
// the rename fails, so the caller's message still names a file that exists.
QString SetAsideDamagedCopy(const QString& copy) {
    const QFileInfo info(copy);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString stem = info.dir().filePath(info.completeBaseName() + QStringLiteral(".damaged-") + stamp);
    QString aside = stem + QLatin1Char('.') + info.suffix();
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = stem + QStringLiteral("-%1.").arg(n) + info.suffix();
    return QFile::rename(copy, aside) ? aside : copy;
}

// Free space in whole MiB: bytes divided by 1048576, rounded down. Gives 0 for an empty path, for
// a volume that is invalid or not ready, and when no bytes are reported.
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
// An empty mask also matches every file.
QStringList nameFiltersOf(const QString& Mask) {
    // "*.*" is every file on the system the documents come from, with or without a dot.
    if (Mask.isEmpty() || Mask == QLatin1String("*.*"))
        return {QStringLiteral("*")};
    return {Mask};
}
}  // namespace

// Appends the full paths of matching files, hidden and system ones included, sorted by name. A
// folder's own files come before those of its subfolders. Folder gets a trailing '/' so that names
// join onto it. A folder that is not a directory clears List, including names gathered before, and
// adds nothing.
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

// Removes only the files directly in Folder. Subfolders and their files stay, a file that cannot
// be removed is passed over, and the result is always true.
bool DeleteFiles(const QString& Folder, const QString& Mask) {
    QStringList files;
    FindFiles(files, Folder, Mask, false);
    for (const QString& file : files)
        QFile::remove(file);
    return true;
}

// An existing folder is emptied of its files and counts as ready. Otherwise it is created together
// with its parents, and the result tells whether that worked.
bool PrepareFolder(const QString& folder) {
    if (QFileInfo(folder).isDir())
        return DeleteFiles(folder, QStringLiteral("*.*"));
    return QDir().mkpath(folder);
}

// For two empty lists nothing is touched. Otherwise the work folder is prepared and the picture
// list (with the project sections) and the song list are written into it. For a complete document
// the left-out question follows. Then the folder is packed into DocumentFile and emptied again,
// whatever the outcome.
SaveResult SaveDocument(const MyRecList& pictures, const MyRecList& songs, const ItemListProject* project,
                        const QString& DocumentFile, bool complete, const SaveOptions& saveOptions) {
    SaveResult result;
    if (pictures.isEmpty() && songs.isEmpty()) {
        // Such a document would not open again: nothing is written, and a
        // document already there stays as it was.
        result.error = QStringLiteral("The lists hold no items");
        return result;
    }
    const QString workFolder = saveOptions.workFolder.isEmpty() ? SaveFolder() : saveOptions.workFolder;
    if (!PrepareFolder(workFolder)) {
        result.error = QStringLiteral("Cannot create the folder %1").arg(workFolder);
        return result;
    }
    const QDir work(workFolder);
    // One gauge over both lists, the project sections and the packed files
    // (counted once the lists are written).
    int maximum = int(pictures.count() + songs.count()) + (project && !pictures.isEmpty() ? 3 : 0) + 1;
    int done = 0;
    ItemListSaveOptions options;
    options.SaveMode = complete ? 1 : 0;
    options.cancelled = saveOptions.cancelled;
    bool listsWritten = true;
    // Writes one list unless it is empty or an earlier list failed. Its progress is offset by the
    // steps already done. Afterwards done moves past its items and, when it carries the project,
    // past the three sections.
    auto writeList = [&](const MyRecList& list, ItemListKind kind, const char* name, const ItemListProject* withProject) {
        if (list.isEmpty() || !listsWritten)
            return;
        options.project = withProject;
        const int before = done;
        if (saveOptions.progress)
            options.progress = [&, before](int position, int) { saveOptions.progress(before + position, maximum); };
        const ItemListSaveResult saved = AutoSaveLastImageAudio(list, kind, work.filePath(QLatin1String(name)), options);
        done = before + int(list.count()) + (withProject ? 3 : 0);
        result.leftOut += saved.leftOut;
        result.problems += saved.problems;
        if (!saved.ok) {
            // A document without its list would open as an empty project.
            listsWritten = false;
            result.cancelled = saved.cancelled;
            if (saved.cancelled)
                result.error = QStringLiteral("Cancelled while writing %1").arg(QLatin1String(name));
            else
                result.error = saved.error.isEmpty() ? QStringLiteral("Cannot write %1").arg(QLatin1String(name)) : saved.error;
            result.failure = saved.failure;
        }
    };
    writeList(pictures, ItemListKind::Pictures, kPictureList, project);
    writeList(songs, ItemListKind::Songs, kSongList, nullptr);
    // Media of written items that could not be copied are not in the document
    // either: the user hears of them with the items left out.
    const QStringList missing = result.leftOut + result.problems;
    // The question is asked only for a complete document, when something is missing and a confirm
    // callback exists. A No cancels before packing, so DocumentFile is not written.
    if (listsWritten && !missing.isEmpty() && complete && saveOptions.confirmLeftOut &&
        !saveOptions.confirmLeftOut(missing)) {
        result.cancelled = true;
        result.error = QStringLiteral("Cancelled: %1 items could not be included").arg(result.leftOut.size());
    } else if (listsWritten) {
        // Resets the gauge's maximum to the steps done plus the real file count, and stops packing
        // as soon as the cancel callback says so.
        const CompoundFile::PackStep step = [&](int packed, int total) {
            maximum = done + total;
            if (saveOptions.progress)
                saveOptions.progress(done + packed, maximum);
            if (saveOptions.cancelled && saveOptions.cancelled()) {
                result.cancelled = true;
                return false;
            }
            return true;
        };
        result.ok = CompoundFile::packFolder(workFolder, DocumentFile, &result.error, step, &result.failure);
        // A cancellation seen by the pack step replaces whatever error packFolder reported.
        if (result.cancelled)
            result.error = QStringLiteral("Cancelled while packing");
    }
    // Runs after success, failure and cancellation alike, so no list or medium stays behind in the
    // work folder.
    DeleteFiles(workFolder, QStringLiteral("*.*"));
    return result;
}

// Returns early, with the lists and the work folder unchanged, when the file is missing, the work
// folder cannot be made, or a complete document fails the space check. Past the staging checks it
// clears the lists, empties the work folder (only the list files for a recovery copy), moves the
// staged files in, resets the project and loads the lists in the mode the suffix gives.
OpenResult OpenDocument(const QString& DocumentFile, MyRecList& pictures, MyRecList& songs,
                        ItemListLoadContext& context, const OpenOptions& options) {
    OpenResult result;
    const QString workFolder = options.workFolder.isEmpty() ? OpenFolder() : options.workFolder;
    if (!QFileInfo(DocumentFile).isFile()) {
        result.error = QStringLiteral("The document %1 does not exist").arg(DocumentFile);
        result.reason = DelphiFormat::format(LangDialogDocMissing, {DocumentFile});
        return result;
    }
    // A save of this document that was killed left its temporary beside it.
    CompoundFile::removeStaleTemporaries(DocumentFile);
    if (!QDir().mkpath(workFolder)) {
        result.error = QStringLiteral("Cannot create the folder %1").arg(workFolder);
        result.reason = DelphiFormat::format(LangDialogDocCannotCreateFolder, {workFolder});
        return result;
    }
    result.complete = IsCompleteDocument(DocumentFile);
    const int64_t documentSize = QFileInfo(DocumentFile).size();
    if (result.complete) {
        // Its media are unpacked whole: room for the document and 50 MiB more.
        const int64_t freeMB = options.freeSpaceMB ? options.freeSpaceMB(workFolder) : FreeSpaceMB(workFolder);
        // Example: a 700 MiB document with 740 MiB free fails, since 740 - 50 = 690 is below 700.
        // Both sizes are rounded down to whole MiB.
        if (freeMB - 50 < documentSize / 1048576) {
            result.status = OpenStatus::NotEnoughSpace;
            // The volume's root names the disk in the warning; when Qt reports no root, the work
            // folder is named instead.
            result.volume = QStorageInfo(workFolder).rootPath();
            if (result.volume.isEmpty())
                result.volume = workFolder;
            result.error = QStringLiteral("%1 MiB free, the document needs %2 MiB and 50 more")
                               .arg(freeMB)
                               .arg(documentSize / 1048576);
            return result;
        }
    }
    // Read first: the document is unpacked beside the work folder, whose files
    // the current lists may point at, and only a document that holds items
    // replaces them. A failure leaves the lists, the project and the work folder as they were.
    const QDir work(workFolder);
    // The staging folder sits beside the work folder, not inside it, and any staging folder left
    // by an earlier attempt is removed first.
    const QString staging = QDir::cleanPath(workFolder) + QStringLiteral(".unpacking");
    QDir(staging).removeRecursively();
    std::function<void(int64_t)> progress;
    if (options.progress)
        progress = [&](int64_t bytes) { options.progress(bytes, documentSize); };
    // Every failure after unpacking begins removes the staging folder and fills in the error, the
    // user's reason and the damage flag.
    const auto failStaged = [&](const QString& error, const QString& reason, bool damaged) {
        QDir(staging).removeRecursively();
        result.error = error;
        result.reason = reason;
        result.damaged = damaged;
        return result;
    };
    CompoundFile::Problem problem;
    // An unpack failure counts as damage only for the reasons IsDocumentDamage counts; a missing
    // file or an unwritable folder does not.
    if (!UnpackDocument(DocumentFile, staging, progress, &result.error, &problem))
        return failStaged(result.error, ProblemText(problem), IsDocumentDamage(problem));
    const QDir staged(staging);
    const bool hasPictureList = QFileInfo::exists(staged.filePath(QLatin1String(kPictureList)));
    const bool hasSongList = QFileInfo::exists(staged.filePath(QLatin1String(kSongList)));
    if (!hasPictureList && !hasSongList) {
        // Every document we write holds at least one list: this one is damaged
        // or not ours, and must not open as an empty project.
        return failStaged(QStringLiteral("The document holds no item list"), LangDialogDocNoItemList, true);
    }
    // Goes on only when at least one of the lists present has an item section.
    if ((!hasPictureList || ItemSectionCount(staged.filePath(QLatin1String(kPictureList))) == 0) &&
        (!hasSongList || ItemSectionCount(staged.filePath(QLatin1String(kSongList))) == 0))
        return failStaged(QStringLiteral("The document's lists hold no items"), LangDialogDocNoItems, true);

    // From here on the current lists are replaced. clearLists runs only when one of them holds
    // items.
    if ((!pictures.isEmpty() || !songs.isEmpty()) && options.clearLists)
        options.clearLists();
    const bool recovery = IsRecoveryDocument(DocumentFile, options.recoveryDocument);
    if (!recovery) {
        DeleteFiles(workFolder, QStringLiteral("*.*"));
    } else {
        // The media stay (the copy's lists may point at them), but lists of an
        // earlier document must not be read back with the copy's.
        QFile::remove(work.filePath(QLatin1String(kPictureList)));
        QFile::remove(work.filePath(QLatin1String(kSongList)));
    }
    // A file of the same name in the work folder is removed first, since QFile::rename does not
    // overwrite. A move that fails ends the open with the lists already cleared and the files
    // moved so far left in the work folder.
    for (const QString& name : staged.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile::remove(work.filePath(name));
        if (!QFile::rename(staged.filePath(name), work.filePath(name)))
            return failStaged(QStringLiteral("Cannot move %1 into %2").arg(name, workFolder),
                              DelphiFormat::format(LangDialogDocCannotMove, {name, workFolder}), false);
    }
    // rmdir removes only an empty folder.
    staged.rmdir(staging);
    if (options.resetProject)
        options.resetProject();

    // Mode 1 loads the lists of a complete document and 0 those of a settings document, matching
    // the save mode they were written with.
    const int mode = result.complete ? 1 : 0;
    if (QFileInfo::exists(work.filePath(QLatin1String(kPictureList))))
        result.pictures = AutoLoadLastImage(pictures, work.filePath(QLatin1String(kPictureList)), mode, context);
    if (QFileInfo::exists(work.filePath(QLatin1String(kSongList)))) {
        // The song list carries no project sections.
        ItemListLoadContext songContext = context;
        songContext.project = nullptr;
        result.songs = AutoLoadLastImage(songs, work.filePath(QLatin1String(kSongList)), mode, songContext);
    }
    // Counted as damage only when nothing was added and no item was dropped for a missing medium.
    if (result.pictures.added + result.songs.added == 0 && result.pictures.missingFiles.isEmpty() &&
        result.songs.missingFiles.isEmpty()) {
        // Lists without a single item (each missing medium was reported on its own).
        result.error = QStringLiteral("The document's lists hold no items");
        result.reason = LangDialogDocNoItems;
        result.damaged = true;
        return result;
    }
    result.status = OpenStatus::Opened;
    return result;
}

// Compares absolute paths without regard to case; an empty recovery path never matches.
bool IsRecoveryDocument(const QString& path, const QString& recoveryDocument) {
    return !recoveryDocument.isEmpty() &&
           QFileInfo(path).absoluteFilePath().compare(QFileInfo(recoveryDocument).absoluteFilePath(),
                                                      Qt::CaseInsensitive) == 0;
}

// ---------------------------------------------------------------- commands

namespace {
// Files named in the question about items a complete document leaves out.
constexpr int kListedItems = 15;
}  // namespace

namespace {

// Disables the window for the outermost command and enables it again however
// that command ends; a save started from within the open command stays inside it.
class WindowDisabled {
public:
    // Only the outermost instance, which takes depth from 0 to 1, disables the window. The
    // destructor enables it again when depth returns to 0, so nested commands and early returns
    // all leave it enabled. The object holds references to the callback and the counter, both
    // owned by DocumentCommands.
    WindowDisabled(const std::function<void(bool)>& set, int& depth) : set_(set), depth_(depth) {
        if (depth_++ == 0 && set_)
            set_(false);
    }
    ~WindowDisabled() {
        if (--depth_ == 0 && set_)
            set_(true);
    }

private:
    const std::function<void(bool)>& set_;
    int& depth_;
};

// The file's folder as an absolute path without a trailing '/', which is why callers append one.
QString folderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

}  // namespace

DocumentCommands::DocumentCommands(const DocumentState& state, Environment environment)
    : state_(state), env_(std::move(environment)) {}

// A settings document (.pad); menuSaveDoc1Click saves a complete one (.padx).
bool DocumentCommands::menuSaveDocClick(bool withDialog) { return save(false, withDialog); }
bool DocumentCommands::menuSaveDoc1Click(bool withDialog) { return save(true, withDialog); }

// Refuses to save empty lists, takes the file from a save dialog or from CurrentDocPath, and runs
// SaveDocument with the cancel flag and the left-out question wired to this object. It then
// updates CurrentDocPath, ProjectModified and SaveSucceeded from the result.
bool DocumentCommands::save(bool complete, bool withDialog) {
    WindowDisabled disabled(env_.setWindowEnabled, disableDepth_);
    if (state_.pictures->isEmpty() && state_.songs->isEmpty()) {
        // The menu offers no save then; whichever way a save comes here, a
        // document without items would not open again, and it would stand in
        // place of the user's.
        env_.prompts->error(LangSaveError + QLatin1Char('\n') + LangDialogDocNoItems);
        *state_.SaveSucceeded = false;
        return false;
    }
    QString file;
    if (withDialog) {
        const QString base = state_.CurrentDocPath->isEmpty() ? LangSelectfrmMyVideoAlbum
                                                                : QFileInfo(*state_.CurrentDocPath).completeBaseName();
        const QString folder = env_.settings ? env_.settings->startFolder(StartFolder::SDD) : QString();
        // The suggested name is the current document's base name, or the language's album name
        // when there is none, placed in the remembered save folder when there is one.
        const QString suggested = folder.isEmpty() ? base : QDir(folder).filePath(base);
        const QString extension = complete ? QStringLiteral("padx") : QStringLiteral("pad");
        const QString filter = QStringLiteral("%1 (*.%2)").arg(complete ? LangCompleteDocument : LangSettingsDocument, extension);
        // The dialog asks nothing about existing files: the name it returns may
        // still lack its extension, and the question is about the file written.
        QString selectedFilter = filter;
        file = env_.dialogs ? env_.dialogs->saveFileWithFilter(QString(), suggested, filter, selectedFilter) : QString();
        if (file.isEmpty()) {
            *state_.SaveSucceeded = false;
            return false;
        }
        // Example: "Album" becomes "Album.padx" for a complete save, "Album.PADX" is kept as it
        // is, and "Album.pad" becomes "Album.pad.padx".
        if (QFileInfo(file).suffix().compare(extension, Qt::CaseInsensitive) != 0)
            file += QLatin1Char('.') + extension;
        const QString replace =
            DelphiFormat::format(LangDialogReplaceDocument, {QFileInfo(file).fileName(), QStringLiteral("\n")});
        // Any answer but Yes cancels the save. The start folder is remembered only after the user
        // accepts.
        if (QFileInfo::exists(file) && env_.prompts->show(replace, Prompts::Icon::Confirmation,
                                                          Prompts::Buttons::YesNo) != Prompts::Answer::Yes) {
            *state_.SaveSucceeded = false;
            return false;
        }
        if (env_.settings)
            env_.settings->setStartFolder(StartFolder::SDD, folderOf(file) + QLatin1Char('/'));
    } else {
        file = *state_.CurrentDocPath;
    }

    SaveOptions options;
    options.workFolder = env_.saveFolder;
    options.progress = env_.saveProgress;
    // Polled by SaveDocument's list writers and pack step. cancelSaveRequested_ is cleared before
    // and after each save, so only a request made while this save runs counts.
    options.cancelled = [this] { return cancelSaveRequested_; };
    // Lists at most kListedItems names, then a "... (n)" line with the full count: with 20 left
    // out it shows 15 names and "... (20)".
    options.confirmLeftOut = [this](const QStringList& leftOut) {
        QStringList shown = leftOut.mid(0, kListedItems);
        if (leftOut.size() > kListedItems)
            shown << QStringLiteral("... (%1)").arg(leftOut.size());
        const QString list = QStringLiteral("\n\n") + shown.join(QLatin1Char('\n')) + QStringLiteral("\n\n");
        return env_.prompts->show(DelphiFormat::format(LangDialogDocumentLeavesOut, {list}),
                                  Prompts::Icon::Warning, Prompts::Buttons::YesNo) == Prompts::Answer::Yes;
    };
    // The project and profile are gathered into the project before SaveDocument writes its
    // sections.
    if (env_.project && env_.projectToSave)
        env_.projectToSave();
    if (env_.project && env_.profileToSave)
        env_.profileToSave(*env_.project);
    // saving_ is true only while SaveDocument runs.
    saving_ = true;
    cancelSaveRequested_ = false;
    if (env_.showSaving)
        env_.showSaving(true);
    const SaveResult result = SaveDocument(*state_.pictures, *state_.songs, env_.project, file, complete, options);
    saving_ = false;
    cancelSaveRequested_ = false;
    if (env_.showSaving)
        env_.showSaving(false);
    // A success does not touch SaveSucceeded; it keeps the value the caller set, as
    // AskSaveModifiedDocument sets it before saving.
    if (result.ok) {
        *state_.CurrentDocPath = file;
        *state_.ProjectModified = false;
    } else if (result.cancelled) {
        // Nothing was written: the changes are still unsaved.
        *state_.SaveSucceeded = false;
    } else {
        // The changes are still unsaved, whichever kind of document failed:
        // counting them as saved would let the program close without asking.
        qWarning("Saving %s failed: %s", qPrintable(file), qPrintable(result.error));
        // A failure without a safe-write cause shows the general message alone; otherwise the
        // cause is explained for this file.
        if (result.failure == SafeWrite::Failure::None)
            env_.prompts->error(LangSaveError);
        else
            env_.prompts->error(LangSaveError + QLatin1Char('\n') +
                                SafeWrite::userMessage(Language::writeFailureTexts(), file, result.failure));
        *state_.SaveSucceeded = false;
    }
    return result.ok;
}

// Opens path without the dialog; the question about unsaved changes comes only when OpenByMessage
// is set.
bool DocumentCommands::openPath(const QString& path) {
    *state_.OpenDocPath = path;
    return menuOpenDocClick(false);
}

// CurrentDocPath is set first because a save without the dialog writes to CurrentDocPath.
bool DocumentCommands::saveTo(const QString& path, bool complete) {
    *state_.CurrentDocPath = path;
    return complete ? menuSaveDoc1Click(false) : menuSaveDocClick(false);
}

// The kind of save follows the current file's suffix, as IsCompleteDocument reads it.
bool DocumentCommands::saveCurrentByExtension() {
    return IsCompleteDocument(*state_.CurrentDocPath) ? menuSaveDoc1Click(false) : menuSaveDocClick(false);
}

// Asks about unsaved work (only with the dialog or when OpenByMessage is set) and picks the file.
// It runs OpenDocument with callbacks that clear the lists and reset the project, notifies the
// window, and reports the outcome to the user.
bool DocumentCommands::menuOpenDocClick(bool withDialog) {
    WindowDisabled disabled(env_.setWindowEnabled, disableDepth_);
    const bool listed = !state_.pictures->isEmpty() || !state_.songs->isEmpty();
    if (withDialog || *state_.OpenByMessage) {
        if (!state_.CurrentDocPath->isEmpty() && *state_.ProjectModified) {
            const QString text =
                DelphiFormat::format(LangAskSaveModifiedDocument, {QFileInfo(*state_.CurrentDocPath).fileName()});
            switch (env_.prompts->show(text, Prompts::Icon::Confirmation, Prompts::Buttons::YesNoCancel)) {
            // A save that failed or was cancelled stops the open: going on
            // would clear the lists the user just asked to keep.
            case Prompts::Answer::Yes:
                if (!saveCurrentByExtension())
                    return false;
                break;
            case Prompts::Answer::No: break;
            default: return false;
            }
        } else if (state_.CurrentDocPath->isEmpty() && listed) {
            // Unnamed lists: Yes saves through the dialog when the save command is enabled or no
            // such check exists. While the command is disabled, Yes goes on without saving.
            switch (env_.prompts->show(LangAskSaveList, Prompts::Icon::Confirmation, Prompts::Buttons::YesNoCancel)) {
            case Prompts::Answer::Yes:
                if ((!env_.saveCommandEnabled || env_.saveCommandEnabled()) && !menuSaveDocClick(true))
                    return false;
                break;
            case Prompts::Answer::No: break;
            default: return false;
            }
        }
    }

    QString file;
    if (withDialog) {
        const QString filter = QStringLiteral("%1 (*.pad *.padx);;%2 (*.pad);;%3 (*.padx)")
                                   .arg(LangAllDocuments, LangSettingsDocument, LangCompleteDocument);
        const QString folder = env_.settings ? env_.settings->startFolder(StartFolder::ODD) : QString();
        file = env_.dialogs ? env_.dialogs->openFile(QString(), folder, filter) : QString();
        if (file.isEmpty())
            return false;
        if (env_.settings)
            env_.settings->setStartFolder(StartFolder::ODD, folderOf(file) + QLatin1Char('/'));
    } else {
        file = *state_.OpenDocPath;
    }
    // Catches a path that is not a file, above all in an open without the dialog, before any
    // options are built.
    if (!QFileInfo(file).isFile()) {
        env_.prompts->error(LangOpenError);
        return false;
    }

    OpenOptions options;
    options.workFolder = env_.openFolder.isEmpty() ? OpenFolder() : env_.openFolder;
    options.recoveryDocument = env_.recoveryDocument;
    options.freeSpaceMB = env_.freeSpaceMB;
    options.progress = env_.progress;
    // Without a window callback the lists are cleared directly. OpenDocument calls this only once
    // the document is known to hold items.
    options.clearLists = env_.clearLists ? env_.clearLists : [this] {
        state_.pictures->clear();
        state_.songs->clear();
    };
    options.resetProject = [this] { resetProjectForOpen(); };
    // The load context gets the shared ids, the prompts and the project; OpenDocument itself drops
    // the project for the song list.
    ItemListLoadContext context = env_.loadContext;
    context.ids = state_.ids;
    context.prompts = env_.prompts;
    context.project = env_.project;

    if (env_.showProgress)
        env_.showProgress(true);
    const OpenResult result = OpenDocument(file, *state_.pictures, *state_.songs, context, options);
    if (env_.showProgress)
        env_.showProgress(false);
    // NotEnoughSpace returns before anything is touched, so only the other outcomes notify the
    // window; a failure may already have cleared the lists.
    if (result.status != OpenStatus::NotEnoughSpace) {
        if (env_.project && env_.projectChanged)
            env_.projectChanged();
        if (env_.listsChanged)
            env_.listsChanged();
    }

    switch (result.status) {
    case OpenStatus::Opened:
        if (env_.project && env_.applyProfile && !env_.project->Profile.isEmpty())
            env_.applyProfile(*env_.project);
        else if (env_.project && env_.profileToSave)
            env_.profileToSave(*env_.project);  // a document without one keeps the profile chosen now
        *state_.CurrentDocPath = file;
        // Restored lists are no saved state: closing right after a recovery
        // asks before the copy is deleted.
        *state_.ProjectModified = IsRecoveryDocument(file, env_.recoveryDocument);
        return true;
    case OpenStatus::NotEnoughSpace:
        env_.prompts->warn(DelphiFormat::format(LangDiskFull, {result.volume}));
        return false;
    case OpenStatus::Failed:
        qWarning("Opening %s failed: %s", qPrintable(file), qPrintable(result.error));
        // The set-aside applies only to the start-up restore: no dialog, a damaged result, the
        // recovery path, and the file still present.
        if (!withDialog && result.damaged && IsRecoveryDocument(file, env_.recoveryDocument) &&
            QFileInfo::exists(file)) {
            // The start-up restore of a damaged copy: it would fail again at
            // every start. It goes aside, whole, where the user can still find
            // it. A copy that failed on the disk (full, unwritable) stays for
            // the next start.
            const QString aside = QDir::toNativeSeparators(SetAsideDamagedCopy(file));
            env_.prompts->error(DelphiFormat::format(LangDialogRecoveryFailed,
                                                     {QStringLiteral("\n") + result.reason + QStringLiteral("\n"), aside}));
            return false;
        }
        // The reason tells a damaged document from a missing one.
        env_.prompts->error(LangOpenError + QLatin1Char('\n') + result.reason);
        return false;
    }
    return false;
}

// Does nothing without a current document. With changes and items it asks: Yes sets SaveSucceeded
// before saving, so only a failed save lowers it, while No or Cancel keeps the document and its
// path. Without changes or items it forgets the path and resets the project settings.
void DocumentCommands::AskSaveModifiedDocument() {
    if (state_.CurrentDocPath->isEmpty())
        return;
    if (*state_.ProjectModified && (!state_.pictures->isEmpty() || !state_.songs->isEmpty())) {
        const QString text =
            DelphiFormat::format(LangAskSaveModifiedDocument, {QFileInfo(*state_.CurrentDocPath).fileName()});
        if (env_.prompts->show(text, Prompts::Icon::Confirmation, Prompts::Buttons::YesNoCancel) ==
            Prompts::Answer::Yes) {
            *state_.SaveSucceeded = true;
            saveCurrentByExtension();
        }
        return;
    }
    state_.CurrentDocPath->clear();
    resetProjectSettings();
}

// Header and Trailer are replaced whole by those of a default project, and the frame, background
// and both logos are cleared, so nothing of the previous project carries into the opened one.
void DocumentCommands::resetProjectForOpen() {
    if (!env_.project)
        return;
    ItemListProject& p = *env_.project;
    const ItemListProject fresh;
    p.Header = fresh.Header;
    p.Trailer = fresh.Trailer;
    p.FrameImageFileName.clear();
    p.FrameImageEnabled = false;
    p.BackgroundFileName.clear();
    p.BackgroundEnabled = false;
    p.TextLogoEnabled = false;
    p.TextLogoStr.clear();
    p.ImageLogoEnabled = false;
    p.ImageLogoStr.clear();
    // The profile stays unless the document names one.
    p.Profile.clear();
}

// Resets only the listed fields of Header and Trailer; their other fields stay. Mute is reset only
// on Header, and the logos are not touched here, unlike in resetProjectForOpen. The window is
// notified afterwards.
void DocumentCommands::resetProjectSettings() {
    if (!env_.project)
        return;
    auto reset = [](ItemListSegment& segment, bool withSongsFlag) {
        const ItemListSegment fresh;
        segment.Enabled = fresh.Enabled;
        segment.Mode = fresh.Mode;
        segment.FileName.clear();
        segment.AddTexts.clear();
        segment.AddImages.clear();
        segment.EdgeImage.clear();
        segment.EnableEdge = fresh.EnableEdge;
        segment.Duration = fresh.Duration;
        if (withSongsFlag)
            segment.Mute = fresh.Mute;
    };
    reset(env_.project->Header, true);
    reset(env_.project->Trailer, false);
    env_.project->FrameImageFileName.clear();
    env_.project->FrameImageEnabled = false;
    env_.project->BackgroundFileName.clear();
    env_.project->BackgroundEnabled = false;
    if (env_.projectChanged)
        env_.projectChanged();
}

}  // namespace DocumentPackage
