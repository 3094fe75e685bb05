#pragma once
// The map tool: the episode's card list as a data file in the episode folder ("visual_map.json"), read
// by every toolkit program that places footage, and the synced source map the render writes from it.
//
// visual_map.json, UTF-8, one object:
//   "version"    1
//   "episode"    the episode number
//   "N_CHUNKS"   the number of narration chunks
//   "CREATURES"  the card rows, one per chunk in chunk order (see epbuild::expand_spans); several rows
//                share one card ("idx") and its clips folder ("dir")
//   "FIGURATIVE" words the narration uses in a figurative sense (a list; empty unless the plan gives it)
// creature_dir(row) is the row's "dir".
#include <filesystem>
#include <optional>
#include <string>

#include "common/json.h"

namespace factory::visual_map {

using Json = kv::json::Json;

inline constexpr const char* MAP_FILE = "visual_map.json";
inline constexpr int MAP_VERSION = 1;

// A card's clips folder: "c", the card number in two or more digits, "_" and the card's words joined by
// "_" (its footage words, else its name words; lower-case ASCII letters and digits only, at most six
// words), for example c02_whales_seals. Always one plain folder name.
std::string card_dir(int idx, const std::string& footage, const std::string& name);

// The folder name of a card row: its "dir".
std::string creature_dir(const Json& row);

// The map document for these rows.
Json map_document(int number, int chunk_count, const Json& rows, const Json& figurative = Json::array());
// Writes MAP_FILE into `ep_dir` (indent one space, ASCII, one line feed at the end), only when it changes.
bool write_map(const std::filesystem::path& ep_dir, const Json& document);
// The map document of `ep_dir`, or nothing when it is missing or not a map document.
std::optional<Json> load_map(const std::filesystem::path& ep_dir, std::string* why = nullptr);

// "Episode%d_VISUAL_SOURCE_MAP_SYNCED.txt".
std::string synced_map_name(int number);

// Writes the synced source map: every card's first chunk placed on the narration's timeline (the chunk
// recordings output/NN.wav laid end to end, scaled to output/episode_final.wav), with its folder and
// searches, then the zones. Answers the file written. Throws std::runtime_error when the map or the
// recordings are missing.
std::filesystem::path write_synced_map(const std::filesystem::path& ep_dir);

}  // namespace factory::visual_map
