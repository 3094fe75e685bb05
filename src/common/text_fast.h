#pragma once
// Python's str operations with a byte-wise path for ASCII text (the words of nearly every script) and the full
// Unicode mapping of common/text for anything else: the hot paths of the word rules.
#include <cstddef>
#include <string>
#include <string_view>

#include "common/text.h"

namespace kv::text::fast {

// One pass over every byte, without a branch per byte: the words are short and nearly always ASCII.
inline bool is_ascii(std::string_view s) {
    unsigned char high = 0;
    for (char c : s) high |= static_cast<unsigned char>(c);
    return high < 0x80;
}

// Python's white space among the ASCII characters.
inline bool ascii_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r') || (c >= '\x1c' && c <= '\x1f');
}

inline bool ascii_upper(char c) {
    return c >= 'A' && c <= 'Z';
}

inline bool ascii_lower(char c) {
    return c >= 'a' && c <= 'z';
}

inline char to_lower(char c) {
    return ascii_upper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

// Python's lower(): byte by byte for ASCII text, the full Unicode mapping otherwise.
inline std::string lowered(std::string_view s) {
    if (!is_ascii(s)) return kv::text::lower(s);
    std::string out(s);
    for (char& c : out) c = to_lower(c);
    return out;
}

// Python's strip() with its white-space set.
inline std::string stripped(std::string_view s) {
    if (!is_ascii(s)) return kv::text::strip(s);
    std::size_t b = 0, e = s.size();
    while (b < e && ascii_space(s[b])) ++b;
    while (e > b && ascii_space(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

// Python's strip() as a view where the trimmed text starts and ends in ASCII (strip stops at the first code
// point that is no white space, and an ASCII byte is always a code point of its own); otherwise the full
// Unicode strip, copied into `spill`.
inline std::string_view stripped_view(std::string_view s, std::string& spill) {
    std::size_t b = 0, e = s.size();
    while (b < e && ascii_space(s[b])) ++b;
    while (e > b && ascii_space(s[e - 1])) --e;
    if (b == e || (static_cast<unsigned char>(s[b]) < 0x80 && static_cast<unsigned char>(s[e - 1]) < 0x80))
        return s.substr(b, e - b);
    spill = kv::text::strip(s);
    return spill;
}

inline std::string_view without_apostrophes(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == '\'') ++b;
    while (e > b && s[e - 1] == '\'') --e;
    return s.substr(b, e - b);
}

inline bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Length in code points, as the rules count letters.
inline std::size_t letters(std::string_view s) {
    return is_ascii(s) ? s.size() : kv::text::len(s);
}

// The right single quotation mark, read as the straight apostrophe.

}  // namespace kv::text::fast
