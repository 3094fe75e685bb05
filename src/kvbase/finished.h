#pragma once
// The finished folder: for every episode whose film is done, one folder under the workspace holding what the
// buyer opens and uploads (the film as a second name of the episode's own film, its subtitles, REPORT.txt
// and the upload page's text). Each call brings the folder up to date and rewrites only what changed; the
// episode folder itself is never touched, since its working files let a later run re-record or re-cut.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/episode_files.h"

namespace kvbase::finished {

inline constexpr std::string_view FOLDER = "FINISHED FILMS";
inline constexpr std::string_view REPORT = "REPORT.txt";
// What a file name may not hold on any machine the folder may be copied to.
inline constexpr std::string_view _BAD = "[<>:\"/\\\\|?*\\x{0}-\\x{1f}]";

struct ReportSource {
    std::string_view file;     // in the episode's output folder
    std::string_view heading;  // its banner in REPORT.txt
};
inline constexpr std::array<ReportSource, 2> REPORT_SOURCES = {{
    {kv::episode_files::FOOTAGE_REPORT, "THE FOOTAGE - every shot, what plays and what is said"},
    {kv::episode_files::VERIFY_REPORT, "THE VOICE - every line checked against its own transcript"},
}};

struct Finished {
    std::filesystem::path dir;
    std::filesystem::path film;
    std::string how;                           // "link" or "copy"
    std::vector<std::filesystem::path> files;  // what this call placed: film, subtitles, report, upload text
};

// A file name made from a title: white space single-spaced, reserved characters removed, at most 80
// characters, no trailing spaces or dots; `fallback` when nothing is left.
std::string safe_name(std::string_view text, std::string_view fallback);

// <workspace>/FINISHED FILMS/Episode N - <topic> (or "Episode N" when the topic leaves no name). Only
// computes the path.
std::filesystem::path folder_for(const std::filesystem::path& workspace, int number, std::string_view topic);

// Brings the episode's finished folder up to date. Nothing (and nothing made) when the episode has no film
// yet or no workspace is given. Throws std::system_error (std::filesystem::filesystem_error) when a folder
// or a file cannot be made. With `again` (the film was made again on purpose) every text is written anew,
// changed or not. The placed subtitles hold no control character but line ends.
std::optional<Finished> make(const std::filesystem::path& ep_dir, const std::filesystem::path& workspace,
                             int number, std::string_view topic, const std::filesystem::path& kit_file = {},
                             bool again = false);

}  // namespace kvbase::finished
