#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/base/SafeWrite.h"

// OLE2 compound files (structured storage) whose root storage holds streams
// only, as our documents use them. Built on libgsf.
//
// Names and sizes inside a file are untrusted: the reader reports them, and
// extractToFolder() writes only names that stay inside the target folder and
// streams below maxStreamBytes.
namespace CompoundFile {

// Every stream is held whole in memory by older readers of our documents.
constexpr int64_t kMaxStreamBytes = (int64_t(1) << 31) - 1;
// The format stores names of at most 31 UTF-16 units.
constexpr int kMaxNameLength = 31;
// More streams than any project needs; bounds the work a crafted file can cause.
constexpr int kMaxStreams = 100000;
// libgsf temporaries (".gsf-save-*") beside a document older than this are
// leftovers of an interrupted save and are removed by the next save there.
constexpr int kStaleTemporarySeconds = 600;

// Removes what a killed save of documentFile left beside it: its own hidden
// temporaries ".<file name>.<8 hex digits>.tmp", and no other file. Those of a
// save still running in this process stay. Returns how many went.
int removeStaleTemporaries(const QString& documentFile);

// Why a document could not be read, apart from the words of errorString()
// (English, for logs): the programs tell the user in their own language.
// args hold the names and numbers the reason's text shows, the document's
// path first where the reason names it.
enum class Reason {
    None,
    Missing,                  // document
    CannotOpen,               // document
    NotCompound,              // document: no compound file at all
    DamagedSectorSize,        // document, sector size exponent
    DamagedAllocationSectors, // document, sector count
    DamagedAllocationChain,   // document
    DamagedDirectoryChain,    // document
    DamagedNoRoot,            // document
    DamagedEntryLinks,        // document, entry number
    DamagedEntry,             // document, entry number
    DamagedStreamChildren,    // document, entry number
    DamagedRootSiblings,      // document
    Damaged,                  // document (refused by the library, no detail)
    TooManyElements,          // document
    ElementUnreadable,        // element number
    StreamTooLarge,           // stream name, bytes
    StreamEndsEarly,          // stream name
    StreamNameRefused,        // stream name
    StreamsExceedFile,        // bytes the streams claim, bytes of the file
    CannotCreateFolder,       // folder
    CannotWrite,              // file (writeFailure says why)
};

struct Problem {
    Reason reason = Reason::None;
    QStringList args;
    SafeWrite::Failure writeFailure = SafeWrite::Failure::None;
};

// True when name can become a file name directly inside a folder: not empty,
// not "." or "..", no separators or control characters, within kMaxNameLength.
bool isSafeStreamName(const QString& name);

// Writes a new compound file. Nothing appears at path until commit() succeeds:
// the file is built beside it under a temporary name and renamed over it, so a
// failed write leaves an existing file untouched.
class Writer {
public:
    explicit Writer(const QString& path);
    ~Writer();  // without a successful commit(), removes the temporary file
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    bool open();
    bool addStream(const QString& name, const QByteArray& bytes);
    // Copies the file in chunks; files of kMaxStreamBytes or more are refused.
    bool addFile(const QString& name, const QString& filePath);
    bool commit();

    QString errorString() const { return error_; }
    // Why the file could not be written (None while all is well).
    SafeWrite::Failure failure() const { return failure_; }

private:
    struct Private;
    bool fail(const QString& message);
    bool checkName(const QString& name);
    void removeLeftovers() const;

    QString path_;
    QString tempPath_;
    QString error_;
    std::unique_ptr<Private> d_;
    bool committed_ = false;
    SafeWrite::Failure failure_ = SafeWrite::Failure::None;
};

// Reads a compound file's root storage.
class Reader {
public:
    struct Entry {
        QString name;   // empty when the stored name is not valid UTF-16
        int64_t size = 0;
        bool isStorage = false;
    };

    Reader();
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool open(const QString& path);
    const QList<Entry>& entries() const { return entries_; }
    // The whole stream at index; empty with an error when it is a storage or
    // larger than maxBytes.
    bool readStream(int index, QByteArray* bytes, int64_t maxBytes = kMaxStreamBytes);
    // Copies the stream at index to filePath in chunks, replacing a file (or
    // link) of that name.
    bool extractStream(int index, const QString& filePath, int64_t maxBytes = kMaxStreamBytes);

    QString errorString() const { return error_; }
    const Problem& problem() const { return problem_; }

private:
    struct Private;
    bool fail(const QString& message, Problem problem);

    QString error_;
    Problem problem_;
    QList<Entry> entries_;
    std::unique_ptr<Private> d_;
};

// A storage or a stream named with a leading control character: elements other
// writers add beside the files of a document, never files of ours.
bool isForeignElement(const Reader::Entry& entry);

// Asked before each file is packed and once before the document is finished,
// with (files packed so far, files to pack); false stops the packing.
using PackStep = std::function<bool(int packed, int total)>;

// One stream per regular file of folder, in the order the file system lists
// them; sub-folders and names beginning with "." are skipped. Creates the
// document's folder when missing. A pack that fails or is stopped by step
// leaves an existing document as it was and no temporary file beside it;
// *failure says why the document could not be written (None otherwise).
bool packFolder(const QString& folder, const QString& documentFile, QString* error = nullptr,
                const PackStep& step = {}, SafeWrite::Failure* failure = nullptr);

// Writes every stream of the document into folder (created when missing).
// Storages, wherever they stand, and streams whose names begin with a control
// character (the property streams other writers add) are skipped. Any other
// stream with an unsafe name or a size above the cap fails the whole unpack.
// progress, when set, receives the bytes unpacked so far after each stream.
bool extractToFolder(const QString& documentFile, const QString& folder, QString* error = nullptr,
                     const std::function<void(int64_t)>& progress = {}, Problem* problem = nullptr);

}  // namespace CompoundFile
