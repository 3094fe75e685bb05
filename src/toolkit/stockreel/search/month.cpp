/*
 * Stands a library down once its monthly searches are spent and remembers that across runs.
 * _month_out puts the family into MONTH_OUT and SRC_OFF and writes the renewal time to the month
 * file; _month_load reads that file and replays the entries that still hold through _month_out
 * without saving them again. MONTH_LOCK guards the list and the file's rewrite. The keys must
 * already be in the state when _month_load runs, because entries are matched by key mark.
 */
#include "toolkit/stockreel/search/month.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>

#include <fmt/printf.h>

#include "common/clock.h"
#include "common/fs.h"
#include "common/hash.h"
#include "common/json.h"
#include "common/text.h"
#include "toolkit/stockreel/search/pacing.h"
#include "toolkit/stockreel/core/state.h"

namespace stockreel {
namespace {

namespace fs = std::filesystem;
using kv::json::Json;

constexpr std::size_t MARK_DIGITS = 12;
constexpr const char* LATER = "a later date";
// Never the locale's: the line and the progress file read the same on every machine.
constexpr const char* WEEKDAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "pexels-photo" gives "pexels"; a name without a hyphen comes back whole, since substr accepts
// npos as its length.
std::string family_of(const std::string& name) {
    return name.substr(0, name.find('-'));
}

// The file's content as an object: empty when missing, unreadable, empty, false or not an object.
Json read_months() {
    auto parsed = kv::json::try_load(_month_file(), {kv::json::Bom::refuse});
    if (!parsed.ok() || !parsed.value.is_object()) return Json::object();
    return std::move(parsed.value);
}

}  // namespace

fs::path _month_file() {
    return _pace_file().parent_path() / "library_month.json";
}

// A family whose name does not start with "pexels" gets the mark of the Pixabay key.
std::string _key_mark(const std::string& fam) {
    const std::string& key = kv::text::startswith(fam, "pexels") ? state().PEXELS_KEY : state().PIXABAY_KEY;
    if (key.empty()) return "";
    return kv::hash::sha256_hex(key).substr(0, MARK_DIGITS);
}

void _month_load() {
    auto parsed = kv::json::try_load(_month_file(), {kv::json::Bom::refuse});
    if (!parsed.ok() || !parsed.value.is_object()) return;
    const double now = kv::clock::now_seconds();
    for (auto it = parsed.value.begin(); it != parsed.value.end(); ++it) {
        const Json& v = *it;
        std::optional<double> until;
        std::string mark;
        // An entry is either an object with "until" and "key" or a bare time. A bare time has an
        // empty mark, so it matches only while the family's key is empty.
        if (v.is_object()) {
            if (auto u = v.find("until"); u != v.end()) until = _stored_number(*u);
            if (auto k = v.find("key"); k != v.end() && k->is_string()) mark = k->get<std::string>();
        } else {
            until = _stored_number(v);
        }
        if (!until) continue;
        // An entry that has run out or belongs to another key is skipped here but stays in the
        // file.
        if (*until > now && mark == _key_mark(it.key())) _month_out(it.key(), *until, false);
    }
}

void _month_out(const std::string& name, double until, bool save) {
    const std::string fam = family_of(name);
    State& s = state();
    std::lock_guard hold(s.MONTH_LOCK);
    // A repeat call for a family already listed just moves its renewal time; the line below is
    // printed on the first call.
    bool fresh = true;
    for (auto& [f, t] : s.MONTH_OUT)
        if (f == fam) {
            fresh = false;
            t = until;
        }
    if (fresh) s.MONTH_OUT.emplace_back(fam, until);
    s.SRC_OFF.set(fam);
    s.SRC_OFF.set(fam + "-photo");
    if (fresh) {
        // The other library is named as carrying on only when it has a key and is not stood down itself.
        const std::string other = fam == "pexels" ? "pixabay" : "pexels";
        const std::string& other_key = other == "pexels" ? s.PEXELS_KEY : s.PIXABAY_KEY;
        const bool carries = fam != "commons" && !other_key.empty() && !s.SRC_OFF.has(other);
        std::fputs(
            fmt::sprintf("   %s: this month's searches are used up - the library says until %s; it is not "
                         "asked again until then (this run and the next), %s\n",
                         fam, _month_day(until),
                         carries ? "the other library carries on" : "and no other library with a key carries on")
                .c_str(),
            stdout);
        std::fflush(stdout);
    }
    if (!save) return;
    try {
        // Read again before writing so the other families' entries survive. Content that is not an
        // object is replaced by this one entry.
        Json months = read_months();
        months[fam] = Json{{"until", until}, {"key", _key_mark(fam)}};
        // Replaced whole: a torn write would read as empty and every run on the machine would forget the
        // month.
        kv::fs::AtomicWriteOptions o;
        o.make_parents = true;
        kv::fs::atomic_write(_month_file(), kv::json::dumps(months), o);
    } catch (...) {
        // The family stays off for this run.
    }
}

std::string _month_day(double until) {
    // A coarse bound, roughly the years -248 to 14645, that keeps the cast to time_t in range and
    // turns away NaN and infinity. The exact limit of years 1 to 9999 is checked after the
    // conversion.
    if (!std::isfinite(until) || until > 4e11 || until < -7e10) return LATER;
    const std::time_t t = static_cast<std::time_t>(std::floor(until));
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr) return LATER;
    const int year = tm.tm_year + 1900;
    if (year < 1 || year > 9999 || tm.tm_wday < 0 || tm.tm_wday > 6 || tm.tm_mon < 0 || tm.tm_mon > 11)
        return LATER;
    return fmt::sprintf("%s %02d %s %02d:%02d", WEEKDAYS[tm.tm_wday], tm.tm_mday, MONTHS[tm.tm_mon],
                        tm.tm_hour, tm.tm_min);
}

MonthOut month_out_now() {
    // The copy is made while the lock is held, so the caller can walk it while another thread adds
    // a family.
    std::lock_guard hold(state().MONTH_LOCK);
    return state().MONTH_OUT;
}

}  // namespace stockreel
