#pragma once
// The one sentence split and sentence key of the planner, the reading, the downloader and the montager: how a
// passage is cut into sentences and how two sentences are told apart.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kvbase::searches {

// The sentence ends: the white space (Python's set) after ".", "!" or "?".
inline constexpr std::string_view _SENTENCE_END = "(?<=[.!?])[\\s\\x1c-\\x1f]+";
// The longest sentence key, in characters.
inline constexpr std::size_t SENTENCE_KEY_CHARS = 80;

// The sentences of `text` in order: stripped, cut at every sentence end, each piece stripped, empty ones
// dropped.
std::vector<std::string> split_sentences(std::string_view text);
// The same as views of the text, put at the end of `out`.
void split_sentence_views(std::string_view text, std::vector<std::string_view>& out);
// The text lower-cased as far as a scan for ASCII letters and digits can tell: ASCII lower-cased byte by
// byte, the two characters whose full lower-case mapping holds an ASCII letter mapped (U+0130 to "i" and a
// combining dot, the Kelvin sign U+212A to "k"), every other byte kept. Its runs of ASCII letters and digits
// are exactly those of the fully lower-cased text, without the cost of the full mapping.
std::string scan_lower(std::string_view text);
// The text holds one of those two characters: without them scan_lower keeps every byte in its place.
bool has_mapped(std::string_view text);
// Python's split() (runs of its white space) and strip(), reading the ASCII bytes directly and decoding only
// the characters outside ASCII.
std::vector<std::string> split_words(std::string_view text);
// split_words as views, into `out` (anything with clear() and push_back()): of the text itself when it is
// ASCII, else of `store`, which then holds the words.
template <class Views>
void split_word_views(std::string_view text, Views& out, std::vector<std::string>& store) {
    // Each byte's kind: 0 a byte of a word, 1 ASCII white space, 2 a byte outside ASCII.
    static constexpr std::array<unsigned char, 256> KIND = [] {
        std::array<unsigned char, 256> k{};
        for (int c = 0; c < 256; ++c)
            k[c] = c >= 0x80 ? 2 : c == ' ' || (c >= '\t' && c <= '\r') || (c >= 0x1c && c <= 0x1f) ? 1 : 0;
        return k;
    }();
    auto kind = [&](std::size_t i) { return KIND[static_cast<unsigned char>(text[i])]; };
    out.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && kind(i) == 1) ++i;
        std::size_t j = i;
        for (; j < text.size() && kind(j) != 1; ++j)
            if (kind(j) == 2) {
                // White space outside ASCII is told by decoding: the whole text is split the long way.
                out.clear();
                store = split_words(text);
                for (const std::string& w : store) out.push_back(w);
                return;
            }
        if (j > i) out.push_back(text.substr(i, j - i));
        i = j;
    }
}
std::string strip_text(std::string_view text);
// The same as a view of the text.
std::string_view strip_view(std::string_view text);
// The runs of [a-z0-9] in the lowercased text joined by single spaces, cut to SENTENCE_KEY_CHARS.
std::string sentence_key(std::string_view text);

}  // namespace kvbase::searches
