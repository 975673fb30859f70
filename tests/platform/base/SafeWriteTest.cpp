/*
 * Tests SafeWrite, which replaces a file so that either the new content lands whole or the old
 * file stays as it was with no other file left behind. It covers replacing a file while keeping
 * its permissions and five failure causes, each mapped to a Failure value with a detail naming the
 * file. It also covers a chunked File that only takes effect on commit, and the mapping of errno
 * values to user texts. Failures are produced with a file-size limit, a small mounted disk, an
 * fsync override and a missing folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/base/SafeWrite.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TempDir.h"

using testing_support::FileSizeLimit;
using testing_support::SmallDisk;
using testing_support::TempDir;
using SafeWrite::Failure;

namespace {

// A disk may refuse the data only when it is flushed (network folders, a
// thinly provided or failing disk). This process's fsync gives that answer
// while refusedFlush holds an errno value.
std::atomic<int> refusedFlush{0};

}  // namespace

// Defining fsync with C linkage here replaces the C library's fsync for this process. While
// refusedFlush is nonzero, it fails with that errno. Otherwise it makes the raw system call, so it
// never calls itself.
extern "C" int fsync(int fd) {
    if (const int err = refusedFlush.load()) {
        errno = err;
        return -1;
    }
    return int(::syscall(SYS_fsync, fd));
}

namespace {

QStringList filesIn(const QString& folder) {
    // Hidden and system entries are listed so that leftover dot-named files show up. Sorting by
    // name lets the lists compare exactly.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    // A missing or unreadable file reads as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(SafeWriteTest, WritesAndReplacesKeepingTheOldFilesPermissions) {
    TempDir dir;
    const QString path = dir.file(QStringLiteral("a.lrc"));
    ASSERT_TRUE(SafeWrite::writeFile(path, "first"));
    EXPECT_EQ(readAll(path), "first");
    // The mode is set by hand, so the check after the replace shows that the permissions came from
    // the old file.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    const SafeWrite::Result r = SafeWrite::writeFile(path, "second, longer");
    EXPECT_TRUE(r.ok()) << r.detail.toStdString();
    EXPECT_EQ(readAll(path), "second, longer");
    struct stat s {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &s), 0);
    // Masks off the file-type bits and compares all permission bits, including setuid, setgid and
    // sticky.
    EXPECT_EQ(s.st_mode & 07777, 0640u);
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("a.lrc")});
}

// Every way a write can fail leaves the old file byte for byte, no temporary,
// and says why; for every user.
TEST(SafeWriteTest, AFailedWriteKeepsTheOldFileAndSaysWhy) {
    testing_support::mayMount();  // while this process has one thread
    TempDir dir;
    const QByteArray old = "[00:01.00]old line\r\n";
    // 64 KiB is larger than the old content, so it goes past a limit set to the old size and
    // overflows the small disk.
    const QByteArray larger(64 * 1024, 'x');

    const auto putOld = [&](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    };
    QStringList notRun;
    // Writes `larger` over an old file on a small tmpfs that spoil has made unfit.
    const auto onSmallDisk = [&](const QString& folder, const std::function<void(SmallDisk&)>& spoil,
                                 const QStringList& filesLeft) {
        SmallDisk disk(folder + QStringLiteral("/disk"));
        // When the disk cannot be mounted, the reason is saved and an empty optional skips the
        // case; the skip is reported at the end.
        if (!disk.mounted()) {
            notRun << disk.whyNot();
            return std::optional<SafeWrite::Result>();
        }
        const QString path = disk.path() + QStringLiteral("/name.lrc");
        putOld(path);
        spoil(disk);
        const SafeWrite::Result r = SafeWrite::writeFile(path, larger);
        // The target here is on the mounted disk, so it is checked here rather than by the loop.
        EXPECT_EQ(readAll(path), old);
        EXPECT_EQ(filesIn(disk.path()), filesLeft);
        return std::optional(r);
    };
    struct Case {
        const char* name;
        Failure expected;
        // Writes `larger` over folder/name.lrc under the failing condition;
        // nothing when the condition cannot be had here.
        std::function<std::optional<SafeWrite::Result>(const QString& folder)> run;
    };
    const Case cases[] = {
        {"file size limit", Failure::TooLarge,
         [&](const QString& folder) {
             // A limit of exactly the old file's size lets the old file exist but makes the larger
             // write fail, which is expected to give TooLarge.
             FileSizeLimit limit(old.size());
             return std::optional(SafeWrite::writeFile(folder + QStringLiteral("/name.lrc"), larger));
         }},
        {"full disk", Failure::DiskFull,
         [&](const QString& folder) {
             // The filler file stays beside the untouched target, so it is part of the expected
             // listing.
             return onSmallDisk(folder, [](SmallDisk& disk) { disk.fill(); },
                                {QStringLiteral(".filler"), QStringLiteral("name.lrc")});
         }},
        {"read-only disk", Failure::ReadOnly,
         [&](const QString& folder) {
             return onSmallDisk(folder, [](SmallDisk& disk) { ASSERT_TRUE(disk.makeReadOnly()); },
                                {QStringLiteral("name.lrc")});
         }},
        {"the flush refused", Failure::DiskFull,
         [&](const QString& folder) {
             // The data writes succeed and only the flush reports ENOSPC, which must still map to
             // DiskFull. Resetting afterwards lets later cases flush normally.
             refusedFlush = ENOSPC;
             const SafeWrite::Result r = SafeWrite::writeFile(folder + QStringLiteral("/name.lrc"), larger);
             refusedFlush = 0;
             return std::optional(r);
         }},
        {"missing folder", Failure::Other,
         [&](const QString& folder) {
             // The target's folder does not exist, which maps to Other. The old file one level up
             // must still be unchanged.
             return std::optional(SafeWrite::writeFile(folder + QStringLiteral("/none/name.lrc"), larger));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder named after it, so the listings do not mix.
        const QString folder = dir.file(QString::fromLatin1(c.name));
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/name.lrc");
        putOld(path);
        const std::optional<SafeWrite::Result> r = c.run(folder);
        if (!r) continue;  // told below
        EXPECT_EQ(r->failure, c.expected) << r->detail.toStdString();
        EXPECT_FALSE(r->ok());
        EXPECT_TRUE(r->detail.contains(QStringLiteral("name.lrc"))) << r->detail.toStdString();
        EXPECT_EQ(readAll(path), old);
        EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("name.lrc")});
    }
    // The skip is reported only after all other cases have run, so an unmountable disk does not
    // hide their results.
    if (!notRun.isEmpty()) GTEST_SKIP() << "the full and read-only disk cases did not run: " << notRun.first().toStdString();
}

TEST(SafeWriteTest, AFileWrittenInChunksCanBeCancelledOrCommitted) {
    TempDir dir;
    const QString path = dir.write(QStringLiteral("doc.padx"), "old");
    {
        SafeWrite::File f(path);
        ASSERT_TRUE(f.open());
        ASSERT_TRUE(f.write("header.."));
        ASSERT_TRUE(f.seek(0, SEEK_SET));
        ASSERT_TRUE(f.write("HEAD"));
        // Eight bytes are written, then the first four are overwritten after seeking back, so the
        // position is 4 and committing gives "HEADer..".
        EXPECT_EQ(f.position(), 4);
        // Dropped without commit: the old file stays.
    }
    // Destroying the File without commit leaves the old content and no extra file.
    EXPECT_EQ(readAll(path), "old");
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("doc.padx")});

    SafeWrite::File f(path);
    ASSERT_TRUE(f.open());
    ASSERT_TRUE(f.write("header.."));
    ASSERT_TRUE(f.seek(0, SEEK_SET));
    ASSERT_TRUE(f.write("HEAD"));
    EXPECT_TRUE(f.commit().ok());
    EXPECT_EQ(readAll(path), "HEADer..");
}

TEST(SafeWriteTest, TheUsersMessageNamesTheFileAndTheReason) {
    // The fields are filled in order: the format, then the texts for full, large, denied,
    // read-only and other. The format takes the path first and the reason second.
    const SafeWrite::Texts texts{QStringLiteral("%s: %s"), QStringLiteral("full"),     QStringLiteral("large"),
                                 QStringLiteral("denied"), QStringLiteral("read-only"), QStringLiteral("other")};
    const struct {
        int err;
        const char* reason;
    } cases[] = {{ENOSPC, "full"}, {EDQUOT, "full"},      {EFBIG, "large"}, {EACCES, "denied"},
                 {EPERM, "denied"}, {EROFS, "read-only"}, {EIO, "other"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const SafeWrite::Result r = SafeWrite::failed(c.err, QStringLiteral("/tmp/x.srt"));
        EXPECT_EQ(SafeWrite::userMessage(texts, QStringLiteral("/tmp/x.srt"), r.failure),
                  QStringLiteral("/tmp/x.srt: ") + QLatin1String(c.reason));
    }
}
