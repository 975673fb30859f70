#pragma once
#include "platform/storage/CompoundFile.h"
#include "slideshow/project/ItemListFile.h"
#include "slideshow/project/MyRec.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class FileDialogs;
class Prompts;
class SlideshowSettings;

// Document packages: a compound file with one stream per file of a work
// folder. A settings document (.pad) holds "image.lif" and "music.lif" with
// media paths as they are; a complete document (.padx) holds the lists in
// mode 1 with a copy of every media file they use.
namespace DocumentPackage {

// Work folders in the per-user cache: a save packs "RXTmp2", an open unpacks
// into "RXTmp1", which the items of an opened complete document point into.
QString SaveFolder();
QString OpenFolder();

inline const char* const kPictureList = "image.lif";
inline const char* const kSongList = "music.lif";

// Complete document when the lower-case extension contains "padx".
bool IsCompleteDocument(const QString& path);

// One stream per file of Folder (no sub-folders, no names beginning with ".").
// The document replaces an existing one only when it was written completely;
// *failure says why it could not be written.
bool PackFolder(const QString& Folder, const QString& DocumentFile, QString* error = nullptr,
                SafeWrite::Failure* failure = nullptr);
// Every stream into Folder (created when missing). A stream whose name would
// leave Folder, or that is too large, fails the unpack. progress gets the bytes
// unpacked so far after each stream; problem tells why an unpack failed.
bool UnpackDocument(const QString& DocumentFile, const QString& Folder,
                    const std::function<void(int64_t)>& progress = {}, QString* error = nullptr,
                    CompoundFile::Problem* problem = nullptr);

// Why a document could not be read, in the user's language.
QString ProblemText(const CompoundFile::Problem& problem);
// Whether the problem lies in the document's own bytes, rather than in
// reaching the file or in the folder it is unpacked to.
bool IsDocumentDamage(const CompoundFile::Problem& problem);

// Moves a recovery copy that cannot be read out of the way under a new name
// beside it ("Last.damaged-<date and time>.pad"), so that the next start does
// not try it again and nothing of it is lost. Returns the new path, or the old
// one when it could not be moved.
QString SetAsideDamagedCopy(const QString& copy);

// Free MiB (truncated) on the file system holding Path; 0 when it cannot be asked.
int64_t FreeSpaceMB(const QString& Path);
// Appends Folder + name for every file matching Mask ("*.*" means every file),
// and with Recursive those of the sub-folders. Clears List when Folder is missing.
void FindFiles(QStringList& List, const QString& Folder, const QString& Mask, bool Recursive);
// Deletes the files that FindFiles lists (not recursive). Always true.
bool DeleteFiles(const QString& Folder, const QString& Mask);
// Empties folder of its files, or creates it with its parents.
bool PrepareFolder(const QString& folder);

struct SaveResult {
    bool ok = false;
    bool cancelled = false; // the user chose not to save without the items left out, or stopped the save
    QString error;        // why nothing was saved (for the log; the user sees the save error)
    SafeWrite::Failure failure = SafeWrite::Failure::None;  // set when the disk refused a write
    QStringList leftOut;  // items a complete document could not include (their media are gone)
    QStringList problems; // other media kept by path while writing the lists
};

struct SaveOptions {
    QString workFolder;  // empty: SaveFolder()
    // Items and media a complete document cannot include (their files are
    // gone) are listed here before anything is packed; false cancels the save.
    std::function<bool(const QStringList& leftOut)> confirmLeftOut{};
    // Writing gauge: (position, maximum), over both lists and the packed files.
    std::function<void(int, int)> progress{};
    // Asked between items and between packed files; true stops the save with
    // cancelled set, leaving an existing document as it was.
    std::function<bool()> cancelled{};
};

// Writes the lists into the work folder (mode 1 for a complete document), packs
// them into DocumentFile and empties the work folder again. An empty list writes
// no file. project is written with the picture list. A list that cannot be
// written fails the save, and an existing document stays as it was.
SaveResult SaveDocument(const MyRecList& pictures, const MyRecList& songs, const ItemListProject* project,
                        const QString& DocumentFile, bool complete, const SaveOptions& options = {});

enum class OpenStatus { Opened, NotEnoughSpace, Failed };

struct OpenOptions {
    QString workFolder;  // empty: OpenFolder()
    // Opening this document keeps the files already unpacked (its lists may
    // point into the work folder).
    QString recoveryDocument;
    // Free MiB of a folder's file system; empty: FreeSpaceMB.
    std::function<int64_t(const QString&)> freeSpaceMB;
    // Called before anything is unpacked, when a list holds items.
    std::function<void()> clearLists;
    // Called before the lists are read, so that a document without project
    // sections does not keep the previous one's.
    std::function<void()> resetProject;
    // Unpacking progress: (bytes unpacked, document size).
    std::function<void(int64_t, int64_t)> progress;
};

struct OpenResult {
    OpenStatus status = OpenStatus::Failed;
    bool complete = false;  // read in mode 1
    QString error;          // why it failed, for the log
    QString reason;         // why it failed, in the user's language
    bool damaged = false;   // it failed on the document's own bytes, and would again
    QString volume;         // the work folder's file system, for the free-space warning
    ItemListLoadResult pictures;
    ItemListLoadResult songs;
};

// Unpacks DocumentFile into the work folder and reads its lists into pictures
// and songs with context. A complete document needs its own size plus 50 MiB
// free where it is unpacked; otherwise nothing is changed.
OpenResult OpenDocument(const QString& DocumentFile, MyRecList& pictures, MyRecList& songs,
                        ItemListLoadContext& context, const OpenOptions& options = {});

// True when path names the recovery copy (compared without case).
bool IsRecoveryDocument(const QString& path, const QString& recoveryDocument);

// The main window's project state that the document commands read and change.
// Every pointer is required; they point into the main window.
struct DocumentState {
    MyRecList* pictures = nullptr;
    MyRecList* songs = nullptr;
    ItemIdCounters* ids = nullptr;
    bool* ProjectModified = nullptr;
    QString* CurrentDocPath = nullptr;
    QString* OpenDocPath = nullptr;
    bool* SaveSucceeded = nullptr;
    bool* OpenByMessage = nullptr;
};

// The Open document, Save document and Save all commands and the question
// about unsaved changes, apart from the widgets that start them.
class DocumentCommands {
public:
    struct Environment {
        Prompts* prompts = nullptr;         // required
        FileDialogs* dialogs = nullptr;     // required for the commands with a dialog
        SlideshowSettings* settings = nullptr;  // start folders SDD and ODD; null: none kept
        ItemListProject* project = nullptr;     // project-wide settings; null: not saved or read
        // The owner of the settings fills project before a save, and takes
        // them back after a document was read or they were reset.
        std::function<void()> projectToSave;
        std::function<void()> projectChanged;
        // Fonts, frame width, edit-result folder, ... for reading lists; ids,
        // prompts and project are filled in from the state and this environment.
        ItemListLoadContext loadContext;
        QString recoveryDocument;  // opening it keeps the unpacked files
        QString saveFolder;        // empty: DocumentPackage::SaveFolder()
        QString openFolder;        // empty: DocumentPackage::OpenFolder()
        std::function<int64_t(const QString&)> freeSpaceMB;  // empty: DocumentPackage::FreeSpaceMB
        std::function<void(bool)> setWindowEnabled;
        // The clear-all command without its question; empty: the lists are cleared.
        std::function<void()> clearLists;
        // After a document was read (or failed half-way), to refresh the views.
        std::function<void()> listsChanged;
        // Unpacking progress (bytes, document size); shown while a document opens.
        std::function<void(int64_t, int64_t)> progress;
        std::function<void(bool)> showProgress;
        // Whether the Save document menu item is enabled.
        std::function<bool()> saveCommandEnabled;
        // The output profile chosen now, written into the picture list's
        // [Options]; and the one a document names, to be chosen after reading.
        std::function<void(ItemListProject&)> profileToSave;
        std::function<void(const ItemListProject&)> applyProfile;
        // Writing gauge while a document is saved: (position, maximum); the
        // saving panel shows while showSaving(true).
        std::function<void(int, int)> saveProgress;
        std::function<void(bool)> showSaving;
    };

    DocumentCommands(const DocumentState& state, Environment environment);

    // Save as .pad (menuSaveDoc) or .padx (menuSaveDoc1). With a dialog the
    // user picks the file; without one CurrentDocPath is used. True when saved.
    bool menuSaveDocClick(bool withDialog);
    bool menuSaveDoc1Click(bool withDialog);
    // Open a document. With a dialog the user picks it; without one OpenDocPath
    // is opened. True when a document was read.
    bool menuOpenDocClick(bool withDialog);
    // The removal and clear commands, once both lists are empty.
    void AskSaveModifiedDocument();

    // For callers that name the file: open path without the dialog, and save
    // to path without the dialog (it becomes CurrentDocPath).
    bool openPath(const QString& path);
    bool saveTo(const QString& path, bool complete);

    Environment& environment() { return env_; }

    // The saving panel's cancel button: the save running now stops before its
    // next item or file, the earlier document stays and the project modified.
    void cancelSave() { cancelSaveRequested_ = true; }
    bool saving() const { return saving_; }

private:
    bool save(bool complete, bool withDialog);
    // Saves CurrentDocPath with the command its extension calls for.
    bool saveCurrentByExtension();
    void resetProjectSettings();
    // Before a document is read: its sections, or the defaults, take over.
    void resetProjectForOpen();

    DocumentState state_;
    Environment env_;
    int disableDepth_ = 0;
    bool saving_ = false;
    bool cancelSaveRequested_ = false;
};

}  // namespace DocumentPackage
