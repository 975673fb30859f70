#include "tests/support/FullDisk.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace testing_support {

FileSizeLimit::FileSizeLimit(int64_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_;
    small.rlim_cur = rlim_t(bytes);
    setrlimit(RLIMIT_FSIZE, &small);
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, previous_);
}

SmallDisk::SmallDisk(const QString& folder, const char* size) : folder_(folder) {
    QDir().mkpath(folder);
    if (geteuid() != 0) return;
    const QByteArray options = QByteArray("size=") + size;
    mounted_ = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
}

SmallDisk::~SmallDisk() {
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
        const int64_t free = int64_t(s.f_bavail) * int64_t(s.f_frsize);
        if (free <= spare) break;
        const size_t n = size_t(std::min<int64_t>(free - spare, int64_t(block.size())));
        if (::write(fd, block.data(), n) <= 0) break;
    }
    ::close(fd);
}

}  // namespace testing_support
