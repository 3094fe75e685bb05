// The two conversions of a downloaded file into an mp4 clip: a still into a slow zoom at the film clips'
// width, and a WebM or Ogg file into its first half minute, silent, at most that wide. Both run ffmpeg as
// found by _ffmpeg(), never through a shell, in a process group the toolkit's clean-up ends; neither deletes
// a file (the caller does).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace stockreel {

inline constexpr double PHOTO_CLIP_LIMIT = 600.0;  // seconds
inline constexpr double TRANSCODE_LIMIT = 900.0;
inline constexpr std::uintmax_t GOOD_CLIP_BYTES = 10000;  // a clip must be larger than this

std::vector<std::string> _photo_clip_argv(const std::string& ff, const std::string& src_path, const std::string& dest);
std::vector<std::string> _transcode_argv(const std::string& ff, const std::string& src_path, const std::string& dest);

// True when `dest` now holds a good clip (ffmpeg ended with 0 and left more than 10000 bytes). A run that
// cannot start or overruns its limit prints one line; every other failure is silent.
bool _photo_clip(const std::filesystem::path& src_path, const std::filesystem::path& dest);
bool _transcode(const std::filesystem::path& src_path, const std::filesystem::path& dest);

}  // namespace stockreel
