#include "kvbase/searches/sentences.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "common/text.h"

namespace kvbase::searches {

namespace {

// The length in bytes of the white-space character at `i` (Python's set) that starts outside ASCII, or 0.
std::size_t wide_space_at(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (n == 1 || i + n > s.size()) return 0;
    const std::u32string cps = kv::text::to_code_points(s.substr(i, n));
    return cps.size() == 1 && kv::text::is_space_char(cps[0]) ? n : 0;
}

// The length in bytes of the white-space character at `i` (Python's set), or 0.
inline std::size_t space_at(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r') || (c >= 0x1c && c <= 0x1f) ? 1 : 0;
    return wide_space_at(s, i);
}

// The length of the white-space character that ends at `end`, or 0.
std::size_t space_before(std::string_view s, std::size_t end) {
    for (std::size_t n = 1; n <= 4 && n <= end; ++n) {
        const auto c = static_cast<unsigned char>(s[end - n]);
        if (n == 1 && c < 0x80) return space_at(s, end - 1);
        if ((c & 0xC0) != 0x80) return space_at(s, end - n) == n ? n : 0;  // a lead byte
    }
    return 0;
}

}  // namespace

std::vector<std::string> split_words(std::string_view s) {
    std::vector<std::string> out;
    if (!s.empty()) out.reserve(4);  // most texts split here are searches and places of a few words
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size())
            if (std::size_t n = space_at(s, i))
                i += n;
            else
                break;
        std::size_t j = i;
        while (j < s.size() && space_at(s, j) == 0) ++j;
        if (j > i) out.emplace_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

std::string_view strip_view(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e)
        if (std::size_t n = space_at(s, b))
            b += n;
        else
            break;
    while (e > b)
        if (std::size_t n = space_before(s, e))
            e -= n;
        else
            break;
    return s.substr(b, e - b);
}

std::string strip_text(std::string_view s) {
    return std::string(strip_view(s));
}

namespace {

// Sixteen bytes as one value: the compiler's vector operations work on every byte at once.
using Bytes16 = unsigned char __attribute__((vector_size(16)));

Bytes16 load16(const char* p) {
    Bytes16 v;
    std::memcpy(&v, p, 16);
    return v;
}

// Some byte of the mask is set.
bool any16(Bytes16 m) {
    std::uint64_t a, b;
    std::memcpy(&a, &m, 8);
    std::memcpy(&b, reinterpret_cast<const char*>(&m) + 8, 8);
    return (a | b) != 0;
}

constexpr std::uint64_t ONES = 0x0101010101010101ULL, HIGH = 0x8080808080808080ULL;

// The high bit of each zero byte of `v` (exact up to the first zero byte; any bit above it may be set too).
inline std::uint64_t zero_bytes(std::uint64_t v) {
    return (v - ONES) & ~v & HIGH;
}

// The place of the first ".", "!" or "?" at or after `i`, or the text's size; sixteen bytes at a time, then
// eight.
std::size_t next_end(std::string_view t, std::size_t i) {
    for (; i + 16 <= t.size(); i += 16) {
        const Bytes16 x = load16(t.data() + i);
        if (any16(reinterpret_cast<Bytes16>((x == '.') | (x == '!') | (x == '?')))) break;
    }
    for (; i + 8 <= t.size(); i += 8) {
        std::uint64_t x;
        std::memcpy(&x, t.data() + i, 8);
        const std::uint64_t m =
            zero_bytes(x ^ ('.' * ONES)) | zero_bytes(x ^ ('!' * ONES)) | zero_bytes(x ^ ('?' * ONES));
        if (m != 0) {
            // In memory order the lowest set bit is the first end.
            if constexpr (std::endian::native == std::endian::little) return i + std::countr_zero(m) / 8;
            break;
        }
    }
    while (i < t.size() && t[i] != '.' && t[i] != '!' && t[i] != '?') ++i;
    return i;
}

}  // namespace

void split_sentence_views(std::string_view text, std::vector<std::string_view>& out) {
    // The cut of _SENTENCE_END by hand: a run of white space right after ".", "!" or "?" is removed whole.
    const std::string_view t = strip_view(text);
    auto keep = [&](std::string_view piece) {
        const std::string_view p = strip_view(piece);
        if (!p.empty()) out.push_back(p);
    };
    std::size_t start = 0;
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        i = next_end(t, i);
        if (i + 1 >= t.size()) break;
        std::size_t j = i + 1, n = 0;
        while (j < t.size() && (n = space_at(t, j)) != 0) j += n;
        if (j == i + 1) continue;
        keep(t.substr(start, i + 1 - start));
        start = j;
        i = j - 1;
    }
    if (start < t.size()) keep(t.substr(start));
}

std::vector<std::string> split_sentences(std::string_view text) {
    std::vector<std::string_view> pieces;
    split_sentence_views(text, pieces);
    return {pieces.begin(), pieces.end()};
}

bool has_mapped(std::string_view text) {
    return text.find("\xC4\xB0") != std::string_view::npos || text.find("\xE2\x84\xAA") != std::string_view::npos;
}

std::string scan_lower(std::string_view s) {
    // ASCII lowered in place, sixteen bytes at a time. Only the two mapped characters change more, and only
    // a lead byte 0xC4 or 0xE2 starts one: without such a byte the text needs no further look.
    std::string out(s);
    char* const p = out.data();
    std::size_t pos = 0;
    Bytes16 leads{};
    for (; pos + 16 <= out.size(); pos += 16) {
        Bytes16 x = load16(p + pos);
        leads |= reinterpret_cast<Bytes16>((x == 0xC4) | (x == 0xE2));
        x |= reinterpret_cast<Bytes16>(static_cast<Bytes16>(x - 'A') < 26) & 0x20;
        std::memcpy(p + pos, &x, 16);
    }
    bool lead = any16(leads);
    for (; pos < out.size(); ++pos) {
        const auto u = static_cast<unsigned char>(p[pos]);
        lead = lead || u == 0xC4 || u == 0xE2;
        p[pos] = static_cast<char>(static_cast<unsigned>(u - 'A') < 26u ? u + ('a' - 'A') : u);
    }
    if (!lead || !has_mapped(s)) return out;
    out.clear();
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c - 'A' + 'a');
        } else if (c == '\xC4' && i + 1 < s.size() && s[i + 1] == '\xB0') {
            out += "i\xCC\x87";
            ++i;
        } else if (c == '\xE2' && i + 2 < s.size() && s[i + 1] == '\x84' && s[i + 2] == '\xAA') {
            out += 'k';
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string sentence_key(std::string_view text) {
    // One pass over the bytes, lower-casing as it goes (as scan_lower does); the key is ASCII, so its
    // characters are its bytes, and the walk stops once the key is long enough to be cut.
    // Written into a fixed buffer first: at most one space and one character go in per step, and the walk
    // stops at SENTENCE_KEY_CHARS, so SENTENCE_KEY_CHARS + 1 bytes always hold it.
    char buf[SENTENCE_KEY_CHARS + 1];
    std::size_t n = 0;
    bool in_run = false;
    auto add = [&](char c) {
        if (!in_run && n != 0) buf[n++] = ' ';
        buf[n++] = c;
        in_run = true;
    };
    // Each byte's key character: itself lower-cased for [A-Za-z0-9], 1 for the lead bytes of the two mapped
    // characters, 0 for any other byte.
    static constexpr std::array<char, 256> key_char = [] {
        std::array<char, 256> t{};
        for (int c = 0; c < 256; ++c)
            t[c] = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? static_cast<char>(c)
                   : c >= 'A' && c <= 'Z'                          ? static_cast<char>(c - 'A' + 'a')
                   : c == 0xC4 || c == 0xE2                        ? 1
                                                                   : 0;
        return t;
    }();
    for (std::size_t i = 0; i < text.size() && n < SENTENCE_KEY_CHARS; ++i) {
        const char c = text[i];
        const char k = key_char[static_cast<unsigned char>(c)];
        if (k > 1) {
            add(k);
            // The rest of the run straight in: no space can come inside it.
            while (i + 1 < text.size() && n < SENTENCE_KEY_CHARS) {
                const char more = key_char[static_cast<unsigned char>(text[i + 1])];
                if (more <= 1) break;
                buf[n++] = more;
                ++i;
            }
        } else if (k == 0) {
            in_run = false;
        } else if (c == '\xC4' && i + 1 < text.size() && text[i + 1] == '\xB0') {
            add('i');  // its combining dot then ends the run
            in_run = false;
            ++i;
        } else if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x84' && text[i + 2] == '\xAA') {
            add('k');
            i += 2;
        } else {
            in_run = false;
        }
    }
    return std::string(buf, std::min(n, SENTENCE_KEY_CHARS));
}

}  // namespace kvbase::searches
