/*
 * Gives tests two ways to make writes fail. FileSizeLimit lowers the file-size limit while it
 * lives; SmallDisk mounts a small tmpfs that fill() takes up or makeReadOnly() remounts read-only.
 * Mounting depends on mayMount, which tries a tmpfs mount once and, when that fails, moves the
 * whole process into a user and mount namespace of its own and tries again. Its answer is kept for
 * the process, so the namespace is entered at most once, on the first call.
 */
#include "tests/support/FullDisk.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace testing_support {

FileSizeLimit::FileSizeLimit(int64_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    // At the limit SIGXFSZ would end the process; while it is ignored the write returns EFBIG
    // instead.
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_;
    // Only the soft limit drops and the hard limit stays as saved; the destructor restores both
    // and the old handler.
    small.rlim_cur = rlim_t(bytes);
    setrlimit(RLIMIT_FSIZE, &small);
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, previous_);
}

namespace {

bool writeProcFile(const char* name, const QByteArray& text) {
    const int fd = ::open(name, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // True only when the whole text went out in one write.
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return ok;
}

int threadCount() { return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()); }

// Mounts a small tmpfs on a fresh folder and takes it away again: the only
// sure answer to whether this process may mount (root in a container may not).
QString tryMount() {
    char folder[] = "/tmp/mount-check-XXXXXX";
    if (!::mkdtemp(folder))
        return QStringLiteral("no folder to try a mount on (mkdtemp: %1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    QString why;
    if (::mount("tmpfs", folder, "tmpfs", 0, "size=4k") != 0)
        why = QStringLiteral("mounting a tmpfs failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    else
        ::umount2(folder, MNT_DETACH);
    ::rmdir(folder);
    return why;
}

// Enters a user namespace mapping only our own ids, with a mount namespace.
// Any other user than root keeps of the rights that gives nothing but
// mounting; root keeps its own, so permissions on files hold as before.
QString enterMountNamespace() {
    // The kernel refuses a new user namespace to a process of several threads; each entry of
    // /proc/self/task is one thread.
    if (threadCount() != 1)
        return QStringLiteral("the process already runs %1 threads, and only a process of one thread may enter a "
                              "user namespace").arg(threadCount());
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return QStringLiteral("no user namespace to mount in (unshare: %1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    // An unprivileged process must deny setgroups before it may write the gid map; each map sends
    // the one id to itself.
    if (!writeProcFile("/proc/self/setgroups", "deny") ||
        !writeProcFile("/proc/self/uid_map", QByteArray::number(uid) + ' ' + QByteArray::number(uid) + " 1") ||
        !writeProcFile("/proc/self/gid_map", QByteArray::number(gid) + ' ' + QByteArray::number(gid) + " 1"))
        return QStringLiteral("the user namespace's id maps could not be written");
    // Root keeps every right, so nothing is dropped.
    if (uid == 0) return QString();
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    // Version 3 keeps rights in two 32-bit words: the division picks the word, the remainder the
    // bit, and every other right stays zero.
    data[CAP_SYS_ADMIN / 32].effective = data[CAP_SYS_ADMIN / 32].permitted = 1u << (CAP_SYS_ADMIN % 32);
    if (::syscall(SYS_capset, &header, data) != 0)
        return QStringLiteral("the rights beside mounting could not be dropped");
    return QString();
}

// Empty when this process may mount, else why not.
QString findMountRight() {
    const QString here = tryMount();
    if (here.isEmpty()) return QString();
    const QString inNamespace = enterMountNamespace();
    // Both reasons are joined, so a skipped test shows the first mount's error and the
    // namespace's.
    if (!inNamespace.isEmpty()) return here + QStringLiteral("; ") + inNamespace;
    const QString there = tryMount();
    return there.isEmpty() ? QString() : here + QStringLiteral("; in a namespace of its own: ") + there;
}

}  // namespace

bool mayMount(QString* why) {
    // Computed on the first call only, so that call is the one that may enter the namespace.
    static const QString reason = findMountRight();
    if (why) *why = reason;
    return reason.isEmpty();
}

SmallDisk::SmallDisk(const QString& folder, const char* size) : folder_(folder) {
    // The folder is made before the mount check, so it is there whether or not the tmpfs gets
    // mounted.
    QDir().mkpath(folder);
    if (!mayMount(&whyNot_)) return;
    const QByteArray options = QByteArray("size=") + size;
    mounted_ = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
    if (!mounted_) whyNot_ = QStringLiteral("mounting a tmpfs failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
}

bool SmallDisk::makeReadOnly() {
    return mounted_ && ::mount(nullptr, QFile::encodeName(folder_).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                               nullptr) == 0;
}

SmallDisk::~SmallDisk() {
    // MNT_DETACH unmounts even while files on it are still open.
    if (mounted_) ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
}

void SmallDisk::fill(int64_t spare) {
    const QByteArray filler = QFile::encodeName(folder_ + QStringLiteral("/.filler"));
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::vector<char> block(4096, 'f');
    for (;;) {
        struct statvfs s {};
        if (fstatvfs(fd, &s) != 0) break;
        // Free space as available to unprivileged writers, read again after every block.
        const int64_t free = int64_t(s.f_bavail) * int64_t(s.f_frsize);
        if (free <= spare) break;
        // Each write is at most one 4096-byte block and never more than free minus spare; the loop
        // ends once free space is down to spare or a write fails.
        const size_t n = size_t(std::min<int64_t>(free - spare, int64_t(block.size())));
        if (::write(fd, block.data(), n) <= 0) break;
    }
    ::close(fd);
}

}  // namespace testing_support
