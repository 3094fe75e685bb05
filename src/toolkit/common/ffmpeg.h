#pragma once
// The one way the finishing tools and the montager run ffmpeg and ffprobe: an argument list (never a shell),
// standard output and standard error kept whole as raw bytes, an optional deadline. While it runs, the
// child's process group is one the toolkit clean-up ends, so a stopped program leaves no ffmpeg behind.

#include <string>
#include <vector>

#include "common/proc.h"

namespace toolkit::ffmpeg {

// The program first, then its arguments. Waits for the end (or the deadline, after which the group is
// killed and timed_out set). Throws kv::proc::StartError when the program cannot be started, and
// kv::Interrupted on Ctrl+C (the child's group is ended first).
kv::proc::Captured run(const std::vector<std::string>& argv, kv::proc::Deadline deadline = kv::proc::FOREVER);

// The hardware encoders the montage can cut with, best first, each with the pixel format it is given.
struct Encoder {
    const char* name;
    const char* pix_fmt;
};
inline constexpr Encoder NVENC_ENCODERS[] = {{"av1_nvenc", "p010le"}, {"h264_nvenc", "yuv420p"}};
// How long one encoder probe may take, in seconds.
inline constexpr double ENCODER_LIMIT_S = 60;

// True when this ffmpeg encodes half a second of a test picture with `encoder` (and the `extra` arguments):
// an encoder that is only listed, with no card or driver behind it, does not count.
bool encoder_works(const std::string& ffmpeg, const std::string& encoder,
                   const std::vector<std::string>& extra, double limit_s = ENCODER_LIMIT_S);
// The one answer to "can this ffmpeg cut on the card?", for the render and for the machine check alike:
// the first of NVENC_ENCODERS that works, "" when none does.
std::string working_nvenc(const std::string& ffmpeg, double limit_s = ENCODER_LIMIT_S);

}  // namespace toolkit::ffmpeg
