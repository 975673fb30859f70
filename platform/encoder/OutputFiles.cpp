#include "platform/encoder/OutputFiles.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

namespace encoder {

namespace {

constexpr std::string_view kSuffix = ".partial";

// The process id in ".<name>.<pid>.partial", or 0 when name is no temporary output.
pid_t ownerOf(const std::string& name) {
    if (name.size() < 2 + kSuffix.size() || name[0] != '.' || !name.ends_with(kSuffix)) return 0;
    const std::string_view stem(name.data(), name.size() - kSuffix.size());
    const size_t dot = stem.rfind('.');
    if (dot == std::string_view::npos || dot < 2 || dot + 1 == stem.size()) return 0;
    long pid = 0;
    const auto [end, ec] = std::from_chars(stem.data() + dot + 1, stem.data() + stem.size(), pid);
    if (ec != std::errc() || end != stem.data() + stem.size() || pid <= 0) return 0;
    return pid_t(pid);
}

bool alive(pid_t pid) {
    if (pid == getpid()) return false;  // a leftover of an earlier process with our id
    return kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

bool fileNameFits(const std::string& folder, const std::string& name) {
    // A folder that cannot be asked (not there yet) is held to the common limit.
    const long limit = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    const std::size_t most =
        limit > 0 && std::size_t(limit) < kMaxFileNameBytes ? std::size_t(limit) : kMaxFileNameBytes;
    return name.size() <= most;
}

std::string temporaryOutputPath(const std::string& finalPath) {
    const std::filesystem::path path(finalPath);
    // FNV-1a: the same name gives the same temporary on every run and build.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const unsigned char c : path.filename().string()) hash = (hash ^ c) * 0x100000001b3ull;
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    // Appended piece by piece: GCC 12 wrongly reports an overlapping copy when a
    // literal is put in front of a temporary string ("." + name).
    std::string hidden = ".";
    hidden += digits;
    hidden += '.';
    hidden += std::to_string(getpid());
    hidden += kSuffix;
    return (path.parent_path() / hidden).string();
}

std::string numberedOutputPath(const std::string& finalPath, const std::string& numberedBase, int n) {
    const std::filesystem::path path(finalPath);
    const std::string extension = path.extension().string();
    const std::filesystem::path base =
        numberedBase.empty() ? path.parent_path() / path.stem() : std::filesystem::path(numberedBase);
    const std::string tail = std::to_string(n) + extension;
    std::string name = base.filename().string();
    if (name.size() + tail.size() > kMaxFileNameBytes) {
        size_t keep = kMaxFileNameBytes > tail.size() ? kMaxFileNameBytes - tail.size() : 0;
        // Back to the start of a character: continuation bytes are 10xxxxxx.
        while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
        name.resize(keep);
    }
    return (base.parent_path() / (name + tail)).string();
}

Placing renameWithoutReplacing(const std::string& from, const std::string& to, int* error) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Placing::Placed;
    if (errno == EEXIST) return Placing::NameTaken;
    // File systems without the flag: a hard link fails on a taken name just as
    // atomically; one without links is left to a look before the rename.
    if (errno == EINVAL || errno == ENOSYS) {
        if (link(from.c_str(), to.c_str()) == 0) {
            unlink(from.c_str());
            return Placing::Placed;
        }
        if (errno == EEXIST) return Placing::NameTaken;
        // Anything at the name counts, a link to nowhere too, as for the two
        // above; a name that cannot be looked at is not risked.
        if (faccessat(AT_FDCWD, to.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
            return Placing::NameTaken;
        if (std::rename(from.c_str(), to.c_str()) == 0) return Placing::Placed;
    }
    *error = errno;
    return Placing::Failed;
}

int removeLeftoverOutputs(const std::string& folder) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return 0;
    int removed = 0;
    for (const auto& entry : it) {
        const pid_t owner = ownerOf(entry.path().filename().string());
        if (owner == 0 || alive(owner)) continue;
        std::error_code typeError;
        if (!entry.is_regular_file(typeError)) continue;
        if (std::filesystem::remove(entry.path(), typeError)) ++removed;
    }
    return removed;
}

}  // namespace encoder
