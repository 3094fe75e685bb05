// The pass that ends every plan: each sentence of the script tied to exactly one search, and each card
// rebuilt from the sentences it serves.
#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>

#include "common/json.h"
#include "common/text.h"
#include "kvbase/autoplan.h"
#include "kvbase/planner_text.h"
#include "kvbase/searches.h"
#include "kvbase/write_prompts.h"

namespace kvbase::autoplan {

using namespace planner_text;
using write_prompts::text_of;

namespace {

// The [a-z] words of three letters or more of a text, lower-cased: views of its own lower-cased copy (held
// on the heap, so the views outlive a move).
struct SaidWords {
    std::unique_ptr<std::string> low;
    std::vector<std::string_view> words;
};

SaidWords said_words_of(std::string_view text) {
    SaidWords said{std::make_unique<std::string>(scan_lowered(text)), {}};
    said.words.reserve(said.low->size() / 5 + 2);
    each_run(*said.low, az, az, 3, [&](std::string_view w) { said.words.push_back(w); });
    return said;
}

// The bit, among 256, of the first three letters of a word of three letters or more.
unsigned start_bit(std::string_view w) {
    const auto c = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(w[i])); };
    return (c(0) * 961u + c(1) * 31u + c(2)) & 255u;
}

// A search word that can name a thing said, with its start bit.
struct Naming {
    std::string_view word;
    unsigned bit;
};

// The said words of a sentence and their start bits: a naming word whose bit is not among them names none
// of them (a naming word and a said word that match always share their first three letters).
struct Said {
    std::span<const std::string_view> words;
    std::array<std::uint64_t, 4> starts{};
    bool may_start(unsigned bit) const { return ((starts[bit >> 6] >> (bit & 63u)) & 1u) != 0; }
};

Said said_of(std::span<const std::string_view> words) {
    Said said;
    said.words = words;
    for (const std::string_view w : words) {
        const unsigned b = start_bit(w);
        said.starts[b >> 6] |= 1ULL << (b & 63u);
    }
    return said;
}

// A sketch of the words a search word never names a thing said by (those of _SAID_OFF and of the place):
// one bit of 256 each, by length and end letters, so that most search words are told apart without a lookup.
class OffSketch {
  public:
    explicit OffSketch(const WordSet& off) {
        for (const std::string& w : planner_words().SAID_OFF) add(w);
        for (const std::string& w : off) add(w);
    }
    bool may_hold(std::string_view w) const { return ((bits_[bit(w) >> 6] >> (bit(w) & 63u)) & 1u) != 0; }

  private:
    static unsigned bit(std::string_view w) {
        if (w.empty()) return 0;
        return (static_cast<unsigned char>(w.front()) * 31u + static_cast<unsigned char>(w.back()) * 7u +
                static_cast<unsigned>(w.size())) & 255u;
    }
    void add(std::string_view w) { bits_[bit(w) >> 6] |= 1ULL << (bit(w) & 63u); }
    std::array<std::uint64_t, 4> bits_{};
};

// Appends the words of a search that can name a thing said: its [a-z] words of three letters or more, less
// the words of _SAID_OFF and of the place (`skip` sketches both). They are views of the search itself, or of
// its lower-cased copy kept in `made` when lower-casing changes it.
void add_naming(std::string_view search, const WordSet& off, const OffSketch& skip, std::vector<Naming>& out,
                std::deque<std::string>& made) {
    std::string_view low = search;
    for (const char c : search) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || u == 0xC4 || u == 0xE2) {
            low = made.emplace_back(scan_lowered(search));
            break;
        }
    }
    const WordSet& said_off = planner_words().SAID_OFF;
    each_run(low, az, az, 3, [&](std::string_view w) {
        if (!skip.may_hold(w) || (!said_off.contains(w) && !off.contains(w))) out.push_back({w, start_bit(w)});
    });
}

// A naming word that shares its first five letters (or the whole of the shorter word) with a said word.
bool names_said_in(const Naming* begin, const Naming* end, const Said& said) {
    for (const Naming* n = begin; n != end; ++n) {
        if (!said.may_start(n->bit)) continue;
        const std::string_view w = n->word;
        for (const std::string_view s : said.words) {
            if (s[0] != w[0]) continue;
            const std::size_t len = std::min({std::size_t{5}, w.size(), s.size()});
            std::size_t k = 1;
            while (k < len && s[k] == w[k]) ++k;
            if (k == len) return true;
        }
    }
    return false;
}

}  // namespace

bool _names_said(std::string_view search, std::string_view sentence, std::string_view before, const WordSet& off) {
    std::vector<Naming> naming;
    std::deque<std::string> made;
    add_naming(search, off, OffSketch(off), naming, made);
    const SaidWords said = said_words_of(sentence), said_before = said_words_of(before);
    const Naming* b = naming.data();
    const Naming* e = b + naming.size();
    return names_said_in(b, e, said_of(said.words)) || names_said_in(b, e, said_of(said_before.words));
}

namespace {

// The search has an office word: a lower-case run of four letters or more of OFFICE_WORDS.
bool has_office_word(std::string_view q) {
    const WordSet& office = planner_words().OFFICE_WORDS;
    // A bit per office word (by its last letter and length) tells most other words at once.
    auto bit = [](std::string_view w) { return (static_cast<unsigned char>(w.back()) * 7u + w.size()) & 63u; };
    static const std::uint64_t office_bits = [&] {
        std::uint64_t bits = 0;
        for (const std::string& w : office) bits |= 1ULL << bit(w);
        return bits;
    }();
    bool any = false;
    each_run(q, az, az, 4, [&](std::string_view w) {
        any = any || (((office_bits >> bit(w)) & 1) != 0 && office.contains(w));
    });
    return any;
}

}  // namespace

std::string without_office_words(std::string_view q) {
    if (!has_office_word(q)) return std::string(q);
    const WordSet& office = planner_words().OFFICE_WORDS;
    Words kept;
    for (std::string& w : split_ws(q))
        if (!office.contains(w)) kept.push_back(std::move(w));
    return kept.size() >= 2 ? join(kept) : std::string(q);
}

namespace {

// A card's "start" as an integer: 1 when missing, zero or empty.
long start_of(const Json& span) {
    const Json* s = kv::json::member(&span, "start");
    long n = 0;
    if (s == nullptr || s->is_null()) return 1;
    if (s->is_number()) n = s->is_number_float() ? static_cast<long>(s->get<double>()) : s->get<long>();
    else if (s->is_boolean()) n = s->get<bool>() ? 1 : 0;
    else if (s->is_string()) {
        const auto parsed = kv::text::parse_int(s->get<std::string>());
        if (s->get<std::string>().empty()) return 1;
        if (!parsed) throw std::invalid_argument("a span's start is not a number: " + s->get<std::string>());
        n = static_cast<long>(*parsed);
    } else {
        throw std::invalid_argument("a span's start is not a number");
    }
    return n == 0 ? 1 : n;
}

// The first word of `rest` (words as Python's split cuts them) is one `search` does not have.
bool new_word_after(std::string_view search, std::string_view rest) {
    std::vector<std::string_view> own, after;
    Words own_store, after_store;
    searches::split_word_views(rest, after, after_store);
    if (after.empty()) return false;
    searches::split_word_views(search, own, own_store);
    return std::find(own.begin(), own.end(), after.front()) == own.end();
}

// The card search `v` is `search` asked at the film's hour: `search`, " at ", then at least one word, the
// first of which `search` does not have.
inline bool hour_twin(std::string_view search, std::string_view v) {
    constexpr std::string_view at = " at ";
    if (v.size() <= search.size() + at.size() || v[search.size()] != ' ' || (!search.empty() && v[0] != search[0]))
        return false;
    if (!v.starts_with(search) || v.substr(search.size(), at.size()) != at) return false;
    return new_word_after(search, v.substr(search.size() + at.size()));
}

// The hash of a text for the tables below.
std::uint32_t hash_of(std::string_view s) {
    return static_cast<std::uint32_t>(visual_words::word_hash(s));
}

// Texts by the place of the first of them filed, by open addressing: the texts stay where they are and
// `text_at(place)` reads one back, so a slot is two numbers.
class FirstPlaces {
  public:
    explicit FirstPlaces(std::size_t n) {
        std::size_t size = 16;
        while (size < 2 * n) size <<= 1;
        slots_.assign(size, Slot{});
    }
    // The place of the first filed text equal to `s`; `place`, filed now, when there is none.
    template <class TextAt>
    std::uint32_t file(std::string_view s, std::uint32_t place, const TextAt& text_at) {
        const std::uint32_t h = hash_of(s);
        for (std::size_t i = h & mask();; i = (i + 1) & mask()) {
            Slot& slot = slots_[i];
            if (slot.place1 == 0) {
                slot = {place + 1, h};
                if (++filed_ * 2 > slots_.size()) grow();
                return place;
            }
            if (slot.hash == h && text_at(slot.place1 - 1) == s) return slot.place1 - 1;
        }
    }
    template <class TextAt>
    std::optional<std::uint32_t> find(std::string_view s, const TextAt& text_at) const {
        const std::uint32_t h = hash_of(s);
        for (std::size_t i = h & mask();; i = (i + 1) & mask()) {
            const Slot& slot = slots_[i];
            if (slot.place1 == 0) return std::nullopt;
            if (slot.hash == h && text_at(slot.place1 - 1) == s) return slot.place1 - 1;
        }
    }

  private:
    struct Slot {
        std::uint32_t place1 = 0, hash = 0;  // 1 + the place (0: empty), the text's hash
    };
    std::size_t mask() const { return slots_.size() - 1; }
    // Twice the slots, each filed text moved by its kept hash.
    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (slot.place1 == 0) continue;
            std::size_t i = slot.hash & mask();
            while (slots_[i].place1 != 0) i = (i + 1) & mask();
            slots_[i] = slot;
        }
    }
    std::vector<Slot> slots_;
    std::size_t filed_ = 0;
};

// One sentence of the pass: its text, its key, the chunk its key belongs to, and its [a-z] words of three
// letters or more (lower-cased).
struct PassSentence {
    std::string_view text, key;
    std::optional<long> chunk;
    std::span<const std::string_view> words;
};

// The sentences in order, each with the place of the first sentence of its key (the key's number).
struct PassOrder {
    std::vector<PassSentence> sentences;
    std::vector<std::uint32_t> id;
    FirstPlaces keys;

    struct KeyAt {
        const std::vector<PassSentence>* sentences;
        std::string_view operator()(std::uint32_t p) const { return (*sentences)[p].key; }
    };
    KeyAt key_at() const { return {&sentences}; }

    explicit PassOrder(std::vector<PassSentence> all) : sentences(std::move(all)), keys(sentences.size()) {
        id.resize(sentences.size());
        for (std::uint32_t i = 0; i < sentences.size(); ++i) id[i] = keys.file(sentences[i].key, i, key_at());
    }
};

// Puts `value` in place of `old`, the old value emptied leaf first: the JSON library's own teardown moves
// every element of a nested value through a stack first, a list's own clearing does not.
void replace(Json& old, Json value) {
    if (old.is_object()) {
        Json::object_t& map = old.get_ref<Json::object_t&>();
        for (auto& entry : map)
            if (entry.second.is_array()) entry.second.get_ref<Json::array_t&>().clear();
        map.clear();
    } else if (old.is_array()) {
        old.get_ref<Json::array_t&>().clear();
    }
    old = std::move(value);
}

constexpr std::uint32_t NONE = UINT32_MAX;

// The cards' starts, sorted with their cards: the card of a chunk.
class CardStarts {
  public:
    // A start that is no number throws here, before the pass changes anything.
    CardStarts(const Json& spans, const std::vector<std::size_t>& mapped) {
        starts.reserve(mapped.size());
        for (std::uint32_t m = 0; m < mapped.size(); ++m) starts.emplace_back(start_of(spans[mapped[m]]), m);
        std::sort(starts.begin(), starts.end());
    }
    std::uint32_t card_at(long chunk) const {
        // The last pair whose start is not after the chunk, else the first.
        auto it = std::upper_bound(starts.begin(), starts.end(), chunk,
                                   [](long c, const std::pair<long, std::uint32_t>& p) { return c < p.first; });
        return it == starts.begin() ? starts.front().second : std::prev(it)->second;
    }

  private:
    std::vector<std::pair<long, std::uint32_t>> starts;  // (start, card), sorted
};

// The place in order of a text a card lists, whose key number it then reads. A card lists its sentences
// in script order and the cards follow the script, so the text is looked for first just after the text
// found before it, then near the first sentence found of its card (near the text found before, for a
// card's first); only a text found in neither place needs the sentences by their text (made when first
// needed).
class ListedPlaces {
  public:
    explicit ListedPlaces(const std::vector<PassSentence>& order) : order(order), n(order.size()) {}
    // The next texts asked are a new card's.
    void new_card() { card_first = NONE; }
    std::optional<std::uint32_t> place(std::string_view t) {
        auto text_at = [&](std::uint32_t p) { return order[p].text; };
        std::optional<std::uint32_t> p;
        if (next_listed < n && order[next_listed].text == t) p = next_listed;
        if (!p) {
            const std::uint32_t from = card_first != NONE ? card_first : next_listed;
            constexpr std::uint32_t before = 8, after = 40;
            for (std::uint32_t k = from > before ? from - before : 0; k < n && k < from + after; ++k)
                if (order[k].text == t) {
                    p = k;
                    break;
                }
        }
        if (!p) {
            if (!texts) {
                texts.emplace(n);
                for (std::uint32_t i = 0; i < n; ++i) texts->file(order[i].text, i, text_at);
            }
            p = texts->find(t, text_at);
        }
        if (p) {
            next_listed = *p + 1;
            card_first = std::min(card_first, *p);
        }
        return p;
    }

  private:
    const std::vector<PassSentence>& order;
    const std::size_t n;
    std::optional<FirstPlaces> texts;
    std::uint32_t next_listed = 0, card_first = NONE;
};

// The searches the pass may give, each text once and each worked out once: the cards' own, the picture
// model's, and those without their office words.
class SearchTable {
  public:
    explicit SearchTable(const WordSet& off) : off(off), skip(off) {}

    std::deque<std::string> made;  // texts the pass makes: lower-cased searches, converted values, kept words

    std::string_view text(std::uint32_t s) const { return table[s].text; }
    bool empty(std::uint32_t s) const { return s == NONE || table[s].text.empty(); }
    std::uint32_t add(std::string_view text) {
        const auto at = static_cast<std::uint32_t>(table.size());
        const std::uint32_t found = table_index.file(text, at, [&](std::uint32_t p) { return table[p].text; });
        if (found != at) return found;
        Search& added = table.emplace_back(Search{text});
        added.naming = static_cast<std::uint32_t>(naming.size());
        add_naming(text, off, skip, naming, made);
        added.naming_end = static_cast<std::uint32_t>(naming.size());
        for (std::uint32_t k = added.naming; k < added.naming_end; ++k)
            added.starts[naming[k].bit >> 6] |= 1ULL << (naming[k].bit & 63u);
        return found;
    }
    bool names(std::uint32_t s, const Said& said) const {
        // Most searches share no start with the sentence's words: told without a look at a word.
        const auto& a = table[s].starts;
        const auto& b = said.starts;
        if (((a[0] & b[0]) | (a[1] & b[1]) | (a[2] & b[2]) | (a[3] & b[3])) == 0) return false;
        return names_said_in(naming.data() + table[s].naming, naming.data() + table[s].naming_end, said);
    }
    std::uint32_t office_free(std::uint32_t s) {
        if (s == NONE) return NONE;
        if (table[s].office_free == NONE) {
            std::uint32_t kept = s;
            if (has_office_word(table[s].text)) {
                std::string w = without_office_words(table[s].text);
                if (w != table[s].text) kept = add(made.emplace_back(std::move(w)));
            }
            table[s].office_free = kept;
        }
        return table[s].office_free;
    }

  private:
    struct Search {
        std::string_view text;
        std::uint32_t naming = 0, naming_end = 0;  // its naming words in `naming`
        std::array<std::uint64_t, 4> starts{};     // the start bits of its naming words
        std::uint32_t office_free = NONE;          // the search without its office words, once known
    };
    const WordSet& off;
    std::vector<Search> table;
    FirstPlaces table_index{64};
    std::vector<Naming> naming;
    const OffSketch skip;
};

// Home cards (by position in `mapped`) by key number, and each card's own searches. A listed text that is
// a sentence of the order as it stands is kept aside: the new sentence maps take it in place of a copy.
struct CardHomes {
    std::vector<std::uint32_t> home;
    std::vector<std::pair<Json*, std::uint32_t>> spare;  // (listed text, the next spare of its key)
    std::vector<std::uint32_t> spare_head;               // by key number
    std::vector<std::uint32_t> card_list;  // each card's searches in its order, as places in the table
    std::vector<std::pair<std::uint32_t, std::uint32_t>> card_searches;  // [begin, end) in card_list
};

CardHomes card_homes(Json& spans, const std::vector<std::size_t>& mapped, const PassOrder& pass,
                     ListedPlaces& listed, SearchTable& table) {
    const std::size_t n = pass.sentences.size();
    CardHomes h;
    h.home.assign(n, NONE);
    h.spare_head.assign(n, NONE);
    h.card_searches.resize(mapped.size());
    for (std::uint32_t m = 0; m < mapped.size(); ++m) {
        Json& span = spans[mapped[m]];
        listed.new_card();
        for (auto& entry : span["sentences"].get_ref<Json::object_t&>()) {
            if (!entry.second.is_array()) continue;
            for (Json& item : entry.second.get_ref<Json::array_t&>()) {
                std::optional<std::uint32_t> id;
                if (item.is_string()) {
                    const std::string_view t = item.get_ref<const std::string&>();
                    if (const auto p = listed.place(t)) {
                        id = pass.id[*p];
                        h.spare.emplace_back(&item, h.spare_head[*id]);
                        h.spare_head[*id] = static_cast<std::uint32_t>(h.spare.size() - 1);
                    } else {
                        id = pass.keys.find(searches::sentence_key(t), pass.key_at());
                    }
                } else {
                    const std::string t = text_of(item);
                    const auto p = listed.place(t);
                    id = p ? std::optional(pass.id[*p]) : pass.keys.find(searches::sentence_key(t), pass.key_at());
                }
                if (id && h.home[*id] == NONE) h.home[*id] = m;
            }
        }
        h.card_searches[m].first = static_cast<std::uint32_t>(h.card_list.size());
        if (const Json* q = kv::json::member(&span, "queries"); q != nullptr && q->is_array())
            for (const Json& item : *q)
                h.card_list.push_back(
                    table.add(item.is_string() ? std::string_view(item.get_ref<const std::string&>())
                                               : std::string_view(table.made.emplace_back(text_of(item)))));
        h.card_searches[m].second = static_cast<std::uint32_t>(h.card_list.size());
    }
    return h;
}

// A sentence given its search: its card, its place in order and the search.
struct Member {
    std::uint32_t card, sentence, search;
};

// Every sentence given its search, in order: the picture model's when it names what the sentence (or the
// one before) says, else the first of its card's that does, else the search of the sentence before in the
// same chunk, the picture model's, the card's first; each asked at the film's hour when the card asks so,
// and without its office words.
std::vector<Member> given_searches(const PassOrder& pass, const CardHomes& h, const CardStarts& starts,
                                   const std::unordered_map<std::string, std::string>& shots,
                                   SearchTable& table) {
    const std::vector<PassSentence>& order = pass.sentences;
    const std::size_t n = order.size();
    // The sentences of a card mostly come to the same search: the last twin asked is kept.
    struct Twin {
        std::uint32_t card, search, twin;
    } last_twin{NONE, NONE, NONE};
    auto twin_of = [&](std::uint32_t s, std::uint32_t card) {
        if (last_twin.card == card && last_twin.search == s) return last_twin.twin;
        std::uint32_t twin = s;
        for (std::uint32_t k = h.card_searches[card].first; k < h.card_searches[card].second && twin == s;
             ++k)
            if (hour_twin(table.text(s), table.text(h.card_list[k]))) twin = h.card_list[k];
        last_twin = {card, s, twin};
        return twin;
    };
    // The picture model's search by key number, read off the shots once.
    std::vector<const std::string*> shot_of(n, nullptr);
    for (const auto& [key, search] : shots)
        if (const auto id = pass.keys.find(key, pass.key_at())) shot_of[*id] = &search;
    // Neighbouring sentences often have the same search of the picture model: the last one is kept.
    const std::string* last_shot = nullptr;
    std::uint32_t last_model = NONE;
    auto model_search = [&](std::uint32_t id) {
        const std::string* shot = shot_of[id];
        if (shot == nullptr) return NONE;
        if (last_shot == nullptr || *shot != *last_shot) {
            const std::string_view text = searches::strip_view(*shot);
            last_shot = shot;
            last_model = text.empty() ? NONE : table.add(text);
        }
        return last_model;
    };

    std::vector<bool> chosen(n);  // by key number: the sentence was given a search
    std::vector<Member> given;    // every sentence given its search, in order
    given.reserve(n);
    std::uint32_t prev_search = NONE;
    static const std::vector<std::string_view> no_words;
    Said prev_said = said_of(no_words);  // the said words of the sentence before
    std::optional<long> prev_chunk;
    struct Asked {
        std::uint32_t at, search;
        bool names;
    } asked{NONE, NONE, false};  // the last sentence the picture model's search was held against
    for (std::uint32_t i = 0; i < n; ++i) {
        const PassSentence& s = order[i];
        const std::uint32_t id = pass.id[i];
        const std::optional<long> chunk = s.chunk;
        const Said said = said_of(s.words);
        std::uint32_t card = h.home[id];
        if (card == NONE && chunk) card = starts.card_at(*chunk);
        if (card == NONE) {
            prev_said = said;
            continue;
        }
        // A sentence said again after it got its search keeps that search: nothing to choose.
        if (chosen[id]) {
            prev_said = said;
            prev_chunk = chunk;
            continue;
        }
        const auto [first, end] = h.card_searches[card];
        const std::uint32_t model = model_search(id);
        std::uint32_t search = NONE;
        // The picture model's search against the sentence before: asked already when that sentence had the
        // same search.
        bool model_said = false;
        if (model != NONE) {
            const bool own = table.names(model, said);
            model_said = own || (asked.at + 1 == i && asked.search == model ? asked.names
                                                                            : table.names(model, prev_said));
            asked = {i, model, own};
        }
        if (model_said) {
            search = model;
        } else {
            for (std::uint32_t k = first; k < end && search == NONE; ++k)
                if (!table.text(h.card_list[k]).empty() && table.names(h.card_list[k], said))
                    search = h.card_list[k];
            if (search == NONE && prev_chunk && chunk && *prev_chunk == *chunk) search = prev_search;
            if (search == NONE) search = model;
            if (search == NONE && first != end) search = h.card_list[first];
            if (!table.empty(search)) search = twin_of(search, card);
        }
        search = table.office_free(search);
        if (!table.empty(search)) {
            chosen[id] = true;
            given.push_back({card, i, search});
            prev_search = search;
        }
        prev_said = said;
        prev_chunk = chunk;
    }
    return given;
}

// A card's new maps and searches.
struct Remade {
    Json sentences, queries;
    std::optional<Json> passages;
};

// The cards' new maps and searches, all made before any goes in: the searches are views of the old ones.
std::vector<Remade> remade_cards(const Json& spans, const std::vector<std::size_t>& mapped,
                                 const PassOrder& pass, const std::vector<Member>& given, CardHomes& h,
                                 const SearchTable& table) {
    const std::vector<PassSentence>& order = pass.sentences;
    // Each card's members in order: the given sentences placed card by card.
    std::vector<std::uint32_t> card_begin(mapped.size() + 1, 0);
    for (const Member& g : given) ++card_begin[g.card + 1];
    for (std::size_t m = 0; m < mapped.size(); ++m) card_begin[m + 1] += card_begin[m];
    std::vector<Member> members(given.size());
    {
        std::vector<std::uint32_t> fill(card_begin.begin(), card_begin.end() - 1);
        for (const Member& g : given) members[fill[g.card]++] = g;
    }
    std::vector<Remade> remade(mapped.size());
    std::vector<std::uint32_t> groups, group_size, group_of;  // scratch, reused card after card
    std::vector<long> at;
    for (std::uint32_t m = 0; m < mapped.size(); ++m) {
        const Json& span = spans[mapped[m]];
        const std::span<const Member> list(members.data() + card_begin[m], card_begin[m + 1] - card_begin[m]);
        // The card's searches in the order first given, each with its sentences.
        // Searches are in the table once each, so a search's place in it tells it.
        groups.clear();
        group_size.clear();
        group_of.assign(list.size(), 0);
        for (std::size_t k = 0; k < list.size(); ++k) {
            const auto g = std::find(groups.begin(), groups.end(), list[k].search);
            group_of[k] = static_cast<std::uint32_t>(g - groups.begin());
            if (g == groups.end()) {
                groups.push_back(list[k].search);
                group_size.push_back(0);
            }
            ++group_size[group_of[k]];
        }
        // Lists and maps made at their full size: a growing map copies what it holds.
        Json smap = Json::object();
        smap.get_ref<Json::object_t&>().reserve(groups.size());
        for (std::uint32_t g = 0; g < groups.size(); ++g) {
            Json texts_of_group = Json::array();
            texts_of_group.get_ref<Json::array_t&>().reserve(group_size[g]);
            for (std::size_t k = 0; k < list.size(); ++k) {
                if (group_of[k] != g) continue;
                // A listed copy of the very text, when one is left (a key's sentences may differ in their
                // marks), else a new one.
                const std::string_view text = order[list[k].sentence].text;
                std::uint32_t* link = &h.spare_head[pass.id[list[k].sentence]];
                while (*link != NONE && h.spare[*link].first->get_ref<const std::string&>() != text)
                    link = &h.spare[*link].second;
                if (*link != NONE) {
                    texts_of_group.push_back(std::move(*h.spare[*link].first));
                    *link = h.spare[*link].second;
                } else {
                    texts_of_group.push_back(std::string(text));
                }
            }
            smap[std::string(table.text(groups[g]))] = std::move(texts_of_group);
        }
        if (list.empty() && h.card_searches[m].first != h.card_searches[m].second)
            groups.assign(1, h.card_list[h.card_searches[m].first]);
        Json queries = Json::array();
        queries.get_ref<Json::array_t&>().reserve(groups.size());
        for (const std::uint32_t q : groups) queries.push_back(std::string(table.text(q)));
        if (const Json* passages = kv::json::member(&span, "passages"); passages != nullptr && passages->is_object()) {
            Json pmap = Json::object();
            pmap.get_ref<Json::object_t&>().reserve(groups.size());
            for (std::uint32_t g = 0; g < groups.size(); ++g) {
                const std::string_view q = table.text(groups[g]);
                at.clear();
                for (std::size_t k = 0; k < list.size(); ++k)
                    if (const auto& chunk = order[list[k].sentence].chunk; group_of[k] == g && chunk)
                        at.push_back(*chunk);
                if (at.empty())
                    if (const Json* old = kv::json::member(passages, q); old != nullptr && old->is_array())
                        for (const Json& c : *old)
                            if (c.is_number()) at.push_back(c.get<long>());
                std::sort(at.begin(), at.end());
                at.erase(std::unique(at.begin(), at.end()), at.end());
                pmap[std::string(q)] = Json(at);
            }
            remade[m].passages = std::move(pmap);
        }
        remade[m].sentences = std::move(smap);
        remade[m].queries = std::move(queries);
    }
    return remade;
}

Json& one_search_each(Json& spans, const std::unordered_map<std::string, std::string>& shots, const PassOrder& pass,
                      const WordSet& off) {
    if (!spans.is_array()) return spans;
    std::vector<std::size_t> mapped;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const Json* sm = kv::json::member(&spans[i], "sentences");
        if (sm != nullptr && sm->is_object() && !sm->empty()) mapped.push_back(i);
    }
    if (mapped.empty()) return spans;

    // The cards' starts first: a start that is no number stops the pass before anything is changed.
    const CardStarts starts(spans, mapped);
    ListedPlaces listed(pass.sentences);
    SearchTable table(off);
    CardHomes homes = card_homes(spans, mapped, pass, listed, table);
    const std::vector<Member> given = given_searches(pass, homes, starts, shots, table);
    std::vector<Remade> remade = remade_cards(spans, mapped, pass, given, homes, table);
    for (std::uint32_t m = 0; m < mapped.size(); ++m) {
        Json& span = spans[mapped[m]];
        replace(span["sentences"], std::move(remade[m].sentences));
        replace(span["queries"], std::move(remade[m].queries));
        if (remade[m].passages) replace(span["passages"], std::move(*remade[m].passages));
    }
    return spans;
}

}  // namespace

Json& one_search_a_sentence(Json& spans, const std::unordered_map<std::string, std::string>& shots,
                            const std::vector<std::string>& order,
                            const WordSet& off, const SentenceChunks& chunks) {
    std::vector<std::string> keys;
    std::vector<SaidWords> said;
    keys.reserve(order.size());
    said.reserve(order.size());
    std::vector<PassSentence> pass;
    pass.reserve(order.size());
    for (const std::string& text : order) {
        keys.push_back(searches::sentence_key(text));
        said.push_back(said_words_of(text));
        auto it = chunks.find(keys.back());
        const std::optional<long> chunk =
            it == chunks.end() || it->second == 0 ? std::nullopt : std::optional<long>(it->second);
        pass.push_back({text, {}, chunk, said.back().words});
    }
    for (std::size_t i = 0; i < pass.size(); ++i) pass[i].key = keys[i];
    return one_search_each(spans, shots, PassOrder(std::move(pass)), off);
}

Json& one_search_a_sentence(Json& spans, const std::unordered_map<std::string, std::string>& shots,
                            const searches::ScriptSentences& sentences, const WordSet& off) {
    const std::vector<searches::ScriptSentence>& all = sentences.all();
    std::vector<PassSentence> pass;
    pass.reserve(all.size());
    for (const searches::ScriptSentence& s : all) {
        const std::string_view text = s.text(), key = s.key();
        pass.push_back({text, key, s.chunk(), s.long_words()});
    }
    PassOrder by_key(std::move(pass));
    // A sentence said again belongs to the chunk of its last saying.
    std::vector<long> last(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) last[by_key.id[i]] = all[i].chunk();
    for (std::size_t i = 0; i < all.size(); ++i) by_key.sentences[i].chunk = last[by_key.id[i]];
    return one_search_each(spans, shots, by_key, off);
}

}  // namespace kvbase::autoplan
