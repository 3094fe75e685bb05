/*
 * Tests encoders by having ffmpeg encode a generated black picture and discard the result.
 * working_nvenc() tries the list in order and stops at the first one encoder_works() accepts. Both
 * start the process through the Runner they are given.
 */
#include "common/encoder_probe.h"

namespace kv::ffmpeg {

kv::proc::Captured run_alone(const std::vector<std::string>& argv, kv::proc::Deadline deadline) {
    kv::proc::Options o;
    o.new_process_group = true;
    return kv::proc::capture(argv, o, deadline);
}

bool encoder_works(const std::string& ffmpeg, const std::string& encoder,
                   const std::vector<std::string>& extra, double limit_s, const Runner& run) {
    std::vector<std::string> argv = {
        ffmpeg, "-hide_banner", "-f",      "lavfi", "-i", "color=black:s=1280x720:d=0.5",
        "-c:v", encoder,        "-preset", "p5"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.insert(argv.end(), {"-f", "null", "-"});
    try {
        const kv::proc::Captured r = run(argv, kv::proc::after(limit_s));
        return !r.timed_out && r.code == 0;
    } catch (const kv::proc::StartError&) {
        // A program that can't be started counts as a failed probe, not an error for the caller.
        return false;
    }
}

std::string working_nvenc(const std::string& ffmpeg, double limit_s, const Runner& run) {
    // The limit holds for each probe, so two at 60 s may take about 120 s.
    for (const Encoder& e : NVENC_ENCODERS) {
        if (encoder_works(ffmpeg, e.name, {"-pix_fmt", e.pix_fmt}, limit_s, run)) return e.name;
    }
    return "";
}

}  // namespace kv::ffmpeg
