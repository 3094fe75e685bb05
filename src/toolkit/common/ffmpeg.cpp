#include "toolkit/common/ffmpeg.h"

#include "toolkit/common/cleanup.h"

namespace toolkit::ffmpeg {

kv::proc::Captured run(const std::vector<std::string>& argv, kv::proc::Deadline deadline) {
    kv::proc::Options o;
    o.new_process_group = true;
    pid_t group = -1;
    struct Unlist {
        pid_t& g;
        ~Unlist() {
            if (g > 0) cleanup::remove_group(g);
        }
    } unlist{group};

    // A run the clean-up ended (SIGTERM, SIGHUP) is nobody's business any more: the process is ending.
    if (cleanup::stopping()) cleanup::wait_for_end();
    auto done = kv::proc::capture(argv, o, deadline, [&](pid_t pid) {
        group = pid;
        cleanup::add_group(pid);
    });
    if (cleanup::stopping()) cleanup::wait_for_end();
    return done;
}

}  // namespace toolkit::ffmpeg
