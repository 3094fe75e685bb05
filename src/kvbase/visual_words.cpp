// The vocabulary's word sets and its word-level questions: stems, classes, the deep past, entry forms,
// chunk bodies, creature compounds, generic, far-cosmos and deep-earth words.
#include "kvbase/visual_words.h"

#include <algorithm>

#include "common/text.h"

namespace kvbase::visual_words {

// ---- WordSet ----------------------------------------------------------------------------------------------

WordSet::WordSet(std::initializer_list<std::string_view> words) {
    for (auto w : words) insert(w);
}

// The index holds views of the strings in words_, so it is rebuilt over the copies; copied views
// would still point into the other set and dangle once that set is gone.
WordSet::WordSet(const WordSet& other) : words_(other.words_) {
    reindex();
}

WordSet& WordSet::operator=(const WordSet& other) {
    if (this != &other) {
        // This may free or reuse the old nodes, which leaves the old index stale until reindex
        // runs.
        words_ = other.words_;
        reindex();
    }
    return *this;
}

// Moving a std::set hands its nodes over, so the moved index still points at live strings; rebuilt anyway
// to keep the index's tie to this set's own nodes plain.
WordSet::WordSet(WordSet&& other) noexcept : words_(std::move(other.words_)) {
    other.index_.clear();
    reindex();
}

WordSet& WordSet::operator=(WordSet&& other) noexcept {
    if (this != &other) {
        words_ = std::move(other.words_);
        // A moved-from std::set is valid but its contents are unspecified, so it is cleared to
        // leave the source empty in both words and index.
        other.words_.clear();
        other.index_.clear();
        reindex();
    }
    return *this;
}

void WordSet::insert(std::string_view word) {
    // A duplicate is not added and leaves the index alone. The view is taken of the stored string,
    // not of the argument, whose text may not outlive the call.
    auto [it, added] = words_.emplace(word);
    if (added) index_.insert(std::string_view(*it));
}

void WordSet::erase(std::string_view word) {
    auto it = words_.find(word);
    if (it == words_.end()) return;
    // The index goes first: its view points into the node that the next line frees. A word that is
    // absent changes nothing.
    index_.erase(std::string_view(*it));
    words_.erase(it);
}

void WordSet::merge(const WordSet& other) {
    for (const auto& w : other) insert(w);
}

// Has to run after anything that replaces the nodes of words_; insert and erase keep the index in
// step by themselves.
void WordSet::reindex() {
    index_.clear();
    index_.reserve(words_.size());
    for (const auto& w : words_) index_.insert(std::string_view(w));
}

// ---- Text helpers -----------------------------------------------------------------------------------------

namespace {

bool is_ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Python's lower(): byte by byte for ASCII text, the full Unicode mapping otherwise.
std::string lowered(std::string_view s) {
    if (!is_ascii(s)) return kv::text::lower(s);
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Besides the blank and tab to carriage return, Python also strips the separators 0x1c to 0x1f,
// which C's isspace leaves out.
bool ascii_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r') || (c >= '\x1c' && c <= '\x1f');
}

// Python's strip() with its white-space set.
std::string stripped(std::string_view s) {
    if (!is_ascii(s)) return kv::text::strip(s);
    std::size_t b = 0, e = s.size();
    while (b < e && ascii_space(s[b])) ++b;
    while (e > b && ascii_space(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

// Only the ends are trimmed: "'don't'" becomes "don't", and a text of nothing but apostrophes
// becomes empty.
std::string without_apostrophes(std::string s) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == '\'') ++b;
    while (e > b && s[e - 1] == '\'') --e;
    return s.substr(b, e - b);
}

// Lower-cased, trimmed of white space, then of straight apostrophes. Most words of a script need none of it.
std::string normalised(std::string_view word) {
    // The emptiness test has to come first, since front() and back() need a character. Words of a
    // to z alone skip the three passes below.
    bool plain = !word.empty() && word.front() != '\'' && word.back() != '\'' && !ascii_space(word.front()) &&
                 !ascii_space(word.back()) &&
                 std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    if (plain) return std::string(word);
    // White space goes before apostrophes, and once only: " 'Wolf' " becomes "wolf", but a blank
    // inside the apostrophes stays.
    return without_apostrophes(stripped(lowered(word)));
}

// Length in code points, as the rules count letters.
std::size_t letters(std::string_view s) {
    return is_ascii(s) ? s.size() : kv::text::len(s);
}

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Drops the last n bytes. The callers test the ending first; with n above the size the subtraction
// would wrap round. The endings cut are ASCII, so no multi-byte character is split.
std::string cut(std::string_view s, std::size_t n) {
    return std::string(s.substr(0, s.size() - n));
}

// visual_class returns views of these constants, so its result stays valid after the call.
constexpr std::string_view CREATURE = "creature", SETTING_CLASS = "setting", DETAIL_CLASS = "detail";

}  // namespace

// ---- The lookups
// --------------------------------------------------------------------------------------------

std::string Vocabulary::stem(std::string_view word) const {
    std::string w = normalised(word);
    if (w.empty()) return w;
    if (const std::string* irregular = IRREGULAR.find(w)) return *irregular;
    std::size_t n = letters(w);
    // Comes before the known-word test, so the plural of an extinct creature gives its singular
    // even when the plural itself is known. A name that EXTINCT lists with its final "s" is not
    // cut.
    if (n > 3 && ends_with(w, "s") && !EXTINCT.contains(w)) {
        std::string singular = cut(w, 1);
        if (is_extinct(singular)) return singular;
    }
    // A known word that merely ends in "s" stops here, before an ending is cut from it.
    if (known_.contains(w)) return w;
    if (n > 4 && ends_with(w, "ies")) {
        std::string y = cut(w, 3) + "y";
        if (known_.contains(y)) return y;
    }
    // A cut counts only when its result is known. With "horse" known and "hors" not, "horses"
    // fails here and succeeds in the next step; with "fox" known, "foxes" gives "fox" here.
    if (n > 3 && ends_with(w, "es")) {
        std::string singular = cut(w, 2);
        if (known_.contains(singular)) return singular;
    }
    if (n > 3 && ends_with(w, "s")) {
        std::string singular = cut(w, 1);
        if (known_.contains(singular)) return singular;
    }
    return w;
}

// Reads the word exactly as given, so is_extinct normalises it first. The suffix is only a guess,
// and any table that knows the word as something else overrules it.
bool Vocabulary::extinct_by_suffix(std::string_view w) const {
    if (letters(w) < 7) return false;
    bool suffixed = std::any_of(EXTINCT_SUFFIXES.begin(), EXTINCT_SUFFIXES.end(),
                                [&](const std::string& s) { return ends_with(w, s); });
    if (!suffixed || EXTINCT_LIVING.contains(w)) return false;
    return !(CREATURES.contains(w) || SETTING.contains(w) || DETAIL.contains(w) || HUMANS_ALL.contains(w));
}

// Tries the word, then the word less "s", each against the list and the suffix rule; the word less
// "es" is tried against the list alone. It does not call stem, which calls it, so the two cannot
// loop.
bool Vocabulary::is_extinct(std::string_view word) const {
    std::string w = normalised(word);
    if (w.empty()) return false;
    if (EXTINCT.contains(w) || extinct_by_suffix(w)) return true;
    if (!(letters(w) > 3 && ends_with(w, "s"))) return false;
    std::string singular = cut(w, 1);
    if (EXTINCT.contains(singular) || extinct_by_suffix(singular)) return true;
    return ends_with(w, "es") && EXTINCT.contains(cut(w, 2));
}

// The order of the tests settles a stem that several tables hold. EXTINCT is not asked, so an
// extinct name has a class only if one of these tables holds it too.
std::string_view Vocabulary::visual_class(std::string_view word) const {
    std::string s = stem(word);
    if (s.empty()) return {};
    if (CREATURES.contains(s) || COMPOUND_CREATURES.contains(s)) return CREATURE;
    if (SETTING.contains(s)) return SETTING_CLASS;
    if (DETAIL.contains(s)) return DETAIL_CLASS;
    return {};
}

const Vocabulary& vocabulary() {
    // Initialised once, even when threads race to the first call. The constructor must use the
    // member lookups, since reaching vocabulary() again during this initialisation is undefined
    // behaviour.
    static const Vocabulary v;
    return v;
}

std::string stem(std::string_view word) {
    return vocabulary().stem(word);
}
bool is_extinct(std::string_view word) {
    return vocabulary().is_extinct(word);
}
bool _extinct_by_suffix(std::string_view w) {
    return vocabulary().extinct_by_suffix(w);
}
std::string_view visual_class(std::string_view word) {
    return vocabulary().visual_class(word);
}
bool is_visual(std::string_view word) {
    return !visual_class(word).empty();
}

// ---- Entry forms and chunk bodies
// ----------------------------------------------------------------------------

WordSet _forms_of(std::string_view entry) {
    std::string e = lowered(stripped(entry));
    WordSet forms{e, stem(e)};
    std::size_t n = letters(e);
    // Unlike stem, these cuts are not checked against the known words: "cherries" adds "cherry",
    // "cherri" and "cherrie".
    if (n > 4 && ends_with(e, "ies")) forms.insert(cut(e, 3) + "y");
    if (n > 3 && ends_with(e, "es")) forms.insert(cut(e, 2));
    if (n > 3 && ends_with(e, "s")) forms.insert(cut(e, 1));
    auto vowel = [](char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; };
    // One plural by the spelling rule: "fox" gives "foxes", "pony" gives "ponies", "monkey" keeps
    // its y and gives "monkeys". The size test protects the look at the letter before the y.
    if (ends_with(e, "s") || ends_with(e, "x") || ends_with(e, "z") || ends_with(e, "ch") ||
        ends_with(e, "sh"))
        forms.insert(e + "es");
    else if (ends_with(e, "y") && e.size() >= 2 && !vowel(e[e.size() - 2]))
        forms.insert(cut(e, 1) + "ies");
    else
        forms.insert(e + "s");
    // Words in "o" get both plurals: "volcano" already has "volcanos" from the branch above and
    // gains "volcanoes" here.
    if (ends_with(e, "o")) forms.insert(e + "es");
    return forms;
}

std::vector<std::string> _as_bodies(std::string_view text) {
    return {std::string(text)};
}

// {"polar", "bears"} becomes the one body "polar bears", so that a pair split over two items is
// still found. {"polar bears", "ice"} holds a blank inside an item and stays two bodies,
// untrimmed, and no pair is read across them. Blank items are dropped either way.
std::vector<std::string> _as_bodies(const std::vector<std::string>& items) {
    std::vector<std::string> kept, trimmed;
    for (const auto& item : items) {
        std::string t = stripped(item);
        if (t.empty()) continue;
        kept.push_back(item);
        trimmed.push_back(std::move(t));
    }
    if (kept.empty()) return {};
    bool words = std::none_of(trimmed.begin(), trimmed.end(),
                              [](const std::string& t) { return t.find(' ') != std::string::npos; });
    if (words) return {kv::text::join(" ", trimmed)};
    return kept;
}

// ---- Creature compounds
// -------------------------------------------------------------------------------------

OrderedMap<CompoundPairs> _compound_heads() {
    // Built afresh on every call, so the heads follow the compounds table.
    std::vector<std::pair<std::string, CompoundPairs>> heads;
    for (const auto& [compound, word] : vocabulary().CREATURE_COMPOUNDS) {
        // Splits at the first blank: "polar bear" gives the qualifier "polar" and the head "bear".
        // A key needs a blank, since without one both halves would be the whole key.
        auto space = compound.find(' ');
        std::string qualifier = compound.substr(0, space), head = compound.substr(space + 1);
        // A linear search over a vector keeps the heads in the order the table first names them.
        // The pairs are gathered here because OrderedMap gives no way to change a value once
        // added.
        auto it = std::find_if(heads.begin(), heads.end(), [&](const auto& h) { return h.first == head; });
        if (it == heads.end()) {
            heads.emplace_back(head, CompoundPairs{});
            // Adding an element may move the vector's storage, so the iterator is taken anew.
            it = std::prev(heads.end());
        }
        it->second.emplace_back(qualifier, word);
    }
    OrderedMap<CompoundPairs> out;
    for (auto& [head, pairs] : heads) out.add(head, std::move(pairs));
    return out;
}

namespace {

// One compound head prepared for matching. `pairs` points into the table given to
// heads_with_forms, so that table must outlive the heads; the callers hold both as locals, the
// table first.
struct Head {
    std::string head;
    WordSet forms;  // the head itself and its forms
    const CompoundPairs* pairs;
};

std::vector<Head> heads_with_forms(const OrderedMap<CompoundPairs>& table) {
    std::vector<Head> heads;
    for (const auto& [head, pairs] : table) {
        WordSet forms = _forms_of(head);
        forms.insert(head);
        heads.push_back({head, std::move(forms), &pairs});
    }
    return heads;
}

// The first head in table order wins when two share a form. The match is exact, so the word must
// already be lower-cased, and the pointer lasts only while the vector is unchanged.
const Head* head_of(const std::vector<Head>& heads, std::string_view word) {
    for (const auto& h : heads)
        if (h.forms.contains(word)) return &h;
    return nullptr;
}

// The raw words of one body, lower-cased: the matches of the vocabulary's word pattern.
std::vector<std::string> compound_tokens(const std::string& body) {
    std::vector<std::string> tokens;
    // The pattern keeps hyphens, so "sea-lion" is one token and no pair. Punctuation and
    // one-letter words leave no token, so the words on either side of them become neighbours.
    for (const auto& m : vocabulary().WORD.finditer(body)) tokens.push_back(lowered(m.group()));
    return tokens;
}

// The highest count, and among equal counts the first in plain character order.
std::string most_said(const std::map<std::string, int>& counts) {
    std::string best;
    // Starts below any count, so the first entry is always taken; an empty map gives "".
    int top = -1;
    for (const auto& [key, n] : counts)  // walked in character order: the first of equal counts stays
        if (n > top) {
            top = n;
            best = key;
        }
    return best;
}

}  // namespace

// Expects lower-cased words and returns as many as it was given: the head is replaced and its
// qualifier stays in place, so positions still match the input.
std::vector<std::string> fold_compounds(const std::vector<std::string>& words) {
    auto table = _compound_heads();
    auto heads = heads_with_forms(table);
    std::vector<std::string> out = words;
    for (std::size_t i = 1; i < out.size(); ++i) {
        const Head* h = head_of(heads, out[i]);
        if (h == nullptr) continue;
        for (const auto& [qualifier, word] : *h->pairs)
            if (qualifier == out[i - 1]) {
                out[i] = word;
                break;
            }
    }
    return out;
}

// Counts on two levels, so that singular and plural mentions back the same compound. If "polar
// bear" is said twice, "polar bears" three times and a rival compound of the same lexicon word
// four times, polar bear wins by 5 to 4, and the form returned is "polar bears".
OrderedMap<std::string> creature_compounds(const std::vector<std::string>& bodies) {
    auto table = _compound_heads();
    auto heads = heads_with_forms(table);
    std::vector<std::string> order;                               // lexicon words, first sighting first
    std::map<std::string, std::map<std::string, int>> compounds;  // lexicon word -> compound -> count
    std::map<std::string, std::map<std::string, int>> forms;      // compound -> form said -> count
    for (const auto& body : _as_bodies(bodies)) {
        auto tokens = compound_tokens(body);
        for (std::size_t i = 1; i < tokens.size(); ++i) {
            const Head* h = head_of(heads, tokens[i]);
            if (h == nullptr) continue;
            for (const auto& [qualifier, word] : *h->pairs) {
                if (qualifier != tokens[i - 1]) continue;
                // Built with the table's head and not the token, so every form of the head adds to
                // one count.
                std::string compound = qualifier + " " + h->head;
                // Has to precede the increment below, which creates the entry and would hide that
                // this is the first sighting.
                if (compounds.find(word) == compounds.end()) order.push_back(word);
                ++compounds[word][compound];
                ++forms[compound][qualifier + " " + tokens[i]];
                break;
            }
        }
    }
    OrderedMap<std::string> out;
    // Picks the most said compound first, then the most said form of that compound alone.
    for (const auto& word : order) out.add(word, most_said(forms[most_said(compounds[word])]));
    return out;
}

OrderedMap<std::string> creature_compounds(std::string_view text) {
    return creature_compounds(_as_bodies(text));
}

// One mention of a compound is enough to add its qualifier with every form of the head, said or
// not: "polar bears" brings in "polar bear" too. A compound of the same lexicon word that the
// script never says adds nothing.
std::vector<std::string> compound_page_forms(std::string_view word, const std::vector<std::string>& bodies) {
    auto table = _compound_heads();
    auto heads = heads_with_forms(table);
    WordSet out;
    for (const auto& body : _as_bodies(bodies)) {
        auto tokens = compound_tokens(body);
        for (std::size_t i = 1; i < tokens.size(); ++i) {
            const Head* h = head_of(heads, tokens[i]);
            if (h == nullptr) continue;
            for (const auto& [qualifier, lexicon_word] : *h->pairs)
                if (lexicon_word == word && qualifier == tokens[i - 1])
                    for (const auto& form : h->forms) out.insert(qualifier + " " + form);
        }
    }
    return out.sorted();
}

std::vector<std::string> compound_page_forms(std::string_view word, std::string_view text) {
    return compound_page_forms(word, _as_bodies(text));
}

// ---- Generic, far-cosmos and deep-earth words
// ----------------------------------------------------------------

namespace {

// The far-cosmos test on a lower-cased word and its stem.
bool far_word(const Vocabulary& v, const std::string& w, const std::string& stem_of_w) {
    // The word is taken as it stands: white space around it makes it no far word, though the stem trims it.
    if (stripped(w) != w) return false;
    auto far = [&](const std::string& s) {
        return v.COSMOS_FAR.contains(s) || v.COSMOS_SKY.contains(s) || v.GLOBAL_WORDS.contains(s);
    };
    // Both are tried, since a table may list a word in a form that its stem no longer has.
    return far(w) || far(stem_of_w);
}

}  // namespace

bool cosmos_far(std::string_view word, bool space) {
    if (space || word.empty()) return false;
    const Vocabulary& v = vocabulary();
    // Only lower-cased, not trimmed, so that far_word can still see white space around the word.
    std::string w = lowered(word);
    return far_word(v, w, v.stem(w));
}

bool generic_for(std::string_view word, bool space) {
    if (word.empty()) return false;
    const Vocabulary& v = vocabulary();
    std::string w = lowered(word), s = v.stem(w);
    // These words are generic in every script, and the stem is trimmed, so white space around a
    // word does not stop a match here as it does in far_word.
    if (v.GENERIC_WORDS.contains(w) || v.GENERIC_WORDS.contains(s)) return true;
    // In a script about the cosmos the far words are words of the place, no longer generic.
    return !space && far_word(v, w, s);
}

bool is_deep_earth(std::string_view word) {
    std::string w = lowered(word);
    const Vocabulary& v = vocabulary();
    // The word itself is tried before its stem, which finds an entry listed in the plural even
    // when its singular is not listed.
    return v.DEEP_EARTH_WORDS.contains(w) || v.DEEP_EARTH_WORDS.contains(v.stem(w));
}

}  // namespace kvbase::visual_words
