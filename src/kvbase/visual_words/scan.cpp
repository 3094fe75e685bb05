// The vocabulary's walks over a script's text: the chunk bodies a reader is given, the raw words of a body
// and the tests at one position of its word list, and the script's proper nouns. The walks cut words with
// scanners of their own that cut exactly where the vocabulary's patterns do, without a pattern match per
// word.
#include <deque>

#include <nlohmann/json.hpp>

#include "common/text.h"
#include "kvbase/visual_words.h"
#include "kvbase/visual_words/text.h"

namespace kvbase::visual_words {

namespace {

using namespace detail;

// Gathers the tokens that for_raw_tokens hands out into owned strings, in the order they come.
// _raw_tokens and _raw_words differ in nothing but the case flag they pass here.
std::vector<std::string> collect_raw(std::string_view body, bool keep_case) {
    std::vector<std::string> out;
    for_raw_tokens(body, keep_case, [&](std::string_view t) { out.emplace_back(t); });
    return out;
}

// The items of a list as bodies: the non-blank texts, or one body of them when every one is a single word.
std::vector<std::string> bodies_of(const std::vector<const std::string*>& items) {
    std::vector<const std::string*> kept;
    std::vector<std::string_view> trimmed;
    // A deque keeps references to earlier elements valid when it grows at the end. A vector would
    // move its short strings and leave the views in `trimmed` dangling.
    std::deque<std::string> spilled;  // the trimmed items that are no views of their own text
    std::string spill;
    bool words = true;
    for (const std::string* item : items) {
        std::string_view t = stripped_view(*item, spill);
        if (t.empty()) continue;
        // The view lies in the shared buffer, which the next item may overwrite, so the text moves
        // to a place of its own first.
        if (t.data() == spill.data()) t = spilled.emplace_back(std::move(spill));
        // One space inside any kept item turns joining off for the whole list: {"red", "fox"}
        // gives the one body "red fox", {"red fox", "owl"} stays two bodies.
        words = words && t.find(' ') == std::string_view::npos;
        kept.push_back(item);
        trimmed.push_back(t);
    }
    // A list of blanks gives no body at all, whereas the overloads for a single text return it
    // even when it is blank.
    if (kept.empty()) return {};
    if (words) {
        std::string joined;
        for (std::string_view t : trimmed) {
            if (!joined.empty()) joined += ' ';
            joined.append(t);
        }
        return {std::move(joined)};
    }
    // Sentences go out as they were given, outer white space included; the stripped texts served
    // the blank test and the word test.
    std::vector<std::string> out;
    out.reserve(kept.size());
    for (const std::string* item : kept) out.push_back(*item);
    return out;
}

// The code point that ends just before `end` is white space (Python's set).
std::size_t space_before(std::string_view s, std::size_t end) {
    // `end` must be above 0, or this reads before the text; the loop in _text_before sees to that.
    // The result is a length in bytes, 0 for no space.
    unsigned char last = static_cast<unsigned char>(s[end - 1]);
    if (last < 0x80) return ascii_space(s[end - 1]) ? 1 : 0;
    // Steps back over continuation bytes to the lead byte, within the four bytes a UTF-8 character
    // can have. For U+3000, stored as E3 80 80, `start` moves back twice and the result is 3.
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

// A literal converts equally well to a string view, a string or a JSON value, so this overload
// also keeps such calls from being ambiguous.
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
        // The keys are copied in full before any address is taken, since a growing vector moves
        // its strings and would leave earlier pointers dangling.
        for (auto it = value.begin(); it != value.end(); ++it) keys.push_back(it.key());
        for (const auto& k : keys) items.push_back(&k);
    }
    // A number, a boolean or null leaves `items` empty and so gives no bodies; array elements that
    // are not strings were passed over.
    return bodies_of(items);
}

std::vector<std::string> _as_bodies(const Counts& said) {
    return _as_bodies(said.keys());
}

// ---- Raw words --------------------------------------------------------------------------------------------

void each_raw(std::string_view body, bool keep_case, const std::function<void(std::string_view)>& f) {
    for_raw_tokens(body, keep_case, f);
}

std::vector<std::string> _raw_tokens(std::string_view body) {
    return collect_raw(body, false);
}

std::vector<std::string> _raw_words(std::string_view body) {
    return collect_raw(body, true);
}

std::string_view _bare(std::string_view tok) {
    // "lion's" gives "lion", while "lions'" and a word with a typographic apostrophe come back
    // unchanged. The result is a view into `tok`.
    return ends_with(tok, "'s") ? tok.substr(0, tok.size() - 2) : tok;
}

// ---- Tests at one position --------------------------------------------------------------------------------

bool _figure(std::span<const std::string> toks, std::size_t i, const std::vector<bool>& caps) {
    // An empty `caps` means the capitals are unknown and is allowed; a filled one needs a flag for
    // each word.
    if (i >= toks.size() || (!caps.empty() && caps.size() < toks.size())) return false;
    const WordIndex& index = vocabulary().index();
    // The start is clamped at 0 because the unsigned subtraction would wrap near the beginning of
    // the list.
    for (std::size_t j = i > FIGURE_WINDOW ? i - FIGURE_WINDOW : 0; j < i; ++j)
        if (index.holds(toks[j], in::FIGURE_CUES)) return true;
    if (i + 2 < toks.size() && toks[i + 1] == "of") {
        // "of" a name is literal: the temple of Saturn.
        if (!caps.empty() && caps[i + 2]) return false;
        // At "sea" in "sea of clouds" the answer is true; at "edge" in "edge of the sea" the
        // determiner makes it false.
        return !index.holds(toks[i + 2], in::DETERMINERS);
    }
    return false;
}

bool _next_is_creature(std::span<const std::string> toks, std::size_t i) {
    if (i + 1 >= toks.size()) return false;
    return vocabulary().visual_class(_bare(toks[i + 1])) == "creature";
}

bool _titled_name(std::span<const std::string> toks, std::size_t i, const std::vector<bool>& caps) {
    // Unlike _figure, this test can't do without capitals: an empty `caps` answers false.
    if (caps.empty() || caps.size() < toks.size() || i + 1 >= toks.size()) return false;
    if (!caps[i] || !caps[i + 1]) return false;
    const Vocabulary& v = vocabulary();
    const std::string& tok = toks[i];
    if (v.index().holds(tok, in::HUMAN_PERSONS | in::PERSON_TITLES)) return true;
    Norm n(tok, Trim::SPACE_AND_APOSTROPHES);
    // The second look goes by the stem and to the persons alone, so a title counts just in the
    // form it is listed in.
    return v.index().holds(v.stem_of(n.view()), in::HUMAN_PERSONS);
}

// ---- Proper nouns -----------------------------------------------------------------------------------------

void each_word(std::string_view text, const std::function<void(std::string_view, std::size_t)>& f) {
    for_words(text, f);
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
    for_words(text, [&](std::string_view word, std::size_t at) {
        if (!ascii_upper(word.front()) || static_cast<long>(word.size()) < min_letters) return;
        if (std::none_of(word.begin(), word.end(), ascii_lower)) return;  // NASA, CHUNK
        std::string_view before = _text_before(text, at);
        // A capital at the start of the text, after the chunk marker or beside a curly quote may
        // come from position alone, so it proves no name.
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
    // Ties fall back to byte order, which makes the result independent of the order of counting:
    // nile 5, venice 3, rome 3 gives nile, rome, venice.
    std::sort(kept.begin(), kept.end(), [](const Counts::Entry& a, const Counts::Entry& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    std::vector<std::string> out;
    out.reserve(kept.size());
    for (auto& e : kept) out.push_back(std::move(e.first));
    return out;
}

}  // namespace kvbase::visual_words
