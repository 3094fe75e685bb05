#pragma once
// What every program that runs the transcriber needs: finding it, and telling a subtitle file it wrote in
// this run from one an earlier run left.

#include <filesystem>
#include <optional>
#include <string>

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

}  // namespace toolkit
