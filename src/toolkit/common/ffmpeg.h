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
// kv::Interrupted on Ctrl+C (the child's group is ended first). The encoder probe (common/encoder_probe.h)
// is given it as its runner in a toolkit program.
kv::proc::Captured run(const std::vector<std::string>& argv, kv::proc::Deadline deadline = kv::proc::FOREVER);

}  // namespace toolkit::ffmpeg
