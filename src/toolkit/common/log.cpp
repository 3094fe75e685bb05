/*
 * Builds each line whole before taking the lock, so lines logged from several threads do not mix.
 */
#include "toolkit/common/log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace toolkit {

void log(std::string_view line) {
    static std::mutex lock;
    std::string out = "  ";
    out += line;
    out += '\n';
    std::lock_guard guard(lock);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

}  // namespace toolkit
