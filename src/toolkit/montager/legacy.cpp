// The older plan, card by card, for a narration without any subtitle: each card's clips from the moment it
// is first said, its zone's scenery after them, scenery before the first card and after the last.

#include <algorithm>
#include <cmath>

#include <fmt/printf.h>

#include "common/text.h"
#include "toolkit/common/visual_map.h"
#include "toolkit/montager/internal.h"
#include "toolkit/montager/montager.h"

namespace montager {

namespace {

// Every fill stops this close to its end; a shot this short or a stretch this short is nothing.
constexpr double FILL_SLACK = 0.1;
constexpr double NOTHING = 0.05;
// A lead-in is shown only when the first card comes later than this.
constexpr double LEADIN_AFTER = 0.5;
// Keeps the fmod divisor in add_shot above zero for a clip no longer than MIN_SHOT.
constexpr double SPAN_FLOOR = 0.001;
// Low enough that a clip without a showing sorts before the shown ones and passes the GAP test,
// yet far from the type's limit, so subtracting it from the shot number can't overflow.
constexpr long long NEVER_SHOWN = -1000000000;
// Counted after every final s is gone: "cats" becomes "cat" and is dropped, "lions" stays as
// "lion".
constexpr std::size_t KEY_MIN = 4;

std::vector<std::string> words_of(std::string_view s) {
    return kv::text::split(kv::text::replace(kv::text::lower(s), "-", " "));
}

long long chunk_of(const Json& c) {
    const Json* v = kv::json::member(&c, "chunk");
    const auto n = v ? toolkit::visual_map::whole_number(*v) : std::nullopt;
    return n.value_or(0);
}

// Looks inside the text rather than for whole words, since the keys have lost their final s:
// "lion" still finds "lions". The text must already be lower-case, as the keys are.
bool any_key_in(std::string_view text, const std::vector<std::string>& keys) {
    return std::any_of(keys.begin(), keys.end(),
                       [&](const std::string& k) { return text.find(k) != std::string_view::npos; });
}

// Lives at namespace scope because references to it are handed out. An empty pool sends pick_theme
// to all the clips.
const Pool NO_POOL;

const Pool& zone_pool(const ZonePools& tpool, const std::string& zone) {
    for (const auto& [name, pool] : tpool)
        if (name == zone) return pool;
    return NO_POOL;
}

}  // namespace

// Takes the name up to its first bracket, plus the last word of each search. A card named
// "Snow-Leopard (adult)" with the search "leopards hunting" gives snow, leopard and hunting,
// unless STOP holds one of them. A missing or non-text name throws.
std::vector<std::string> _keys(const Json& c) {
    std::string name = kv::text::lower(c.at("name").get<std::string>());
    name = name.substr(0, name.find('('));
    std::vector<std::string> kept;
    for (const std::string& w : words_of(name))
        if (!STOP.count(w)) kept.push_back(w);
    if (const Json* q = kv::json::member(&c, "queries"); q && q->is_array())
        for (const Json& search : *q) {
            if (!search.is_string()) continue;
            const auto ws = words_of(search.get<std::string>());
            if (!ws.empty() && !STOP.count(ws.back())) kept.push_back(ws.back());
        }
    std::vector<std::string> out;
    for (const std::string& w : kept) {
        std::string k = kv::text::strip(w, ".,'\"");
        while (k.ends_with('s')) k.pop_back();
        if (kv::text::len(k) >= KEY_MIN && std::find(out.begin(), out.end(), k) == out.end())
            out.push_back(k);
    }
    return out;
}

// Both passes walk SEARCH_CHUNKS in its order and stop at the first hit, so that order decides
// between chunks. The second value tells where the hit came from: "srt" for the card's own chunk,
// "srt+1" for the one after, "txt-1" for an estimate from the one before. Without a hit the time
// is none and the text says why.
std::pair<std::optional<double>, std::string> spoken_at(const Json& c, const std::map<int, double>& starts,
                                                        const std::function<double(int)>& chunk_dur) {
    const std::vector<std::string> keys = _keys(c);
    if (keys.empty()) return {std::nullopt, "no-keyword"};
    const long long own = chunk_of(c);
    auto how = [](const char* where, int d) {
        return d == 0 ? std::string(where) : fmt::sprintf("%s%+d", where, d);
    };
    // A transcript hit in any of the chunks beats an estimate from the text.
    for (const int d : SEARCH_CHUNKS) {
        const auto j = static_cast<int>(own + d);
        const auto st = starts.find(j);
        if (st == starts.end()) continue;
        for (const Cue& cue : _srt_cues(j))
            if (any_key_in(kv::text::lower(cue.text), keys)) return {st->second + cue.start, how("srt", d)};
    }
    // Each chunk's own text, found by its header number.
    const auto& texts = _chunk_texts_by_number();
    for (const int d : SEARCH_CHUNKS) {
        const auto j = static_cast<int>(own + d);
        const auto st = starts.find(j);
        const auto text = texts.find(j);
        if (st == starts.end() || text == texts.end()) continue;
        const std::vector<std::string> words = words_of(text->second);
        // Assumes an even speaking pace: in a chunk that starts at 120 s, lasts 60 s and has 150
        // words, a hit at word index 75 gives 120 + 60 * 75 / 150 = 150 s.
        for (std::size_t wi = 0; wi < words.size(); ++wi)
            if (any_key_in(words[wi], keys))
                return {st->second + chunk_dur(j) * static_cast<double>(wi) /
                                         static_cast<double>(std::max<std::size_t>(1, words.size())),
                        how("txt", d)};
    }
    return {std::nullopt, "not-found"};
}

CutList plan_segments(const std::function<double(const Json&)>& atime, double total,
                      const std::map<CardIndex, Pool>& cpool, const ZonePools& tpool, const Pool& allclips,
                      const std::function<std::string(CardIndex)>& cls_of) {
    CutList segs;
    // These four span the whole film, so lead-in, cards and tail keep to one record of what was
    // shown, how often and when.
    std::map<std::string, int> used;
    std::map<std::string, long long> seen;
    std::optional<std::string> last;
    long long shot = 0;
    std::map<std::string, matchgrade::Grade> fit_of;
    auto grade = [&](const Pool& pool) {
        for (const PoolEntry& e : pool) fit_of[e.clip] = detail::grade_of(e);
    };
    for (const auto& [_, pool] : cpool) grade(pool);
    for (const auto& [_, pool] : tpool) grade(pool);
    // Graded last, so for a clip found in several pools the grade from allclips stands.
    grade(allclips);

    auto add_shot = [&](const std::string& clip, double dur, double remaining, const std::string& tag,
                        const std::string& cls) {
        // Each use of a clip starts MAX_SHOT further in, wrapped so that at least MIN_SHOT is left
        // after the start. If MAX_SHOT were 5 and MIN_SHOT 2, a 12 s clip would have a span of 10
        // and start at 0, then 5, then 0 again. A clip shorter than MIN_SHOT starts at 0.
        const double span = std::max(dur - MIN_SHOT, SPAN_FLOOR);
        double off = std::fmod(used[clip] * MAX_SHOT, span);
        if (off > std::max(0.0, dur - MIN_SHOT)) off = 0.0;
        const double length = std::min({dur - off, MAX_SHOT, remaining});
        // A refused shot leaves no record, so callers must stop on 0 or they could ask for the
        // same clip without end.
        if (length <= NOTHING) return 0.0;
        Segment seg = detail::graded_shot(fit_of, clip, off, length, tag, cls);
        seg.fields = 7;
        segs.push_back(std::move(seg));
        ++used[clip];
        seen[clip] = shot;
        last = clip;
        ++shot;
        return length;
    };
    // The next scenery clip; none only when there is no clip at all.
    auto pick_theme = [&](const Pool& pool) -> const PoolEntry* {
        const Pool& base = pool.empty() ? allclips : pool;
        if (base.empty()) return nullptr;
        // The clip just shown is left out unless the pool holds nothing else.
        std::vector<const PoolEntry*> cands;
        for (const PoolEntry& e : base)
            if (!last || e.clip != *last) cands.push_back(&e);
        if (cands.empty())
            for (const PoolEntry& e : base) cands.push_back(&e);
        // Orders by rank, then fewest uses, then longest since shown; the stable sort leaves ties
        // in pool order.
        auto key = [&](const PoolEntry* e) {
            const auto u = used.find(e->clip);
            const auto s = seen.find(e->clip);
            return std::make_tuple(_rank(*e), u == used.end() ? 0 : u->second,
                                   s == seen.end() ? NEVER_SHOWN : s->second);
        };
        std::stable_sort(cands.begin(), cands.end(),
                         [&](const PoolEntry* a, const PoolEntry* b) { return key(a) < key(b); });
        // Only clips of the best rank are searched for one that has rested GAP shots. If none has,
        // the front of the order is shown early rather than a clip of a worse rank.
        const int best = _rank(*cands.front());
        for (const PoolEntry* e : cands) {
            if (_rank(*e) != best) break;
            const auto s = seen.find(e->clip);
            if (shot - (s == seen.end() ? NEVER_SHOWN : s->second) >= GAP) return e;
        }
        return cands.front();
    };
    auto fill_theme = [&](double cur, double t1, const std::string& zone, const std::string& tag) {
        while (cur < t1 - FILL_SLACK) {
            const PoolEntry* e = pick_theme(zone_pool(tpool, zone));
            const double l = e ? add_shot(e->clip, e->duration, t1 - cur, tag, "scene") : 0.0;
            if (l <= 0) break;
            cur += l;
        }
    };

    std::vector<std::pair<double, const Json*>> cards;
    for (const Json& c : mod().CREATURES) cards.emplace_back(atime(c), &c);
    std::stable_sort(cards.begin(), cards.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (!cards.empty() && cards.front().first > LEADIN_AFTER)
        fill_theme(0.0, cards.front().first, zone_for_chunk(chunk_of(*cards.front().second)), "leadin");
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const auto [t0, row] = cards[i];
        const double t1 = i + 1 < cards.size() ? cards[i + 1].first : total;
        // Cards with the same time keep their plan order, and the last of them gets the stretch:
        // with two at 40 s and the next at 55 s, the first has 40 to 40 and is skipped, the second
        // has 40 to 55.
        if (t1 <= t0 + NOTHING) continue;
        const std::string zone = zone_for_chunk(chunk_of(*row));
        const CardIndex idx = toolkit::visual_map::whole_number(row->at("idx")).value_or(0);
        const auto own = cpool.find(idx);
        const Pool& clips = own == cpool.end() ? NO_POOL : own->second;
        double cur = t0;
        // Counts within this card only, unlike used, so a clip that reached CREATURE_REUSE here is
        // free again under another card.
        std::map<std::string, int> cuse;
        // Lower ranks are better. Starting from 2 means a clip ranked above 2 is never picked as
        // the card's own, and the scenery takes the stretch instead.
        int top = 2;
        for (const PoolEntry& e : clips) top = std::min(top, _rank(e));
        const std::string cls = cls_of ? cls_of(idx) : "";
        while (cur < t1 - FILL_SLACK && !clips.empty()) {
            const PoolEntry* pick = nullptr;
            // Takes the clip least used under this card, the earlier in the pool on a tie, so two
            // clips of the top rank alternate. A lone clip is shown once at most, because it is
            // then the last one shown, and the scenery fills the rest.
            for (const PoolEntry& e : clips) {
                if (cuse[e.clip] >= CREATURE_REUSE || (last && e.clip == *last) || _rank(e) != top) continue;
                if (!pick || cuse[e.clip] < cuse[pick->clip]) pick = &e;
            }
            if (!pick) break;
            const double l =
                add_shot(pick->clip, pick->duration, t1 - cur, "creature:" + std::to_string(idx), cls);
            if (l <= 0) break;
            ++cuse[pick->clip];
            cur += l;
        }
        fill_theme(cur, t1, zone, "zone:" + zone);
    }
    // Sums the lengths placed rather than taking the last card's end, so seconds left unfilled
    // earlier are also made up by the tail.
    double covered = 0.0;
    for (const Segment& s : segs) covered += s.length;
    // Needs at least one theme, since back() on an empty list is undefined.
    const std::string tail = mod().THEMES.back().name;
    while (covered < total - FILL_SLACK) {
        const PoolEntry* e = pick_theme(zone_pool(tpool, tail));
        const double l = e ? add_shot(e->clip, e->duration, total - covered, "tail", "scene") : 0.0;
        if (l <= 0) break;
        covered += l;
    }
    return segs;
}

}  // namespace montager
