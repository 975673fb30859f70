#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

// The one way the programs write a file. The new contents go to a temporary
// file beside the target; every write, the flush to disk, the close and the
// rename are checked. On any failure the temporary is removed, the old file
// stays byte for byte, and the caller learns why (disk full, too large, no
// permission, read-only). A buffered writer whose last flush is not checked
// would otherwise put an empty or cut file in place and report success.
namespace SafeWrite {

enum class Failure { None, DiskFull, TooLarge, NoPermission, ReadOnly, Other };

struct Result {
    Failure failure = Failure::None;
    QString detail;  // the system's own words with the file's name, for logs

    bool ok() const { return failure == Failure::None; }
    explicit operator bool() const { return ok(); }
};

Failure failureOf(int errnoValue);
Result failed(int errnoValue, const QString& path);

// Writes bytes as path in one go.
Result writeFile(const QString& path, const QByteArray& bytes);
// Copies the file source as target, a chunk at a time; a source that cannot be
// read is a failure too (Other).
Result copyFile(const QString& source, const QString& target);

// A file written chunk by chunk (large documents): open(), write()..., commit().
// Destroying it before a successful commit() removes the temporary.
class File {
public:
    // tempPath: the temporary's name when the caller has its own scheme for
    // finding stale ones; by default "<path>.XXXXXX" in the target's folder.
    explicit File(const QString& path, const QString& tempPath = QString());
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool open();
    bool write(const char* data, int64_t size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Position for writers that go back to fill in a header.
    bool seek(int64_t offset, int whence);
    int64_t position() const;
    // Syncs, closes and renames over the target; the first failure of any step
    // (including an earlier write) is the result.
    Result commit();
    // Removes the temporary now; the target is untouched.
    void cancel();

    const Result& result() const { return result_; }
    QString path() const { return path_; }
    QString tempPath() const { return tempPath_; }

private:
    bool fail(int errnoValue);

    QString path_;
    QString tempPath_;
    int fd_ = -1;
    bool committed_ = false;
    Result result_;
};

// Fuzzers and other throwaway writers skip the flush to disk, which costs
// tens of milliseconds a file; every other check stays. Process-wide.
void setSyncEnabled(bool enabled);
bool syncEnabled();

// The user's message, from the program's language texts: message is
// "%s ... %s" (the file's name, then the reason).
struct Texts {
    QString message;
    QString diskFull;
    QString tooLarge;
    QString noPermission;
    QString readOnly;
    QString other;
};
QString userMessage(const Texts& texts, const QString& path, Failure failure);

}  // namespace SafeWrite
