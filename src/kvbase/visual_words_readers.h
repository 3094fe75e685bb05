#pragma once
// What the era readers and the reject list's nature readers share: the stem of a word already cleaned, the
// said test, a body's bare tokens and its plain quotes.
#include <string>
#include <string_view>
#include <vector>

#include "kvbase/visual_words.h"
#include "kvbase/visual_words_text.h"

namespace kvbase::visual_words::detail {

// The stem of a word already lower-cased and trimmed of white space: a view of the word or of the
// vocabulary's own text, nothing allocated.
inline std::string_view stem_view(const Vocabulary& v, std::string_view w) {
    return v.stem_of(without_apostrophes(w));
}

// The word (lower-cased and trimmed) or its stem is in the said set.
inline bool said_in(const Vocabulary& v, const SaidSet& said, std::string_view w) {
    return said.contains(w) || said.contains(stem_view(v, w));
}

// The body with the curly apostrophe and double quotes made straight.
std::string plain_quotes(std::string_view body);

// The body's raw tokens, lower-cased, each without a final "'s".
std::vector<std::string> bare_tokens(std::string_view body);

}  // namespace kvbase::visual_words::detail
