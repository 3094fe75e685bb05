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
inline constexpr std::string_view CURLY_APOSTROPHE_MARK = "\u2019";

// Every run of an ASCII letter followed by letters and apostrophes (either form) in `s`, its trailing
// apostrophes left out, the curly one made straight and the letters lower-cased unless `keep_case`: `f` is
// called with each. A token the scan leaves as written is a view of `s`; any other is built in one buffer,
// so a view given to `f` lives only for that call.
template <class F>
void scan_raw_tokens(std::string_view s, bool keep_case, F&& f) {
    std::string buf;
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const char c0 = s[i];
        if (!ascii_upper(c0) && !ascii_lower(c0)) {
            ++i;
            continue;
        }
        const std::size_t b = i;
        std::size_t letters_end = i;  // just past the token's last letter
        bool curly = false, upper = false;
        while (i < n) {
            const char c = s[i];
            if (ascii_lower(c)) {
                letters_end = ++i;
            } else if (ascii_upper(c)) {
                upper = true;
                letters_end = ++i;
            } else if (c == '\'') {
                ++i;
            } else if (s.compare(i, CURLY_APOSTROPHE_MARK.size(), CURLY_APOSTROPHE_MARK) == 0) {
                curly = true;
                i += CURLY_APOSTROPHE_MARK.size();
            } else {
                break;
            }
        }
        const std::string_view raw = s.substr(b, letters_end - b);
        if (!curly && (keep_case || !upper)) {
            f(raw);
            continue;
        }
        buf.clear();
        for (std::size_t j = 0; j < raw.size();) {
            const char c = raw[j];
            if (static_cast<unsigned char>(c) >= 0x80) {  // inside a token only the curly apostrophe
                buf += '\'';
                j += CURLY_APOSTROPHE_MARK.size();
            } else {
                buf += keep_case ? c : to_lower(c);
                ++j;
            }
        }
        f(std::string_view(buf));
    }
}

// The raw words of a body (`keep_case`) or its raw tokens, lower-cased by the full mapping, as `each_raw`
// gives them, without a call through std::function per word.
template <class F>
void for_raw_tokens(std::string_view body, bool keep_case, F&& f) {
    if (keep_case || is_ascii(body)) return scan_raw_tokens(body, keep_case, f);
    // The full lower-case mapping can make an ASCII letter of a character outside ASCII (the Kelvin sign).
    const std::string low = kv::text::lower(body);
    scan_raw_tokens(low, true, f);
}

// Every match of the vocabulary's word pattern in the text, with its byte offset: an ASCII letter followed
// by one or more letters, apostrophes or hyphens.
template <class F>
void for_words(std::string_view text, F&& f) {
    auto inner = [](char c) { return ascii_lower(c) || ascii_upper(c) || c == '\'' || c == '-'; };
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = text[i];
        if (!(ascii_lower(c) || ascii_upper(c)) || i + 1 >= n || !inner(text[i + 1])) {
            ++i;
            continue;
        }
        std::size_t end = i + 2;
        while (end < n && inner(text[end])) ++end;
        f(text.substr(i, end - i), i);
        i = end;
    }
}

// How a word test reads its word before it looks it up.
enum class Trim { NONE, SPACE, SPACE_AND_APOSTROPHES };

// One word lower-cased and trimmed as asked. A plain lower-case ASCII word, the common case, is only viewed;
// anything else is copied once. The view lives as long as this object and the word it was made from.
class Norm {
  public:
    Norm(std::string_view raw, Trim trim) {
        // Whether the word is ASCII and holds a capital, in one pass.
        unsigned char high = 0;
        bool upper = false;
        for (char c : raw) {
            high |= static_cast<unsigned char>(c);
            upper |= static_cast<unsigned char>(c - 'A') < 26;
        }
        if (high < 0x80) {
            std::size_t b = 0, e = raw.size();
            if (trim != Trim::NONE) {
                while (b < e && ascii_space(raw[b])) ++b;
                while (e > b && ascii_space(raw[e - 1])) --e;
            }
            std::string_view w = raw.substr(b, e - b);
            if (upper) {  // white space trimmed off holds no capital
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
