#include "kvbase/quiet.h"

#include "common/owned.h"

namespace kvbase::quiet {

bool has_console() {
    return true;
}

unsigned flags() {
    return has_console() ? 0u : 0u;
}

std::vector<std::string> console_python(const std::vector<std::string>& argv) {
    return argv;
}

kv::proc::Completed run(const std::vector<std::string>& argv, const kv::proc::Options& options,
                        kv::proc::Deadline deadline) {
    // The run's mark, so that the run's clean-up finds it should it outlive the run.
    kv::proc::Options marked = options;
    kv::owned::mark(marked);
    return kv::proc::run(argv, marked, deadline);
}

kv::proc::Child popen(const std::vector<std::string>& argv, const kv::proc::Options& options) {
    kv::proc::Options marked = options;
    kv::owned::mark(marked);
    return kv::proc::Child::start(argv, marked);
}

}  // namespace kvbase::quiet
