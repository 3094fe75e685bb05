#pragma once
// The vocabulary's own text handling, shared by its sources: Python's lower() and strip() with a byte-wise
// path for ASCII (the words of nearly every script) and the full Unicode mapping for anything else, and the
// normalised form of one word held without a copy where none is needed.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "common/text.h"

namespace kvbase::visual_words::detail {

inline bool is_ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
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

// How a word test reads its word before it looks it up.
enum class Trim { NONE, SPACE, SPACE_AND_APOSTROPHES };

// One word lower-cased and trimmed as asked. A plain lower-case ASCII word, the common case, is only viewed;
// anything else is copied once. The view lives as long as this object and the word it was made from.
class Norm {
  public:
    Norm(std::string_view raw, Trim trim) {
        if (is_ascii(raw)) {
            std::size_t b = 0, e = raw.size();
            if (trim != Trim::NONE) {
                while (b < e && ascii_space(raw[b])) ++b;
                while (e > b && ascii_space(raw[e - 1])) --e;
            }
            std::string_view w = raw.substr(b, e - b);
            if (std::any_of(w.begin(), w.end(), ascii_upper)) {
                own_.assign(w);
                for (char& c : own_) c = to_lower(c);
                w = own_;
            }
            view_ = trim == Trim::SPACE_AND_APOSTROPHES ? without_apostrophes(w) : w;
            return;
        }
        own_ = kv::text::lower(raw);
        if (trim != Trim::NONE) own_ = kv::text::strip(own_);
        view_ = own_;
        if (trim == Trim::SPACE_AND_APOSTROPHES) view_ = without_apostrophes(view_);
    }
    Norm(const Norm&) = delete;
    Norm& operator=(const Norm&) = delete;

    std::string_view view() const { return view_; }

  private:
    std::string own_;
    std::string_view view_;
};

}  // namespace kvbase::visual_words::detail
