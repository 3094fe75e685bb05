// The pass that ends every plan: each sentence of the script tied to exactly one search, and each card
// rebuilt from the sentences it serves.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <unordered_set>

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
std::uint64_t starts_of(const std::vector<std::string_view>& said) {
    std::uint64_t bits = 0;
    for (const std::string_view s : said) bits |= start_bit(s);
    return bits;
}

// A naming word that shares its first five letters (or the whole of the shorter word) with a said word;
// the two always share their first three letters (both have three or more), so `starts` (the said words'
// start bits) rules out most naming words at once.
bool names_said_in(const std::vector<std::string>& naming, const std::vector<std::string_view>& said,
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

std::string without_office_words(std::string_view q) {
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
    if (!any) return std::string(q);  // every office word is a lower-case run of four letters or more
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
std::string twin_of(const std::string& search, const Words& card) {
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
    const std::vector<std::string_view>* words;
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

    // The keys of the sentences in order, and of any other sentence a card lists (worked out once each).
    std::unordered_map<std::string_view, std::string_view> key_of;
    key_of.reserve(order.size());
    for (const PassSentence& s : order) key_of.emplace(*s.text, *s.key);
    std::deque<std::string> other_keys;
    auto sentence_key = [&](std::string_view text) -> std::string_view {
        auto it = key_of.find(text);
        if (it != key_of.end()) return it->second;
        return other_keys.emplace_back(searches::sentence_key(text));
    };
    // Home cards (by position in `mapped`), the cards' own searches and starts.
    std::unordered_map<std::string_view, std::size_t> home;
    std::vector<Words> queries;
    std::vector<std::vector<std::vector<std::string>>> naming_of;  // each card search's naming words
    std::vector<std::pair<long, std::size_t>> starts;
    for (std::size_t m = 0; m < mapped.size(); ++m) {
        const Json& span = spans[mapped[m]];
        for (const auto& [search, list] : span["sentences"].items()) {
            (void)search;
            if (list.is_array())
                for (const Json& item : list)
                    home.emplace(sentence_key(item.is_string() ? item.get_ref<const std::string&>() : text_of(item)),
                                 m);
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

    std::unordered_set<std::string_view> chosen;  // the keys of the sentences given a search
    struct Member {
        const std::string* sentence;
        std::string search;
        std::optional<long> chunk;
    };
    std::vector<std::vector<Member>> members(mapped.size());
    std::string prev_search;
    static const std::vector<std::string_view> none;
    const std::vector<std::string_view>* prev_said = &none;  // the said words of the sentence before
    std::uint64_t prev_starts = 0;
    std::optional<long> prev_chunk;
    for (const PassSentence& s : order) {
        const std::string& key = *s.key;
        const std::optional<long> chunk = s.chunk;
        std::optional<std::size_t> card;
        if (auto h = home.find(key); h != home.end())
            card = h->second;
        else if (chunk)
            card = card_at(*chunk);
        if (!card) {
            prev_said = s.words;
            prev_starts = s.starts;
            continue;
        }
        const Words& card_searches = queries[*card];
        const std::string_view model = model_search(key);
        std::string search;
        const std::vector<std::string_view>& said = *s.words;
        bool model_said = false;
        if (!model.empty()) {
            auto it = model_naming.find(model);
            if (it == model_naming.end()) it = model_naming.emplace(model, naming_words(model, off)).first;
            model_said = names_said_in(it->second, said, s.starts) ||
                         names_said_in(it->second, *prev_said, prev_starts);
        }
        if (model_said) {
            search = model;
        } else {
            for (std::size_t i = 0; i < card_searches.size(); ++i)
                if (!card_searches[i].empty() && names_said_in(naming_of[*card][i], said, s.starts)) {
                    search = card_searches[i];
                    break;
                }
            if (search.empty() && prev_chunk && chunk && *prev_chunk == *chunk) search = prev_search;
            if (search.empty()) search = model;
            if (search.empty() && !card_searches.empty()) search = card_searches.front();
            if (!search.empty()) search = twin_of(search, card_searches);
        }
        search = without_office_words(search);
        if (!search.empty() && chosen.insert(key).second) {
            members[*card].push_back({s.text, search, chunk});
            prev_search = search;
        }
        prev_said = s.words;
        prev_starts = s.starts;
        prev_chunk = chunk;
    }

    for (std::size_t m = 0; m < mapped.size(); ++m) {
        Json& span = spans[mapped[m]];
        Json smap = Json::object();
        Words searches;
        for (const auto& [sentence, search, chunk] : members[m]) {
            (void)chunk;
            if (!smap.contains(search)) {
                smap[search] = Json::array();
                searches.push_back(search);
            }
            smap[search].push_back(*sentence);
        }
        if (members[m].empty() && !queries[m].empty()) searches = {queries[m].front()};
        span["sentences"] = std::move(smap);
        span["queries"] = searches;
        Json* passages = span.contains("passages") ? &span["passages"] : nullptr;
        if (passages == nullptr || !passages->is_object()) continue;
        Json remade = Json::object();
        for (const std::string& q : searches) {
            std::set<long> at;
            for (const Member& member : members[m])
                if (member.search == q && member.chunk) at.insert(*member.chunk);
            if (at.empty())
                if (const Json* old = kv::json::member(passages, q); old != nullptr && old->is_array())
                    for (const Json& c : *old)
                        if (c.is_number()) at.insert(c.get<long>());
            remade[q] = Json(std::vector<long>(at.begin(), at.end()));
        }
        *passages = std::move(remade);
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
        pass.push_back({&text, nullptr, chunk, &said.back().words, starts_of(said.back().words)});
    }
    for (std::size_t i = 0; i < pass.size(); ++i) pass[i].key = &keys[i];
    return one_search_each(spans, shots, pass, off);
}

Json& one_search_a_sentence(Json& spans, const std::unordered_map<std::string, std::string>& shots,
                            const searches::ScriptSentences& sentences, const WordSet& off) {
    // A sentence said again belongs to the chunk of its last saying.
    std::unordered_map<std::string_view, long> chunk_of;
    chunk_of.reserve(sentences.all().size());
    for (const searches::ScriptSentence& s : sentences.all()) chunk_of[s.key()] = s.chunk();
    std::vector<PassSentence> pass;
    pass.reserve(sentences.all().size());
    for (const searches::ScriptSentence& s : sentences.all())
        pass.push_back({&s.text(), &s.key(), chunk_of[s.key()], &s.long_words(), starts_of(s.long_words())});
    return one_search_each(spans, shots, pass, off);
}

}  // namespace kvbase::autoplan
