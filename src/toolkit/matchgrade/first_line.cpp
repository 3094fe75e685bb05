// The footage report's first line: its writer, its reader, the one rounding of a share to a whole per cent,
// and the film time of the shot lines. The render step, the QA gate and the interface read this line, so
// its words, blanks and number forms are fixed.

#include <cmath>
#include <cstdlib>
#include <vector>

#include <fmt/printf.h>

#include "common/re.h"
#include "common/text.h"
#include "toolkit/matchgrade/internal.h"

namespace matchgrade {

using detail::count_of;
using detail::get;
using detail::pct_of;

namespace {

// The characters of a report the first-line readers look at.
constexpr std::size_t WINDOW = 400;

std::string version_or_hyphen(const Json& h, std::string_view key) {
    const Json* v = get(h, key);
    return kv::json::truthy(v) ? plain_text(*v) : "-";
}

const std::vector<kv::re::Pattern>& compiled() {
    static const std::vector<kv::re::Pattern> patterns = [] {
        std::vector<kv::re::Pattern> out;
        for (const auto& p : FIRST_LINE_RE()) out.emplace_back(p.source);
        return out;
    }();
    return patterns;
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

const std::array<FirstLinePattern, 7>& FIRST_LINE_RE() {
    static const std::array<FirstLinePattern, 7> table{{
        {"shots", R"(Shots:\s*(\d+))"},
        {"fit", R"(Fit:\s*(\d+))"},
        {"review", R"(Needs review:\s*(\d+))"},
        {"matchgrade", R"(footage fit:\s*(\d+)%)"},
        {"subject", R"(subject shown\s*(\d+)%)"},
        {"unmeasured", R"(not measured\s*(\d+)%)"},
        {"gate", R"(gate (review|armed))"},
    }};
    return table;
}

std::optional<FirstLine> parse_first_line(std::optional<std::string_view> text) {
    const std::string window = text ? cut(*text, WINDOW) : std::string();
    const auto& patterns = compiled();
    std::array<std::optional<long long>, 6> numbers;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const auto m = patterns[i].search(window);
        if (!m) continue;
        const auto n = kv::text::parse_int(m->group(1));
        if (n) numbers[i] = *n.value;
    }
    if (!numbers[0] || !numbers[2]) return std::nullopt;
    FirstLine f;
    f.shots = *numbers[0];
    f.fit = numbers[1];
    f.review = *numbers[2];
    f.matchgrade = numbers[3];
    f.subject = numbers[4];
    f.unmeasured = numbers[5];
    if (const auto m = patterns[6].search(window)) f.gate = m->group(1);
    f.measured = f.matchgrade.has_value();
    return f;
}

Json to_json(const FirstLine& f) {
    auto opt = [](const std::optional<long long>& v) { return v ? Json(*v) : Json(nullptr); };
    Json j = Json::object();
    j["shots"] = f.shots;
    j["fit"] = opt(f.fit);
    j["review"] = f.review;
    j["matchgrade"] = opt(f.matchgrade);
    j["subject"] = opt(f.subject);
    j["unmeasured"] = opt(f.unmeasured);
    j["gate"] = f.gate;
    j["measured"] = f.measured;
    return j;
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
