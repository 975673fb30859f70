#pragma once
#include <QString>
#include <csignal>
#include <cstdint>
#include <sys/resource.h>

namespace testing_support {

// Files of this process cannot grow beyond `bytes` while it lives: a write past
// the limit fails with EFBIG (SIGXFSZ is ignored meanwhile), as a full disk
// would stop it. Needs no root; each test runs in its own process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(int64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit old_ {};
    void (*previous_)(int) = SIG_DFL;
};

// A small tmpfs mounted at folder (created), filled up with fill(); writes then
// fail with ENOSPC. Only root can mount: mounted() says whether it worked.
class SmallDisk {
public:
    explicit SmallDisk(const QString& folder, const char* size = "256k");
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    QString path() const { return folder_; }
    // Takes every free byte but `spare`.
    void fill(int64_t spare = 0);

private:
    QString folder_;
    bool mounted_ = false;
};

}  // namespace testing_support
