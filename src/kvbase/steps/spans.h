#pragma once
// The write step's count of a written plan's montage cards, read in one pass over the text of spans.json.
#include <string>
#include <string_view>

namespace kvbase::steps {

struct SpansCount {
    long long cards = 0;      // top-level entries
    long long sentences = 0;  // distinct sentence texts over every card's "sentences"
    long long searches = 0;   // entries of every card's "queries"
};

struct SpansResult {
    SpansCount count;
    std::string error;  // "" when the text is valid JSON holding a list (or mapping) of cards
};

// Validates the whole text as JSON (UTF-8 checked by the caller) while it counts. A member named twice in a
// card counts by its last value, as a JSON reader that builds the mapping would.
SpansResult count_spans(std::string_view text);

}  // namespace kvbase::steps
