#pragma once
// The vocabulary's own text handling, shared by its sources: Python's lower() and strip() with a byte-wise
// path for ASCII (the words of nearly every script) and the full Unicode mapping for anything else, and the
// normalised form of one word held without a copy where none is needed.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "common/text.h"
#include "common/text_fast.h"

namespace kvbase::visual_words::detail {

// The ASCII fast paths every source here uses, from the common text layer.
using kv::text::fast::ascii_lower;
using kv::text::fast::ascii_space;
using kv::text::fast::ascii_upper;
using kv::text::fast::ends_with;
using kv::text::fast::is_ascii;
using kv::text::fast::letters;
using kv::text::fast::lowered;
using kv::text::fast::stripped;
using kv::text::fast::stripped_view;
using kv::text::fast::to_lower;
using kv::text::fast::without_apostrophes;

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
