#pragma once
// The episode's card list as the toolkit programs that place footage read it: the "CREATURES" rows of
// visual_map.json, the data file the build writes into every episode folder. One reader, so the montage and
// the release check refuse the same broken list for the same reason.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "common/json.h"

namespace toolkit::visual_map {

inline constexpr const char* MAP_FILE = "visual_map.json";

// Why the card list cannot be used: what() completes "visual_map.json ..." ("is missing", "card row 3:
// \"idx\" is not a whole number").
struct CardListError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The "CREATURES" rows of the map file at `path`, checked: every row an object with a whole "idx" and a text
// "name"; "chunk" a whole number, "footage" a text and "queries" a list of texts when present (null counts as
// absent); a non-empty "dir" one plain folder name. `episode`, when given, receives the map's "episode"
// (a whole number) whenever the file parsed, also when a row is refused. `n_chunks`, when given, receives
// the map's "N_CHUNKS", which may be missing (or null) but is otherwise a whole number. `figurative`, when
// given, receives the map's "FIGURATIVE" list of subject terms (an empty list when it has none, or something
// else). Throws CardListError.
kv::json::Json read_cards(const std::filesystem::path& path, std::optional<long long>* episode = nullptr,
                          std::optional<long long>* n_chunks = nullptr, kv::json::Json* figurative = nullptr);

// A row's clips folder under clips/: its "dir", "" when absent or not a text.
std::string creature_dir(const kv::json::Json& row);

// A JSON whole number: an integer, or a real without a fraction (true and false are not numbers here).
std::optional<long long> whole_number(const kv::json::Json& v);

// The episode number the stops name: the map's, else the last run of digits in the folder's name, else "?".
std::string episode_label(const std::filesystem::path& ep_dir, const std::optional<long long>& episode);

}  // namespace toolkit::visual_map
