#include "toolkit/stockreel/targets.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <filesystem>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "common/json.h"
#include "kvbase/searches/sentences.h"
#include "toolkit/stockreel/plan_maps.h"
#include "toolkit/stockreel/sentences.h"
#include "toolkit/stockreel/services.h"
#include "toolkit/stockreel/state.h"

namespace stockreel {
namespace fs = std::filesystem;
using kv::json::member;
using kv::json::truthy;

namespace {

bool seeing() {
    const Services& s = services();
    return s.seeing && s.seeing();
}

std::vector<SentenceInChunk> script_sentences() {
    const Services& s = services();
    return s.script_sentences_in_order ? s.script_sentences_in_order() : std::vector<SentenceInChunk>{};
}

// The script's sentences, a script that cannot be decoded counting as one without any.
std::vector<SentenceInChunk> script_sentences_or_none() {
    try {
        return script_sentences();
    } catch (const std::exception&) {
        return {};
    }
}

// The distinct sentence texts of the map that the registry's rows serve: each row's search (position 12)
// and the sentence search it was asked again for (13), a missing position reading as "", each looked up
// exactly. A row that is no list serves nothing.
std::unordered_set<std::string_view> served_texts(const SentenceMap& map) {
    std::unordered_set<std::string_view> served;
    for (const auto& [rel, row] : state().FILEINFO) {
        if (!row.is_array()) continue;
        for (const std::size_t pos : {std::size_t{12}, std::size_t{13}}) {
            const auto it = map.find(pos < row.size() ? text_form(row[pos]) : std::string());
            if (it != map.end()) served.insert(it->second.begin(), it->second.end());
        }
    }
    return served;
}

// The zone table's named zones as (start chunk, name), by start and then name. A start that is no whole
// number, or 0, begins at chunk 1; a table that cannot be read or is no list has no zones.
std::vector<std::pair<std::int64_t, std::string>> zone_starts() {
    std::vector<std::pair<std::int64_t, std::string>> starts;
    const kv::json::ParseResult read = kv::json::try_load(state().EP_DIR / "zones.json");
    if (!read || !read.value.is_array()) return starts;
    for (const Json& zone : read.value) {
        const Json* name = member(&zone, "name");
        if (!truthy(name)) continue;
        const std::int64_t start = start_of(member(&zone, "start"));
        starts.emplace_back(start == 0 ? 1 : start, text_form(*name));
    }
    std::sort(starts.begin(), starts.end());
    return starts;
}

std::int64_t zone_target_of(const std::string& name, std::int64_t floor,
                            const std::optional<ZoneGaps>& gaps) {
    std::int64_t n = CLIPS_PER_THEME;
    if (gaps) {
        const auto it =
            std::find_if(gaps->begin(), gaps->end(), [&](const auto& g) { return g.first == name; });
        n = it == gaps->end() ? 0 : it->second;
    }
    return floor != 0 ? std::min(n, floor) : n;
}

// The target map with the zone gaps worked out once for all its zones: nothing changes between them.
TargetMap targets_with(std::int64_t floor, const std::optional<ZoneGaps>& gaps) {
    const State& s = state();
    TargetMap out;
    std::unordered_set<std::string> seen;
    for (const Card& card : s.CREATURES) {
        const std::string& dir = creature_dir(card);
        if (!seen.insert(dir).second) continue;
        const std::int64_t n = clips_for(card);
        out.emplace_back(dir, floor != 0 ? std::min(n, floor) : n);
    }
    for (const Theme& zone : s.THEMES)
        if (seen.insert(zone.name).second)
            out.emplace_back(zone.name, zone_target_of(zone.name, floor, gaps));
    return out;
}

// The picks count, or none when the script has no sentences, the picks hold no sentence picks, or the count
// fails on what they hold.
std::optional<std::pair<std::int64_t, std::int64_t>> picks_count() {
    try {
        const std::vector<SentenceInChunk> script = script_sentences();
        if (script.empty() || !services().read_picks) return std::nullopt;
        const Json picks = services().read_picks();
        const Json* picked = member(&picks, "sentences");
        if (!truthy(picked) || !picked->is_object()) return std::nullopt;
        std::set<std::string_view> keys;
        for (const SentenceInChunk& s : script) keys.insert(s.key);
        std::int64_t shot = 0;
        for (const std::string_view key : keys) shot += truthy(member(picked, key)) ? 1 : 0;
        return std::pair<std::int64_t, std::int64_t>(shot, static_cast<std::int64_t>(keys.size()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool is_clip_name(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".mp4";
}

}  // namespace

std::int64_t clip_target(double span_chunks, double secs_per_chunk, std::int64_t cap, std::int64_t floor,
                         double shot) {
    double chunks = std::trunc(span_chunks);
    if (!(chunks >= 1)) chunks = 1;
    // Held between the cap and the floor while still a double, so no quotient is too large to count.
    double target = std::min(std::ceil(chunks * secs_per_chunk / shot) + 1, static_cast<double>(cap));
    if (!(target >= static_cast<double>(floor))) target = static_cast<double>(floor);
    return static_cast<std::int64_t>(target);
}

std::int64_t clips_for(const Card& card) {
    if (const std::int64_t served = _sentences_served(card); served != 0) return served;
    const State& s = state();
    const std::string& dir = creature_dir(card);
    const auto it = std::find_if(s.SPAN_CHUNKS.begin(), s.SPAN_CHUNKS.end(),
                                 [&](const auto& entry) { return entry.first == dir; });
    const std::int64_t chunks = it == s.SPAN_CHUNKS.end() ? 1 : it->second;
    return clip_target(static_cast<double>(chunks), s.SECONDS_PER_CHUNK);
}

std::int64_t zone_target(const std::string& name, std::int64_t floor) {
    return zone_target_of(name, floor, _zone_gaps());
}

namespace {

// What a kept answer was worked out from.
struct TargetsFrom {
    const State* run = nullptr;
    std::uint64_t registry = 0;
    const Card* cards = nullptr;
    std::size_t n_cards = 0;
    const Theme* zones = nullptr;
    std::size_t n_zones = 0;
    const SentenceMap* map = nullptr;
    double secs_per_chunk = 0;
    bool operator==(const TargetsFrom&) const = default;
};

TargetsFrom targets_from() {
    const State& s = state();
    return {&s, s.FILEINFO.stamp(), s.CREATURES.data(), s.CREATURES.size(), s.THEMES.data(), s.THEMES.size(),
            s.SEARCH_SENTENCES.get(), s.SECONDS_PER_CHUNK};
}

struct KeptTargets {
    std::int64_t floor = 0;
    TargetsFrom from;
    TargetMap targets;
};

int keepers = 0;                // the TargetsKept alive; main thread only, like the registry
std::vector<KeptTargets> kept;  // one answer a floor asked

TargetMap work_out_targets(std::int64_t floor) {
    std::optional<ZoneGaps> gaps;
    if (!state().THEMES.empty()) gaps = _zone_gaps();
    return targets_with(floor, gaps);
}

}  // namespace

TargetsKept::TargetsKept() {
    ++keepers;
}

TargetsKept::~TargetsKept() {
    if (--keepers == 0) kept.clear();
}

TargetMap _folder_targets(std::int64_t floor) {
    if (keepers == 0) return work_out_targets(floor);
    const auto it = std::find_if(kept.begin(), kept.end(), [&](const auto& k) { return k.floor == floor; });
    if (it != kept.end() && it->from == targets_from()) return it->targets;
    TargetMap targets = work_out_targets(floor);
    // Stamped after the work, which reads the sentence map in on its first use.
    KeptTargets fresh{floor, targets_from(), targets};
    if (it != kept.end())
        *it = std::move(fresh);
    else
        kept.push_back(std::move(fresh));
    return targets;
}

std::int64_t _target_total(std::int64_t floor) {
    std::int64_t total = 0;
    for (const auto& [name, n] : _folder_targets(floor)) total += n;
    return total;
}

std::int64_t _shown_target() {
    const State& s = state();
    const std::optional<ZoneGaps> gaps = _zone_gaps();
    std::unordered_map<std::string, std::unordered_set<std::string>> searches;
    for (const Card& card : s.CREATURES) {
        auto& mine = searches[creature_dir(card)];
        for (const std::string& q : card.queries)
            if (!q.empty()) mine.insert(q);
    }
    // Where the plan maps sentences a sentence's clip is counted with its card, not again for its zone.
    std::unordered_set<std::string> left_out;
    if (gaps)
        for (const Theme& zone : s.THEMES) left_out.insert(zone.name);
    const std::int64_t per_search = seeing() ? 1 : 2;
    std::int64_t total = 0;
    for (const auto& [name, n] : targets_with(0, gaps)) {
        if (left_out.contains(name)) continue;
        const auto it = searches.find(name);
        const std::int64_t owed =
            it == searches.end() ? 0 : per_search * static_cast<std::int64_t>(it->second.size());
        total += std::max(n, owed);
    }
    return total;
}

std::int64_t _clips_on_disk() {
    std::int64_t n = 0;
    std::error_code ec;
    const fs::directory_iterator end;
    for (fs::directory_iterator top(state().CLIPS_DIR, ec); !ec && top != end; top.increment(ec)) {
        std::error_code is_dir_ec;
        if (!top->is_directory(is_dir_ec)) continue;
        std::error_code in_ec;
        for (fs::directory_iterator in(top->path(), in_ec); !in_ec && in != end; in.increment(in_ec))
            if (is_clip_name(in->path().filename().string())) ++n;
        if (in_ec) return n;
    }
    return n;
}

std::pair<std::int64_t, std::int64_t> _sentence_shots() {
    if (auto picked = picks_count()) return *picked;
    const SentenceMap& map = _search_sentences();
    std::unordered_set<std::string_view> every;
    for (const auto& [search, texts] : map) every.insert(texts.begin(), texts.end());
    // Every served text is one of the map's own, so the served are also among those counted.
    return {static_cast<std::int64_t>(served_texts(map).size()), static_cast<std::int64_t>(every.size())};
}

std::optional<ZoneGaps> _zone_gaps() {
    const SentenceMap& map = _search_sentences();
    if (map.empty()) return std::nullopt;
    std::unordered_set<std::string> shot_keys;
    for (const std::string_view text : served_texts(map))
        shot_keys.insert(kvbase::searches::sentence_key(text));

    const State& s = state();
    ZoneGaps gaps;
    std::unordered_map<std::string, std::size_t> at;
    for (const Theme& zone : s.THEMES)
        if (at.emplace(zone.name, gaps.size()).second) gaps.emplace_back(zone.name, 0);

    const auto starts = zone_starts();
    for (const SentenceInChunk& sentence : script_sentences_or_none()) {
        if (shot_keys.contains(sentence.key)) continue;
        const std::int64_t chunk = sentence.chunk == 0 ? 1 : sentence.chunk;
        // The last zone starting at or before the chunk; of zones starting together, the name that sorts
        // last.
        const auto after = std::upper_bound(starts.begin(), starts.end(), chunk,
                                            [](std::int64_t c, const auto& z) { return c < z.first; });
        const std::string* stretch = nullptr;
        if (after != starts.begin())
            stretch = &std::prev(after)->second;
        else if (!s.THEMES.empty())
            stretch = &s.THEMES.front().name;
        auto it = stretch ? at.find(*stretch) : at.end();
        // A zone of the table that is no zone folder passes its gaps to the first.
        if (it == at.end() && !s.THEMES.empty()) it = at.find(s.THEMES.front().name);
        if (it != at.end()) ++gaps[it->second].second;
    }
    return gaps;
}

}  // namespace stockreel
