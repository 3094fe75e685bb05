// Folder words and the world in force: a card's own words read from its folder name, whether the name holds
// one of the episode's creatures, the words that prove the place, and whether the reject list in force is the
// human world's.
#pragma once

#include <string_view>

#include "toolkit/stockreel/core/state.h"

namespace stockreel {

// A card folder's own words ("c02_whales_seals" gives whales, seals), as written; nothing for a zone's
// folder or any other name.
TextList _own_words_of(std::string_view folder);

// True when one of the folder's own words, lower-cased, is one of the episode's creature words exactly.
bool _card_named_creature(std::string_view folder);

// The words and phrases that prove the episode's place (HABITAT_VOCAB of the run state), in order.
TextList _place_vocab();

// True when a plain entry of the reject list in force is one of the words only the human world bans.
bool _human_world();

}  // namespace stockreel
