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

// Whether this process may mount file systems, found by mounting a small tmpfs
// once (root in a container may lack the right). Where that fails, the process
// is given the right inside a user and mount namespace of its own, entered on
// the first call, which must come while the process has one thread (call it at
// the start of a test). The namespace keeps the user's own id, and for any
// other user than root only the right to mount, so permissions on files hold
// as before. why (when given) says why not.
bool mayMount(QString* why = nullptr);

// A small tmpfs mounted at folder (created), filled up with fill(); writes then
// fail with ENOSPC. mounted() says whether it worked, whyNot() why not.
class SmallDisk {
public:
    explicit SmallDisk(const QString& folder, const char* size = "256k");
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    QString whyNot() const { return whyNot_; }
    QString path() const { return folder_; }
    // Takes every free byte but `spare`.
    void fill(int64_t spare = 0);
    // Mounts it again read-only: every write fails with EROFS, for root too.
    bool makeReadOnly();

private:
    QString folder_;
    QString whyNot_;
    bool mounted_ = false;
};

}  // namespace testing_support
