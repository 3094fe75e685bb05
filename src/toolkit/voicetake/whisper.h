#pragma once
// Transcriber batches: the recorder hears takes in groups of BATCH with one run of the transcriber each,
// reports how many have been heard while a group runs, and turns each take's subtitle file into one line of
// transcript with the transcriber's impossible cues left out.
//
// A transcriber failure is never silent: a group whose transcriber died or failed before writing the
// subtitles of takes that were there stops the program (cleanup::Stop), and so does one that writes nothing
// new for STALL_LIMIT_S. Only subtitle files written by this run count.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace voicetake {

inline constexpr double PROGRESS_EVERY = 2.0;
inline constexpr double STALL_LIMIT_S = 30 * 60;
inline constexpr const char* MARKER_NAME = ".batch-started";

struct BatchTimes {
    double progress_every = PROGRESS_EVERY;
    double stall_limit_s = STALL_LIMIT_S;
};
BatchTimes& batch_times();

std::filesystem::path _srt_of(const std::filesystem::path& wav, const std::filesystem::path& out_dir = {});
std::string parse_srt(const std::filesystem::path& path);
// find_whisper with WHISPER_XXL_PATH.
std::optional<std::filesystem::path> find_whisper();

// Each WAV (by the caller's own path text) to its transcript; "" for one the run did not hear.
std::map<std::string, std::string> whisper_batch(const std::filesystem::path& whisper_exe,
                                                 const std::vector<std::filesystem::path>& wavs,
                                                 const std::filesystem::path& out_dir = {}, bool quiet = false,
                                                 const std::function<void()>& between = {});

}  // namespace voicetake
