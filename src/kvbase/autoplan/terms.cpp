// The table builder's window rules: the words and phrases a window says most, the people of the past it
// names, the reading's own words for it, and the search phrase of a subject at its place.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "kvbase/autoplan/planner.h"
#include "kvbase/planner_text.h"
#include "kvbase/reading.h"

namespace kvbase::autoplan::detail {

namespace vw = visual_words;
using planner_text::join;
using planner_text::lowered;
using planner_text::split_ws;

namespace {

// The counts of chunks start..end added in chunk order, the words passing `keep`.
template <class Keep>
Counts window_pool(const std::vector<Counts>& per_chunk, long start, long end, Keep keep) {
    // Chunk numbers count from 1 while per_chunk is indexed from 0, hence the c - 1. Both ends are
    // clamped, so a window that starts below 1, runs past the last chunk or is reversed gives a
    // smaller or empty pool and no bad index.
    Counts pool;
    for (long c = std::max(1L, start); c <= end && c <= static_cast<long>(per_chunk.size()); ++c)
        for (const auto& [w, k] : per_chunk[static_cast<std::size_t>(c - 1)])
            if (keep(w)) pool.add(w, k);
    return pool;
}

// The most counted word of the pool, equal counts by the word; "" for an empty pool.
std::string most_said(const Counts& pool) {
    // Equal counts go to the word that sorts first, so the answer does not depend on the order in
    // which the pool is walked.
    std::string best;
    long top = 0;
    for (const auto& [w, k] : pool)
        if (best.empty() || k > top || (k == top && w < best)) {
            best = w;
            top = k;
        }
    return best;
}

}  // namespace

double Planner::rarity(std::string_view w) const {
    // The added ones keep the division defined for a word with a df of 0 and bring a word found in
    // all chunks to 0: with n = 9, a df of 0 gives ln 10, about 2.30, and a df of 9 gives ln 1 =
    // 0.
    return std::log((static_cast<double>(n) + 1.0) / (1.0 + static_cast<double>(df.get(w))));
}

Words Planner::top_terms(long start, long end, std::size_t how_many) const {
    const Counts pool = window_pool(per_chunk, start, end, [&](const std::string& w) {
        return !cosmos_far(w) && (space || !vw::generic_for(w));
    });
    if (pool.empty()) return {};
    // The highest count decides whether words said once may compete in the first pass: they may
    // only when nothing in the window is said twice.
    long best = 0;
    for (const auto& [w, k] : pool) best = std::max(best, k);
    using Key = std::tuple<int, long, double, std::string>;
    // The tuple sorts ascending, so plainness decides first; count and rarity are negated to put
    // the larger ones ahead, and the word itself settles what is left.
    std::vector<Key> scored;
    for (const auto& [w, k] : pool)
        if (best < 2 || k >= 2) scored.emplace_back(_plainness(w), -k, -rarity(w), w);
    std::sort(scored.begin(), scored.end());
    Words chosen;
    for (std::size_t i = 0; i < scored.size() && i < how_many; ++i) chosen.push_back(std::get<3>(scored[i]));
    // Words said once come back here to fill empty places. With whale 3, reef 2, sand 1 and
    // how_many 3, the first pass takes whale and reef and this one adds sand. The 1 added to
    // rarity keeps the count in play when rarity is 0.
    if (chosen.size() < how_many) {
        std::vector<std::pair<double, std::string>> rest;
        for (const auto& [w, k] : pool)
            if (std::find(chosen.begin(), chosen.end(), w) == chosen.end())
                rest.emplace_back(-(static_cast<double>(k) * (1.0 + rarity(w))), w);
        std::sort(rest.begin(), rest.end());
        for (std::size_t i = 0; i < rest.size() && chosen.size() < how_many; ++i)
            chosen.push_back(rest[i].second);
    }
    return chosen;
}

Words Planner::top_visual(long start, long end, std::size_t how_many) const {
    std::vector<std::pair<std::string, std::string>> classes;  // word, class, in pool order
    const Counts pool = window_pool(per_chunk, start, end, [&](const std::string& w) {
        return !vclass(w).empty() && (space || !vw::generic_for(w));
    });
    if (pool.empty()) return {};
    // Mentions are summed over all interior words, so two different ones said once each are enough
    // to lift the whole class in rank_of.
    long interior_said = 0;
    for (const auto& [w, k] : pool) {
        classes.emplace_back(w, vclass(w));
        if (classes.back().second == "interior") interior_said += k;
    }
    const vw::Vocabulary& v = vw::vocabulary();
    // A lower rank goes first. Interior words said twice or more in total lead everything, deep
    // earth structures ahead of the rest; a single mention gets 1.5, which falls between setting
    // and proper. A phrase is judged by the stem of its last word.
    auto rank_of = [&](const std::string& w, const std::string& cls) -> double {
        if (cls == "interior") {
            if (interior_said < 2) return 1.5;
            const Words parts = split_ws(w);
            return v.DEEP_EARTH_STRUCTURE.contains(vw::stem(parts.empty() ? w : parts.back())) ? -1.0 : -0.5;
        }
        if (cls == "creature" || cls == "human") return 0;
        if (cls == "setting") return 1;
        if (cls == "proper") return 2;
        if (cls == "detail" || cls == "furniture") return 3;
        return 4;
    };
    using Key = std::tuple<double, int, long, double, std::string>;
    std::vector<Key> keys;
    for (const auto& [w, cls] : classes)
        keys.emplace_back(rank_of(w, cls), _plainness(w), -pool.get(w), -rarity(w), w);
    std::sort(keys.begin(), keys.end());
    Words ordered;
    for (auto& k : keys) ordered.push_back(std::get<4>(k));
    // In a script with human set, cow and cows are not taken as young, so they keep the place
    // their rank gave them.
    auto young = [&](const std::string& w) {
        if (human && (w == "cow" || w == "cows")) return false;
        return v.YOUNG_OF_SPECIES.contains(w) || v.YOUNG_OF_SPECIES.contains(vw::stem(w));
    };
    auto class_of = [&](const std::string& w) {
        for (const auto& [x, cls] : classes)
            if (x == w) return cls;
        return std::string();
    };
    // Each word is moved at most once. This ends the loop when a young word comes round to the
    // front again.
    WordSet moved;
    // A young word in front steps back behind the creatures said at least as often. If calf is
    // young and said 2 times and elephant is a creature said 3 times, "calf, elephant, river"
    // becomes "elephant, calf, river". With no such creature the order stands.
    while (!ordered.empty() && young(ordered.front()) && !moved.contains(ordered.front())) {
        const std::string w = ordered.front();
        Words species;
        for (const std::string& x : ordered)
            if (!young(x) && class_of(x) == "creature" && pool.get(x) >= pool.get(w)) species.push_back(x);
        if (species.empty()) break;
        std::size_t after = 0;
        for (const std::string& sp : species)
            for (std::size_t i = 0; i < ordered.size(); ++i)
                if (stem_of(ordered[i]) == stem_of(sp)) {
                    after = std::max(after, i);
                    break;
                }
        moved.insert(w);
        // The index in after was taken before this erase. Dropping the front shifts the others
        // down by one, so inserting at after lands just behind the last species found.
        ordered.erase(ordered.begin());
        ordered.insert(ordered.begin() + static_cast<std::ptrdiff_t>(std::min(after, ordered.size())), w);
    }
    Words chosen;
    // Words sharing a stem take one place between them, and the best ranked form is the one kept.
    WordSet stems;
    for (const std::string& w : ordered) {
        if (chosen.size() >= how_many) break;
        const std::string s = stem_of(w);
        if (stems.contains(s)) continue;
        stems.insert(s);
        chosen.push_back(w);
    }
    return chosen;
}

Words Planner::window_phrases(long start, long end, std::size_t limit) const {
    const WordSet& extra = planner_words().EXTRA_STOP;
    auto rejected = [&](const std::string& t) {
        return t.size() < 4 || stop.count(t) || extra.contains(t) || planner_text::ends_with(t, "'s") ||
               cosmos_far(t) || vw::generic_for(t, space);
    };
    Counts counts;
    for (long c = std::max(1L, start); c <= end && c <= n; ++c) {
        const std::string low = lowered(bodies[static_cast<std::size_t>(c - 1)]);
        Words raw;
        std::size_t i = 0;
        while (i < low.size()) {
            const char ch = low[i];
            if (planner_text::az_apos(ch)) {
                std::size_t j = i;
                while (j < low.size() && planner_text::az_apos(low[j])) ++j;
                std::string t = low.substr(i, j - i);
                while (!t.empty() && t.back() == '\'') t.pop_back();
                // A token made only of apostrophes ends up empty but is still pushed; its length
                // gets it rejected, so it parts its neighbours as punctuation does.
                raw.push_back(std::move(t));
                i = j;
            } else {
                // The mark becomes a token of its own, too short to pass rejected, so no phrase
                // reaches across it: "near the reef, sharks circle" can give "sharks circle" but
                // not "reef sharks".
                if (std::string_view(",.;:!?").find(ch) != std::string_view::npos) raw.emplace_back(1, ch);
                ++i;
            }
        }
        // Pairs are formed within one chunk, as raw starts afresh for each. Writing k + 1 < size
        // avoids the wraparound that size - 1 would have on an empty chunk.
        for (std::size_t k = 0; k + 1 < raw.size(); ++k)
            if (!rejected(raw[k]) && !rejected(raw[k + 1])) counts.add(raw[k] + " " + raw[k + 1]);
    }
    Words out;
    for (const auto& [phrase, k] : counts.most_common(limit)) out.push_back(phrase);
    return out;
}

bool Planner::_past_sign(std::string_view w) const {
    const vw::Vocabulary& v = vw::vocabulary();
    const std::string s = vw::stem(w);
    // Being in the past lists is not enough: the word must also be a human word or have its stem
    // among the emblems.
    if (!vw::is_human_word(w) && !emblems.contains(s)) return false;
    return v.PAST_PERSONS.contains(w) || v.ARMS.contains(w) || v.PAST_PERSONS.contains(s);
}

std::string Planner::window_person(long start, long end) const {
    const vw::Vocabulary& v = vw::vocabulary();
    // Arms count as a sign of the past but name nobody, so they are left out here, and the class
    // test drops emblems that are not human.
    return most_said(window_pool(per_chunk, start, end, [&](const std::string& w) {
        return _past_sign(w) && !v.ARMS.contains(w) && vclass(w) == "human";
    }));
}

std::string Planner::window_living_person(long start, long end) const {
    const vw::Vocabulary& v = vw::vocabulary();
    return most_said(window_pool(per_chunk, start, end, [&](const std::string& w) {
        return vclass(w) == "human" && !_past_sign(w) &&
               (v.HUMAN_PERSONS.contains(w) || v.HUMAN_PERSONS.contains(vw::stem(w)));
    }));
}

std::string Planner::anchored(const Words& words, std::string_view tail) {
    // At most two non-empty words are kept, then the tail unless it is already among them as a
    // whole word: "raptor", "claw", "nest" with the tail "dinosaur" gives "raptor claw dinosaur",
    // while "dinosaur nest" stays as it is.
    Words parts;
    for (const std::string& w : words)
        if (!w.empty() && parts.size() < 2) parts.push_back(w);
    if (!tail.empty()) {
        const Words said = split_ws(join(parts));
        if (std::find(said.begin(), said.end(), tail) == said.end()) parts.emplace_back(tail);
    }
    return join(parts);
}

std::string Planner::kind_word(std::string_view head) const {
    const Words parts = split_ws(head);
    const std::string last = parts.empty() ? std::string(head) : parts.back();
    const std::string kind = vw::extinct_kind(last);
    // The tail is worked out from all bodies on first need and then kept, so a later change to
    // bodies would not show in it.
    auto tail = [&]() -> const std::string& {
        if (!past_tail_) past_tail_ = vw::past_tail(bodies);
        return *past_tail_;
    };
    // A head of several words, or the word dinosaur itself, takes the script's tail; a single word
    // gets "dinosaur" only when that is its extinct kind.
    if (head.find(' ') != std::string_view::npos || vw::stem(last) == "dinosaur") return tail();
    return kind == "dinosaur" ? kind : tail();
}

Words Planner::read_terms(long start, long end) const {
    if (read_phrases.empty()) return {};
    // Words go in both as written and as stems, so a phrase and the script's text can match even
    // when they use different forms.
    WordSet seen, heads, things;
    for (long c = start; c <= end; ++c)
        if (const Words* list = read_phrases.find(c))
            for (const std::string& p : *list) {
                const Words ws = split_ws(p);
                for (const std::string& w : ws) {
                    seen.insert(w);
                    seen.insert(vw::stem(w));
                }
                if (!ws.empty()) {
                    heads.insert(ws.back());
                    heads.insert(vw::stem(ws.back()));
                }
            }
    if (seen.empty()) return {};
    // These things are not limited to the window; they only add weight to words that its phrases
    // already hold.
    for (const std::string& w : read_things) {
        things.insert(w);
        things.insert(vw::stem(w));
    }
    const WordSet& extra = planner_words().EXTRA_STOP;
    const auto& filler = reading::FILLER();
    Counts pool;
    for (long c = std::max(1L, start); c <= end && c <= n; ++c)
        for (const auto& [w, k] : per_chunk[static_cast<std::size_t>(c - 1)]) {
            const std::string s = vw::stem(w);
            if (!seen.contains(w) && !seen.contains(s)) continue;
            if (stop.count(w) || extra.contains(w) || vw::generic_for(w, space) || cosmos_far(w) ||
                w.size() < 3)
                continue;
            if (filler.count(w) || filler.count(s) || searches::is_act(w)) continue;
            const bool boost = things.contains(w) || things.contains(s) || heads.contains(w) ||
                               heads.contains(s) || !vclass(w).empty();
            // A thing, a phrase's last word or a word with a visual class counts double, so a head
            // said 2 times scores 4 and beats a plain word said 3 times.
            pool.add(w, k * (boost ? 2 : 1));
        }
    std::vector<std::tuple<long, int, std::string>> ranked;
    // Here the weighted count comes before plainness, the reverse of top_terms.
    for (const auto& [w, k] : pool) ranked.emplace_back(-k, _plainness(w), w);
    std::sort(ranked.begin(), ranked.end());
    Words out;
    for (std::size_t i = 0; i < ranked.size() && i < 2; ++i) out.push_back(std::get<2>(ranked[i]));
    return out;
}

bool Planner::seen_by_model(std::string_view w) const {
    // The index over the phrases of all chunks is built on the first call. A flag marks it as
    // made, so an empty read_phrases is not walked again, and phrases added after that call are
    // not found.
    if (!phrase_index_made_) {
        for (const auto& [chunk, list] : read_phrases)
            for (const std::string& p : list)
                for (const std::string& x : split_ws(p)) {
                    phrase_words_.insert(x);
                    phrase_stems_.insert(vw::stem(x));
                }
        phrase_index_made_ = true;
    }
    return phrase_words_.contains(w) || phrase_stems_.contains(vw::stem(w));
}

}  // namespace kvbase::autoplan::detail
