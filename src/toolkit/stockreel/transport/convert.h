// The two conversions of a downloaded file into an mp4 clip: a still into a slow zoom at the film clips'
// width, and a WebM or Ogg file into its first half minute, silent, at most that wide. Both run ffmpeg as
// found by _ffmpeg(), never through a shell, in a process group the toolkit's clean-up ends; neither deletes
// a file (the caller does).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace stockreel {

inline constexpr double PHOTO_CLIP_LIMIT = 600.0;  // seconds
inline constexpr double TRANSCODE_LIMIT = 900.0;
inline constexpr std::uintmax_t GOOD_CLIP_BYTES = 10000;  // a clip must be larger than this

// A downloaded file is a clip only when ffprobe finds a video stream in it that plays longer than this: the
// montage's pool takes no shorter clip, and a file with no picture (sound alone, a damaged head, an error
// page served as 200) would only fail the render later.
inline constexpr double FILM_MIN_SECONDS = 2.0;
inline constexpr double FILM_PROBE_LIMIT = 60.0;  // seconds one ffprobe run may take

// The most bytes a second of its picture a stock film holds: a few tens of MB even at 3840x2160 (the
// libraries' widest accepted files run a few MB a second), less for a smaller frame by its pixels, never
// less than the floor. A file past it is padded or no film at all, whatever its head says.
inline constexpr double FILM_BYTES_PER_SECOND_4K = 40e6;
inline constexpr double FILM_BYTES_PER_SECOND_FLOOR = 4e6;
double _film_bytes_per_second(long long width, long long height);

// The ffprobe program: the setting EPISODE_FFPROBE (stamp, environment, config.json, PATH), else "ffprobe";
// looked for once per run.
std::string _ffprobe();
std::vector<std::string> _film_probe_argv(const std::string& probe, const std::string& path);
// Why the file at `path` is no film (no video stream, too short, unreadable, more bytes than its picture's
// length and frame can hold), or none when it is one. When ffprobe cannot be run at all the file is taken
// as it is (none), after one line in the run. Safe on any thread.
std::optional<std::string> _not_a_film(const std::filesystem::path& path);

std::vector<std::string> _photo_clip_argv(const std::string& ff, const std::string& src_path, const std::string& dest);
std::vector<std::string> _transcode_argv(const std::string& ff, const std::string& src_path, const std::string& dest);

// True when `dest` now holds a good clip (ffmpeg ended with 0 and left more than 10000 bytes). A run that
// cannot start or overruns its limit prints one line; every other failure is silent.
bool _photo_clip(const std::filesystem::path& src_path, const std::filesystem::path& dest);
bool _transcode(const std::filesystem::path& src_path, const std::filesystem::path& dest);

// The ffmpeg program to run, or "" when none answers: looked for once a run.
std::string _ffmpeg();

}  // namespace stockreel
