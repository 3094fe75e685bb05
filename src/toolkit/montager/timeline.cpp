/*
 * Builds the film's clock and places card rows and zone clips on it, then answers lookups by time,
 * chunk or card. measure() sets the starts and the scale that cstart() applies, so it comes before
 * anchor(), and legacy_anchors() falls back on what anchor() stored. classify() grades the clips
 * probe_pools() gathered, so it comes after that step. Starts are kept in the recordings' own
 * seconds and scaled only when read.
 */
#include "toolkit/montager/timeline.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include <fmt/printf.h>

#include "toolkit/common/visual_map.h"

namespace montager {
namespace fs = std::filesystem;

std::string chunk_take(int ch) { return mod().OUTPUT + "/" + fmt::sprintf("%02d.wav", ch); }

CardIndex row_index(const Json& row) {
    const Json* idx = kv::json::member(&row, "idx");
    const auto v = idx ? toolkit::visual_map::whole_number(*idx) : std::nullopt;
    if (!v) throw std::invalid_argument("a card row has no whole \"idx\"");
    return *v;
}

// A missing or unusable chunk gives 0, a number measure() never assigns, so cstart() puts such a
// row at the end of the recordings.
long long row_chunk(const Json& row) {
    const Json* ch = kv::json::member(&row, "chunk");
    return ch ? toolkit::visual_map::whole_number(*ch).value_or(0) : 0;
}

const Json& Timeline::rows() const { return mod().CREATURES; }

void Timeline::measure() {
    double t = 0.0;
    for (int i = 1;; ++i) {
        const std::string p = chunk_take(i);
        std::error_code ec;
        // Counting stops at the first gap: with 01, 02 and 04 present, 04 is not measured. A file
        // system error counts as absent instead of throwing.
        if (!fs::exists(p, ec)) break;
        starts[i] = t;
        chs.push_back(i);
        t += wav_dur(p);
    }
    raw_total = t;
    audio_len = wav_dur(mod().AUDIO);
    // Recordings summing to 100 s under a 110 s narration give 1.1, so a chunk starting at 50
    // lands at 55. With no recordings, 1.0 avoids dividing by zero.
    scale = raw_total > 0 ? audio_len / raw_total : 1.0;
    total = audio_len + 0.5;
}

void Timeline::probe_pools() {
    const std::string& clips = mod().CLIPS;
    std::vector<CardIndex> first_seen;
    for (const Json& row : rows()) {
        const CardIndex idx = row_index(row);
        // Asked before the assignment below creates the entry; afterwards no index would look new.
        if (!cpool.count(idx)) first_seen.push_back(idx);
        cpool[idx] = probe_pool(clips + "/" + creature_dir(row));
    }
    for (const Zone& z : mod().THEMES) {
        const Pool& p = probe_pool(clips + "/" + z.name);
        auto it = std::find_if(tpool.begin(), tpool.end(), [&](const auto& e) { return e.first == z.name; });
        if (it == tpool.end()) tpool.emplace_back(z.name, p);
        else it->second = p;
    }
    // Cards are gathered before zones, so a clip found in both keeps the card's entry.
    std::set<std::string> seen;
    const auto gather = [&](const Pool& p) {
        for (const PoolEntry& e : p)
            if (seen.insert(e.clip).second) allclips.push_back(e);
    };
    for (CardIndex idx : first_seen) gather(cpool[idx]);
    for (const auto& [name, p] : tpool) gather(p);
    cards = static_cast<long long>(rows().size());
    // Counts rows, not distinct cards: two rows sharing an index with clips add two.
    n_with = 0;
    for (const Json& row : rows())
        if (!cpool[row_index(row)].empty()) ++n_with;
}

void Timeline::classify() {
    for (Json& row : mod().CREATURES) {
        const std::string cls = card_class_of(row);
        row["cls"] = cls;
        cls_by_idx[row_index(row)] = cls;
    }
    for (const Zone& z : mod().THEMES) scene_dirs.insert(z.name);
    // Reads back the class written above through a const row, so that loop has to finish first.
    for (const Json& row : rows())
        if (row["cls"] == "scene") scene_dirs.insert(creature_dir(row));
    anyclips = borrowable(allclips, scene_dirs);
    n_clean = n_unm = 0;
    for (const PoolEntry& e : allclips) {
        const int r = _rank(e);
        n_clean += r == 0;
        n_unm += r == 1;
    }
    refused = static_cast<long long>(allclips.size()) - n_clean - n_unm;
}

void Timeline::anchor() {
    for (const Json& row : rows()) {
        const CardIndex idx = row_index(row);
        const double a = cstart(row_chunk(row));
        // Rows of one card keep the earliest start: 40 then 12 leaves 12.
        auto [it, fresh] = base_anchor.emplace(idx, a);
        if (!fresh) it->second = std::min(it->second, a);
    }
    order.resize(rows().size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorts row positions, not card indices; equal anchors keep list order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return base_anchor.at(row_index(rows()[a])) < base_anchor.at(row_index(rows()[b]));
    });
}

void Timeline::legacy_anchors() {
    const auto dur = [this](int ch) { return _cdur(ch); };
    for (const Json& row : rows()) {
        const CardIndex idx = row_index(row);
        const auto [when, how] = spoken_at(row, starts, dur);
        (void)how;
        // A spoken time of 50 at scale 1.1 gives 54, one second early, and 0.5 is held at 0. For a
        // repeated index the last row wins, unlike in base_anchor.
        anchors[idx] = when ? std::min(std::max(*when * scale - 1.0, 0.0), total) : base_anchor.at(idx);
    }
}

double Timeline::cstart(long long ch) const {
    // The range test precedes the narrowing, which could otherwise turn a huge number into a real
    // chunk's.
    const auto it = ch >= INT32_MIN && ch <= INT32_MAX ? starts.find(static_cast<int>(ch)) : starts.end();
    return std::min((it == starts.end() ? raw_total : it->second) * scale, total);
}

// The last card anchored at or before `tt`; earlier than every anchor, the first card stands in.
// Stopping at the first later anchor relies on the sort in anchor().
MaybeCard Timeline::baseline(double tt) const {
    if (order.empty()) return std::nullopt;
    CardIndex got = row_index(rows()[order.front()]);
    for (std::size_t i : order) {
        const CardIndex idx = row_index(rows()[i]);
        if (base_anchor.at(idx) > tt) break;
        got = idx;
    }
    return got;
}

long long Timeline::chunk_at(double tt) const {
    long long got = chs.empty() ? 1 : chs.front();
    for (int ch : chs) {
        if (starts.at(ch) * scale > tt) break;
        got = ch;
    }
    return got;
}

std::string Timeline::zone_at(double tt) const { return zone_for_chunk(chunk_at(tt)); }

std::string Timeline::cls_of(CardIndex idx) const {
    const auto it = cls_by_idx.find(idx);
    return it == cls_by_idx.end() || it->second.empty() ? "built" : it->second;
}

double Timeline::_cdur(int ch) const {
    const std::string p = chunk_take(ch);
    std::error_code ec;
    return fs::exists(p, ec) ? wav_dur(p) : 0.0;
}

// Throws std::out_of_range when neither table knows the card.
double Timeline::atime(const Json& row) const {
    const CardIndex idx = row_index(row);
    const auto it = anchors.find(idx);
    return it == anchors.end() ? base_anchor.at(idx) : it->second;
}

CueTally tally_cues(const std::vector<MaybeCard>& named) {
    CueTally t;
    for (const MaybeCard& c : named)
        if (c) {
            ++t.n_named;
            ++t.hits[*c];
        }
    return t;
}

}  // namespace montager
