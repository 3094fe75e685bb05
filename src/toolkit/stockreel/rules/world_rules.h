// World and reject-list rules over the plan: which creature homonyms a sentence tells are creatures, whether
// the reject list in force still holds its unsaid-creature entries, every word the plan searched for, what a
// world without a sky asks of its footage, and whether a phrase carries a word the plan bans outright.
// Each call reads the run state as it stands; none writes anything shared, so any thread may ask.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/stockreel/rules/words.h"

namespace stockreel {

// The creature homonyms (less the kind words) that the words tell are creatures, as bare words ("cranes"
// counts as crane); nothing unless a creature's act, part or kind stands among the words.
Words _told_homonyms(const Words& words);

// True when an entry of the reject list in force holds "@creatures" (exactly in that case).
bool _creature_rules_in_force();

// Every word of every search of the plan's card rows, lower-cased and split at white space as written
// (punctuation stays part of a word).
Words _asked_words();

// True when, in the world under (WORLD exactly "under"), the page text (alone, or followed by a space and the
// judge's sentence of its frame) shows the surface above: a strong surface word ("skyline") whatever stands
// beside it, or another surface word with no word of the world under's look. The plan's own place words play
// no part.
bool _world_above(std::string_view text);
// The same over words already read by _slug_words.
bool _world_above(const Words& words);

// The words every page and frame must carry in a world without a sky (WORLD a key of WORLD_LOOK exactly): the
// plan's non-empty place words in order, then the world's look words in order, nothing removed. Nothing in an
// earthly world.
std::optional<std::vector<std::string>> _world_must();
// What the search and the judge need of a page: the answer of _world_must.
std::optional<std::vector<std::string>> _world_need();

// False when WORLD, trimmed and lower-cased, is one of the four worlds without a sky.
bool _earthly_world();

// True when a word of the phrase (its runs of the letters a to z after lowering) is a form of a one-word
// entry of the list, adjective forms included. Phrases and conditional entries never ban here.
bool _phrase_banned(std::string_view phrase, std::span<const std::string> entries);

}  // namespace stockreel
