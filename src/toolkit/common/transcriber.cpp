/*
 * Finds the transcriber program, starts it so that a later run can end it, and tells by file times
 * whether an output belongs to the current run. The marker has to be touched before the start,
 * because fresh_since measures the output against it.
 */
#include "toolkit/common/transcriber.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/owned.h"
#include "common/proc.h"

namespace toolkit {
namespace fs = std::filesystem;

std::optional<fs::path> find_whisper(const std::string& configured) {
    std::error_code ec;
    if (!configured.empty() && fs::exists(configured, ec)) return fs::path(configured);
    for (const char* name : WHISPER_NAMES)
        if (auto p = kv::proc::which(name)) return p;
    return std::nullopt;
}

void touch_marker(const fs::path& marker) {
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    // Opening a file that already exists leaves its times alone, so they are set to now
    // explicitly.
    if (fd >= 0) {
        ::futimens(fd, nullptr);
        ::close(fd);
    }
}

bool fresh_since(const fs::path& file, const fs::path& marker) {
    struct stat f {}, m {};
    if (::stat(file.c_str(), &f) != 0 || ::stat(marker.c_str(), &m) != 0) return false;
    if (f.st_mtim.tv_sec != m.st_mtim.tv_sec) return f.st_mtim.tv_sec > m.st_mtim.tv_sec;
    return f.st_mtim.tv_nsec >= m.st_mtim.tv_nsec;
}

std::pair<kv::proc::Child, int> start_transcriber(const std::vector<std::string>& argv,
                                                  kv::proc::Options options) {
    options.new_process_group = true;
    kv::owned::prepare();
    // Group and mark must be in the options before the start; the record entry needs the pid, so
    // it follows.
    kv::owned::mark(options);
    auto child = kv::proc::Child::start(argv, options);
    const int id = kv::owned::add(child.pid(), "transcriber", 0, "the transcriber", child.pid());
    return {std::move(child), id};
}

}  // namespace toolkit
