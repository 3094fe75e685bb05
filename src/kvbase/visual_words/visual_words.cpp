// The vocabulary's word sets and its first word-level questions: stems, classes, the deep past, creature
// compounds, generic, far-cosmos and deep-earth words.
#include "kvbase/visual_words.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "common/text.h"
#include "kvbase/visual_words/text.h"

namespace kvbase::visual_words {

// ---- WordSet ----------------------------------------------------------------------------------------------

WordSet::WordSet(std::initializer_list<std::string_view> words) {
    for (auto w : words) insert(w);
}

WordSet::WordSet(const WordSet& other) : words_(other.words_) {
    reindex(other.slots_.size());
}

WordSet& WordSet::operator=(const WordSet& other) {
    if (this != &other) {
        words_ = other.words_;
        reindex(other.slots_.size());
    }
    return *this;
}

// Moving a std::set hands its nodes over, so the moved index still points at live strings.
WordSet::WordSet(WordSet&& other) noexcept : words_(std::move(other.words_)), slots_(std::move(other.slots_)) {
    other.words_.clear();
    other.slots_.clear();
}

WordSet& WordSet::operator=(WordSet&& other) noexcept {
    if (this != &other) {
        words_ = std::move(other.words_);
        slots_ = std::move(other.slots_);
        other.words_.clear();
        other.slots_.clear();
    }
    return *this;
}

void WordSet::insert(std::string_view word) {
    // Words often come in character order (a sorted list, another set): the hint makes each such insert
    // one comparison, and costs one more comparison otherwise.
    const std::size_t before = words_.size();
    const auto it = words_.emplace_hint(words_.end(), word);
    if (words_.size() == before) return;
    if (words_.size() * 2 > slots_.size())
        reindex(std::max<std::size_t>(8, slots_.size() * 2));  // places every word, this one too
    else
        place(*it, word_hash(*it));
}

void WordSet::place(const std::string& word, std::uint64_t hash) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>(hash) & mask;
    while (slots_[i].word != nullptr) i = (i + 1) & mask;
    slots_[i] = {&word, hash};
}

void WordSet::reserve(std::size_t n) {
    std::size_t capacity = std::max<std::size_t>(8, slots_.size());
    while (capacity < n * 2) capacity *= 2;
    if (capacity != slots_.size()) reindex(capacity);
}

void WordSet::erase(std::string_view word) {
    auto it = words_.find(word);
    if (it == words_.end()) return;
    // Linear probing without tombstones: the slots after the emptied one move back where their probe allows.
    const std::size_t mask = slots_.size() - 1;
    std::size_t hole = slot_of(word, word_hash(word));
    for (std::size_t j = (hole + 1) & mask; slots_[j].word != nullptr; j = (j + 1) & mask) {
        const std::size_t home = static_cast<std::size_t>(slots_[j].hash) & mask;
        // The entry at j may fill the hole unless its home lies after the hole, up to j (cyclically).
        const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (!stays) {
            slots_[hole] = slots_[j];
            hole = j;
        }
    }
    slots_[hole] = {};
    words_.erase(it);
}

void WordSet::merge(const WordSet& other) {
    for (const auto& w : other) insert(w);
}

void WordSet::reindex(std::size_t capacity) {
    std::size_t n = 8;
    while (n < capacity || n < words_.size() * 2) n *= 2;
    slots_.assign(words_.empty() && capacity == 0 ? 0 : n, Slot{});
    if (slots_.empty()) return;
    for (const std::string& w : words_) place(w, word_hash(w));
}

// ---- The lookups ------------------------------------------------------------------------------------------

namespace {

using namespace detail;

constexpr std::string_view CREATURE = "creature", SETTING_CLASS = "setting", DETAIL_CLASS = "detail";

// The word with "y" in place of its last three letters, in the caller's buffer when it fits.
std::string_view with_y(std::string_view w, char (&buf)[64], std::string& spill) {
    std::size_t n = w.size() - 3;
    if (n + 1 <= sizeof buf) {
        std::copy(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(n), buf);
        buf[n] = 'y';
        return {buf, n + 1};
    }
    spill.assign(w.substr(0, n));
    spill += 'y';
    return spill;
}

std::string_view but_last(std::string_view w, std::size_t n) {
    return w.substr(0, w.size() - n);
}

}  // namespace

namespace {

// The one vocabulary every reader shares, once it is built: only its stems are remembered (another
// vocabulary, as a test may build, may not outlive the stems it gave).
std::atomic<const Vocabulary*> shared_vocabulary{nullptr};

// The stems this thread asked of the shared vocabulary lately, by the word's hash: a stem is the word, a
// start of the word, or a word the vocabulary holds, so a slot keeps the length of the start or a view of
// the vocabulary's own text.
class StemMemo {
  public:
    template <class Make>
    std::string_view of(std::string_view w, Make make) {
        if (slots_.empty()) slots_.resize(SLOTS);
        std::uint64_t h = 1469598103934665603ULL;  // FNV-1a
        for (unsigned char c : w) {
            h ^= c;
            h *= 1099511628211ULL;
        }
        Slot& s = slots_[h & (SLOTS - 1)];
        if (s.used && s.key == w) return s.start ? w.substr(0, s.size) : std::string_view(s.data, s.size);
        const std::string_view stem = make(w);
        s.used = true;
        s.key.assign(w);
        s.start = stem.data() == w.data();
        s.data = stem.data();
        s.size = stem.size();
        return stem;
    }

  private:
    static constexpr std::size_t SLOTS = 4096;
    struct Slot {
        std::string key;
        const char* data = nullptr;
        std::size_t size = 0;
        bool start = false, used = false;
    };
    std::vector<Slot> slots_;
};

// The stem as the rules make it.
std::string_view stem_plain(const Vocabulary& v, std::string_view w) {
    const WordIndex& index_ = v.index();
    const WordIndex::Entry* e = index_.find(w);
    const std::uint64_t t = e == nullptr ? 0 : e->tables;
    if (t & in::IRREGULAR) return v.IRREGULAR[static_cast<std::size_t>(e->irregular)].second;
    const std::size_t n = letters(w);
    const bool plural = n > 3 && w.back() == 's';
    if (plural && !(t & in::EXTINCT)) {
        // The singular is asked as any word is: trimmed again, so "dodo's" is read through "dodo".
        Norm singular(but_last(w, 1), Trim::SPACE_AND_APOSTROPHES);
        if (v.extinct_of(singular.view())) return but_last(w, 1);
    }
    if (t & in::KNOWN) return w;
    if (n > 4 && ends_with(w, "ies")) {
        char buf[64];
        std::string spill;
        // A known singular is a word of the index: the answer views the index's own copy of it.
        std::string_view y = index_.stored(with_y(w, buf, spill), in::KNOWN);
        if (!y.empty()) return y;
    }
    if (plural && ends_with(w, "es") && index_.holds(but_last(w, 2), in::KNOWN)) return but_last(w, 2);
    if (plural && index_.holds(but_last(w, 1), in::KNOWN)) return but_last(w, 1);
    return w;
}

}  // namespace

std::string_view Vocabulary::stem_of(std::string_view w) const {
    if (w.empty()) return w;
    if (this == shared_vocabulary.load(std::memory_order_acquire)) {
        thread_local StemMemo memo;
        return memo.of(w, [this](std::string_view word) { return stem_plain(*this, word); });
    }
    return stem_plain(*this, w);
}

bool Vocabulary::extinct_by_suffix(std::string_view w) const {
    if (letters(w) < 7) return false;
    bool suffixed = std::any_of(EXTINCT_SUFFIXES.begin(), EXTINCT_SUFFIXES.end(),
                                [&](const std::string& s) { return ends_with(w, s); });
    if (!suffixed) return false;
    return !index_.holds(w, in::EXTINCT_LIVING | in::CREATURES | in::SETTING | in::DETAIL | in::HUMANS_ALL);
}

bool Vocabulary::extinct_of(std::string_view w) const {
    if (w.empty()) return false;
    if (index_.holds(w, in::EXTINCT) || extinct_by_suffix(w)) return true;
    if (!(letters(w) > 3 && w.back() == 's')) return false;
    std::string_view singular = but_last(w, 1);
    if (index_.holds(singular, in::EXTINCT) || extinct_by_suffix(singular)) return true;
    return ends_with(w, "es") && index_.holds(but_last(w, 2), in::EXTINCT);
}

std::string_view Vocabulary::class_of(std::string_view w) const {
    const std::uint64_t t = index_.tables(stem_of(w));
    if (t & (in::CREATURES | in::COMPOUND_CREATURES)) return CREATURE;
    if (t & in::SETTING) return SETTING_CLASS;
    if (t & in::DETAIL) return DETAIL_CLASS;
    return {};
}

std::string Vocabulary::stem(std::string_view word) const {
    Norm w(word, Trim::SPACE_AND_APOSTROPHES);
    return std::string(stem_of(w.view()));
}

bool Vocabulary::is_extinct(std::string_view word) const {
    Norm w(word, Trim::SPACE_AND_APOSTROPHES);
    return extinct_of(w.view());
}

std::string_view Vocabulary::visual_class(std::string_view word) const {
    Norm w(word, Trim::SPACE_AND_APOSTROPHES);
    return class_of(w.view());
}

const Vocabulary& vocabulary() {
    static const Vocabulary v;
    static const bool shared = (shared_vocabulary.store(&v, std::memory_order_release), true);
    (void)shared;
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
std::uint64_t tables_of(std::string_view word) {
    return vocabulary().index().tables(word);
}
bool holds(std::string_view word, std::uint64_t any_of) {
    return vocabulary().index().holds(word, any_of);
}

// ---- Creature compounds -----------------------------------------------------------------------------------

OrderedMap<CompoundPairs> _compound_heads() {
    // Built afresh on every call, so the heads follow the compounds table.
    std::vector<std::pair<std::string, CompoundPairs>> heads;
    for (const auto& [compound, word] : vocabulary().CREATURE_COMPOUNDS) {
        auto space = compound.find(' ');
        std::string qualifier = compound.substr(0, space), head = compound.substr(space + 1);
        auto it = std::find_if(heads.begin(), heads.end(), [&](const auto& h) { return h.first == head; });
        if (it == heads.end()) {
            heads.emplace_back(head, CompoundPairs{});
            it = std::prev(heads.end());
        }
        it->second.emplace_back(qualifier, word);
    }
    OrderedMap<CompoundPairs> out;
    for (auto& [head, pairs] : heads) out.add(head, std::move(pairs));
    return out;
}

namespace {

struct Head {
    std::string head;
    Forms forms;  // the head itself and its forms
    const CompoundPairs* pairs;
};

std::vector<Head> heads_with_forms(const OrderedMap<CompoundPairs>& table) {
    std::vector<Head> heads;
    for (const auto& [head, pairs] : table) {
        Forms forms = _forms_of(head);
        forms.insert(head);
        heads.push_back({head, std::move(forms), &pairs});
    }
    return heads;
}

// The compound heads with their forms, and for each form the first head that holds it: built once, as the
// vocabulary is, and only read after.
class CompoundHeads {
  public:
    CompoundHeads() : table_(_compound_heads()), heads_(heads_with_forms(table_)) {
        for (const Head& h : heads_)
            for (const std::string& form : h.forms) first_.emplace(form, &h);
    }
    CompoundHeads(const CompoundHeads&) = delete;
    CompoundHeads& operator=(const CompoundHeads&) = delete;

    const Head* of(std::string_view word) const {
        const auto it = first_.find(word);
        return it == first_.end() ? nullptr : it->second;
    }

  private:
    OrderedMap<CompoundPairs> table_;
    std::vector<Head> heads_;  // point into table_
    std::unordered_map<std::string_view, const Head*> first_;
};

const CompoundHeads& compound_heads() {
    static const CompoundHeads heads;
    return heads;
}

// The raw words of one body, lower-cased: the matches of the vocabulary's word pattern.
std::vector<std::string> compound_tokens(const std::string& body) {
    std::vector<std::string> tokens;
    each_word(body, [&](std::string_view w, std::size_t) { tokens.push_back(lowered(w)); });
    return tokens;
}

// The highest count, and among equal counts the first in plain character order.
std::string most_said(const std::map<std::string, int>& counts) {
    std::string best;
    int top = -1;
    for (const auto& [key, n] : counts)  // walked in character order: the first of equal counts stays
        if (n > top) {
            top = n;
            best = key;
        }
    return best;
}

}  // namespace

std::vector<std::string> fold_compounds(const std::vector<std::string>& words) {
    const CompoundHeads& heads = compound_heads();
    std::vector<std::string> out = words;
    for (std::size_t i = 1; i < out.size(); ++i) {
        const Head* h = heads.of(out[i]);
        if (h == nullptr) continue;
        for (const auto& [qualifier, word] : *h->pairs)
            if (qualifier == out[i - 1]) {
                out[i] = word;
                break;
            }
    }
    return out;
}

OrderedMap<std::string> creature_compounds(const std::vector<std::string>& bodies) {
    const CompoundHeads& heads = compound_heads();
    std::vector<std::string> order;                               // lexicon words, first sighting first
    std::map<std::string, std::map<std::string, int>> compounds;  // lexicon word -> compound -> count
    std::map<std::string, std::map<std::string, int>> forms;      // compound -> form said -> count
    for (const auto& body : _as_bodies(bodies)) {
        auto tokens = compound_tokens(body);
        for (std::size_t i = 1; i < tokens.size(); ++i) {
            const Head* h = heads.of(tokens[i]);
            if (h == nullptr) continue;
            for (const auto& [qualifier, word] : *h->pairs) {
                if (qualifier != tokens[i - 1]) continue;
                std::string compound = qualifier + " " + h->head;
                if (compounds.find(word) == compounds.end()) order.push_back(word);
                ++compounds[word][compound];
                ++forms[compound][qualifier + " " + tokens[i]];
                break;
            }
        }
    }
    OrderedMap<std::string> out;
    for (const auto& word : order) out.add(word, most_said(forms[most_said(compounds[word])]));
    return out;
}

OrderedMap<std::string> creature_compounds(std::string_view text) {
    return creature_compounds(_as_bodies(text));
}

std::vector<std::string> compound_page_forms(std::string_view word, const std::vector<std::string>& bodies) {
    const CompoundHeads& heads = compound_heads();
    WordSet out;
    for (const auto& body : _as_bodies(bodies)) {
        auto tokens = compound_tokens(body);
        for (std::size_t i = 1; i < tokens.size(); ++i) {
            const Head* h = heads.of(tokens[i]);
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
// ---------------------------------------------------------------

namespace {

// A word of the letters a to z only: already lower-cased, trimmed and as the stem reads it.
bool plain_word(std::string_view w) {
    return std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// The far-cosmos test on a lower-cased word and its stem.
bool far_word(const Vocabulary& v, std::string_view w, std::string_view stem_of_w) {
    // The word is taken as it stands: white space around it makes it no far word, though the stem trims it.
    if (!plain_word(w) && stripped(w) != w) return false;
    auto far = [&](std::string_view s) {
        return v.COSMOS_FAR.contains(s) || v.COSMOS_SKY.contains(s) || v.GLOBAL_WORDS.contains(s);
    };
    return far(w) || far(stem_of_w);
}

}  // namespace

bool cosmos_far(std::string_view word, bool space) {
    if (space || word.empty()) return false;
    const Vocabulary& v = vocabulary();
    if (plain_word(word)) return far_word(v, word, v.stem_of(word));
    std::string w = lowered(word);
    return far_word(v, w, v.stem(w));
}

bool generic_for(std::string_view word, bool space) {
    if (word.empty()) return false;
    const Vocabulary& v = vocabulary();
    auto generic = [&](std::string_view w, std::string_view s) {
        if (v.GENERIC_WORDS.contains(w) || v.GENERIC_WORDS.contains(s)) return true;
        // In a script about the cosmos the far words are words of the place, no longer generic.
        return !space && far_word(v, w, s);
    };
    if (plain_word(word)) return generic(word, v.stem_of(word));
    const std::string w = lowered(word), s = v.stem(w);
    return generic(w, s);
}

bool is_deep_earth(std::string_view word) {
    std::string w = lowered(word);
    const Vocabulary& v = vocabulary();
    return v.DEEP_EARTH_WORDS.contains(w) || v.DEEP_EARTH_WORDS.contains(v.stem(w));
}

}  // namespace kvbase::visual_words
