#pragma once
// recheck's settings block: fixed once when the program starts, in this order, and only read afterwards.
// Which chunks a run hears is chosen with EPISODE_RECHECK_MODE ("range" exactly picks the range, anything
// else is automatic) and EPISODE_RECHECK_RANGE ("FIRST-LAST"), since a built program cannot be edited in
// place.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace recheck {

inline constexpr const char* MODE_VAR = "EPISODE_RECHECK_MODE";
inline constexpr const char* RANGE_VAR = "EPISODE_RECHECK_RANGE";

struct Settings {
    std::filesystem::path EP_DIR;
    bool submend = true;  // the chunk diagnosis is loaded (KV_TOOLKIT_WITHOUT may leave it out)
    std::filesystem::path SCRIPT_TXT, OUTPUT_DIR, MASTER, SRT_DIR;
    std::string WHISPER_XXL_PATH;
    std::string WHISPER_MODEL = "large-v3-turbo";
    std::vector<std::string> WHISPER_ARGS{"--language", "en",  "--compute_type", "float16",
                                          "--output_format", "srt", "--beep_off"};
    std::string LANG = "en";
    bool OTHER_LANG = false;
    double SIM_THRESHOLD = 0.93;  // the lowest score a re-heard chunk passes with
    double MINLEN_RATIO = 0.92;   // the lowest heard-to-script word ratio it passes with
    std::size_t BATCH = 60;       // the most takes one transcriber run hears
    std::string MODE = "auto";
    std::pair<long long, long long> MANUAL_RANGE{1, 17};
    // Why EPISODE_RECHECK_RANGE could not be read; empty when it could (or was unset).
    std::string range_error;
};

// "FIRST-LAST": two whole numbers of ASCII digits, blanks allowed around each; none otherwise.
std::optional<std::pair<long long, long long>> parse_range(const std::string& text);

// The block for a program in `ep_dir`; sets the toolkit's language record. A transcriber named nowhere stops
// the program with the settings lookup's three lines.
Settings load_settings(const std::filesystem::path& ep_dir);

}  // namespace recheck
