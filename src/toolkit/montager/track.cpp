// Whose footage belongs on screen at every moment of the narration: a card named in a cue claims it, a hold
// keeps the card a while after, scenery gives way to creatures, and the plan's own order fills the rest.
// Every position and length in a cue counts characters, never bytes, so accented text times the same.

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <tuple>
#include <unordered_map>

#include "common/re.h"
#include "common/text.h"
#include "toolkit/common/visual_map.h"
#include "toolkit/montager/montager.h"

namespace montager {

namespace {

// Rarity of a card with no terms: it never wins a comparison of rarities.
constexpr long long NO_TERMS_RARITY = 1000000000;
// Hold times before anything is held.
constexpr double NEVER = -1000000000.0;
// A pull toward a slot still ahead weighs this much more than one toward a slot already past.
constexpr double AHEAD_PULL = 3.0;
constexpr double SHORTEST_CUE = 0.01;
// Lead of a further card named inside a cue: the change comes exactly at the name.
constexpr double NAME_LEAD = 0.0;
constexpr double CUE_TOLERANCE = 1e-9;

// Ranks a match: commonness of the matched text, minus its length, the pull, the name words it leaves out.
using Key = std::tuple<long long, long long, double, long long>;

struct Candidate {
    std::size_t start, end;
    Key key;
    CardIndex card;
};

// A per-card table keyed by card index in card-list order: a later row of an index replaces its value and
// keeps its place.
template <class V>
struct CardTable {
    std::vector<CardIndex> order;
    std::unordered_map<CardIndex, V> at;
    void set(CardIndex i, V v) {
        auto [it, fresh] = at.insert_or_assign(i, std::move(v));
        if (fresh) order.push_back(i);
    }
    const V* find(CardIndex i) const {
        const auto it = at.find(i);
        return it == at.end() ? nullptr : &it->second;
    }
};

std::size_t chars(std::string_view s) {
    return kv::text::len(s);
}

// The card tables: each card's matcher, the rarity of its rarest term, whether it is scenery, its name's
// words and its folder; and the steps of the track that read them.
struct Cards {
    CardTable<kv::re::Pattern> mats;
    CardTable<long long> rarity;
    CardTable<bool> amb;
    CardTable<std::vector<std::string>> c_name;
    CardTable<std::string> idx2dir;

    bool scenery(MaybeCard c) const {
        const bool* a = c ? amb.find(*c) : nullptr;
        return a && *a;
    }
    long long rarity_of(CardIndex c) const {
        const long long* r = rarity.find(c);
        return r ? *r : NO_TERMS_RARITY;
    }

    // The points where a cue, a sentence inside a long cue or a card's name starts; sets `out.named`.
    std::vector<TrackPoint> naming_points(const std::vector<Cue>& cues,
                                          const std::map<CardIndex, double>& slot, const DocFreq& df,
                                          long long ncues, SubjectTrack& out) const;
    // The card each point shows under the hold, into `out.track`; gives the card each point named.
    std::vector<MaybeCard> hold_track(const std::vector<TrackPoint>& points, const Baseline& baseline,
                                      SubjectTrack& out) const;
    // Each folder no point shows takes the unnamed points of its planned slot.
    void unshown_folders(const std::map<CardIndex, double>& slot, const std::vector<MaybeCard>& pnm,
                         SubjectTrack& out) const;
};

// A. The card tables, and each card's terms into `out.terms_of`.
Cards card_tables(const DocFreq& df, long long ncues, SubjectTrack& out) {
    const Json& cards = mod().CREATURES;
    auto index_of = [](const Json& row) {
        const Json* v = kv::json::member(&row, "idx");
        const auto idx = v ? toolkit::visual_map::whole_number(*v) : std::nullopt;
        if (!idx) throw std::invalid_argument("a card row has no whole \"idx\"");
        return *idx;
    };

    CardTable<kv::re::Pattern> mats;
    for (const Json& row : cards) {
        const CardIndex idx = index_of(row);
        std::vector<std::string> terms = _terms_for(row, df, ncues);
        if (auto m = _matcher(terms)) mats.set(idx, std::move(*m));
        out.terms_of[idx] = std::move(terms);
    }
    CardTable<long long> rarity;
    CardTable<bool> amb;
    CardTable<std::vector<std::string>> c_name;
    CardTable<std::string> idx2dir;
    for (const Json& row : cards) {
        const CardIndex idx = index_of(row);
        long long least = NO_TERMS_RARITY;
        bool any = false;
        for (const std::string& t : out.terms_of[idx]) {
            const long long n = _term_df(t, df);
            least = any ? std::min(least, n) : n;
            any = true;
        }
        rarity.set(idx, least);
        amb.set(idx, _scene_card(row));
        std::vector<std::string> name;
        for (const std::string& w : _norm_words(row.at("name").get<std::string>()))
            if (!STOP.count(w)) name.push_back(_sing(w));
        c_name.set(idx, std::move(name));
        const std::string dir = creature_dir(row);
        idx2dir.set(idx, dir.empty() ? std::to_string(idx) : dir);
    }
    return {std::move(mats), std::move(rarity), std::move(amb), std::move(c_name), std::move(idx2dir)};
}

// B. The naming points of every cue.
std::vector<TrackPoint> Cards::naming_points(const std::vector<Cue>& cues,
                                             const std::map<CardIndex, double>& slot, const DocFreq& df,
                                             long long ncues, SubjectTrack& out) const {
    static const kv::re::Pattern SENTENCE_BREAK{"[.!?]\\s+(?=\\S)"};
    // Never fewer entries than cues, so a caller's low expected count cannot push a cue's name out.
    out.named.assign(
        static_cast<std::size_t>(std::max<long long>(ncues, static_cast<long long>(cues.size()))),
        std::nullopt);
    std::vector<TrackPoint> points;
    const std::string title = _title_line();
    const std::string title_low = kv::text::lower(title);

    for (std::size_t i = 0; i < cues.size(); ++i) {
        const Cue& cue = cues[i];
        const double a = cue.start;
        const double span = std::max(cue.end - cue.start, SHORTEST_CUE);
        const double L = static_cast<double>(std::max<std::size_t>(chars(cue.text), 1));

        // The title's words name the film's topic, never a card.
        std::string_view body = cue.text;
        std::string cut;
        std::size_t offset = 0;
        if (i == 0 && !title.empty()) {
            const std::string rest = kv::text::lstrip(cue.text);
            if (kv::text::lower(rest).starts_with(title_low)) {
                offset = chars(cue.text) - chars(rest) + chars(title);
                cut = kv::text::slice(cue.text, static_cast<std::int64_t>(offset));
                body = cut;
            }
        }

        std::vector<Candidate> raw;
        for (const CardIndex idx : mats.order) {
            const auto s = slot.find(idx);
            const double d = s == slot.end() ? 0.0 : s->second - a;
            if (std::fabs(d) > MAX_PULL) continue;
            const double pull = d > 0 ? AHEAD_PULL * d : -d;
            const std::vector<std::string>& name = *c_name.find(idx);
            for (const kv::re::Match& m : mats.find(idx)->finditer(body)) {
                const std::string hit = kv::text::lower(m.group());
                std::set<std::string> got;
                for (const std::string& w : _norm_words(hit)) got.insert(_sing(w));
                long long leftover = 0;
                for (const std::string& w : name) leftover += !got.count(w);
                raw.push_back({static_cast<std::size_t>(m.cp_start()) + offset,
                               static_cast<std::size_t>(m.cp_end()) + offset,
                               Key{_term_df(hit, df), -static_cast<long long>(chars(hit)), pull, leftover},
                               idx});
            }
        }

        points.push_back({a, std::nullopt, SRT_LEAD});
        const std::size_t cue_point = points.size() - 1;
        if (span > LONG_CUE) {
            for (const kv::re::Match& m : SENTENCE_BREAK.finditer(cue.text)) {
                const auto pos = static_cast<double>(m.cp_end());
                if (pos > 0 && pos < L) points.push_back({a + span * pos / L, std::nullopt, SRT_LEAD});
            }
        }
        if (raw.empty()) continue;

        std::stable_sort(raw.begin(), raw.end(),
                         [](const Candidate& x, const Candidate& y) { return x.key < y.key; });
        std::vector<Candidate> kept;
        for (const Candidate& c : raw) {
            const bool overlaps = std::any_of(kept.begin(), kept.end(), [&](const Candidate& k) {
                return c.start < k.end && k.start < c.end;
            });
            if (!overlaps) kept.push_back(c);
        }
        // Scenery gives way to a creature named in the same cue.
        if (std::any_of(kept.begin(), kept.end(), [&](const Candidate& k) { return !scenery(k.card); }))
            std::erase_if(kept, [&](const Candidate& k) { return scenery(k.card); });
        std::stable_sort(kept.begin(), kept.end(), [](const Candidate& x, const Candidate& y) {
            return std::tie(x.start, x.end, x.key, x.card) < std::tie(y.start, y.end, y.key, y.card);
        });

        const Candidate* best = &kept.front();
        for (const Candidate& k : kept)
            if (k.key < best->key) best = &k;
        out.named[i] = best->card;

        MaybeCard last;
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const Candidate& c = kept[k];
            if (last && *last == c.card) continue;
            last = c.card;
            const double share = static_cast<double>(c.start) / L;
            if (k == 0 && (span <= LONG_CUE || share <= EARLY_IN_CUE))
                points[cue_point] = {a, c.card, SRT_LEAD};
            else
                points.push_back({a + span * share, c.card, k == 0 ? SRT_LEAD : NAME_LEAD});
        }
    }
    return points;
}

// D. The hold.
std::vector<MaybeCard> Cards::hold_track(const std::vector<TrackPoint>& points, const Baseline& baseline,
                                         SubjectTrack& out) const {
    MaybeCard hold, last_bl;
    double hold_t = NEVER, hold_since = NEVER;
    std::vector<MaybeCard> pnm;
    for (const TrackPoint& p : points) {
        const double t = p.time;
        if (const MaybeCard nm = p.card) {
            bool takes;
            if (!hold || *nm == *hold || !scenery(nm))
                takes = true;
            else if (scenery(hold))
                takes = t - hold_since > SCENE_STICK;
            else
                takes = rarity_of(*nm) <= rarity_of(*hold) || t - hold_t > SUBJECT_STICK;
            if (takes) {
                if (!hold || *nm != *hold) hold_since = t;
                hold = nm;
                hold_t = t;
            }
        }
        const MaybeCard bl = baseline(t);
        if (bl != last_bl) {
            // The plan turning to scenery takes over unless a creature was named a moment ago.
            if (scenery(bl) && (!hold || scenery(hold) || t - hold_t > SUBJECT_STICK)) {
                hold = bl;
                hold_t = hold_since = t;
            }
            last_bl = bl;
        }
        pnm.push_back(p.card);
        const MaybeCard shown = hold && t - hold_t <= SUBJECT_HOLD ? hold : baseline(t);
        out.track.push_back({t, shown, p.lead});
    }
    return pnm;
}

// E. A folder no point shows gets the unnamed stretch of its planned slot.
void Cards::unshown_folders(const std::map<CardIndex, double>& slot, const std::vector<MaybeCard>& pnm,
                            SubjectTrack& out) const {
    std::set<double> edge_set;
    for (const auto& [_, s] : slot) edge_set.insert(s);
    const std::vector<double> edges(edge_set.begin(), edge_set.end());
    auto folder_of = [&](CardIndex c) {
        const std::string* d = idx2dir.find(c);
        return d ? *d : std::to_string(c);
    };
    std::set<std::string> seen;
    for (const TrackPoint& p : out.track)
        if (p.card) seen.insert(folder_of(*p.card));
    std::map<std::string, std::vector<CardIndex>> folders;  // in byte order of the folder text
    for (const CardIndex idx : idx2dir.order) folders[*idx2dir.find(idx)].push_back(idx);
    for (const auto& [folder, idxs] : folders) {
        if (seen.count(folder)) continue;
        double s0 = std::numeric_limits<double>::infinity();
        for (const CardIndex idx : idxs) {
            const auto s = slot.find(idx);
            s0 = std::min(s0, s == slot.end() ? 0.0 : s->second);
        }
        const auto next = std::upper_bound(edges.begin(), edges.end(), s0);
        const double e0 = next == edges.end() ? std::numeric_limits<double>::infinity() : *next;
        for (std::size_t k = 0; k < out.track.size(); ++k) {
            TrackPoint& p = out.track[k];
            if (p.time >= s0 && p.time < e0 && (!pnm[k] || scenery(pnm[k]))) p.card = idxs.front();
        }
    }
}

// F. The card on screen at each cue's start.
void cue_subjects(const std::vector<Cue>& cues, SubjectTrack& out) {
    std::size_t j = 0;
    for (const Cue& cue : cues) {
        while (j + 1 < out.track.size() && out.track[j + 1].time <= cue.start + CUE_TOLERANCE) ++j;
        out.subj.push_back(out.track.empty() ? std::nullopt : out.track[j].card);
    }
}

}  // namespace

SubjectTrack subject_track(const std::vector<Cue>& cues, const Baseline& baseline,
                           const std::map<CardIndex, double>& slot, std::optional<long long> ncues_in) {
    // A. The card tables.
    const long long ncues = ncues_in ? *ncues_in : static_cast<long long>(cues.size());
    const DocFreq df = _doc_freq(cues);
    SubjectTrack out;
    const Cards cards = card_tables(df, ncues, out);

    // B. The naming points of every cue.
    std::vector<TrackPoint> points = cards.naming_points(cues, slot, df, ncues, out);

    // C. Time order; points of one time keep the order they were made in.
    std::stable_sort(points.begin(), points.end(),
                     [](const TrackPoint& x, const TrackPoint& y) { return x.time < y.time; });

    // D. The hold.
    const std::vector<MaybeCard> pnm = cards.hold_track(points, baseline, out);

    // E. A folder no point shows gets the unnamed stretch of its planned slot.
    cards.unshown_folders(slot, pnm, out);

    // F. The card on screen at each cue's start.
    cue_subjects(cues, out);
    return out;
}

}  // namespace montager
