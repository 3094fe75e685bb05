// Creature tests of cards and sentences: whether a card's words name one of the episode's creatures, whether
// a judge's sentence names any creature at all, and which creature entry of the reject list a general-scene
// clip shows. Every call reads the plan values as they stand.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/rules/words.h"

namespace stockreel {

// The head of a creature entry of the reject list ("shark unless @creatures": three words or more, the
// second "unless" or "except", "@creatures" among the third and later), lower-cased; nothing for any other.
std::optional<std::string> creature_entry_head(std::string_view entry);

// True when a word of the card is one of the episode's creature words, spelled the same (case aside).
bool _creature_card(const TextList& subj);

// True when the sentence names a creature: a kind, an episode creature or a creature entry's head in any of
// their forms, or a homonym the sentence tells is a creature. Letters of any alphabet make its words.
bool _names_a_creature(std::string_view text);

// The head of the first creature entry the words carry in any form; empty when they carry none or name one
// of the script's own creatures.
std::string _stand_in_creature(const Words& words);

}  // namespace stockreel
