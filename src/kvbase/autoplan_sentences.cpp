// The pass that ends every plan: each sentence of the script tied to exactly one search, and each card
// rebuilt from the sentences it serves.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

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

// The words of a search that can name a thing said: [a-z] words of three letters or more, less the words of
// _SAID_OFF and of the place.
std::vector<std::string> naming_words(std::string_view search, const WordSet& off) {
    const WordSet& said_off = planner_words().SAID_OFF;
    std::vector<std::string> out;
    each_run(scan_lowered(search), az, az, 3, [&](std::string_view w) {
        if (!said_off.contains(w) && !off.contains(w)) out.emplace_back(w);
    });
    return out;
}

// The bit, among 64, of the first three letters of a word of three letters or more.
std::uint64_t start_bit(std::string_view w) {
    const auto c = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(w[i])); };
    return 1ULL << ((c(0) * 961u + c(1) * 31u + c(2)) & 63u);
}

// The start bits of the said words: a naming word whose bit is not among them names none of them.
std::uint64_t starts_of(std::span<const std::string_view> said) {
    std::uint64_t bits = 0;
    for (const std::string_view s : said) bits |= start_bit(s);
    return bits;
}

// A naming word that shares its first five letters (or the whole of the shorter word) with a said word;
// the two always share their first three letters (both have three or more), so `starts` (the said words'
// start bits) rules out most naming words at once.
bool names_said_in(const std::vector<std::string>& naming, std::span<const std::string_view> said,
                   std::uint64_t starts) {
    for (const std::string& w : naming) {
        if ((starts & start_bit(w)) == 0) continue;
        for (const std::string_view s : said) {
            if (s[0] != w[0]) continue;
            const bool search_short = w.size() <= s.size();
            const std::string_view stem = search_short ? std::string_view(w) : std::string_view(s);
            const std::string_view full = search_short ? std::string_view(s) : std::string_view(w);
            if (full.starts_with(stem.substr(0, std::min<std::size_t>(5, stem.size())))) return true;
        }
    }
    return false;
}

}  // namespace

bool _names_said(std::string_view search, std::string_view sentence, std::string_view before, const WordSet& off) {
    const std::vector<std::string> naming = naming_words(search, off);
    const SaidWords said = said_words_of(sentence), said_before = said_words_of(before);
    return names_said_in(naming, said.words, starts_of(said.words)) ||
           names_said_in(naming, said_before.words, starts_of(said_before.words));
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
    each_run(q, [](char c) { return c >= 'a' && c <= 'z'; }, [](char c) { return c >= 'a' && c <= 'z'; }, 4,
             [&](std::string_view w) { any = any || (((office_bits >> bit(w)) & 1) != 0 && office.contains(w)); });
    return any;
}

// without_office_words as a view: the search itself when it keeps its words, else the shorter search kept
// in `made`.
std::string_view office_free(std::string_view q, std::deque<std::string>& made) {
    if (!has_office_word(q)) return q;
    std::string kept = without_office_words(q);
    return kept == q ? q : std::string_view(made.emplace_back(std::move(kept)));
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

Words texts_of(const Json* list) {
    Words out;
    if (list != nullptr && list->is_array())
        for (const Json& item : *list) out.push_back(text_of(item));
    return out;
}

// The twin of the search asked at the film's hour among the card's searches, or the search itself.
std::string_view twin_of(std::string_view search, const Words& card) {
    constexpr std::string_view at = " at ";
    for (const std::string& q : card) {
        const std::string_view v = q;
        if (!v.starts_with(search) || v.substr(search.size(), at.size()) != at) continue;
        const Words own = split_ws(search);
        const Words rest = split_ws(v.substr(search.size() + at.size()));
        if (!rest.empty() && std::find(own.begin(), own.end(), rest.front()) == own.end()) return q;
    }
    return search;
}

}  // namespace

namespace {

// One sentence of the pass: its text, its key, the chunk its key belongs to, and its [a-z] words of three
// letters or more (lower-cased).
struct PassSentence {
    const std::string* text;
    const std::string* key;
    std::optional<long> chunk;
    std::span<const std::string_view> words;
    std::uint64_t starts;  // starts_of(*words)
};

Json& one_search_each(Json& spans, const std::unordered_map<std::string, std::string>& shots,
                      const std::vector<PassSentence>& order, const WordSet& off) {
    if (!spans.is_array()) return spans;
    std::vector<std::size_t> mapped;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const Json* sm = kv::json::member(&spans[i], "sentences");
        if (sm != nullptr && sm->is_object() && !sm->empty()) mapped.push_back(i);
    }
    if (mapped.empty()) return spans;

    // Each sentence's key as a number: the place of the first sentence with that key. Sorted lists in place
    // of hash maps, so the pass allocates per card, not per sentence.
    using Keyed = std::pair<std::string_view, std::size_t>;
    std::vector<Keyed> by_key;  // (key, place in order), sorted
    by_key.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) by_key.emplace_back(*order[i].key, i);
    std::sort(by_key.begin(), by_key.end());
    auto key_id = [&](std::string_view key) -> std::optional<std::size_t> {
        auto it = std::lower_bound(by_key.begin(), by_key.end(), Keyed(key, 0));
        if (it == by_key.end() || it->first != key) return std::nullopt;
        return it->second;
    };
    std::vector<std::size_t> id_of(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) id_of[i] = *key_id(*order[i].key);
    // The key of a text a card lists: a sentence in order by its text, any other worked out.
    std::vector<std::pair<std::string_view, std::string_view>> by_text;  // (text, key), sorted
    by_text.reserve(order.size());
    for (const PassSentence& s : order) by_text.emplace_back(*s.text, *s.key);
    std::sort(by_text.begin(), by_text.end());
    auto listed_id = [&](std::string_view text) -> std::optional<std::size_t> {
        auto it = std::lower_bound(by_text.begin(), by_text.end(), std::pair<std::string_view, std::string_view>(text, {}));
        if (it != by_text.end() && it->first == text) return key_id(it->second);
        return key_id(searches::sentence_key(text));
    };
    // Home cards (by position in `mapped`) by key number, the cards' own searches and starts. Only the keys
    // of the sentences in order are ever asked for.
    std::vector<std::optional<std::size_t>> home(order.size());
    std::vector<Words> queries;
    std::vector<std::vector<std::vector<std::string>>> naming_of;  // each card search's naming words
    std::vector<std::pair<long, std::size_t>> starts;
    for (std::size_t m = 0; m < mapped.size(); ++m) {
        const Json& span = spans[mapped[m]];
        for (const auto& [search, list] : span["sentences"].items()) {
            (void)search;
            if (list.is_array())
                for (const Json& item : list) {
                    const auto id =
                        listed_id(item.is_string() ? std::string_view(item.get_ref<const std::string&>())
                                                   : std::string_view(text_of(item)));
                    if (id && !home[*id]) home[*id] = m;
                }
        }
        queries.push_back(texts_of(kv::json::member(&span, "queries")));
        std::vector<std::vector<std::string>> naming;
        for (const std::string& q : queries.back()) naming.push_back(naming_words(q, off));
        naming_of.push_back(std::move(naming));
        starts.emplace_back(start_of(span), m);
    }
    std::sort(starts.begin(), starts.end());
    auto card_at = [&](long chunk) {
        std::size_t card = starts.front().second;
        for (const auto& [start, m] : starts)
            if (start <= chunk) card = m;
        return card;
    };
    auto model_search = [&](const std::string& key) -> std::string_view {
        auto it = shots.find(key);
        return it == shots.end() ? std::string_view() : searches::strip_view(it->second);
    };
    std::unordered_map<std::string_view, std::vector<std::string>> model_naming;  // each model search's naming words

    std::vector<bool> chosen(order.size());  // by key number: the sentence was given a search
    std::deque<std::string> made;              // the searches with their office words taken out
    struct Member {
        const std::string* sentence;
        std::string_view search;  // into the cards' searches, the model's searches or `made`
        std::optional<long> chunk;
    };
    std::vector<std::vector<Member>> members(mapped.size());
    std::string_view prev_search;
    std::span<const std::string_view> prev_said;  // the said words of the sentence before
    std::uint64_t prev_starts = 0;
    std::optional<long> prev_chunk;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const PassSentence& s = order[i];
        const std::string& key = *s.key;
        const std::optional<long> chunk = s.chunk;
        std::optional<std::size_t> card = home[id_of[i]];
        if (!card && chunk) card = card_at(*chunk);
        if (!card) {
            prev_said = s.words;
            prev_starts = s.starts;
            continue;
        }
        const Words& card_searches = queries[*card];
        const std::string_view model = model_search(key);
        std::string_view search;
        const std::span<const std::string_view> said = s.words;
        bool model_said = false;
        if (!model.empty()) {
            auto it = model_naming.find(model);
            if (it == model_naming.end()) it = model_naming.emplace(model, naming_words(model, off)).first;
            model_said = names_said_in(it->second, said, s.starts) ||
                         names_said_in(it->second, prev_said, prev_starts);
        }
        if (model_said) {
            search = model;
        } else {
            for (std::size_t k = 0; k < card_searches.size(); ++k)
                if (!card_searches[k].empty() && names_said_in(naming_of[*card][k], said, s.starts)) {
                    search = card_searches[k];
                    break;
                }
            if (search.empty() && prev_chunk && chunk && *prev_chunk == *chunk) search = prev_search;
            if (search.empty()) search = model;
            if (search.empty() && !card_searches.empty()) search = card_searches.front();
            if (!search.empty()) search = twin_of(search, card_searches);
        }
        search = office_free(search, made);
        if (!search.empty() && !chosen[id_of[i]]) {
            chosen[id_of[i]] = true;
            members[*card].push_back({s.text, search, chunk});
            prev_search = search;
        }
        prev_said = s.words;
        prev_starts = s.starts;
        prev_chunk = chunk;
    }

    for (std::size_t m = 0; m < mapped.size(); ++m) {
        Json& span = spans[mapped[m]];
        // The card's searches in the order first given, each with its sentences.
        std::vector<std::pair<std::string_view, Json>> groups;
        for (const Member& member : members[m]) {
            auto g = std::find_if(groups.begin(), groups.end(), [&](const auto& x) { return x.first == member.search; });
            if (g == groups.end()) g = groups.insert(groups.end(), {member.search, Json::array()});
            g->second.push_back(*member.sentence);
        }
        Words searches;
        searches.reserve(groups.size());
        Json smap = Json::object();
        for (auto& [search, list] : groups) {
            searches.emplace_back(search);
            smap[std::string(search)] = std::move(list);
        }
        if (members[m].empty() && !queries[m].empty()) searches = {queries[m].front()};
        // The passages remade before the card's new fields go in (a new field may move the old ones).
        std::optional<Json> remade;
        if (const Json* passages = kv::json::member(&span, "passages"); passages != nullptr && passages->is_object()) {
            remade = Json::object();
            for (const std::string& q : searches) {
                std::vector<long> at;
                for (const Member& member : members[m])
                    if (member.search == q && member.chunk) at.push_back(*member.chunk);
                if (at.empty())
                    if (const Json* old = kv::json::member(passages, q); old != nullptr && old->is_array())
                        for (const Json& c : *old)
                            if (c.is_number()) at.push_back(c.get<long>());
                std::sort(at.begin(), at.end());
                at.erase(std::unique(at.begin(), at.end()), at.end());
                (*remade)[q] = Json(std::move(at));
            }
        }
        span["sentences"] = std::move(smap);
        span["queries"] = std::move(searches);
        if (remade) span["passages"] = std::move(*remade);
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
        pass.push_back({&text, nullptr, chunk, said.back().words, starts_of(said.back().words)});
    }
    for (std::size_t i = 0; i < pass.size(); ++i) pass[i].key = &keys[i];
    return one_search_each(spans, shots, pass, off);
}

Json& one_search_a_sentence(Json& spans, const std::unordered_map<std::string, std::string>& shots,
                            const searches::ScriptSentences& sentences, const WordSet& off) {
    // A sentence said again belongs to the chunk of its last saying: the sentences sorted by key, each run of
    // one key takes the chunk of its last.
    const std::vector<searches::ScriptSentence>& all = sentences.all();
    std::vector<std::size_t> by_key(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) by_key[i] = i;
    std::stable_sort(by_key.begin(), by_key.end(), [&](std::size_t a, std::size_t b) { return all[a].key() < all[b].key(); });
    std::vector<long> chunk_of(all.size());
    for (std::size_t r = 0; r < by_key.size();) {
        std::size_t end = r + 1;
        while (end < by_key.size() && all[by_key[end]].key() == all[by_key[r]].key()) ++end;
        for (std::size_t k = r; k < end; ++k) chunk_of[by_key[k]] = all[by_key[end - 1]].chunk();
        r = end;
    }
    std::vector<PassSentence> pass;
    pass.reserve(all.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        pass.push_back({&all[i].text(), &all[i].key(), chunk_of[i], all[i].long_words(), starts_of(all[i].long_words())});
    return one_search_each(spans, shots, pass, off);
}

}  // namespace kvbase::autoplan
