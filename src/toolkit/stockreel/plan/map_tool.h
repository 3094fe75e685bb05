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
#include "toolkit/stockreel/core/plan_values.h"
#include "toolkit/stockreel/core/values.h"

namespace stockreel {

using Json = kv::json::Json;

// The card's clips folder under clips/: its row's "dir". Several cards may share one.
const std::string& creature_dir(const Card& card);

// The episode folder's card list. Throws toolkit::cleanup::Stop (status 1) with the three lines when it
// cannot be used (the card-list reader's reasons, an "N_CHUNKS" that is not a whole number, a card
// without a "dir").
CardList load_card_list(const std::filesystem::path& ep_dir);

// The chunk count: the map's, else the highest chunk of its rows (a row without one counts 1), 1 for none.
std::int64_t n_chunks_of(const CardList& list);

}  // namespace stockreel
