#pragma once
// What every program that runs the transcriber needs: finding it, and telling a subtitle file it wrote in
// this run from one an earlier run left.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/proc.h"

namespace toolkit {

// The transcriber's program names searched on PATH, in order.
inline constexpr const char* WHISPER_NAMES[] = {"faster-whisper-xxl", "whisper-faster-xxl", "faster-whisper"};

// `configured` when it names anything on disk (file or folder), else the first of WHISPER_NAMES on PATH.
std::optional<std::filesystem::path> find_whisper(const std::string& configured);

// Touches the marker (made when missing), just before a transcriber run starts.
void touch_marker(const std::filesystem::path& marker);
// The file exists and was written no earlier than the marker was touched. File times are compared with file
// times (a clock reading is finer than the file system's).
bool fresh_since(const std::filesystem::path& file, const std::filesystem::path& marker);

// Starts one transcriber run in a process group of its own, entered in the run's record and carrying its
// mark, so that a run killed outright still has it ended by the next one (cleanup::take_over). Answers the
// child and its record entry: forget it (kv::owned::forget) once the child has ended.
std::pair<kv::proc::Child, int> start_transcriber(const std::vector<std::string>& argv,
                                                  kv::proc::Options options);

}  // namespace toolkit
