/*
 * Works out screen time per folder and sentences per card. span_chunks_by_dir and
 * seconds_per_chunk compute from their arguments alone. The other maps are built on first use:
 * read_spans and entries_of turn the plan file into Entry records, which are grouped by footage
 * name, while _dir_chunks groups the cards' chunks by folder. _sentences_served joins all three.
 * The kept maps are filled without a lock, so they must stay on one thread.
 */
#include "toolkit/stockreel/plan/plan_maps.h"

#include <algorithm>
#include <cmath>

#include "common/fs.h"
#include "common/re.h"
#include "common/text.h"
#include "toolkit/stockreel/core/settings.h"
#include "toolkit/stockreel/core/state.h"

namespace stockreel {
namespace fs = std::filesystem;
using kv::json::member;
using kv::json::truthy;

namespace {

// A plan entry as both sentence maps read it: its footage name, its start and its sentence texts.
struct Entry {
    std::string footage;
    std::int64_t start;  // a start that is not a whole number counts as 0
    // A set, so a text tied to several searches of the entry counts once.
    Sentences sentences;
};

// plan/spans.json read strictly (UTF-8, a byte-order mark allowed); anything unusable reads as no entries.
Json read_spans() {
    auto parsed = kv::json::try_load(state().EP_DIR / "plan" / "spans.json");
    return parsed && parsed.value.is_array() ? std::move(parsed.value) : Json::array();
}

// The entries that carry a footage name and a sentences map, in file order.
std::vector<Entry> entries_of(const Json& spans) {
    std::vector<Entry> out;
    for (const Json& record : spans) {
        const Json* sentences = member(&record, "sentences");
        const Json* footage = member(&record, "footage");
        // Both maps are keyed by footage name, so a record without one has no place in them.
        if (!sentences || !sentences->is_object() || !truthy(footage)) continue;
        Entry e{text_form(*footage), start_of(member(&record, "start")), {}};
        for (const auto& [search, texts] : sentences->items()) {
            if (!texts.is_array()) continue;
            for (const Json& t : texts)
                if (truthy(t)) e.sentences.insert(text_form(t));
        }
        // Kept even when no sentence came in, so it still counts as one of the entries of its
        // footage name.
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace

std::int64_t start_of(const Json* v) {
    if (!v) return 0;
    if (v->is_number_integer()) return v->get<std::int64_t>();
    if (v->is_number_float()) {
        const double d = std::trunc(v->get<double>());
        // NaN, infinity and sizes that the cast cannot hold count as 0.
        return std::isfinite(d) && std::fabs(d) < 9.2e18 ? static_cast<std::int64_t>(d) : 0;
    }
    if (v->is_string())
        if (auto n = kv::text::parse_int(v->get_ref<const std::string&>())) return *n;
    return 0;
}

FolderChunks span_chunks_by_dir(const std::vector<Card>& creatures, std::int64_t n_chunks) {
    std::vector<const Card*> order;
    order.reserve(creatures.size());
    for (const Card& c : creatures) order.push_back(&c);
    // Stable, so cards with the same chunk and idx keep the order of the card list.
    std::stable_sort(order.begin(), order.end(), [](const Card* a, const Card* b) {
        return std::pair(a->chunk.value_or(1), a->idx.value_or(0)) <
               std::pair(b->chunk.value_or(1), b->idx.value_or(0));
    });
    FolderChunks out;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::int64_t start = order[i]->chunk.value_or(1);
        const std::int64_t end =
            i + 1 < order.size() ? order[i + 1]->chunk.value_or(n_chunks + 1) : n_chunks + 1;
        // With n_chunks 10 and cards at chunks 1, 4 and 4, the runs are 3, then 0 raised to 1,
        // then 11 - 4 = 7.
        const std::int64_t run = std::max<std::int64_t>(1, end - start);
        const std::string& dir = creature_dir(*order[i]);
        // A plain search keeps the folders in the order in which they first come on screen.
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& p) { return p.first == dir; });
        if (it == out.end())
            out.emplace_back(dir, run);
        else
            it->second += run;
    }
    return out;
}

double seconds_per_chunk(const fs::path& script_path, std::int64_t n_chunks, double wpm) {
    kv::fs::ReadTextOptions o;
    // A byte-order mark before the first CHUNK would keep that header line from matching, and its
    // words would be counted as spoken.
    o.strip_bom = true;
    const auto text = kv::fs::read_text(script_path, o);
    if (!text) return SECONDS_PER_CHUNK_DEFAULT;
    static const kv::re::Pattern HEADER{R"((?m)^[\s\x1c-\x1f]*CHUNK[\s\x1c-\x1f]+\d+.*$)"};
    static const kv::re::Pattern WORD{"[A-Za-z0-9']+"};
    const std::string body = HEADER.sub(" ", *text);
    const std::size_t words = WORD.finditer(body).size();
    // Also keeps the division below from a chunk count of 0.
    if (words == 0 || n_chunks == 0) return SECONDS_PER_CHUNK_DEFAULT;
    // 1710 words in 60 chunks are 28.5 a chunk; at 171 words a minute, or 2.85 a second, that
    // makes 10 seconds.
    return std::max(SECONDS_PER_CHUNK_FLOOR,
                    (static_cast<double>(words) / static_cast<double>(n_chunks)) / (wpm / 60.0));
}

const SpanAt& _span_sentences_at() {
    State& s = state();
    if (!s.SPAN_AT) {
        SpanAt at;
        // Entries of one footage name stay apart here, each with its start, which
        // _sentences_served needs to tell them from one another.
        for (Entry& e : entries_of(read_spans())) at[e.footage].emplace_back(e.start, std::move(e.sentences));
        s.SPAN_AT = std::move(at);
    }
    return *s.SPAN_AT;
}

const SpanSentences& _span_sentences() {
    State& s = state();
    if (!s.SPAN_SENTENCES) {
        SpanSentences all;
        // All entries of a footage name flow into one set, so a sentence they share counts once.
        for (Entry& e : entries_of(read_spans())) all[e.footage].merge(e.sentences);
        s.SPAN_SENTENCES = std::move(all);
    }
    return *s.SPAN_SENTENCES;
}

const DirChunks& _dir_chunks() {
    State& s = state();
    if (!s.DIR_CHUNKS) {
        DirChunks chunks;
        // A card without a chunk goes in as 0, the same number start_of gives an entry without a
        // usable start, so the two can meet.
        for (const Card& c : s.CREATURES) chunks[creature_dir(c)].insert(c.chunk.value_or(0));
        s.DIR_CHUNKS = std::move(chunks);
    }
    return *s.DIR_CHUNKS;
}

std::int64_t _sentences_served(const Card& card) {
    const std::string& foot = card.footage;
    const SpanAt& at = _span_sentences_at();
    // A single entry needs no telling apart, so only groups of two or more are narrowed by folder.
    if (auto group = at.find(foot); group != at.end() && group->second.size() >= 2) {
        const DirChunks& dirs = _dir_chunks();
        const auto mine_at = dirs.find(creature_dir(card));
        Sentences mine;
        if (mine_at != dirs.end())
            for (const auto& [start, texts] : group->second)
                if (mine_at->second.contains(start)) mine.insert(texts.begin(), texts.end());
        // When no entry starts at one of the folder's chunks, the count falls back to the whole
        // group below.
        if (!mine.empty()) return static_cast<std::int64_t>(mine.size());
    }
    const SpanSentences& all = _span_sentences();
    const auto it = all.find(foot);
    return it == all.end() ? 0 : static_cast<std::int64_t>(it->second.size());
}

}  // namespace stockreel
