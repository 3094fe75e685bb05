#pragma once
// How the world readers walk one chunk body: its raw words as written, their bare lower-case tokens and
// their capitals, position by position.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kvbase/visual_words.h"
#include "kvbase/visual_words_text.h"

namespace kvbase::visual_words::detail {

struct Walk {
    std::vector<std::string> cased, toks;
    std::vector<bool> caps;

    explicit Walk(std::string_view body) {
        each_raw(body, true, [&](std::string_view w) {
            cased.emplace_back(w);
            std::string low(w);
            for (char& c : low) c = to_lower(c);
            toks.emplace_back(_bare(low));
            caps.push_back(ascii_upper(w.front()));
        });
    }
};

// The token at `i`, or the empty word past either end.
inline std::string_view tok_at(std::span<const std::string> toks, std::ptrdiff_t i) {
    if (i < 0 || static_cast<std::size_t>(i) >= toks.size()) return {};
    return toks[static_cast<std::size_t>(i)];
}

// The lexicon class of a bare lower-case token is "creature".
inline bool creature_token(const Vocabulary& v, std::string_view tok) {
    return v.class_of(without_apostrophes(tok)) == "creature";
}

}  // namespace kvbase::visual_words::detail
