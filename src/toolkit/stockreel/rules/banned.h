// The reject-list decision: whether one stock result is on the episode's reject list, judged on the whole
// words of its page text (and the judge's sentence, where a frame was judged). The judge's refusing text (its
// guesses) joins the words the refusing tests read, never those that prove the place or name a pictured
// subject: a guess can refuse a result, never free one.
#pragma once

#include <string_view>

#include "toolkit/stockreel/core/plan_values.h"

#include "toolkit/stockreel/core/state.h"

namespace stockreel {

// True when the result is refused. `subj` is the folder's own words (nothing for a zone), `people` the card's
// people flag, `guesses` the judge's refusing text. Reads the run state at every call; catches nothing.
bool _banned(std::string_view page_url, const TextList& subj = {}, bool people = false,
             Pictured pictured = Pictured::no, std::string_view guesses = "");

}  // namespace stockreel
