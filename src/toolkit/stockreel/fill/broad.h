// The broad forms of the ladder, made only of the episode's own vocabulary: the words and two-word phrases of
// its zone searches. A broad form is always something the episode is about, so an underwater film never
// broadens into woodland.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/stockreel/core/state.h"

namespace stockreel {

// The zone searches' content words and their pairs of neighbouring content words, with their counts in the
// order first counted.
std::pair<CountMap, CountMap> _theme_phrases(const State& s);
std::pair<CountMap, CountMap> _theme_phrases();

// The broadened rung's forms of one card search, in asking order: its words less the mood words, its best
// run of the zones' own phrases (the longest, then the commonest, then the earliest), and the first two words
// of a core of more than two; never the search itself or a form twice.
std::vector<std::string> broaden(std::string_view q);

// The habitat rung's phrases: the plan's given terms, then the commonest zone word's two best pairs, the word
// itself and the must words with it; each once.
std::vector<std::string> habitat_terms(const State& s);
std::vector<std::string> habitat_terms();

// UNI, BI, PHRASES, HABITAT and HABITAT_VOCAB of the record, in that order, from its stamped values.
// HABITAT_VOCAB is the must words as written when there is one, else every word of more than three letters of
// the habitat phrases, each once, in code-point order.
void derive_habitat(State& s);

}  // namespace stockreel
