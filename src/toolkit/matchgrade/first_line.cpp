// The footage report's first line: its writer, the one rounding of a share to a whole per cent, and the film
// time of the shot lines. The render step, the QA gate and the interface read this line through its one
// reader (kvbase/footage_line.h), so its words, blanks and number forms are fixed.

#include <cmath>
#include <cstdlib>

#include <fmt/printf.h>

#include "common/text.h"
#include "toolkit/matchgrade/internal.h"

namespace matchgrade {

using detail::count_of;
using detail::get;
using detail::pct_of;

namespace {

std::string version_or_hyphen(const Json& h, std::string_view key) {
    const Json* v = get(h, key);
    return kv::json::truthy(v) ? plain_text(*v) : "-";
}

}  // namespace

std::optional<long long> pct(std::optional<double> x) {
    if (!x) return std::nullopt;
    const double v = std::floor(100.0 * *x + 0.5);
    if (!std::isfinite(v) || std::fabs(v) >= 9.2e18) return std::nullopt;
    return static_cast<long long>(v);
}

std::string first_line(const Json& h) {
    const Json* fv = get(h, "fit_version");
    const std::string tail =
        fmt::sprintf("fit %s  judge %s  question %s  tiles %s  gate %s",
                     fv ? plain_text(*fv) : std::to_string(FIT_VERSION), version_or_hyphen(h, "judge"),
                     version_or_hyphen(h, "question"), detail::truthy_member(h, "tiles") ? "on" : "off",
                     detail::truthy_member(h, "armed") ? "armed" : "review");
    const std::string head = fmt::sprintf("Shots: %d   Fit: %d   Needs review: %d   ", count_of(h, "shots"),
                                          count_of(h, "fit_shots"), count_of(h, "needs_review"));
    const Json* sec = get(h, "seconds");
    const std::string seconds = whole_seconds(sec && sec->is_number() ? sec->get<double>() : 0.0);

    // A footage fit that is no number is not a measurement: the line says so rather than print 0%.
    const Json* F = get(h, "matchgrade");
    if (!F || !F->is_number())
        return head +
               fmt::sprintf("footage fit: not measured   (not measured 100%%  of %s s; %s)", seconds, tail);
    return head + fmt::sprintf(
                      "footage fit: %d%%   (subject shown %d%%  place %d%%  weak %d%%  not measured %d%%  of "
                      "%s s; %s)",
                      pct_of(h, "matchgrade"), pct_of(h, "subject"), pct_of(h, "place"), pct_of(h, "weak"),
                      pct_of(h, "unmeasured"), seconds, tail);
}

std::string _hms(std::optional<double> t) {
    double v = t.value_or(0.0);
    if (!std::isfinite(v)) v = 0.0;
    // Rounded to the hundredths it prints before it is split, so 59.996 s reads 00:01:00.00, not 00:00:60.00.
    v = std::strtod(fmt::sprintf("%.2f", v).c_str(), nullptr);
    const double hours = std::floor(v / 3600.0);
    // The remainder as Python's float % gives it (the sign of the divisor).
    double rest = std::fmod(v, 3600.0);
    if (rest < 0.0) rest += 3600.0;
    const double minutes = std::floor(rest / 60.0);
    const double seconds = v - 3600.0 * hours - 60.0 * minutes;
    return fmt::sprintf("%02d:%02d:%05.2f", static_cast<long long>(hours), static_cast<long long>(minutes),
                        seconds);
}

}  // namespace matchgrade
