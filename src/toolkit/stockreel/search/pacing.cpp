/*
 * Keeps each paced library inside its calls per window, counted across runs. Before a request,
 * _pace drops the calls that have left the window, then records a new one, waits, or tells the
 * caller to skip. After a refusal, _pace_learn either lowers the family's limit or spaces its
 * calls out for a while, and _pace_forget takes a recorded call back. They share the PACING state
 * under PACE_LOCK, and _pace_save mirrors times and learned limits into pace.json. The helpers
 * _pace_load, _pace_limit and _pace_save take no lock themselves, so their caller must hold it.
 */
#include "toolkit/stockreel/search/pacing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <fmt/printf.h>

#include "common/clock.h"
#include "common/fs.h"
#include "common/json.h"
#include "common/text.h"
#include "toolkit/common/settings.h"
#include "toolkit/stockreel/core/services.h"
#include "toolkit/stockreel/core/settings.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/transport/transport.h"

namespace stockreel {
namespace {

namespace fs = std::filesystem;
using kv::json::Json;

constexpr double RECOVER_AFTER = 3600.0;   // a cut limit comes back one step an hour
constexpr double SAY_SHORT_EVERY = 300.0;  // short-wait and skip lines of one family
constexpr double WINDOW_PAD = 0.2;         // past the moment the oldest call leaves the window
// The shortest sleep between two checks, so a wait close to zero cannot turn the loop in _pace
// into a busy one.
constexpr double SLICE_LEAST = 0.05;
constexpr const char* STAGE = "footage";

const PaceLimit* limit_of(const std::string& fam) {
    for (const PaceLimit& p : PACE_LIMIT)
        if (p.family == fam) return &p;
    return nullptr;
}

// "" means the source belongs to no paced family, and the public functions then do nothing for it.
std::string family_of(const std::string& src) {
    for (const auto& [source, fam] : PACE_FAMILY)
        if (source == src) return std::string(fam);
    return "";
}

void say(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// One slice of a pacing wait: the picture judge's pause-aware wait, so the card can go to another program
// meanwhile; without a card to hand over (or that wait) it is the network layer's sleep.
void wait_slice(double seconds, const char* stage) {
    if (const auto& wait = services().judge_wait)
        wait(seconds, stage);
    else
        net_sleep(seconds);
}

// False for null, false, zero and an empty text, list or object.
bool truthy(const Json& v) {
    if (v.is_null()) return false;
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0.0;
    if (v.is_string()) return !v.get<std::string>().empty();
    return !v.empty();
}

// The file's content; none when it is missing or not JSON.
std::optional<Json> read_file(const fs::path& path) {
    auto parsed = kv::json::try_load(path, {kv::json::Bom::refuse});
    if (!parsed.ok()) return std::nullopt;
    return std::move(parsed.value);
}

// A limit that _pace_limit has raised carries no `v`, so the member is left out; _pace_load reads
// a missing one as 0.
Json learned_json(const Learned& l) {
    Json j = Json::object();
    j["limit"] = l.limit;
    j["at"] = l.at;
    if (l.v) j["v"] = *l.v;
    return j;
}

}  // namespace

// Takes the forms a time or count may have in the JSON files: a number, text such as "12.5", or a
// truth value as 1 or 0. Null, lists, objects and other text give none, which callers treat as
// unusable.
std::optional<double> _stored_number(const Json& v) {
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    if (v.is_number()) return v.get<double>();
    if (v.is_string())
        if (auto p = kv::text::parse_float(v.get<std::string>())) return *p;
    return std::nullopt;
}

// The record lives beside the settings file in use, so episodes under one settings file share one
// count: /work/show/config.json gives /work/show/.korvane/pace.json. An EPISODE_CONFIG that names
// no existing file is passed over, and without any settings file the home folder is used.
fs::path _pace_file() {
    std::vector<fs::path> candidates;
    const char* env = std::getenv("EPISODE_CONFIG");
    if (const std::string given = kv::text::strip(env ? env : ""); !given.empty())
        candidates.emplace_back(given);
    fs::path dir = state().EP_DIR;
    for (int i = 0; i < toolkit::settings::CONFIG_CLIMB && !dir.empty(); ++i) {
        candidates.push_back(dir / "config.json");
        candidates.push_back(dir / "episode.config.json");
        if (dir.parent_path() == dir) break;
        dir = dir.parent_path();
    }
    for (const fs::path& c : candidates)
        if (kv::fs::is_file(c)) {
            // Made absolute first, because a bare "config.json" has an empty parent path.
            std::error_code ec;
            const fs::path whole = fs::absolute(c, ec);
            return (ec ? c : whole).parent_path() / ".korvane" / "pace.json";
        }
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "") / ".korvane" / "pace.json";
}

void _pace_load(const std::string& fam, double window) {
    Pacing& p = state().PACING;
    // The family is marked as loaded before the file is read, so a missing or broken file is not
    // tried again in this run.
    if (!p.PACE_LOADED.insert(fam).second) return;
    const auto content = read_file(_pace_file());
    if (!content || !content->is_object()) return;
    const double now = kv::clock::now_seconds();
    if (auto it = content->find(fam); it != content->end() && truthy(*it)) {
        if (!it->is_array()) return;
        // Collected apart from the live list: one unreadable time abandons the load with nothing
        // half added.
        std::vector<double> loaded;
        for (const Json& e : *it) {
            const auto t = _stored_number(e);
            if (!t) return;
            if (now - *t < window) loaded.push_back(*t);
        }
        // Merged with what memory already holds, then sorted, because _pace takes the front as the
        // oldest call and trims from that end.
        std::vector<double>& times = p.PACE[fam];
        times.insert(times.end(), loaded.begin(), loaded.end());
        std::sort(times.begin(), times.end());
        times.erase(std::unique(times.begin(), times.end()), times.end());
    }
    const auto limits = content->find("limits");
    if (limits == content->end() || limits->is_null()) return;
    if (!limits->is_object()) return;
    const auto entry = limits->find(fam);
    if (entry == limits->end() || !entry->is_object()) return;
    const auto limit = entry->find("limit");
    if (limit == entry->end() || !truthy(*limit)) return;
    const auto v = entry->contains("v") ? _stored_number((*entry)["v"]) : std::optional<double>(0.0);
    const auto n = _stored_number(*limit);
    const auto at = entry->contains("at") ? _stored_number((*entry)["at"]) : std::optional<double>(0.0);
    // Checked before the casts below, since converting NaN or infinity to an integer is undefined.
    if (!v || !n || !at || !std::isfinite(*v) || !std::isfinite(*n)) return;
    // A limit stored under a lower learning version is dropped, and the family starts again from
    // its published limit.
    if (static_cast<long long>(*v) < PACE_LEARN_VERSION) return;
    p.PACE_LEARNED[fam] = Learned{static_cast<int>(*n), *at, static_cast<int>(*v)};
}

// Gives the limit to use now, with `limit` as the ceiling. A learned limit of 0 counts as none.
int _pace_limit(const std::string& fam, int limit) {
    Pacing& p = state().PACING;
    const auto it = p.PACE_LEARNED.find(fam);
    if (it == p.PACE_LEARNED.end()) return limit;
    int cur = it->second.limit ? it->second.limit : limit;
    const double now = kv::clock::now_seconds();
    // One step for each elapsed spell seen: with a ceiling of 200, a learned 40 becomes 51, and an
    // hour later 64. The +1 lets even a limit of 1 grow. Renewing the time makes the next step
    // wait its own hour, however long the pause before this one was. The raised value reaches the
    // file with the next save.
    if (cur < limit && now - it->second.at > RECOVER_AFTER) {
        cur = std::min(limit, static_cast<int>(cur * 1.25) + 1);
        it->second = Learned{cur, now, std::nullopt};
    }
    // The inner max keeps the upper bound at 1 or more, as std::clamp needs its bounds in order.
    return std::clamp(cur, 1, std::max(1, limit));
}

void _pace_save(const std::string& fam, double window) {
    try {
        Pacing& p = state().PACING;
        const fs::path path = _pace_file();
        // The file is read afresh so that the other families' times and limits are written back
        // along with this one's.
        Json content = read_file(path).value_or(Json::object());
        if (!content.is_object()) content = Json::object();
        const double now = kv::clock::now_seconds();
        Json times = Json::array();
        for (double t : p.PACE[fam])
            if (now - t < window) times.push_back(kv::text::round_half_even(t, 1));
        content[fam] = std::move(times);
        if (auto it = p.PACE_LEARNED.find(fam); it != p.PACE_LEARNED.end()) {
            if (!content.contains("limits")) content["limits"] = Json::object();
            if (!content["limits"].is_object()) return;
            content["limits"][fam] = learned_json(it->second);
        }
        kv::fs::AtomicWriteOptions o;
        o.make_parents = true;
        kv::fs::atomic_write(path, kv::json::dumps(content), o);
    } catch (...) {
        // The pacing goes on from memory; the old file stays as it was.
    }
}

// True means the call is already on record and the caller may send it. False is returned only for
// Pexels, when its wait is long and Pixabay can search in its place.
bool _pace(const std::string& src) {
    const std::string fam = family_of(src);
    const PaceLimit* pub = fam.empty() ? nullptr : limit_of(fam);
    if (pub == nullptr) return true;
    State& s = state();
    int limit = pub->limit;
    while (true) {
        double wait = 0.0;
        {
            // The lock covers one check and ends before the sleep, so other threads can pace their
            // own sources meanwhile. Everything is worked out again on the next turn, since they
            // may have taken the free place.
            std::lock_guard hold(s.PACE_LOCK);
            Pacing& p = s.PACING;
            _pace_load(fam, pub->window);
            limit = _pace_limit(fam, limit);
            const double now = kv::clock::now_seconds();
            std::vector<double>& times = p.PACE[fam];
            // The times run from oldest to newest, so everything before the first one inside the
            // window has expired.
            auto keep =
                std::find_if(times.begin(), times.end(), [&](double t) { return now - t < pub->window; });
            times.erase(times.begin(), keep);
            const std::string name = fmt::sprintf(std::string(pub->name), limit);
            if (static_cast<int>(times.size()) < limit) {
                const auto gap = p.PACE_GAP.find(fam);
                const double last = p.PACE_LAST.count(fam) ? p.PACE_LAST[fam] : 0.0;
                // There is room in the window, but after a burst refusal calls must also keep a
                // distance. With a gap of 5 s and the last call 2 s ago, the wait is 3 s.
                if (gap != p.PACE_GAP.end() && gap->second.until > now && now - last < gap->second.gap) {
                    wait = gap->second.gap - (now - last);
                } else {
                    // Recorded before the request goes out, so a thread checking next already
                    // counts it.
                    times.push_back(now);
                    p.PACE_LAST[fam] = now;
                    _pace_save(fam, pub->window);
                    return true;
                }
            } else {
                // The time until the oldest call expires. With a window of 3600 s and that call
                // 3000 s old, it is 600.2 s.
                wait = pub->window - (now - times.front()) + WINDOW_PAD;
                if (fam == "pexels" && wait > PACE_SKIP_OVER && !s.PIXABAY_KEY.empty() &&
                    !s.SRC_OFF.has("pixabay")) {
                    // A missing stamp is created as 0, so the first skip is announced. The minutes
                    // are rounded up past the whole part: 600.2 s is shown as 11 min.
                    if (now - p.PACE_SAID["pexels-skip"] > SAY_SHORT_EVERY) {
                        p.PACE_SAID["pexels-skip"] = now;
                        say(fmt::sprintf(
                            "   pacing: %s is spent - searching Pixabay alone for %d min, then Pexels "
                            "again (nothing is lost)",
                            name, static_cast<long long>(wait) / 60 + 1));
                    }
                    return false;
                }
                // Long and short waits keep separate stamps. A long line also renews the short
                // one, which keeps a short line from following at once, while a short line never
                // holds back a long one.
                const bool is_long = wait >= PACE_SAY_LONG;
                const double stamp =
                    is_long ? (p.PACE_LONG_SAID.count(fam) ? p.PACE_LONG_SAID[fam] : 0.0) : p.PACE_SAID[fam];
                if (now - stamp > (is_long ? PACE_SAY_EVERY : SAY_SHORT_EVERY)) {
                    p.PACE_SAID[fam] = now;
                    if (is_long) p.PACE_LONG_SAID[fam] = now;
                    const long long whole = static_cast<long long>(wait);
                    if (is_long) {
                        std::string until;
                        // The clock time is an extra; if it cannot be made, the line goes out
                        // without it.
                        try {
                            until = ", until " +
                                    kv::clock::stamp("%H:%M", kv::clock::from_seconds(now + wait)) + ",";
                        } catch (...) {
                            until.clear();
                        }
                        say(fmt::sprintf(
                            "   pacing: %s is spent - %d min %02d s to wait%s for the oldest to fall "
                            "out of the window (the library's rule, nothing is lost)",
                            name, whole / 60, whole % 60, until));
                    } else {
                        say(fmt::sprintf(
                            "   pacing: %s is spent - waiting %d s for the oldest to fall out of "
                            "the window (the library's rule, nothing is lost)",
                            name, whole));
                    }
                }
            }
        }
        // Sleeps at most PACE_SAY_LONG at a time, so a long wait is made of slices and the state
        // is checked again between them.
        wait_slice(std::clamp(wait, SLICE_LEAST, PACE_SAY_LONG), STAGE);
    }
}

// Takes the newest call off the record, which may be another thread's; for the limit the count
// matters, not whose call it was. PACE_LAST stays, so a burst gap still runs from that call.
void _pace_forget(const std::string& src) {
    const std::string fam = family_of(src);
    const PaceLimit* pub = fam.empty() ? nullptr : limit_of(fam);
    if (pub == nullptr) return;
    State& s = state();
    std::lock_guard hold(s.PACE_LOCK);
    std::vector<double>& times = s.PACING.PACE[fam];
    if (times.empty()) return;
    times.pop_back();
    _pace_save(fam, pub->window);
}

// Reads a refusal in one of two ways. If the window was nearly full, the library's real limit must
// be lower, and the learned limit is cut. Otherwise the calls came too fast, and they are spaced
// out for a while.
void _pace_learn(const std::string& src) {
    const std::string fam = family_of(src);
    const PaceLimit* pub = fam.empty() ? nullptr : limit_of(fam);
    if (pub == nullptr) return;
    State& s = state();
    std::string line;
    {
        std::lock_guard hold(s.PACE_LOCK);
        Pacing& p = s.PACING;
        const double now = kv::clock::now_seconds();
        const auto& times = p.PACE[fam];
        // Counted rather than taken from the list's size, because expired calls stay in it until
        // _pace next trims them.
        const int calls = static_cast<int>(
            std::count_if(times.begin(), times.end(), [&](double t) { return now - t < pub->window; }));
        const auto learned = p.PACE_LEARNED.find(fam);
        const int cur =
            learned != p.PACE_LEARNED.end() && learned->second.limit ? learned->second.limit : pub->limit;
        // A recovery step in _pace_limit renews this time too, so the spell without cuts can also
        // start from a raise.
        const double last_cut = learned != p.PACE_LEARNED.end() ? learned->second.at : 0.0;
        if (calls >= static_cast<int>(PACE_FULL_SHARE * cur) && now - last_cut > PACE_CUT_SPELL) {
            // One below the count that was refused, but never above the current limit nor below
            // PACE_FLOOR. With 180 calls on file of 200 and a lower floor, the new limit is 179;
            // with 210 on file it stays at 200.
            const int cut = std::max(PACE_FLOOR, std::min(cur, calls - 1));
            p.PACE_LEARNED[fam] = Learned{cut, now, PACE_LEARN_VERSION};
            _pace_save(fam, pub->window);
            line = fmt::sprintf(
                "%s: the library's hour is smaller than its page says (%d calls on file of %d) - "
                "pacing %d searches an hour from here (kept for the next run)",
                src, calls, cur, cut);
        } else {
            // The gap is held in memory and not saved, so it ends with the run if its spell has
            // not ended before.
            p.PACE_GAP[fam] = Gap{PACE_BURST_GAP, now + PACE_BURST_SPELL};
            line = fmt::sprintf(
                "%s: refused with %d of %d calls in the hour - a burst, not the hour: %.1f s between "
                "searches for the next %d min, the hour untouched",
                src, calls, cur, PACE_BURST_GAP, static_cast<int>(PACE_BURST_SPELL / 60));
        }
    }
    // Printed after the lock is released, so slow output does not hold up other threads.
    say("   " + line);
}

}  // namespace stockreel
