// The montage's console block and the footage verdict: whether a film may be encoded, and what the console
// says of its footage - the STOPPED block in strict mode, the NOTE block otherwise.

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include <fmt/printf.h>

#include "common/text.h"
#include "toolkit/matchgrade/internal.h"

namespace matchgrade {

using detail::need;

using detail::get;
using detail::text_of;

namespace {

// The review-mode line names at most this many of the lowest cards.
constexpr std::size_t LOWEST_SHOWN = 6;

std::string report_or_default(std::string_view report_path) {
    return std::string(report_path.empty() ? DEFAULT_REPORT : report_path);
}

// The film's footage fit, or nothing when it was not measured.
std::optional<double> film_fit(const Json& h) {
    const Json* F = get(h, "matchgrade");
    if (!F || !F->is_number()) return std::nullopt;
    return F->get<double>();
}

// A missing, null or unreadable gate falls back to FIT_GATE. Reading goes through whole_of(), so a
// fraction is cut towards zero: 54.9 becomes 54.
long long gate_of(const Json& h) {
    const Json* g = get(h, "gate");
    if (!g || g->is_null()) return FIT_GATE;
    return detail::whole_of(*g).value_or(FIT_GATE);
}

// A row without a numeric fit counts as 0, which puts it among the lowest cards when they are
// sorted.
double fit_or_zero(const Json& row) {
    const Json* fit = get(row, "fit");
    return (fit && fit->is_number()) ? fit->get<double>() : 0.0;
}

// The rows of `cards`, in their order, whose name stands in the header's list `key`.
std::vector<const Json*> named_rows(const Json& h, std::string_view key) {
    // "cards" is demanded before the name list is looked at, so a header without it throws even
    // when there is nothing to name. The pointers returned lead into `h`, which must outlive them.
    const Json& cards = need(h, "cards");
    const Json* names = get(h, key);
    std::vector<const Json*> out;
    if (!names || !names->is_array()) return out;
    for (const Json& r : cards) {
        const Json& card = need(r, "card");
        // Walking the cards rather than the names keeps card order, gives a row once even if its
        // name is listed twice, and passes over names that have no row.
        if (std::find(names->begin(), names->end(), card) != names->end()) out.push_back(&r);
    }
    return out;
}

// The variable is read again on each call, so setting it after start can turn strict mode on;
// clearing it cannot turn it off once STRICT_FIT was set at start.
bool strict_now() {
    if (STRICT_FIT) return true;
    const char* v = std::getenv(std::string(STRICT_VAR).c_str());
    return strict_from(v ? v : "");
}

}  // namespace

Lines console_lines(const Json& h, std::string_view report_path) {
    const auto F = film_fit(h);
    if (!F)
        return {
            "    footage fit: not measured - this pool has no page words and no judge's sentences (footage "
            "placed "
            "by hand); the gate passes it with that note"};
    const Json* sec = get(h, "seconds");
    // The film is judged on the rounded per cent that is printed, not on the raw share: 0.696
    // shows as 70% and meets a gate of 70.
    const long long fit = pct(*F).value_or(0);
    Lines lines{
        fmt::sprintf("    footage fit: %d%% expected by readers (+-%d)   subject shown %d%%, the place %d%%, "
                     "weak %d%%, "
                     "not measured %d%% of %s s",
                     fit, BAND, detail::pct_of(h, "subject"), detail::pct_of(h, "place"),
                     detail::pct_of(h, "weak"), detail::pct_of(h, "unmeasured"),
                     whole_seconds(sec && sec->is_number() ? sec->get<double>() : 0.0)),
        fmt::sprintf("    report     : %s  (every shot: what plays, what is said, what the judge saw)",
                     report_or_default(report_path)),
    };
    const long long gate = gate_of(h);
    // The review note is for a header that is not armed. For an armed one the refusal is decided
    // in verdict(), and only in strict mode.
    if (fit < gate && !detail::truthy_member(h, "armed")) {
        std::vector<const Json*> rows = named_rows(h, "low");
        // The sort is stable, so cards with equal fit stay in card order, and it moves only
        // pointers, so the header keeps its own order.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const Json* a, const Json* b) { return fit_or_zero(*a) < fit_or_zero(*b); });
        std::vector<std::string> lowest;
        for (std::size_t i = 0; i < rows.size() && i < LOWEST_SHOWN; ++i) {
            // fit_or_zero() would turn a missing fit into 0%, so its presence is demanded first: a
            // listed card without the member throws instead of being shown with an invented
            // number.
            need(*rows[i], "fit");
            lowest.push_back(fmt::sprintf("%s %d%%", text_of(need(*rows[i], "card")),
                                          pct(fit_or_zero(*rows[i])).value_or(0)));
        }
        lines.push_back(
            fmt::sprintf("    footage fit %d%% is under the %d%% every film needs - REVIEW MODE: this build "
                         "prints the number and "
                         "names the cards; the refusal arms in a later build. Lowest: %s",
                         fit, gate, lowest.empty() ? std::string("-") : kv::text::join(", ", lowest)));
    }
    return lines;
}

// Each row named in the "review" list must itself carry a "review" member, or need() throws. An
// empty reason is allowed and is replaced by one built from the card's fit and the header's gate.
Lines stopped_lines(const Json& h, std::string_view report_path) {
    const auto rows = named_rows(h, "review");
    Lines lines{
        fmt::sprintf("    *** STOPPED - %d card(s) need review before the video is encoded:", rows.size())};
    for (const Json* r : rows) {
        std::string reason = text_of(need(*r, "review"));
        if (reason.empty())
            reason = fmt::sprintf("footage fit %d%% is under the %d%% floor",
                                  pct(fit_or_zero(*r)).value_or(0), gate_of(h));
        // The name is padded to 20 so the reasons line up; a longer name is kept whole and pushes
        // its reason to the right.
        lines.push_back(fmt::sprintf("    ***   %s %s", pad_right(text_of(need(*r, "card")), 20), reason));
    }
    lines.push_back(fmt::sprintf("    *** No video is built until they pass. Details -> %s",
                                 report_or_default(report_path)));
    lines.push_back(
        "    *** Fix by FETCHING, not by editing the map: edit those cards' search phrases in spec.json and "
        "press Run - "
        "the footage stage fetches them again (its last rung takes pictures of a subject no camera has "
        "filmed)");
    return lines;
}

Lines noted_lines(const Json& h, std::string_view report_path) {
    const auto rows = named_rows(h, "review");
    Lines lines{
        fmt::sprintf("    NOTE - %d card(s) show the place, not their subject (nothing of it on any shelf):",
                     rows.size())};
    for (const Json* r : rows) {
        std::string reason = text_of(need(*r, "review"));
        if (reason.empty()) reason = "under the floor";
        lines.push_back(fmt::sprintf("    -     %s %s", pad_right(text_of(need(*r, "card")), 20), reason));
    }
    lines.push_back(
        fmt::sprintf("    -     the montage goes on with the place's film for them; to replace it, edit "
                     "those cards' search phrases "
                     "in spec.json and press Run (the footage stage fetches them again). Details -> %s",
                     report_or_default(report_path)));
    return lines;
}

// The first value is 2 when the film must not be encoded and 0 when it may. Cards needing review
// are weighed first: with any, strict mode stops and the other mode appends the note to the
// console block, and the film's own gate is not consulted.
std::pair<int, Lines> verdict(const Json& h) {
    const bool strict = strict_now();
    // This relies on the header's number, not on the length of its "review" list; a missing or
    // non-numeric count reads as 0.
    if (detail::count_of(h, "needs_review") > 0) {
        if (strict) return {2, stopped_lines(h)};
        Lines lines = console_lines(h);
        // The strings are moved out of a temporary list, which the loop keeps alive until it ends.
        for (std::string& l : noted_lines(h)) lines.push_back(std::move(l));
        return {0, lines};
    }
    const auto F = film_fit(h);
    // An unmeasured film passes, since F is empty; F is tested before it is dereferenced, so the
    // order of these conditions matters.
    if (strict && detail::truthy_member(h, "armed") && F && pct(*F).value_or(0) < gate_of(h))
        return {2, stopped_lines(h)};
    return {0, console_lines(h)};
}

}  // namespace matchgrade
