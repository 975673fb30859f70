/*
 * Tests the encoder's output-file rules. An export writes to a hidden temporary named after the
 * final path and the process id, moves it into place only where no file holds the name, and a
 * later start removes temporaries of processes that no longer run. renameat2 and link are replaced
 * here so that one test can act out file systems lacking the no-replace rename or hard links. The
 * other tests cover name building, leftover removal, and stopped, killed, failed and disk-full
 * exports, each in its own temporary folder from the fixture.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include <QDir>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/encoder/Encoder.h"
#include "platform/encoder/EncoderError.h"
#include "platform/encoder/OutputFiles.h"
#include "tests/platform/encoder/MediaFixtures.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TempDir.h"

using namespace encoder;
using namespace encoder_testing;
namespace fs = std::filesystem;

namespace {
// What the file system under the test's folder lacks, as network and FUSE
// file systems may: the no-replace flag of renameat2, and hard links.
std::atomic<bool> withoutNoReplace{false};
std::atomic<bool> withoutLinks{false};
}  // namespace

// These take the place of the C library's calls in this test program.
extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) noexcept {
    // Only calls that ask for RENAME_NOREPLACE fail, with EINVAL, so plain renames keep working as
    // they would on such a file system.
    if (withoutNoReplace && (flags & RENAME_NOREPLACE)) {
        errno = EINVAL;
        return -1;
    }
    // Goes straight to the system call so the override never calls itself through the C library.
    return int(syscall(SYS_renameat2, fromDir, from, toDir, to, flags));
}

extern "C" int link(const char* from, const char* to) noexcept {
    if (withoutLinks) {
        // EPERM is what the code under test sees when hard links are refused.
        errno = EPERM;
        return -1;
    }
    // linkat with AT_FDCWD for both directories and no flags acts as link does.
    return int(syscall(SYS_linkat, AT_FDCWD, from, AT_FDCWD, to, 0));
}

namespace {

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The temporary stream is flushed and closed at the end of the statement, leaving a 7-byte file.
void touch(const std::string& path) { std::ofstream(path) << "partial"; }

// A dead process id: a child that has ended and been reaped.
pid_t deadPid() {
    const pid_t child = fork();
    // The child leaves at once through _exit, skipping the test program's exit handlers, and
    // waitpid reaps it.
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// Frames of noise, which no encoder can make small: the output grows fast.
class NoiseFrames : public FrameSource {
public:
    int readFrame(FrameView canvas, int64_t, int64_t) override {
        for (int y = 0; y < canvas.height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(canvas.data + ptrdiff_t(y) * canvas.stride);
            for (int x = 0; x < canvas.width; ++x) {
                // A linear congruential step. The top 24 bits of state give the colour, and the
                // top byte is fixed at opaque alpha.
                state_ = state_ * 1664525u + 1013904223u;
                row[x] = 0xFF000000u | (state_ >> 8);
            }
        }
        return 0;
    }

private:
    uint32_t state_ = 1;
};

// Each test gets a fresh TempDir, so folder listings see only what that test made.
class OutputFilesTest : public ::testing::Test {
protected:
    std::string folder() const { return dir.path().toStdString(); }
    testing_support::TempDir dir;
};

}  // namespace

// The temporary is hidden in the final file's folder, of our process, and
// short whatever the final name: a name at the 255-byte limit has room too.
TEST_F(OutputFilesTest, TemporaryNameIsHiddenShortAndBesideTheFinalFile) {
    // The names are 11, 247 and 255 bytes long. The last is at the limit, so a temporary made by
    // adding to it could not fit.
    const std::string names[] = {"My Show.mp4", std::string(243, 'x') + ".mp4",
                                 std::string(251, 'y') + ".mp4"};
    std::vector<std::string> temps;
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        const fs::path temp = temporaryOutputPath("/videos/" + name);
        EXPECT_EQ(temp.parent_path(), "/videos");
        const std::string file = temp.filename().string();
        EXPECT_EQ(file.front(), '.');
        const std::string suffix = std::to_string(getpid()) + ".partial";
        // The suffix must follow a dot, so the pid is its own dotted field rather than digits run
        // into the name.
        EXPECT_TRUE(file.ends_with(suffix) && file[file.size() - suffix.size() - 1] == '.') << file;
        EXPECT_LE(file.size(), 40u);
        EXPECT_EQ(temporaryOutputPath("/videos/" + name), temp.string());  // the same name, the same temporary
        temps.push_back(file);
    }
    std::sort(temps.begin(), temps.end());
    // Sorting and then unique finds any two equal temporaries among the three.
    EXPECT_EQ(std::unique(temps.begin(), temps.end()), temps.end()) << "two names share a temporary";
    // And it is one the next start recognises as an ended run's leftover.
    touch(temporaryOutputPath(folder() + "/" + names[1]));
    // The leftover carries this process's id, which removeLeftoverOutputs treats as an ended run,
    // so it is removed.
    EXPECT_EQ(removeLeftoverOutputs(folder()), 1);
    EXPECT_TRUE(namesIn(folder()).empty());
}

TEST_F(OutputFilesTest, NumberedNamesFollowTheBaseAndStayWithinTheNameLimit) {
    const std::string longStem(251, 'z');
    // 84 three-byte characters: 252 bytes, cut only between characters.
    std::string wide;
    // One three-byte UTF-8 character repeated. A cut at 250 bytes would split one, so the expected
    // stem ends at 249 bytes, exactly 83 characters.
    for (int i = 0; i < 84; ++i) wide += "\xE5\x86\x99";
    struct Case {
        std::string path, base;
        int n;
        std::string expected;
    };
    // Without a base, the number goes after the stem; with a base, it goes after the base and
    // replaces the 7. The long stem is 251 bytes, so with "3" and ".mp4" it is cut to 250, making
    // 255.
    const Case cases[] = {
        {"/v/Trip.mp4", "", 1, "/v/Trip1.mp4"},
        {"/v/Trip.mp4", "", 12, "/v/Trip12.mp4"},
        {"/v/My Album7.mp4", "/v/My Album", 8, "/v/My Album8.mp4"},
        {"/v/noext", "", 2, "/v/noext2"},
        {"/v/" + longStem + ".mp4", "", 3, "/v/" + std::string(250, 'z') + "3.mp4"},
        {"/v/" + wide + ".mp4", "", 1, "/v/" + wide.substr(0, 249) + "1.mp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const std::string got = numberedOutputPath(c.path, c.base, c.n);
        EXPECT_EQ(got, c.expected);
        EXPECT_LE(fs::path(got).filename().string().size(), 255u);
    }
}

TEST_F(OutputFilesTest, LeftoversOfEndedRunsAreRemovedOthersKept) {
    const std::string dead = std::to_string(deadPid());
    // Our parent waits for us, so its id belongs to a live process for the whole test.
    const std::string parent = std::to_string(getppid());  // alive: our parent
    struct Case {
        std::string name;
        bool removed;
    };
    // Only hidden names of the form .name.<pid>.partial, with a numeric id of this process or of
    // one no longer running, are removed.
    const Case cases[] = {
        {".show.mp4." + dead + ".partial", true},
        {".show.mp4." + std::to_string(getpid()) + ".partial", true},  // an earlier run with our id
        {".show.mp4." + parent + ".partial", false},                   // a running export
        {"show.mp4", false},
        {".show.mp4.partial", false},
        {"show.mp4." + dead + ".partial", false},  // not hidden: the user's own file
        {".show.mp4.12x.partial", false},
        {".notes", false},
    };
    for (const Case& c : cases) touch(folder() + "/" + c.name);
    EXPECT_EQ(removeLeftoverOutputs(folder()), 2);
    const std::vector<std::string> left = namesIn(folder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::find(left.begin(), left.end(), c.name) == left.end(), c.removed);
    }
    // A folder that does not exist yields nothing removed and a count of 0.
    EXPECT_EQ(removeLeftoverOutputs(folder() + "/missing"), 0);
}

TEST_F(OutputFilesTest, FinishedAndStoppedOutputsCarryOnlyTheirFinalName) {
    Encoder enc;
    RecordingEvents ev;
    PatternFrames frames;
    bool sawTemporaryWhileWriting = false;
    const std::string out = folder() + "/done.mp4";
    frames.onFrame = [&](int64_t index) {
        if (index == 10) {
            // Checked inside the frame callback, mid-export, where only the temporary should
            // exist.
            sawTemporaryWhileWriting = fs::exists(temporaryOutputPath(out)) && !fs::exists(out);
            // stop() is called while frame 10 is being supplied. That frame is still encoded, so
            // the file holds frames 0 to 10, which is 11 packets.
            enc.stop();
        }
        return true;
    };
    enc.setEvents(&ev);
    ASSERT_EQ(enc.addTask(frames, "-f frameinput -r 25/1 -s 64*48"), 0);
    ASSERT_EQ(enc.setOutput(0, out, {"-c:v mpeg4 -t 10"}), 0) << enc.lastError();
    ASSERT_TRUE(enc.start());
    enc.wait();
    EXPECT_TRUE(sawTemporaryWhileWriting);
    // After wait, the temporary is gone and only the final name remains.
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"done.mp4"});
    EXPECT_EQ(probeFile(out).video.packets, 11);
}

// A stopped export's file takes its name only where no file has it, also on
// file systems without the no-replace rename or without hard links.
TEST_F(OutputFilesTest, AStoppedOutputNeverTakesTheNameOfAnotherFile) {
    struct Case {
        const char* what;
        bool noReplace, links;
    };
    const Case cases[] = {{"no-replace rename", true, true},
                          {"hard link in its place", false, true},
                          {"neither: a look, then a rename", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The flags are set per case, and the replaced calls read them on every call.
        withoutNoReplace = !c.noReplace;
        withoutLinks = !c.links;
        const std::string cut = folder() + "/.cut.partial", free = folder() + "/free.mp4",
                          taken = folder() + "/taken.mp4";
        touch(cut);
        std::ofstream(taken) << "earlier video";
        int error = 0;
        // The existing file keeps its contents, and the temporary stays for the caller to handle.
        EXPECT_EQ(renameWithoutReplacing(cut, taken, &error), Placing::NameTaken);
        EXPECT_EQ(fs::file_size(taken), std::string("earlier video").size());
        EXPECT_TRUE(fs::exists(cut));
        // A link whose target is away (an unplugged disk) is the user's too.
        const std::string linked = folder() + "/linked.mp4";
        // The target does not exist, so fs::exists(linked) is false, yet the symlink itself still
        // holds the name.
        fs::create_symlink(folder() + "/unplugged/video.mp4", linked);
        EXPECT_EQ(renameWithoutReplacing(cut, linked, &error), Placing::NameTaken);
        EXPECT_TRUE(fs::is_symlink(linked));
        EXPECT_TRUE(fs::exists(cut));
        fs::remove(linked);
        EXPECT_EQ(renameWithoutReplacing(cut, free, &error), Placing::Placed);
        EXPECT_FALSE(fs::exists(cut));
        EXPECT_EQ(fs::file_size(free), std::string("partial").size());
        // A missing source gives Failed, with the errno in error.
        EXPECT_EQ(renameWithoutReplacing(folder() + "/gone", folder() + "/other.mp4", &error), Placing::Failed);
        EXPECT_EQ(error, ENOENT);
        fs::remove(free);
        fs::remove(taken);
    }
    // Cleared so later tests in this program see the real calls.
    withoutNoReplace = false;
    withoutLinks = false;
}

// An export killed part-way leaves nothing under the final name; the next start
// removes its temporary file.
TEST_F(OutputFilesTest, KilledExportLeavesNoFinalFileAndTheNextStartRemovesTheTemporary) {
    const std::string out = folder() + "/killed.mp4";
    int pipeFd[2];
    // The pipe lets the child tell the parent it is mid-export without the parent polling the
    // folder.
    ASSERT_EQ(pipe(pipeFd), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFd[0]);
        Encoder enc;
        PatternFrames frames;
        frames.onFrame = [&](int64_t index) {
            if (index == 40) {
                const char c = 1;
                // Exit codes 2 and 3 mark a failed write and a failed setup; the parent only
                // checks that the child was signalled.
                if (write(pipeFd[1], &c, 1) != 1) _exit(2);
            }
            return true;
        };
        if (enc.addTask(frames, "-f frameinput -r 25/1 -s 160*120") != 0) _exit(3);
        // One hour of output, so the export cannot finish before the kill.
        if (enc.setOutput(0, out, {"-c:v mpeg4 -t 3600"}) != 0) _exit(3);
        if (!enc.start()) _exit(3);
        enc.wait();
        _exit(0);
    }
    // The parent closes its write end so that read gets end-of-file instead of hanging if the
    // child exits before frame 40.
    close(pipeFd[1]);
    char c = 0;
    ASSERT_EQ(read(pipeFd[0], &c, 1), 1) << "the child export never reached frame 40";
    // SIGKILL gives the encoder no chance to clean up, leaving the temporary as a crash would.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(pipeFd[0]);
    ASSERT_TRUE(WIFSIGNALED(status));

    std::vector<std::string> left = namesIn(folder());
    ASSERT_EQ(left.size(), 1u);
    // The leftover's name carries the child's id, not ours.
    EXPECT_TRUE(left[0].starts_with(".") && left[0].ends_with("." + std::to_string(child) + ".partial")) << left[0];
    EXPECT_FALSE(fs::exists(out));

    // The child was reaped by waitpid, so its temporary counts as an ended run's leftover.
    EXPECT_EQ(removeLeftoverOutputs(folder()), 1);
    EXPECT_TRUE(namesIn(folder()).empty());
}

TEST_F(OutputFilesTest, FailedExportRemovesItsFile) {
    Encoder enc;
    RecordingEvents ev;
    PatternFrames frames;
    frames.onFrame = [](int64_t index) -> bool {
        // The exception leaves the frame callback into the encoder, which reports it in the task's
        // termination.
        if (index == 5) throw std::runtime_error("picture failed");
        return true;
    };
    enc.setEvents(&ev);
    ASSERT_EQ(enc.addTask(frames, "-f frameinput -r 25/1 -s 64*48"), 0);
    ASSERT_EQ(enc.setOutput(0, folder() + "/failed.mp4", {"-c:v mpeg4 -t 1"}), 0);
    ASSERT_TRUE(enc.start());
    enc.wait();
    const auto terms = ev.terminations();
    // One termination for the task and one for the whole job.
    ASSERT_EQ(terms.size(), 2u);
    EXPECT_TRUE(terms[0].exception);
    EXPECT_EQ(terms[0].message, "picture failed");
    EXPECT_TRUE(namesIn(folder()).empty());
}

// A full disk ends the task with the disk-full kind and leaves no partial file.
// Under a file size limit and on a small full tmpfs, for every user.
TEST_F(OutputFilesTest, FullDiskIsReportedAndLeavesNoPartialFile) {
    testing_support::mayMount();  // while this process has one thread
    struct Case {
        const char* file;
        const char* options;
    };
    const Case cases[] = {
        {"full.mp4", "-c:v mpeg4 -q:v 2 -t 20"},
        {"full.mpg", "-f dvd -c:v mpeg2video -q:v 2 -t 20"},
    };
    QString notRun;
    // The first pass limits file size in the ordinary folder; the second mounts a 1m tmpfs.
    for (const bool tmpfs : {false, true}) {
        SCOPED_TRACE(tmpfs ? "small tmpfs" : "file size limit");
        const QString mountPoint = QString::fromStdString(folder()) + (tmpfs ? "/small" : "/limited");
        std::optional<testing_support::SmallDisk> disk;
        if (tmpfs) {
            disk.emplace(mountPoint, "1m");
            if (!disk->mounted()) {
                notRun = disk->whyNot();
                // A failed mount leaves its reason in notRun, and the other pass still runs.
                continue;  // told below
            }
        }
        QDir().mkpath(mountPoint);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.file);
            Encoder enc;
            RecordingEvents ev;
            NoiseFrames frames;
            enc.setEvents(&ev);
            ASSERT_EQ(enc.addTask(frames, "-f frameinput -r 25/1 -s 320*240"), 0);
            ASSERT_EQ(enc.setOutput(0, mountPoint.toStdString() + "/" + c.file, {c.options}), 0) << enc.lastError();
            {
                std::optional<testing_support::FileSizeLimit> limit;
                // The limit is scoped to this block, so it covers only the start and wait of this
                // export.
                if (!tmpfs) limit.emplace(1024 * 1024);
                ASSERT_TRUE(enc.start());
                enc.wait();
            }
            const auto terms = ev.terminations();
            ASSERT_EQ(terms.size(), 2u);
            EXPECT_TRUE(terms[0].exception);
            EXPECT_FALSE(terms[0].message.empty());
            // detail is printed on failure to show what the encoder saw.
            EXPECT_EQ(terms[0].outputFailure, int(OutputFailure::DiskFull)) << terms[0].detail;
            EXPECT_TRUE(namesIn(mountPoint.toStdString()).empty());
        }
    }
    // The skip comes after the loop so the file size pass still counts, and its message gives why
    // the tmpfs pass did not run.
    if (!notRun.isEmpty()) GTEST_SKIP() << "the small tmpfs case did not run: " << notRun.toStdString();
}
