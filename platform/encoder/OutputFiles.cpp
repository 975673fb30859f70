#include "platform/encoder/OutputFiles.h"

#include <cerrno>
#include <charconv>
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

std::string temporaryOutputPath(const std::string& finalPath) {
    const std::filesystem::path path(finalPath);
    const std::string hidden = "." + path.filename().string() + "." + std::to_string(getpid()) + std::string(kSuffix);
    return (path.parent_path() / hidden).string();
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
