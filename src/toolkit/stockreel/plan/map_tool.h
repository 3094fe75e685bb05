// The card list of the map tool: the episode's card rows as the build writes them into the episode folder
// (visual_map.json: "CREATURES", the rows in order; "N_CHUNKS", which may be missing; "episode"), read with
// the toolkit's one card-list reader once at start, and only read afterwards.
//
// A card list it cannot use stops the start-up before anything else is read: a folder name read from the
// file becomes a folder the run creates, fills and purges under clips/, so every card needs a "dir" that is
// one plain folder name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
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

// The card's clips folder under clips/: its row's "dir". Several cards may share one.
const std::string& creature_dir(const Card& card);

// The episode folder's card list. Throws toolkit::cleanup::Stop (status 1) with the three lines when it
// cannot be used (the card-list reader's reasons, an "N_CHUNKS" that is not a whole number, a card
// without a "dir").
CardList load_card_list(const std::filesystem::path& ep_dir);

// The chunk count: the map's, else the highest chunk of its rows (a row without one counts 1), 1 for none.
std::int64_t n_chunks_of(const CardList& list);

// A value in its text form: a text as it stands, any other value as the written value (True, False and
// None for the literals, as the plan's texts spell them).
std::string text_form(const Json& value);

}  // namespace stockreel
