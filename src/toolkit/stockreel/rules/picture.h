// The judge's sentence read on its own: the rules only a frame can settle (a strict water or plant entry,
// another of the episode's creatures in the frame, a creature homonym the plan never asked for, a made
// structure with nothing of the place beside it on a wild creature's card).
#pragma once

#include <string_view>

#include "toolkit/stockreel/rules/banned.h"
#include "toolkit/stockreel/core/state.h"

namespace stockreel {

// True when the sentence alone refuses the clip. `caption_text` is the sentence as the reject rules read it
// (lower-case letter words joined by single blanks), `subj` the card's own words (nothing for a zone).
bool _banned_by_picture(std::string_view caption_text, const TextList& subj = {},
                        Pictured pictured = Pictured::no);

}  // namespace stockreel
