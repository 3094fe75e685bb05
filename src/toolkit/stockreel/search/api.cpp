#include "toolkit/stockreel/search/api.h"

#include <cmath>
#include <cstdio>

#include <fmt/printf.h>

#include "common/clock.h"
#include "common/text.h"
#include "toolkit/stockreel/transport/download.h"
#include "toolkit/stockreel/search/month.h"
#include "toolkit/stockreel/search/pacing.h"
#include "toolkit/stockreel/core/settings.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/search/stock_hosts.h"
// The no-duplicate registry is saved before every rate wait once the registry is part of the build.
#if __has_include("toolkit/stockreel/registry/registry.h")
#include "toolkit/stockreel/registry/registry.h"
#define STOCKREEL_HAS_REGISTRY 1
#endif

namespace stockreel {
namespace {

constexpr int ATTEMPTS = 5;
constexpr int STALL_AGAIN = 3;          // a stalled answer is asked again at once on the first three attempts
constexpr int OTHER_AGAIN = 2;          // another failure after a pause on the first two
constexpr double UNIX_TIME = 1e9;       // a reset above this is a Unix time, below it seconds
constexpr double RESET_BELOW = 3900.0;  // a usable reset hint lies strictly within this
constexpr double STRIKE_WAIT = 30.0;
constexpr double STRIKE_WAIT_MAX = 300.0;
constexpr std::size_t BODY_BYTES = 200;
constexpr std::int64_t BODY_CHARS = 150;
constexpr const char* RESET_HEADERS[] = {"X-Ratelimit-Reset", "X-RateLimit-Reset", "Retry-After"};
constexpr const char* KEYED[] = {"pexels", "pixabay"};

thread_local bool failed_mark = false;
thread_local int last_status = 0;

std::string family_of(const std::string& src) {
    return _family_of(src);
}

void say(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// A header's number; 0.0 for none, text that is not a number, or a value that is not finite (read as
// written, "inf" would record a month that never renews).
double header_number(const std::optional<std::string>& hdr) {
    if (!hdr) return 0.0;
    const auto v = kv::text::parse_float(kv::text::strip(*hdr));
    return v && std::isfinite(*v) ? *v : 0.0;
}

const std::string& key_of(const std::string& fam) {
    return fam == "pexels" ? state().PEXELS_KEY : state().PIXABAY_KEY;
}

// The keyed families other than `fam` that can take over its searches.
std::vector<std::string> carriers(const std::string& fam, bool resting_counts) {
    std::vector<std::string> out;
    for (const char* f : KEYED)
        if (!key_of(f).empty() && f != fam && !state().SRC_OFF.has(f) && !(resting_counts && _resting(f)))
            out.emplace_back(f);
    return out;
}

// One error answer's body as one line: at most 200 bytes, bad bytes dropped, 150 characters, no breaks.
std::string body_line(const std::string& body) {
    std::string text =
        kv::text::slice(kv::text::drop_invalid_utf8(body.substr(0, BODY_BYTES)), 0, BODY_CHARS);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return text;
}

bool wait_out(const std::string& src, double secs) {
    State& s = state();
    {
        std::lock_guard hold(s.API_LOCK);
        if (s.WAITED + secs > RATE_WAIT_BUDGET) {
            s.BUDGET_SPENT = true;
            s.SRC_OFF.set(src);
            say(fmt::sprintf("   %s: rate limited again and the %.0f-minute wait budget is spent.", src,
                             RATE_WAIT_BUDGET / 60.0));
            return false;
        }
    }
    std::fputs(
        fmt::sprintf("   %s: HTTP 429 rate limit. WAITING %.0f s, then continuing (nothing is lost).\n", src,
                     secs)
            .c_str(),
        stdout);
#ifdef STOCKREEL_HAS_REGISTRY
    _save_registry();
#endif
    std::fflush(stdout);
    net_sleep(secs);
    {
        std::lock_guard hold(s.API_LOCK);
        s.WAITED += secs;
    }
    say(fmt::sprintf("   %s: resuming after %.0f s.", src, secs));
    return true;
}

// What a failure that got no answer says of the library: a cause that stands it down at once, or none.
std::optional<std::string> at_once(const TransportError& e) {
    if (const auto* u = dynamic_cast<const UrlError*>(&e); u && u->not_https)
        return std::string("its address is not https, and only https addresses are fetched");
    if (_is_cert_failure(e)) return std::string("its certificate does not verify");
    return std::nullopt;
}

// A failure in which the library never answered: no connection, or one it dropped.
bool no_connection(const TransportError& e) {
    return e.kind() == FailureKind::Url || e.kind() == FailureKind::Tls || e.kind() == FailureKind::Read;
}

// One search of `src` met no connection: the count in a row, the library stood down at its limit. (Only
// by the search that reached it: searches side by side may count past it before it is filed.)
void unreached(const std::string& src, const std::string& why) {
    const int n = _in_a_row(state().NO_CONNECTION, src);
    if (n == NO_CONNECTION_SEARCHES)
        _stand_down(src, fmt::sprintf("no connection on %d searches in a row (%s)", n, why));
}

void answered(const std::string& src) {
    _in_a_row(state().NO_CONNECTION, src, true);
}

}  // namespace

std::string _family_of(const std::string& src) {
    return src.substr(0, src.find('-'));
}

int _in_a_row(std::map<std::string, int>& counts, const std::string& src, bool broken) {
    std::lock_guard hold(state().API_LOCK);
    int& n = counts[_family_of(src)];
    n = broken ? 0 : n + 1;
    return n;
}

std::string _library_address(const std::string& src) {
    const std::string fam = family_of(src);
    const StockHosts& h = stock_hosts();
    return fam == "pexels" ? h.pexels : fam == "pixabay" ? h.pixabay : fam == "commons" ? h.commons : "";
}

namespace {

// The stand-down of `src`'s library, filed in `record` (one of the state's maps, under API_LOCK).
void stand_down_in(std::map<std::string, std::pair<std::string, std::string>> State::*record,
                   const std::string& src, const std::string& cause) {
    State& s = state();
    const std::string fam = family_of(src);
    const std::string address = _library_address(src);
    bool fresh = false;
    {
        std::lock_guard hold(s.API_LOCK);
        fresh = (s.*record).emplace(fam, std::make_pair(cause, address)).second;
    }
    s.SRC_OFF.set(fam);
    if (fam != "commons") s.SRC_OFF.set(fam + "-photo");
    if (fresh)
        say(fmt::sprintf("   %s at %s stood down for this run: %s - it is not asked again until the next run",
                         fam, address, cause));
}

}  // namespace

void _stand_down(const std::string& src, const std::string& cause) {
    stand_down_in(&State::UNREACHABLE, src, cause);
}

void _stand_down_for_files(const std::string& src, const std::string& cause) {
    stand_down_in(&State::FILES_REFUSED, src, cause);
}

bool _every_library_unreachable(std::string* why) {
    State& s = state();
    std::vector<std::string> usable;
    if (!s.PEXELS_KEY.empty()) usable.emplace_back("pexels");
    if (!s.PIXABAY_KEY.empty()) usable.emplace_back("pixabay");
    if (s.commons_enabled) usable.emplace_back("commons");
    if (usable.empty()) return false;
    std::lock_guard hold(s.API_LOCK);
    std::string lines;
    for (const auto& fam : usable) {
        const auto it = s.UNREACHABLE.find(fam);
        if (it == s.UNREACHABLE.end()) return false;
        lines += (lines.empty() ? "" : "; ") + fam + " at " + it->second.second + ": " + it->second.first;
    }
    if (why) *why = lines;
    return true;
}

int _api_last_status() {
    return last_status;
}

bool _api_failed() {
    return failed_mark;
}

void _api_set_failed(bool value) {
    failed_mark = value;
}

double _reset_secs(const std::optional<std::string>& hdr) {
    double v = header_number(hdr);
    if (v > UNIX_TIME) v -= kv::clock::now_seconds();
    return v > 0 && v < RESET_BELOW ? v : 0.0;
}

bool _resting(const std::string& src) {
    State& s = state();
    std::lock_guard hold(s.API_LOCK);
    const auto it = s.SRC_REST.find(family_of(src));
    return it != s.SRC_REST.end() && kv::clock::now_seconds() < it->second;
}

bool _rate_wait(const std::string& src, const std::optional<std::string>& reset_hdr) {
    State& s = state();
    const std::string fam = family_of(src);
    const double raw = header_number(reset_hdr);
    if (raw > UNIX_TIME && raw - kv::clock::now_seconds() > MONTH_OVER) {
        _month_out(fam, raw);
        return false;
    }
    const double reset = _reset_secs(reset_hdr);
    _pace_learn(src);
    if (const auto carry = carriers(fam, true); !carry.empty() && (reset == 0 || reset > PACE_SKIP_OVER)) {
        const double rest = reset != 0 ? reset : SRC_REST;
        {
            std::lock_guard hold(s.API_LOCK);
            s.SRC_REST[fam] = kv::clock::now_seconds() + rest;
        }
        const auto whole = static_cast<long long>(rest);
        const long long minutes = whole / 60 + (std::fmod(rest, 60.0) != 0 ? 1 : 0);
        say(fmt::sprintf(
            "   %s: refused (HTTP 429) - it rests %d min while %s carries on, then it is asked again "
            "(nothing is lost)",
            src, minutes, carry.front()));
        return false;
    }
    if (reset != 0) return wait_out(src, reset);
    int strikes = 0;
    {
        std::lock_guard hold(s.API_LOCK);
        strikes = ++s.STRIKES[src];
    }
    const auto carry = carriers(fam, false);
    if (strikes > SRC_STRIKES && !carry.empty()) {
        s.SRC_OFF.set(src);
        say(fmt::sprintf(
            "   %s: rate limited %d times with no reset time - source stood down for this run; the "
            "others carry on.",
            src, strikes));
        return false;
    }
    return wait_out(src, std::min(STRIKE_WAIT_MAX, STRIKE_WAIT * strikes * (carry.empty() ? 2 : 1)));
}

std::optional<kv::json::Json> _api(const std::string& url, const HeaderList& headers,
                                   const std::string& src) {
    _api_set_failed(false);
    last_status = 0;
    if (_resting(src) || !_pace(src)) {
        _api_set_failed(true);
        return std::nullopt;
    }
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        try {
            auto value = get_json(url, headers);
            answered(src);
            return value;
        } catch (const HttpError& e) {
            answered(src);
            last_status = e.code();
            if (e.code() == 429) {
                std::optional<std::string> hdr;
                for (const char* name : RESET_HEADERS)
                    if (auto v = e.headers().get(name); v && !v->empty()) {
                        hdr = *v;
                        break;
                    }
                if (_rate_wait(src, hdr)) continue;
            } else {
                say(fmt::sprintf("   %s error: HTTP %d  %s", src, e.code(), body_line(e.body())));
            }
            _api_set_failed(true);
            return std::nullopt;
        } catch (const ReadTimeout& e) {
            if (attempt < STALL_AGAIN) {
                _say_stall(fmt::sprintf("%s search stalled (%s) - asked again", src, e.what()));
                continue;
            }
            say(fmt::sprintf("   %s error: %s", src, e.what()));
            _api_set_failed(true);
            return std::nullopt;
        } catch (const TransportError& e) {
            if (const auto cause = at_once(e)) {
                // Asking again can only fail the same way: the library is stood down at its first search.
                _pace_forget(src);
                _stand_down(src, *cause);
                _api_set_failed(true);
                return std::nullopt;
            }
            if (attempt < OTHER_AGAIN) {
                net_sleep(2 + 3 * attempt);
                continue;
            }
            say(fmt::sprintf("   %s error: %s", src, e.what()));
            if (no_connection(e)) {
                _pace_forget(src);
                unreached(src, e.what());
            }
            _api_set_failed(true);
            return std::nullopt;
        }
    }
    _api_set_failed(true);
    return std::nullopt;
}

}  // namespace stockreel
