// The cut list: the picture changes where the talk changes subject. The cascade names the pool that serves
// each span without ever handing over a folder's refused clips while a clean one exists; inside it the clip
// the judge picked for the sentence under the shot plays first.

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "common/text.h"
#include "toolkit/montager/internal.h"
#include "toolkit/montager/montager.h"

namespace montager {

namespace detail {

matchgrade::Grade grade_of(const PoolEntry& e) {
    return e.fields > 3 ? matchgrade::Grade{e.tier, e.why} : matchgrade::Grade{};
}

Segment graded_shot(const std::map<std::string, matchgrade::Grade>& fit_of, const std::string& clip,
                    double off, double length, const std::string& tag, const std::string& cls) {
    Segment seg;
    seg.clip = clip;
    seg.offset = off;
    seg.length = length;
    seg.tag = tag;
    if (const auto it = fit_of.find(clip); it != fit_of.end()) {
        seg.tier = it->second.tier;
        seg.why = it->second.why;
    }
    seg.cls = cls;
    return seg;
}

}  // namespace detail

namespace {

// A span, a rest or a take this short counts as nothing.
constexpr double NOTHING = 0.05;
// Tolerance of every fit test and of the sentence-cut scan.
constexpr double FIT_TOL = 1e-6;
// The sentence at a shot's start is read this long after it.
constexpr double START_READ = 0.1;
constexpr double CUT_SCAN_STEP = 0.5;
constexpr double CUT_WALK_BACK = 0.25;
// The sentence of a shot is read within its first this many seconds, and probed at these shares of them.
constexpr double SENTENCE_WINDOW = 8.0;
constexpr double PROBE_EARLY = 0.2, PROBE_LATE = 0.8;
// The walk's modulus never falls below this.
constexpr double WALK_FLOOR = 0.001;

bool set(const std::optional<std::string>& k) {
    return k && !k->empty();
}

bool none_tag(const std::string& tag) {
    return tag.starts_with("none:");
}

bool holds(const std::vector<std::string>& list, const std::string& w) {
    return std::find(list.begin(), list.end(), w) != list.end();
}

bool has_path(const Pool& pool, const std::string& path) {
    return std::any_of(pool.begin(), pool.end(), [&](const PoolEntry& e) { return e.clip == path; });
}

Pool concat(Pool a, const Pool& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The sentence a shot plays under, by its place in the cut list; none without one.
const std::string* owner(const std::map<std::size_t, std::string>& m, std::size_t k) {
    const auto it = m.find(k);
    return it == m.end() ? nullptr : &it->second;
}

// Where a clip plays from when `offset` is where its last play started: the mirror of it inside the clip,
// else its middle, else where the last play ended.
double other_start(double offset, double dur, double want) {
    const double room = std::max(dur - want, 0.0);
    for (const double o : {room - offset, room / 2.0})
        if (o >= 0.0 && std::abs(o - offset) >= NOTHING) return o;
    return offset + want < dur - NOTHING ? offset + want : offset;
}

const Pool NO_POOL;

}  // namespace

Plan::Plan(const std::map<CardIndex, Pool>& cpool, const ZonePools& tpool, const Pool& allclips,
           std::function<std::string(double)> zone_at, PlanOptions options)
    : cpool_(cpool),
      tpool_(tpool),
      allclips_(allclips),
      zone_at_(std::move(zone_at)),
      opt_(std::move(options)),
      anyclips_(opt_.anyclips ? *opt_.anyclips : allclips) {
    auto each = [&](auto&& f) {
        for (const auto& [_, pool] : cpool_)
            for (const PoolEntry& e : pool) f(e);
        for (const auto& [_, pool] : tpool_)
            for (const PoolEntry& e : pool) f(e);
        for (const PoolEntry& e : allclips_) f(e);
    };
    auto grade = [&](const PoolEntry& e) {
        dur_of_[e.clip] = e.duration;
        fit_of_[e.clip] = detail::grade_of(e);
    };
    each(grade);
    for (const PoolEntry& e : anyclips_) grade(e);
    each([&](const PoolEntry& e) {
        if (e.clip.empty()) return;
        if (all_at_.emplace(_norm_path(e.clip), all_.size()).second) all_.push_back(e);
    });
    // A clip fetched for a sentence may serve that sentence whichever card is on screen.
    for (const PoolEntry& e : all_) {
        if (e.fields <= 6) continue;
        for (const std::string& key : e.sentences) {
            Pool& list = by_sentence_[key];
            if (!has_path(list, e.clip)) list.push_back(e);
        }
    }
    const Picks& picks = opt_.picks ? *opt_.picks : _picks();
    for (const auto& [key, paths] : picks) {
        Pool list;
        for (const std::string& p : paths)
            if (const auto it = all_at_.find(_norm_path(p)); it != all_at_.end())
                list.push_back(all_[it->second]);
        if (list.empty()) continue;
        auto& rank = pick_rank_[key];
        for (std::size_t i = 0; i < list.size(); ++i) rank.emplace(list[i].clip, static_cast<int>(i));
        by_sentence_[key] = std::move(list);
    }
    if (opt_.sentence_at) order_ = opt_.sentence_at->order;
    for (std::size_t i = 0; i < order_.size(); ++i) {
        if (i > 0) prev_of_[order_[i]] = order_[i - 1];
        if (i + 1 < order_.size()) next_of_[order_[i]] = order_[i + 1];
        at_[order_[i]] = i;
    }
    for (const auto& [_, rank] : pick_rank_)
        for (const auto& [path, place] : rank) picked_any_.insert(path);
    // For each sentence, how many of those after it are about each subject: a clip of one of them is kept for
    // them while the pool's plays of that subject do not outnumber them.
    if (opt_.subjects && opt_.shown_of) {
        std::map<std::string, int> after;
        for (std::size_t i = order_.size(); i-- > 0;) {
            left_[order_[i]] = after;
            if (const auto it = opt_.subjects->about.find(order_[i]); it != opt_.subjects->about.end())
                for (const std::string& w : it->second) ++after[w];
        }
        for (const PoolEntry& e : all_)
            if (_rank(e) == 0)
                for (const std::string& w : opt_.shown_of(e.clip)) {
                    pooled_.insert(w);
                    clips_of_[w].push_back(e.clip);
                }
    }
}

bool Plan::fits(const std::string& clip, double end) const {
    const auto it = dur_of_.find(clip);
    return end <= (it == dur_of_.end() ? 0.0 : it->second) + FIT_TOL;
}

const Pool& Plan::indexed(const std::optional<std::string>& key) const {
    if (!key) return NO_POOL;
    const auto it = by_sentence_.find(*key);
    return it == by_sentence_.end() ? NO_POOL : it->second;
}

bool Plan::has_picks(const std::string& key) const {
    const auto it = pick_rank_.find(key);
    return it != pick_rank_.end() && !it->second.empty();
}

std::pair<Pool, std::string> Plan::span_pool(MaybeCard s, const std::string& zone) const {
    Pool zone_pool;
    for (const auto& [name, pool] : tpool_)
        if (name == zone) {
            zone_pool = pool;
            break;
        }
    const PoolSplit z = _split(zone_pool);
    if (s) {
        const std::string n = std::to_string(*s);
        const auto own = cpool_.find(*s);
        const PoolSplit o = _split(own == cpool_.end() ? Pool{} : own->second);
        if (!o.clean.empty()) return {o.clean, "creature:" + n};
        if (!o.unmeasured.empty()) return {o.unmeasured, "creature:" + n};
        if (!z.clean.empty()) return {z.clean, "zone:" + zone + ":for:" + n};
        if (!o.refused.empty()) return {o.refused, "creature:" + n + ":weak"};
        if (Pool rest = concat(z.unmeasured, z.refused); !rest.empty())
            return {rest, "zone:" + zone + ":for:" + n};
        if (!anyclips_.empty()) return {anyclips_, "any:for:" + n};
        return {{}, "none:for:" + n};
    }
    if (!z.clean.empty()) return {z.clean, "zone:" + zone};
    if (!z.unmeasured.empty()) return {z.unmeasured, "zone:" + zone};
    if (!anyclips_.empty()) return {anyclips_, "any:for:zone:" + zone};
    if (!z.refused.empty()) return {z.refused, "zone:" + zone + ":weak"};
    return {{}, "none:for:zone:" + zone};
}

Segment Plan::row(const std::string& clip, double off, double length, const std::string& tag, MaybeCard s,
                  const std::string& word, const std::optional<std::string>& pas) const {
    Segment seg = detail::graded_shot(fit_of_, clip, off, length, tag,
                                      !s            ? "scene"
                                      : opt_.cls_of ? opt_.cls_of(*s)
                                                    : "");
    seg.word = word;
    seg.pas = pas;
    return seg;
}

const Pool& Plan::reach_of(const std::optional<std::string>& sent) {
    if (!set(sent) || !at_.count(*sent) || has_picks(*sent)) return NO_POOL;
    if (const auto it = reach_.find(*sent); it != reach_.end()) return it->second;
    const long long i = static_cast<long long>(at_.at(*sent)), n = static_cast<long long>(order_.size());
    Pool got;
    // Distance 1 is the neighbours' own group.
    for (int d = 2; d <= PICK_REACH && got.empty(); ++d)
        for (const long long j : {i - d, i + d}) {
            if (j < 0 || j >= n || !has_picks(order_[j])) continue;
            for (const PoolEntry& e : indexed(order_[j]))
                if (!has_path(got, e.clip)) got.push_back(e);
        }
    return reach_.emplace(*sent, std::move(got)).first->second;
}

double Plan::group(const PoolEntry& cl, const std::optional<std::string>& sent,
                   const std::optional<std::string>& prev, long long here) {
    auto picked_for = [&](const std::optional<std::string>& key) {
        if (!set(key)) return false;
        const auto it = pick_rank_.find(*key);
        return it != pick_rank_.end() && it->second.count(cl.clip);
    };
    if (picked_for(sent)) return 0;
    std::optional<std::string> next;
    if (set(sent))
        if (const auto it = next_of_.find(*sent); it != next_of_.end()) next = it->second;
    if (picked_for(prev) || picked_for(next)) return 1;
    if (set(sent) && has_path(reach_of(sent), cl.clip)) return 1.5;
    if (!picked_any_.empty() && !picked_any_.count(cl.clip)) return 5;
    if (set(sent) && cl.fields > 6 && holds(cl.sentences, *sent)) return 2;
    if (set(prev) && cl.fields > 6 && holds(cl.sentences, *prev)) return 2.5;
    if (cl.fields > 5 && std::find(cl.chunks.begin(), cl.chunks.end(), here) != cl.chunks.end()) return 3;
    return 4;
}

std::vector<std::string> Plan::named_in(const std::optional<std::string>& sent) const {
    std::vector<std::string> out;
    if (!opt_.subjects || !opt_.shown_of) return out;
    auto add = [&](const std::string& key) {
        if (const auto it = opt_.subjects->about.find(key); it != opt_.subjects->about.end())
            for (const std::string& w : it->second)
                if (std::find(out.begin(), out.end(), w) == out.end()) out.push_back(w);
    };
    if (set(sent)) add(*sent);
    // A shot that begins in one sentence and ends in another shows what either is about: the other's
    // subjects join when the pool has no clip of its own sentence's that can play next (the one just played
    // can, from another point).
    const std::set<std::string> own(out.begin(), out.end());
    if (std::none_of(out.begin(), out.end(), [&](const std::string& w) { return pooled_.count(w) != 0; }) ||
        std::none_of(all_.begin(), all_.end(), [&](const PoolEntry& e) { return fresh_of(e, own); }))
        for (const std::string& h : heard)
            if (!h.empty()) add(h);
    return out;
}

std::set<std::string> Plan::named_by(const std::optional<std::string>& sent) const {
    if (!opt_.subjects || !opt_.shown_of || !set(sent)) return {};
    const auto it = opt_.subjects->named.find(*sent);
    return it == opt_.subjects->named.end() ? std::set<std::string>{}
                                            : std::set<std::string>(it->second.begin(), it->second.end());
}

int Plan::shows(const std::string& clip, const std::set<std::string>& named) const {
    const std::vector<std::string> shown = opt_.shown_of(clip);
    if (std::any_of(shown.begin(), shown.end(), [&](const std::string& w) { return named.count(w) != 0; }))
        return 1;
    return shown.empty() ? -1 : 0;
}

bool Plan::kept_back(const std::string& clip, const std::set<std::string>& named,
                     const std::optional<std::string>& sent) const {
    if (!set(sent)) return false;
    const auto left = left_.find(*sent);
    if (left == left_.end()) return false;
    for (const std::string& w : opt_.shown_of(clip)) {
        if (named.count(w)) return false;
        const auto n = left->second.find(w);
        // Only a subject that clean clips show has plays to count (a clip of the judge's second rank may
        // show one that none of them does).
        const auto clips = clips_of_.find(w);
        if (n == left->second.end() || clips == clips_of_.end()) continue;
        int plays = 0;
        for (const std::string& c : clips->second) {
            const auto u = used.find(c);
            plays += REPEAT_CAP - std::min(REPEAT_CAP, u == used.end() ? 0 : u->second);
        }
        if (plays <= n->second) return true;
    }
    return false;
}

bool Plan::fresh_of(const PoolEntry& e, const std::set<std::string>& named) const {
    const auto u = used.find(e.clip);
    return (u == used.end() || u->second < REPEAT_CAP) && shows(e.clip, named) == 1;
}

bool Plan::ready_of(const PoolEntry& e, const std::set<std::string>& named, double want) const {
    if (!fresh_of(e, named)) return false;
    // The clip just played plays again only from another point, which a clip no longer than the shot lacks.
    return !(last && _norm_path(e.clip) == _norm_path(*last)) || e.duration - want >= NOTHING;
}

std::optional<Take> Plan::take(const Pool& pool, double want, long long here,
                               const std::optional<std::string>& sent,
                               const std::optional<std::string>& prev) {
    struct Cand {
        const PoolEntry* e;
        double g;
        int rank, plays;
        std::size_t index;
        int other =
            1;  // 0 shows what the sentence is about, 1 the place or nothing is named, 2 another subject
        std::size_t first = 0;  // the place in the sentence of the first subject it shows
        bool kept = false;      // it is kept for its own subject's sentences still to come
        int mention = 1;        // 0: under a sentence about nothing one can film, it shows a thing it names
    };
    std::vector<Cand> all;
    for (std::size_t i = 0; i < pool.size(); ++i) {
        const PoolEntry& e = pool[i];
        const double g = group(e, sent, prev, here);
        const auto u = used.find(e.clip);
        const int plays = u == used.end() ? 0 : u->second;
        // A pick ranks with the clean clips only while it is under the repeat cap: past it, its own grade
        // ranks it, so the clips of the pool can follow it instead of one pick filling every span.
        all.push_back({&e, g, g <= 1.5 && plays < REPEAT_CAP ? 0 : _rank(e), plays, i});
    }
    // Under a sentence about a subject, a clip of it plays first, the first named first; then the place;
    // another subject's clip last (a card's folder may hold two creatures).
    const std::vector<std::string> about = named_in(sent);
    const std::set<std::string> named(about.begin(), about.end());
    for (Cand& c : all) c.kept = kept_back(c.e->clip, named, sent);
    if (!named.empty())
        for (Cand& c : all) {
            const int s = shows(c.e->clip, named);
            c.other = s == 1 ? 0 : s == 0 ? 2 : 1;
            if (s == 1)
                for (std::size_t k = 0; k < about.size(); ++k)
                    if (shows(c.e->clip, {about[k]}) == 1) {
                        c.first = k;
                        break;
                    }
        }
    else if (const std::set<std::string> mentioned = named_by(sent); !mentioned.empty())
        for (Cand& c : all) c.mention = shows(c.e->clip, mentioned) == 1 ? 0 : 1;
    std::vector<Cand> cands;
    if (!all.empty()) {
        const int top = std::min_element(all.begin(), all.end(), [](const Cand& a, const Cand& b) {
                            return a.rank < b.rank;
                        })->rank;
        for (const Cand& c : all)
            if (c.rank == top) cands.push_back(c);
    }
    // A clip of what the sentence is about under the repeat cap, then anything else.
    auto fresh = [&](const Cand& c) { return c.other == 0 && c.plays < REPEAT_CAP; };
    auto standing = [&](const Cand& c) { return named.empty() ? 0 : !fresh(c) ? 2 : 0; };
    // The clip just played gives way; only a clip of what the sentence is about with none as good beside it
    // plays again, from another point.
    if (cands.size() >= 2 && last) {
        const auto was =
            std::find_if(cands.begin(), cands.end(), [&](const Cand& c) { return c.e->clip == *last; });
        const bool best = !named.empty() && was != cands.end() && fresh(*was) &&
                          std::none_of(cands.begin(), cands.end(), [&](const Cand& c) {
                              return c.e->clip != *last && standing(c) <= standing(*was);
                          });
        if (!best) std::erase_if(cands, [&](const Cand& c) { return c.e->clip == *last; });
    }
    auto place = [&](const Cand& c) {
        if (c.g != 0) return 0;
        return pick_rank_.at(*sent).at(c.e->clip);
    };
    // A clip of what the sentence is about under the repeat cap plays first, whichever group it is in;
    // past the cap it is played again (from further inside) before another subject's clip. With nothing
    // named the repeat cap comes first, then a clip of a thing the sentence names, then the group, as always.
    // A clip kept for its own subject's sentences to come plays only when nothing else can.
    auto band = [](double g) { return g < 3 ? g : g < 5 ? 3.0 : 5.0; };
    auto key = [&](const Cand& c) {
        const bool capped = c.plays >= REPEAT_CAP;
        return std::make_tuple(!named.empty() && !fresh(c), c.kept, capped && c.other != 0,
                               named.empty() && !capped ? c.mention : 1, band(c.g), c.other, c.mention,
                               c.first, capped, c.g, place(c), c.plays, c.index);
    };
    std::stable_sort(cands.begin(), cands.end(),
                     [&](const Cand& a, const Cand& b) { return key(a) < key(b); });

    chosen_word.clear();
    chosen_pas.reset();
    chosen_own.reset();
    std::optional<Take> best;
    for (const Cand& c : cands) {
        const std::string& p = c.e->clip;
        const double dur = c.e->duration;
        chosen_word = c.g == 0 ? "pick" : c.g <= 1.5 ? "near" : "";
        chosen_pas = c.g <= 3 ? "passage" : "";
        chosen_own = set(sent) && (c.g == 0 || c.g == 2) ? sent : std::nullopt;
        // A clip played again starts further inside itself, and never where its last play started.
        double offset = dur > want ? std::fmod(c.plays * want, std::max(dur - want, WALK_FLOOR)) : 0.0;
        if (const auto lo = last_off_.find(p);
            lo != last_off_.end() && std::abs(lo->second - offset) < NOTHING) {
            offset = other_start(offset, dur, want);
            // The clip just played, with no other point to start from, would show the same picture twice.
            if (last && p == *last && cands.size() >= 2 && std::abs(lo->second - offset) < NOTHING) continue;
        }
        const double avail = dur - offset;
        if (avail >= want) return Take{p, offset, want};
        // A clip tied to this sentence, or one of what it is about, plays to its end; the plan fills the
        // rest.
        const bool about_it = !named.empty() && c.other == 0 && c.plays < REPEAT_CAP;
        if ((c.g <= 3 || about_it) && avail >= MIN_SHOT_SWITCH) return Take{p, offset, avail};
        if (!best || avail > best->length) best = Take{p, offset, avail};
    }
    if (!best) return std::nullopt;
    // With no span to carry into, leave the rest one whole shortest shot.
    const double short_by = want - best->length;
    if (!carry_ok && want >= 2 * MIN_SHOT && short_by > NOTHING && short_by < MIN_SHOT)
        best->length = want - MIN_SHOT;
    return best;
}

Plan::Bounds Plan::cut_points(const std::vector<TrackPoint>& track, double total) {
    std::vector<std::pair<double, MaybeCard>> bounds = {
        {0.0, track.empty() ? std::nullopt : track.front().card}};
    for (const TrackPoint& p : track) {
        const auto [st, cs] = bounds.back();
        const bool change = p.card != cs;
        const double floor = change ? MIN_SHOT_SWITCH : MIN_SHOT;
        double want = std::max(p.time - p.lead, 0.0);
        if (want - st < floor) {
            if (!change) continue;
            want = st + floor;
        }
        if (change || want - st >= TARGET_SHOT) bounds.emplace_back(std::min(want, total), p.card);
    }
    return bounds;
}

std::vector<Plan::Span> Plan::subject_spans(const Bounds& bounds, double total) {
    std::vector<Span> spans;
    for (std::size_t k = 0; k < bounds.size(); ++k) {
        const auto [st, s] = bounds[k];
        const double end = k + 1 < bounds.size() ? bounds[k + 1].first : total;
        if (end - st <= NOTHING) continue;
        const int n = std::max(1, static_cast<int>(std::ceil((end - st) / MAX_SHOT)));
        const double step = (end - st) / n;
        for (int j = 0; j < n; ++j) spans.push_back({st + j * step, step, s});
    }
    return spans;
}

Plan::Filled Plan::fill_spans(const std::vector<Span>& spans) {
    const SentenceTiming* timing = opt_.sentence_at;
    auto at = [&](double t) -> std::optional<std::string> { return timing->at(t); };
    CutList segs;
    std::map<std::size_t, std::string> own_of;
    double carry = 0.0;
    for (std::size_t si = 0; si < spans.size(); ++si) {
        const auto [st, step, s] = spans[si];
        const double want = step + carry;
        // The rest carried from the span before plays first: this span's shots start that much earlier.
        const double from = st - carry;
        carry = 0.0;
        carry_ok = si + 1 < spans.size();
        const auto [pool, tag] = span_pool(s, zone_at_(st));
        double rem = want;
        int took = 0;
        double longest = 0.0;
        for (const PoolEntry& e : pool) longest = std::max(longest, e.duration);
        const long long here = opt_.chunk_at ? opt_.chunk_at(from + want / 2.0) : 0;
        while (rem > NOTHING) {
            // A rest too short for a shot of its own goes to the next span.
            if (carry_ok && took != 0 && rem < MIN_SHOT) {
                carry = rem;
                rem = 0.0;
                break;
            }
            double take_len = rem;
            const double t0 = from + (want - rem);
            if (timing && !by_sentence_.empty() && rem >= 2 * MIN_SHOT) {
                const auto s0 = at(t0 + START_READ);
                for (int k = 0;; ++k) {
                    const double t = t0 + MIN_SHOT + CUT_SCAN_STEP * k;
                    if (t > t0 + rem - MIN_SHOT + FIT_TOL) break;
                    const auto h = at(t);
                    if (!set(h) || h == s0 || indexed(h).empty()) continue;
                    // Walk back to the start of the new sentence.
                    double b = t;
                    while (b - CUT_WALK_BACK >= t0 + MIN_SHOT - FIT_TOL && at(b - CUT_WALK_BACK) == h)
                        b -= CUT_WALK_BACK;
                    take_len = b - t0;
                    break;
                }
            }
            // The sentence is read within the shot this can become: no longer than the span's longest clip,
            // or a span of short clips would read the sentence after its shot has ended.
            const double w = std::min({take_len, SENTENCE_WINDOW, longest > NOTHING ? longest : take_len});
            std::optional<std::string> sent;
            heard.clear();
            if (timing) {
                sent = at(t0 + w / 2.0);
                // Heard as the shot list hears a cue: running more than the subtitle lead into the shot.
                heard = timing->keys_heard(t0 + SRT_LEAD, t0 + std::max(w - SRT_LEAD, SRT_LEAD + NOTHING));
            }
            if (set(sent) && indexed(sent).empty()) {
                for (const double t : {t0 + PROBE_EARLY * w, t0 + PROBE_LATE * w}) {
                    const auto h = at(t);
                    if (set(h) && h != sent && !indexed(h).empty()) {
                        sent = h;
                        break;
                    }
                }
            }
            // The clips of the sentence, its neighbours and the nearest picks may play under any subject,
            // but under a card that has clips of its own only the sentence's own picks and fetches (and the
            // card's own clips) join: a pick made for another sentence shows that sentence's subject.
            const Pool* own = nullptr;
            if (s)
                if (const auto it = cpool_.find(*s); it != cpool_.end() && !it->second.empty()) own = &it->second;
            Pool extra;
            auto add = [&](const Pool& from, bool anyone) {
                for (const PoolEntry& e : from)
                    if (!has_path(pool, e.clip) && !has_path(extra, e.clip) &&
                        (anyone || own == nullptr || has_path(*own, e.clip)))
                        extra.push_back(e);
            };
            std::optional<std::string> prev;
            if (set(sent)) {
                add(indexed(sent), true);
                if (const auto it = prev_of_.find(*sent); it != prev_of_.end()) {
                    prev = it->second;
                    add(indexed(it->second), false);
                }
                if (const auto it = next_of_.find(*sent); it != next_of_.end()) add(indexed(it->second), false);
            }
            add(reach_of(sent), false);
            // What the sentence is about is shown from another folder when nothing here shows it under the
            // repeat cap; when no folder does, the place's clips join, to play before another subject's.
            const std::vector<std::string> about = named_in(sent);
            const std::set<std::string> named(about.begin(), about.end());
            if (!named.empty()) widen(extra, pool, named, zone_at_(from + want / 2.0), take_len);
            // Under words about nothing one can film, a clip of a thing they name comes from another folder
            // when nothing here shows it ("the snow falls over the roofs and the silent mill").
            else if (const std::set<std::string> mentioned = named_by(sent); !mentioned.empty())
                widen(extra, pool, mentioned, zone_at_(from + want / 2.0), take_len, false);
            // Where every clip here is kept for its own subject's sentences to come, the place's clips join.
            if (opt_.subjects && opt_.shown_of &&
                std::all_of(pool.begin(), pool.end(), [&](const PoolEntry& e) { return kept_back(e.clip, named, sent); }) &&
                std::all_of(extra.begin(), extra.end(), [&](const PoolEntry& e) { return kept_back(e.clip, named, sent); }))
                join_place(extra, pool, named, zone_at_(from + want / 2.0));
            const Pool cands = concat(pool, extra);
            if (cands.empty()) break;
            const auto got = take(cands, take_len, here, sent, prev);
            if (!got || got->length <= NOTHING) break;
            ++used[got->clip];
            last_off_[got->clip] = got->offset;
            if (got->length >= MIN_SHOT_SWITCH || !last) last = got->clip;
            if (chosen_own) own_of[segs.size()] = *chosen_own;
            segs.push_back(row(got->clip, got->offset, got->length, tag, s, chosen_word, chosen_pas));
            rem -= got->length;
            ++took;
        }

        // A sliver too short to serve still belongs to the film: dropped, every later shot would start that
        // much ahead of the words it was chosen for.
        if (carry_ok && rem > 0.0 && rem <= NOTHING) {
            carry = rem;
            rem = 0.0;
        }
        // 5. What nothing served.
        serve_rest(segs, rem, pool, tag, s);
    }
    return {std::move(segs), std::move(own_of)};
}

void Plan::widen(Pool& extra, const Pool& pool, const std::set<std::string>& named, const std::string& zone,
                 double want, bool place) const {
    auto join = [&](const PoolEntry& e) {
        if (!has_path(pool, e.clip) && !has_path(extra, e.clip)) extra.push_back(e);
    };
    auto here = [&](const std::set<std::string>& of) {
        auto ready = [&](const PoolEntry& e) { return ready_of(e, of, want); };
        return std::any_of(pool.begin(), pool.end(), ready) || std::any_of(extra.begin(), extra.end(), ready);
    };
    // The clean clips of `of` from every folder that can play now.
    auto fetch = [&](const std::set<std::string>& of) {
        bool found = false;
        for (const PoolEntry& e : all_)
            if (_rank(e) == 0 && ready_of(e, of, want)) {
                join(e);
                found = true;
            }
        return found;
    };
    if (here(named) || fetch(named) || !place) return;
    // Nothing of it can play now: the place joins, to play before another subject's clip.
    join_place(extra, pool, named, zone);
}

void Plan::join_place(Pool& extra, const Pool& pool, const std::set<std::string>& named,
                      const std::string& zone) const {
    for (const auto& [name, zpool] : tpool_)
        if (name == zone)
            for (const PoolEntry& e : zpool) {
                const auto u = used.find(e.clip);
                if (_rank(e) == 0 && (u == used.end() || u->second < REPEAT_CAP) && shows(e.clip, named) != 0 &&
                    !has_path(pool, e.clip) && !has_path(extra, e.clip))
                    extra.push_back(e);
            }
}

// 5. What nothing served.
void Plan::serve_rest(CutList& segs, double rem, const Pool& pool, const std::string& tag, MaybeCard s) {
    if (rem > NOTHING && !segs.empty()) {
        const Segment l = segs.back();
        if (!pool.empty()) {
            if (fits(l.clip, l.offset + l.length + rem)) {
                segs.back().length = l.length + rem;
                rem = 0.0;
            }
        } else if (fits(l.clip, l.offset + l.length + rem)) {
            segs.push_back(row(l.clip, l.offset + l.length, rem, tag, s));
            rem = 0.0;
        } else if (const double d = std::min(rem, dur_of_[l.clip]); d > NOTHING) {
            segs.push_back(row(l.clip, 0.0, d, tag, s));
            rem -= d;
        }
    }
    // The film is its shots back to back: time left uncovered would pull every later shot ahead of its
    // words and cut the narration's end. The last clip plays again from its start; with none yet, the
    // best-ranked clip there is.
    if (rem > NOTHING) {
        std::string clip;
        if (!segs.empty())
            clip = segs.back().clip;
        else if (!allclips_.empty())
            clip =
                std::min_element(allclips_.begin(), allclips_.end(),
                                 [](const PoolEntry& a, const PoolEntry& b) { return _rank(a) < _rank(b); })
                    ->clip;
        const double len = clip.empty() ? 0.0 : dur_of_[clip];
        if (len > NOTHING)
            while (rem > NOTHING) {
                const double d = std::min(rem, len);
                segs.push_back(row(clip, 0.0, d, tag, s));
                rem -= d;
            }
    }
}

// 6. The shots of one sentence joined.
void Plan::join_sentence_shots(CutList& segs, std::map<std::size_t, std::string>& own_of) const {
    if (!own_of.empty()) {
        CutList merged;
        std::map<std::size_t, std::string> own2;
        for (std::size_t k = 0; k < segs.size(); ++k) {
            const Segment& seg = segs[k];
            const std::string* mine = owner(own_of, k);
            if (!merged.empty() && mine) {
                Segment& m = merged.back();
                const std::string* theirs = owner(own2, merged.size() - 1);
                if (theirs && *theirs == *mine && (seg.length < MIN_SHOT || m.length < MIN_SHOT) &&
                    seg.length + m.length <= MAX_SHOT && fits(m.clip, m.offset + m.length + seg.length)) {
                    m.length += seg.length;
                    continue;
                }
            }
            merged.push_back(seg);
            if (mine) own2[merged.size() - 1] = *mine;
        }
        segs = std::move(merged);
        own_of = std::move(own2);
    }
}

// 7. A sentence's short shot brought up to the shortest shot by a neighbour without a sentence.
void Plan::lend_to_short_shots(CutList& segs, const std::map<std::size_t, std::string>& own_of) const {
    if (!own_of.empty()) {
        for (std::size_t k = 0; k < segs.size(); ++k) {
            Segment& seg = segs[k];
            if (!owner(own_of, k) || seg.length >= MIN_SHOT || none_tag(seg.tag)) continue;
            const double need = MIN_SHOT - seg.length;
            if (!fits(seg.clip, seg.offset + seg.length + need)) continue;
            auto can_give = [&](std::size_t j) {
                return !owner(own_of, j) && segs[j].length - need >= MIN_SHOT && !none_tag(segs[j].tag);
            };
            if (k + 1 < segs.size() && can_give(k + 1)) {
                segs[k + 1].offset += need;
                segs[k + 1].length -= need;
                seg.length += need;
            } else if (k > 0 && can_give(k - 1)) {
                segs[k - 1].length -= need;
                seg.length += need;
            }
        }
    }
}

// 8. Short shots absorbed by their neighbours.
CutList Plan::absorb_short_shots(const CutList& segs) const {
    CutList out;
    std::optional<Segment> pending;
    for (Segment seg : segs) {
        if (pending) {
            const double need = pending->length;
            if (seg.offset >= need) {
                seg.offset -= need;
                seg.length += need;
            } else if (fits(seg.clip, seg.offset + seg.length + need)) {
                seg.length += need;
            } else if (out.size() >= 2 &&
                       fits(out[out.size() - 2].clip,
                            out[out.size() - 2].offset + out[out.size() - 2].length + need) &&
                       !none_tag(out[out.size() - 2].tag)) {
                out[out.size() - 2].length += need;
            } else {
                out.push_back(*pending);
            }
            pending.reset();
        }
        if (!out.empty() && seg.length < MIN_SHOT && !none_tag(seg.tag)) {
            Segment& prev = out.back();
            if (fits(prev.clip, prev.offset + prev.length + seg.length)) {
                prev.length += seg.length;
                continue;
            }
            if (seg.length < MIN_SHOT_SWITCH) {
                pending = seg;
                continue;
            }
        }
        out.push_back(seg);
    }
    if (pending) out.push_back(*pending);
    return out;
}

CutList Plan::run(const std::vector<TrackPoint>& track, double total) {
    // 1. Cut points.
    const Bounds bounds = cut_points(track, total);

    // 2. Subject spans of at most MAX_SHOT.
    const std::vector<Span> spans = subject_spans(bounds, total);

    // 4. Filling the spans.
    auto [segs, own_of] = fill_spans(spans);

    // 6. The shots of one sentence joined.
    join_sentence_shots(segs, own_of);

    // 7. A sentence's short shot brought up to the shortest shot by a neighbour without a sentence.
    lend_to_short_shots(segs, own_of);

    // 8. Short shots absorbed by their neighbours.
    return absorb_short_shots(segs);
}

CutList plan_from_cues(const std::vector<TrackPoint>& track, double total,
                       const std::map<CardIndex, Pool>& cpool, const ZonePools& tpool, const Pool& allclips,
                       std::function<std::string(double)> zone_at, PlanOptions options) {
    Plan plan(cpool, tpool, allclips, std::move(zone_at), std::move(options));
    return plan.run(track, total);
}

}  // namespace montager
