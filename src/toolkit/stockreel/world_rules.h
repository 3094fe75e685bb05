// World and reject-list rules over the plan: which creature homonyms a sentence tells are creatures, whether
// the reject list in force still holds its unsaid-creature entries, and every word the plan searched for.
// Each call reads the run state as it stands.
#pragma once

#include "toolkit/stockreel/words.h"

namespace stockreel {

// The creature homonyms (less the kind words) that the words tell are creatures, as bare words ("cranes"
// counts as crane); nothing unless a creature's act, part or kind stands among the words.
Words _told_homonyms(const Words& words);

// True when an entry of the reject list in force holds "@creatures" (exactly in that case).
bool _creature_rules_in_force();

// Every word of every search of the plan's card rows, lower-cased and split at white space as written
// (punctuation stays part of a word).
Words _asked_words();

}  // namespace stockreel
