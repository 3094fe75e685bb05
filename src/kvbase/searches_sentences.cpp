/*
 * Cuts a text into stripped, non-empty sentences at the white space after an end mark, and reduces
 * a text to a lower-cased key of ASCII words by which sentences can be compared.
 */
#include "kvbase/searches_sentences.h"

#include "common/re.h"
#include "common/text.h"

namespace kvbase::searches {

std::vector<std::string> split_sentences(std::string_view text) {
    static const kv::re::Pattern end{_SENTENCE_END};
    std::vector<std::string> out;
    const std::string stripped = kv::text::strip(text);
    if (stripped.empty()) return out;
    for (const auto& piece : end.split(stripped)) {
        std::string p = kv::text::strip(piece);
        if (!p.empty()) out.push_back(std::move(p));
    }
    return out;
}

std::string sentence_key(std::string_view text) {
    const std::string low = kv::text::lower(text);
    std::string key;
    std::size_t i = 0;
    while (i < low.size()) {
        auto word = [&](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
        // Bytes outside ASCII separate words too, so "café au" gives "caf au".
        if (!word(low[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < low.size() && word(low[j])) ++j;
        if (!key.empty()) key += ' ';
        key.append(low, i, j - i);
        i = j;
    }
    // The key is ASCII, so its characters are its bytes.
    if (key.size() > SENTENCE_KEY_CHARS) key.resize(SENTENCE_KEY_CHARS);
    // A cut right after a joining space leaves that space at the key's end.
    return key;
}

}  // namespace kvbase::searches
