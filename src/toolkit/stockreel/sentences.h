// The searches the plan ties to the script's sentences.
#pragma once

#include "toolkit/stockreel/state.h"

namespace stockreel {

// The sentence map of the plan (plan/spans.json under the episode folder): read on the first call and kept in
// the run state for the run; an empty map when the file is missing, unreadable, not UTF-8, not JSON or no
// list. Safe to call from several threads.
const SentenceMap& _search_sentences();

}  // namespace stockreel
