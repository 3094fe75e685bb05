// The vocabulary's walks over a script's text: the chunk bodies a reader is given, the raw words of a body
// and the tests at one position of its word list, and the script's proper nouns. The walks cut words with
// scanners of their own that cut exactly where the vocabulary's patterns do, without a pattern match per
// word.
#include <nlohmann/json.hpp>

#include "common/text.h"
#include "kvbase/visual_words.h"
#include "kvbase/visual_words_text.h"

namespace kvbase::visual_words {

namespace {

using namespace detail;

bool ascii_letter(char c) {
    return ascii_lower(c) || ascii_upper(c);
}

// The right single quotation mark, read as the straight apostrophe.
constexpr std::string_view CURLY_APOSTROPHE = "\u2019";

// The length of an apostrophe at `i`: 1 for the straight one, 3 for the curly one, 0 for none.
std::size_t apostrophe_at(std::string_view s, std::size_t i) {
    if (s[i] == '\'') return 1;
    return s.substr(i, 3) == CURLY_APOSTROPHE ? 3 : 0;
}

// Every run of an ASCII letter followed by letters and apostrophes (either form), its trailing apostrophes
// left out; the letters lower-cased unless `keep_case`.
void scan_raw(std::string_view s, bool keep_case, const std::function<void(std::string_view)>& f) {
    std::string tok;
    std::size_t i = 0;
    while (i < s.size()) {
        if (!ascii_letter(s[i])) {
            ++i;
            continue;
        }
        tok.clear();
        std::size_t letters_end = 0;  // the token's length up to its last letter
        while (i < s.size()) {
            if (ascii_letter(s[i])) {
                tok += keep_case ? s[i] : to_lower(s[i]);
                letters_end = tok.size();
                ++i;
            } else if (std::size_t a = apostrophe_at(s, i)) {
                tok += '\'';
                i += a;
            } else {
                break;
            }
        }
        f(std::string_view(tok).substr(0, letters_end));
    }
}

std::vector<std::string> collect_raw(std::string_view body, bool keep_case) {
    std::vector<std::string> out;
    each_raw(body, keep_case, [&](std::string_view t) { out.emplace_back(t); });
    return out;
}

// The items of a list as bodies: the non-blank texts, or one body of them when every one is a single word.
std::vector<std::string> bodies_of(const std::vector<const std::string*>& items) {
    std::vector<std::string> kept, trimmed;
    for (const std::string* item : items) {
        std::string t = stripped(*item);
        if (t.empty()) continue;
        kept.push_back(*item);
        trimmed.push_back(std::move(t));
    }
    if (kept.empty()) return {};
    bool words = std::none_of(trimmed.begin(), trimmed.end(),
                              [](const std::string& t) { return t.find(' ') != std::string::npos; });
    if (words) return {kv::text::join(" ", trimmed)};
    return kept;
}

// The code point that ends just before `end` is white space (Python's set).
std::size_t space_before(std::string_view s, std::size_t end) {
    unsigned char last = static_cast<unsigned char>(s[end - 1]);
    if (last < 0x80) return ascii_space(s[end - 1]) ? 1 : 0;
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    std::string_view ch = s.substr(start, end - start);
    if (!kv::text::is_valid_utf8(ch)) return 0;
    std::u32string cps = kv::text::to_code_points(ch);
    return cps.size() == 1 && kv::text::is_space_char(cps[0]) ? ch.size() : 0;
}

}  // namespace

// ---- Chunk bodies -----------------------------------------------------------------------------------------

std::vector<std::string> _as_bodies(std::string_view text) {
    return {std::string(text)};
}

std::vector<std::string> _as_bodies(const char* text) {
    if (text == nullptr) return {};
    return _as_bodies(std::string_view(text));
}

std::vector<std::string> _as_bodies(const std::string& text) {
    return {text};
}

std::vector<std::string> _as_bodies(const std::vector<std::string>& items) {
    std::vector<const std::string*> all;
    all.reserve(items.size());
    for (const auto& item : items) all.push_back(&item);
    return bodies_of(all);
}

std::vector<std::string> _as_bodies(const nlohmann::ordered_json& value) {
    if (value.is_string()) return {value.get<std::string>()};
    std::vector<std::string> keys;
    std::vector<const std::string*> items;
    if (value.is_array()) {
        for (const auto& item : value)
            if (item.is_string()) items.push_back(&item.get_ref<const std::string&>());
    } else if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) keys.push_back(it.key());
        for (const auto& k : keys) items.push_back(&k);
    }
    return bodies_of(items);
}

std::vector<std::string> _as_bodies(const Counts& said) {
    return _as_bodies(said.keys());
}

// ---- Raw words --------------------------------------------------------------------------------------------

void each_raw(std::string_view body, bool keep_case, const std::function<void(std::string_view)>& f) {
    if (keep_case || is_ascii(body)) return scan_raw(body, keep_case, f);
    // The full lower-case mapping can make an ASCII letter of a character outside ASCII (the Kelvin sign).
    const std::string low = kv::text::lower(body);
    scan_raw(low, true, f);
}

std::vector<std::string> _raw_tokens(std::string_view body) {
    return collect_raw(body, false);
}

std::vector<std::string> _raw_words(std::string_view body) {
    return collect_raw(body, true);
}

std::string_view _bare(std::string_view tok) {
    return ends_with(tok, "'s") ? tok.substr(0, tok.size() - 2) : tok;
}

// ---- Tests at one position --------------------------------------------------------------------------------

bool _figure(std::span<const std::string> toks, std::size_t i, const std::vector<bool>& caps) {
    if (i >= toks.size() || (!caps.empty() && caps.size() < toks.size())) return false;
    const WordIndex& index = vocabulary().index();
    for (std::size_t j = i > FIGURE_WINDOW ? i - FIGURE_WINDOW : 0; j < i; ++j)
        if (index.holds(toks[j], in::FIGURE_CUES)) return true;
    if (i + 2 < toks.size() && toks[i + 1] == "of") {
        // "of" a name is literal: the temple of Saturn.
        if (!caps.empty() && caps[i + 2]) return false;
        return !index.holds(toks[i + 2], in::DETERMINERS);
    }
    return false;
}

bool _next_is_creature(std::span<const std::string> toks, std::size_t i) {
    if (i + 1 >= toks.size()) return false;
    return vocabulary().visual_class(_bare(toks[i + 1])) == "creature";
}

bool _titled_name(std::span<const std::string> toks, std::size_t i, const std::vector<bool>& caps) {
    if (caps.empty() || caps.size() < toks.size() || i + 1 >= toks.size()) return false;
    if (!caps[i] || !caps[i + 1]) return false;
    const Vocabulary& v = vocabulary();
    const std::string& tok = toks[i];
    if (v.index().holds(tok, in::HUMAN_PERSONS | in::PERSON_TITLES)) return true;
    Norm n(tok, Trim::SPACE_AND_APOSTROPHES);
    return v.index().holds(v.stem_of(n.view()), in::HUMAN_PERSONS);
}

// ---- Proper nouns -----------------------------------------------------------------------------------------

void each_word(std::string_view text, const std::function<void(std::string_view, std::size_t)>& f) {
    auto inner = [](char c) { return ascii_letter(c) || c == '\'' || c == '-'; };
    std::size_t i = 0;
    while (i < text.size()) {
        if (!ascii_letter(text[i]) || i + 1 >= text.size() || !inner(text[i + 1])) {
            ++i;
            continue;
        }
        std::size_t end = i + 2;
        while (end < text.size() && inner(text[end])) ++end;
        f(text.substr(i, end - i), i);
        i = end;
    }
}

std::string_view _text_before(std::string_view text, std::size_t at) {
    std::size_t end = std::min(at, text.size());
    while (end > 0)
        if (std::size_t n = space_before(text, end))
            end -= n;
        else
            break;
    return text.substr(0, end);
}

std::vector<std::string> proper_nouns(std::string_view text, int min_count, int min_letters) {
    Counts counts;
    each_word(text, [&](std::string_view word, std::size_t at) {
        if (!ascii_upper(word.front()) || static_cast<long>(word.size()) < min_letters) return;
        if (std::none_of(word.begin(), word.end(), ascii_lower)) return;  // NASA, CHUNK
        std::string_view before = _text_before(text, at);
        if (before.empty() || ends_with(before, "CHUNK") || ends_with(before, "\u201C") ||
            ends_with(before, "\u201D"))
            return;
        char last = before.back();
        if (last == '.' || last == '!' || last == '?' || last == '"') return;
        std::string key(without_apostrophes(word));
        for (char& c : key) c = to_lower(c);
        counts.add(key);
    });
    std::vector<Counts::Entry> kept;
    for (const auto& e : counts)
        if (e.second >= min_count) kept.push_back(e);
    std::sort(kept.begin(), kept.end(), [](const Counts::Entry& a, const Counts::Entry& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    std::vector<std::string> out;
    out.reserve(kept.size());
    for (auto& e : kept) out.push_back(std::move(e.first));
    return out;
}

}  // namespace kvbase::visual_words
