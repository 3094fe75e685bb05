// Relevance: what a card is about beyond its place, and whether a text names the episode's place.
#pragma once

#include <string_view>

#include "toolkit/stockreel/rules/banned.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/rules/words.h"

namespace stockreel {

// The card's subject words in order (repeats kept): its words less the place's words, plain sky, light,
// water and weather words, the plain furniture of a human place (unless `said`, the furniture the card's
// sentence says, holds it), the age words and the kind qualifiers. Empty for a scene card or a zone.
TextList _card_subject(const TextList& subj, const Words& said = {});

// True when the text (a page text or the judge's sentence) shows the episode's place where the place may
// prove it, or the card's own subject. `strict` marks a subject folder; `place_enough` says whether the place
// alone may prove the text; `said` is the furniture the card's sentence says, in every form.
bool _relevant(std::string_view page_url, const TextList& subj, bool strict = false,
               Pictured pictured = Pictured::no, bool place_enough = true, const Words& said = {});

// True when the text names the place by a place word that is no plain sky, light or water word, as whole
// words in their forms.
bool _place_named(std::string_view text);

}  // namespace stockreel
