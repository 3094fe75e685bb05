#pragma once
// Whether an ffmpeg can cut on the card: an encoder tried on half a second of a test picture, for the render
// and for the machine check alike. The run itself is the caller's: a toolkit program runs ffmpeg so that its
// clean-up ends it, a check of the machine in a group of its own.

#include <functional>
#include <string>
#include <vector>

#include "common/proc.h"

namespace kv::ffmpeg {

// The hardware encoders the montage can cut with, best first, each with the pixel format it is given.
struct Encoder {
    const char* name;
    const char* pix_fmt;
};
inline constexpr Encoder NVENC_ENCODERS[] = {{"av1_nvenc", "p010le"}, {"h264_nvenc", "yuv420p"}};
// How long one encoder probe may take, in seconds.
inline constexpr double ENCODER_LIMIT_S = 60;

// Runs one ffmpeg command line (the program first) to its end or the deadline. Throws kv::proc::StartError
// when the program cannot be started.
using Runner =
    std::function<kv::proc::Captured(const std::vector<std::string>& argv, kv::proc::Deadline deadline)>;
// The plain run: a process group of its own, killed at the deadline.
kv::proc::Captured run_alone(const std::vector<std::string>& argv, kv::proc::Deadline deadline);

// True when this ffmpeg encodes half a second of a test picture with `encoder` (and the `extra` arguments):
// an encoder that is only listed, with no card or driver behind it, does not count.
bool encoder_works(const std::string& ffmpeg, const std::string& encoder,
                   const std::vector<std::string>& extra, double limit_s = ENCODER_LIMIT_S,
                   const Runner& run = run_alone);
// The one answer to "can this ffmpeg cut on the card?": the first of NVENC_ENCODERS that works, "" when none
// does.
std::string working_nvenc(const std::string& ffmpeg, double limit_s = ENCODER_LIMIT_S,
                          const Runner& run = run_alone);

}  // namespace kv::ffmpeg
