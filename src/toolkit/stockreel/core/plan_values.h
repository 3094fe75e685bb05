// The plan's values as every layer of the downloader holds them: the card rows, the plan maps' records and a
// card's picture mark.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/json.h"

namespace stockreel {

using Json = kv::json::Json;

// A card's family apart from its place: none, on without a family name (looked up under the empty name),
// or a family's name.
using Apart = std::optional<std::string>;

// One card row, the keys the downloader reads, with the row itself.
struct Card {
    std::optional<std::int64_t> chunk;    // the narration chunk the card starts at (1-based)
    std::optional<std::int64_t> idx;      // the order of rows at one chunk
    std::vector<std::string> queries;     // the card's searches
    bool people = false;                  // the subject is people
    bool pictured = false;                // a subject no camera has filmed, shown by pictures
    std::vector<std::string> categories;  // the stock categories Pixabay is asked under
    Apart apart;                          // the APART_SIGNS family the card belongs to
    bool ambient = false;                 // a scenery card
    std::string footage;                  // the footage name shared with its span records
    std::string dir;                      // its clips folder under clips/
    Json row;
};

struct CardList {
    std::vector<Card> CREATURES;
    std::optional<std::int64_t> N_CHUNKS;  // the map's own count, when it has one
    std::string episode;  // the episode's number as the stops name it: the map's, else the folder's
};

// Clips folder to the chunks it is on screen, in the order of each folder's first card in chunk order.
using FolderChunks = std::vector<std::pair<std::string, std::int64_t>>;
using Sentences = std::set<std::string>;
// Footage name to its group's plan entries in file order: (start chunk, that entry's sentence texts).
using SpanAt = std::map<std::string, std::vector<std::pair<std::int64_t, Sentences>>>;
// Footage name to the distinct sentence texts of all its group's entries.
using SpanSentences = std::map<std::string, Sentences>;
// Clips folder to the chunk numbers of the cards that use it.
using DirChunks = std::map<std::string, std::set<std::int64_t>>;

// A card's picture mark: a subject no camera has seen (`yes`), or the last rung of a subject card, where
// only a still picture of the card's own subject is taken (`own`). `own` counts as marked wherever only the
// mark's truth is asked.
enum class Pictured { no, yes, own };

}  // namespace stockreel
