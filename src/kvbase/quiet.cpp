#include "kvbase/quiet.h"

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
    return kv::proc::run(argv, options, deadline);
}

kv::proc::Child popen(const std::vector<std::string>& argv, const kv::proc::Options& options) {
    return kv::proc::Child::start(argv, options);
}

}  // namespace kvbase::quiet
