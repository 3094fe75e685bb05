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

bool encoder_works(const std::string& ffmpeg, const std::string& encoder,
                   const std::vector<std::string>& extra, double limit_s) {
    std::vector<std::string> argv = {
        ffmpeg, "-hide_banner", "-f",      "lavfi", "-i", "color=black:s=1280x720:d=0.5",
        "-c:v", encoder,        "-preset", "p5"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.insert(argv.end(), {"-f", "null", "-"});
    try {
        const kv::proc::Captured r = run(argv, kv::proc::after(limit_s));
        return !r.timed_out && r.code == 0;
    } catch (const kv::proc::StartError&) {
        return false;
    }
}

std::string working_nvenc(const std::string& ffmpeg, double limit_s) {
    for (const Encoder& e : NVENC_ENCODERS) {
        if (encoder_works(ffmpeg, e.name, {"-pix_fmt", e.pix_fmt}, limit_s)) return e.name;
    }
    return "";
}

}  // namespace toolkit::ffmpeg
