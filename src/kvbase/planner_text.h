#pragma once
// The planner's own text scanners (the card searches and the planner module share them): runs of ASCII
// characters cut by hand exactly where the planner's character-class patterns cut, over text lower-cased the
// way Python lowers it.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "common/text_fast.h"
#include "kvbase/searches/sentences.h"
#include "kvbase/visual_words.h"

namespace kvbase::planner_text {

using Words = std::vector<std::string>;

inline bool az(char c) {
    return c >= 'a' && c <= 'z';
}
// Every byte is a letter a to z (true for "").
inline bool all_az(std::string_view w) {
    for (const char c : w)
        if (static_cast<unsigned char>(c - 'a') >= 26) return false;
    return true;
}
// A word of the letters a to z only, as the vocabulary's lookups take it without a copy.
inline bool plain_word(std::string_view w) {
    return !w.empty() && all_az(w);
}
inline bool az09(char c) {
    return az(c) || (c >= '0' && c <= '9');
}
inline bool az_apos(char c) {
    return az(c) || c == '\'';
}

// Calls fn with every maximal run that starts with a `first` byte and goes on with `rest` bytes and is at
// least `min_len` bytes long (the pattern first rest*, or first rest+ with min_len 2).
template <class First, class Rest, class Fn>
void each_run(std::string_view s, First first, Rest rest, std::size_t min_len, Fn fn) {
    std::size_t i = 0;
    while (i < s.size()) {
        if (!first(s[i])) {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < s.size() && rest(s[j])) ++j;
        if (j - i >= min_len) fn(s.substr(i, j - i));
        i = j;
    }
}

// The [a-z]+ runs of a text already lower-cased.
inline Words az_runs(std::string_view low) {
    Words out;
    each_run(low, az, az, 1, [&](std::string_view w) { out.emplace_back(w); });
    return out;
}

// Python's lower(): byte by byte for ASCII, the full Unicode mapping otherwise.
inline std::string lowered(std::string_view s) {
    return kv::text::fast::lowered(s);
}

// The text lower-cased as far as a scan for ASCII letters and digits can tell (see searches/sentences.h).
inline std::string scan_lowered(std::string_view s) {
    return searches::scan_lower(s);
}

// Python's split() and strip() (its white-space set).
inline Words split_ws(std::string_view s) {
    return searches::split_words(s);
}
inline std::string stripped(std::string_view s) {
    return searches::strip_text(s);
}

inline std::string join(const Words& words, std::string_view sep = " ") {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i != 0) out += sep;
        out += words[i];
    }
    return out;
}

// The text is ASCII words with single spaces between them, as collapsed() leaves it (most texts are).
inline bool is_collapsed(std::string_view s) {
    bool plain = !s.empty() && s.front() != ' ' && s.back() != ' ';
    for (std::size_t i = 0; plain && i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        plain = c >= 0x20 && c < 0x80 && !(c == ' ' && s[i + 1] == ' ');
    }
    return plain;
}

// Every run of white space made one space, and none at either end.
inline std::string collapsed(std::string_view s) {
    return is_collapsed(s) ? std::string(s) : join(split_ws(s));
}

using kv::text::fast::letters;

// True when the list holds the word: the planner's lists keep their order, so they are searched in place.
inline bool has(const Words& list, std::string_view w) {
    return std::find(list.begin(), list.end(), w) != list.end();
}

// Appends the word unless the list holds it already.
inline void add_once(Words& list, const std::string& w) {
    if (!has(list, w)) list.push_back(w);
}

inline bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// A word set made once from a literal list.
template <std::size_t N>
visual_words::WordSet set_of(const std::string_view (&words)[N]) {
    return visual_words::WordSet(std::vector<std::string_view>(words, words + N));
}

}  // namespace kvbase::planner_text
