// What a folder must show beside the reject list: a sign of its family for a card whose subject stands apart
// from the place, one of the demanded words, and the furniture a sentence search names and its sentence says.
#pragma once

#include <string_view>

#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/rules/words.h"

namespace stockreel {

// True when the text may serve a card of the family `apart`: it carries no refusing word of the family and,
// when the family lists signs, one of them. A family the plan does not list refuses nothing.
bool _apart_ok(std::string_view text, std::string_view apart);

// True when the must list is empty or the page carries one of its entries (every word of a phrase).
bool _wanted(std::string_view page_url, const TextList& must);

// The forms of the plain furniture that the search names and its tied sentences say, with the whole family
// of a fire, a lamp or a candle when both name one of its members; empty for a search tied to no sentence.
Words _said_furniture(std::string_view q);

}  // namespace stockreel
