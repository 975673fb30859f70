/*
 * Writes go to a temporary created with O_EXCL beside the target, so the final rename replaces the
 * target in one step. File keeps its first failure in result_, and later steps skip their work
 * once a failure is set. commit() syncs, closes and renames in that order. cancel() or the
 * destructor removes the temporary. writeFile and copyFile are one-shot uses of File.
 */
#include "platform/base/SafeWrite.h"

#include "platform/base/DelphiFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeWrite {

namespace {

std::atomic<bool> gSync{true};

QString randomSuffix() {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    // Six characters drawn from the 62 letters and digits; open() retries when a name is already
    // taken.
    for (int i = 0; i < 6; ++i) s += QLatin1Char(kChars[QRandomGenerator::global()->bounded(62)]);
    return s;
}

void syncFolder(const QString& path) {
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    // The file itself is safe; a folder that cannot be synced only risks the
    // rename after a power cut, which is no reason to call the save failed.
    ::fsync(dir);
    ::close(dir);
}

}  // namespace

// A full quota counts as a full disk; errno values not listed become Other.
Failure failureOf(int errnoValue) {
    switch (errnoValue) {
        case 0: return Failure::None;
        case ENOSPC:
        case EDQUOT: return Failure::DiskFull;
        case EFBIG: return Failure::TooLarge;
        case EACCES:
        case EPERM: return Failure::NoPermission;
        case EROFS: return Failure::ReadOnly;
        default: return Failure::Other;
    }
}

Result failed(int errnoValue, const QString& path) {
    Result r;
    r.failure = failureOf(errnoValue);
    // errno 0 still yields a failure (Other, with EIO's text), so a Result from failed() is never
    // ok.
    if (r.failure == Failure::None) r.failure = Failure::Other;
    r.detail = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path),
                                            QString::fromLocal8Bit(std::strerror(errnoValue ? errnoValue : EIO)));
    return r;
}

void setSyncEnabled(bool enabled) { gSync = enabled; }
bool syncEnabled() { return gSync; }

File::File(const QString& path, const QString& tempPath) : path_(path), tempPath_(tempPath) {}

File::~File() {
    if (!committed_) cancel();
}

bool File::fail(int errnoValue) {
    // Only the first failure is kept, so a later close or cancel error never hides the cause.
    if (result_.ok()) result_ = failed(errnoValue, path_);
    return false;
}

bool File::open() {
    if (fd_ >= 0 || committed_) return fail(EBADF);
    const QFileInfo target(path_);
    if (target.isDir()) return fail(EISDIR);
    // A generated name is retried up to 100 times on EEXIST. A name the caller gave is tried once,
    // because a file already there belongs to someone else.
    const bool ownName = tempPath_.isEmpty();
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (ownName) tempPath_ = target.absoluteFilePath() + QLatin1Char('.') + randomSuffix();
        fd_ = ::open(QFile::encodeName(tempPath_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0 || errno != EEXIST || !ownName) break;
    }
    if (fd_ < 0) {
        const int err = errno;
        tempPath_.clear();  // not ours to remove
        return fail(err);
    }
    // A replaced file keeps who may read it.
    struct stat old {};
    // Copies an existing target's permission bits, set-id and sticky included. A new target keeps
    // 0666 less the umask. A failing fchmod is not reported.
    if (::stat(QFile::encodeName(path_).constData(), &old) == 0) ::fchmod(fd_, old.st_mode & 07777);
    return true;
}

bool File::write(const char* data, int64_t size) {
    if (!result_.ok()) return false;
    if (fd_ < 0) return fail(EBADF);
    while (size > 0) {
        // At most 1 GiB per call; short writes loop on the remainder, and EINTR is retried.
        const ssize_t n = ::write(fd_, data, size_t(std::min<int64_t>(size, 1 << 30)));
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        // A write of zero bytes would loop forever, so it is taken as a full disk.
        if (n == 0) return fail(ENOSPC);
        data += n;
        size -= n;
    }
    return true;
}

bool File::seek(int64_t offset, int whence) {
    if (!result_.ok()) return false;
    if (fd_ < 0) return fail(EBADF);
    return ::lseek(fd_, off_t(offset), whence) >= 0 || fail(errno);
}

int64_t File::position() const { return fd_ < 0 ? -1 : int64_t(::lseek(fd_, 0, SEEK_CUR)); }

Result File::commit() {
    if (committed_) return result_;
    if (fd_ < 0 && result_.ok()) fail(EBADF);
    // Data must reach the disk before the rename; otherwise a power cut could leave the name on an
    // empty or cut file.
    if (result_.ok() && gSync && ::fsync(fd_) != 0) fail(errno);
    if (fd_ >= 0) {
        // close() can report a write the disk refused late (network folders).
        if (::close(fd_) != 0 && result_.ok()) fail(errno);
        fd_ = -1;
    }
    if (result_.ok() &&
        std::rename(QFile::encodeName(tempPath_).constData(), QFile::encodeName(path_).constData()) != 0)
        fail(errno);
    if (!result_.ok()) {
        cancel();
        return result_;
    }
    committed_ = true;
    if (gSync) syncFolder(path_);
    return result_;
}

void File::cancel() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.isEmpty() && !committed_) {
        ::unlink(QFile::encodeName(tempPath_).constData());
        tempPath_.clear();
    }
    // Cancelling an uncommitted file always records a failure (ECANCELED), so result() never
    // reports a write that did not happen.
    if (result_.ok() && !committed_) result_ = failed(ECANCELED, path_);
}

Result writeFile(const QString& path, const QByteArray& bytes) {
    File file(path);
    if (!file.open() || !file.write(bytes)) {
        file.cancel();
        return file.result();
    }
    return file.commit();
}

Result copyFile(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return failed(EIO, source);
    File out(target);
    if (!out.open()) return out.result();
    for (;;) {
        const QByteArray chunk = in.read(1 << 20);
        // An empty chunk means either the end or a read error. On any early return, out's
        // destructor removes the temporary.
        if (chunk.isEmpty()) {
            if (in.error() != QFileDevice::NoError) return failed(EIO, source);
            break;
        }
        if (!out.write(chunk)) return out.result();
    }
    return out.commit();
}

QString userMessage(const Texts& texts, const QString& path, Failure failure) {
    QString reason;
    switch (failure) {
        case Failure::DiskFull: reason = texts.diskFull; break;
        case Failure::TooLarge: reason = texts.tooLarge; break;
        case Failure::NoPermission: reason = texts.noPermission; break;
        case Failure::ReadOnly: reason = texts.readOnly; break;
        case Failure::None:
        case Failure::Other: reason = texts.other; break;
    }
    return DelphiFormat::format(texts.message, {QDir::toNativeSeparators(path), reason});
}

}  // namespace SafeWrite
