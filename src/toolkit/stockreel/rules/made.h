// Made creatures, names, a zoo's furniture and bones: four questions the reject-list decision asks of one
// clip's words. They read the flat text (lower-case a-to-z runs between single blanks), so a maker's word,
// a name or a bone is found only as a whole word in its place beside the others.
//
// Every word that enters a pattern is escaped first: a creature word of the plan that holds any character
// but a to z and single blanks then names nothing in the flat text, and it can never change what a pattern
// means. An empty word is left out; a set with no word left finds nothing.
#pragma once

#include <string_view>

#include "toolkit/stockreel/rules/words.h"

namespace stockreel {

// True when the text shows a made copy of one of `creatures`: a maker's word directly before the creature
// (one word between allowed) or a shape word directly after it.
bool _made_creature(std::string_view text, const Words& creatures);
// The same over the text already read as flat_text() reads it (the reject list has it at hand).
bool _made_creature_flat(std::string_view flat, const Words& creatures);

// The names a word may stand before: the creatures and the lexicon's places, less plants, generic scenery
// and weather, light, sky and ground words. A new set.
Words _name_places(const Words& creatures);

// True when `word`, as written, stands before one of `names` with at most two describing words between,
// none of them a short bridging word ("near", "on", "the" ...).
bool _named_before(std::string_view text, std::string_view word, const Words& names);

// True when the page names a zoo's or a farm's furniture that begins no name and is no natural wood.
bool _made_things(std::string_view text, const Words& seen, const Words& creatures);

// True when the bones on the page are a dead creature's, not a bone a living creature holds.
bool _bones_of_the_dead(std::string_view text, const Words& seen, const Words& creatures);

}  // namespace stockreel
