/*
 * Turns the report's first line and the shot list's header into failures, notes and a fit word.
 * The readers answer unusable input with an empty string or object, and the check itself works on
 * plain text and JSON, so it needs no Gate and no disk. The last function ties them to a run: it
 * reads both inputs, stores the header in the Gate and appends the lines. It needs the registry
 * rows in `_REG` first, because their presence decides whether unmeasured seconds are worth a
 * note.
 */
#include "toolkit/releasecheck/footage_check.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>

#include <fmt/printf.h>

#include "common/episode_files.h"
#include "common/fs.h"
#include "common/re.h"
#include "common/text.h"
#include "toolkit/common/language.h"
#include "toolkit/matchgrade/matchgrade.h"

namespace releasecheck {

namespace {

// Pushed as an entry of its own right after the line it explains, so the order of the two pushes
// matters.
const std::string FETCH_HINT =
    "   -> " + kv::episode_files::in_output(kv::episode_files::FOOTAGE_REPORT) +
    " names every shot. Fix by FETCHING, not by editing the map: edit those "
    "cards' search phrases in spec.json and press Run - the footage stage fetches them again (its last rung "
    "takes pictures of a subject no camera has filmed)";

// A share as the grader writes it; anything that is not a number counts as unmeasured.
std::optional<double> share(const Json* v) {
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

// The list under `key` of an object; a missing, empty or other value counts as none.
Json list_of(const Json& object, std::string_view key) {
    // The list is copied out, so a caller may loop over the result directly.
    const Json* v = kv::json::member(&object, key);
    return v && v->is_array() ? *v : Json::array();
}

std::string text_of(const Json* v) {
    return v ? matchgrade::plain_text(*v) : "None";
}

// The comma depends on the text so far being non-empty: "a" and "b" give "a, b", while an empty
// first part would get no comma after it.
std::string joined(const std::vector<std::string>& parts) {
    std::string s;
    for (const auto& p : parts) s += (s.empty() ? "" : ", ") + p;
    return s;
}

// Either source turns strict mode on; the variable cannot turn it off once the constant is set.
// getenv answers null for an unset variable, so an empty string goes in its place.
bool strict_mode() {
    const char* env = std::getenv(matchgrade::STRICT_VAR.data());
    return matchgrade::STRICT_FIT || matchgrade::strict_from(env ? env : "");
}

}  // namespace

Json read_shot_header(const fs::path& path) {
    try {
        const kv::json::ParseResult doc = kv::json::try_load(path, {kv::json::Bom::refuse});
        if (!doc || !doc.value.is_object()) return Json::object();
        const Json* v = kv::json::member(&doc.value, "version");
        // A version that is missing or not truthy stays 1 and so fails the test for 2 below. Of
        // the others, true counts as 1, 2.9 is cut to 2 and passes, and a string must parse as a
        // whole number.
        long long version = 1;
        if (kv::json::truthy(v)) {
            if (v->is_boolean())
                version = v->get<bool>() ? 1 : 0;
            else if (v->is_number_integer())
                version = v->get<long long>();
            else if (v->is_number_float())
                version = static_cast<long long>(v->get<double>());
            else if (v->is_string()) {
                const auto whole = kv::text::parse_int(v->get<std::string>());
                if (!whole) return Json::object();
                version = *whole;
            } else
                return Json::object();
        }
        if (version < 2) return Json::object();
        const Json* h = kv::json::member(&doc.value, "matchgrade");
        return h && h->is_object() ? *h : Json::object();
    } catch (...) {
        // Whatever went wrong, the caller sees a header without cards or grade, which leads to
        // fewer lines and not to a stopped run.
        return Json::object();
    }
}

// An unreadable registry and one without files look the same to the caller; both switch off the
// note on unmeasured seconds.
Json read_registry_rows(const fs::path& path) {
    try {
        const kv::json::ParseResult doc = kv::json::try_load(path, {kv::json::Bom::refuse});
        if (!doc || !doc.value.is_object()) return Json::object();
        const Json* files = kv::json::member(&doc.value, "files");
        return files && files->is_object() ? *files : Json::object();
    } catch (...) {
        return Json::object();
    }
}

std::string read_report_head(const fs::path& path) {
    const auto bytes = kv::fs::read_bytes(path);
    if (!bytes) return "";
    // Bad bytes are dropped before the cut, so that the limit counts only characters that are
    // kept.
    return matchgrade::cut(kv::text::drop_invalid_utf8(*bytes), REPORT_HEAD);
}

// Each way out sets the fit word, since the verdict's OK line prints it. The review branch comes
// first and excludes the floor branch: while the report counts cards for review, the film's
// percentage is not held against `gate`. The code takes `measured` to mean that `matchgrade` holds
// a value, and tests it before each dereference.
Footage check_footage(const std::string& report_text, const Json& header, bool rows_exist, long long gate,
                      bool armed, long long unmeasured_warn) {
    Footage r;
    if (toolkit::left_out("matchgrade")) {
        r.warns.push_back(
            "matchgrade is not beside this gate (an episode built before 1.3.70) - press Run: the build step "
            "installs the tools again and the render grades its footage");
        r.fit_word = "footage fit: not graded";
        return r;
    }
    const auto first = matchgrade::parse_first_line(report_text);
    if (!first) {
        r.warns.push_back(std::string(kv::episode_files::FOOTAGE_REPORT) +
                          " missing or unreadable - the montage of this build has not run; the render "
                          "step is "
                          "stale (press Run)");
        r.fit_word = "footage fit: no report";
        return r;
    }
    const Json h = header.is_object() ? header : Json::object();
    std::vector<Json> cards;
    // Keyed by the name as JSON, so a name need not be a string. If two cards share a name, the
    // index keeps the later one, while `cards` keeps both.
    std::map<Json, Json> index;
    for (const Json& c : list_of(h, "cards")) {
        if (!c.is_object()) continue;
        cards.push_back(c);
        const Json* name = kv::json::member(&c, "card");
        index[name ? *name : Json()] = c;
    }
    const long long band = matchgrade::BAND;

    if (first->review > 0) {
        std::vector<std::string> named;
        // The count in the message comes from the report but the names from the header, so fewer
        // names than the count may appear. A name without a card is skipped; if none is left, the
        // suffix points to the report.
        for (const Json& name : list_of(h, "review")) {
            const auto at = index.find(name);
            if (at == index.end()) continue;
            const Json* why = kv::json::member(&at->second, "review");
            named.push_back(fmt::sprintf("%s (%s)", matchgrade::plain_text(name),
                                         kv::json::truthy(why) ? matchgrade::plain_text(*why)
                                                               : fmt::sprintf("under the %d%% floor", gate)));
        }
        const std::string suffix =
            " - " + (named.empty()
                         ? kv::episode_files::in_output(kv::episode_files::FOOTAGE_REPORT) + " names them"
                         : joined(named));
        if (strict_mode()) {
            r.fails.push_back(fmt::sprintf("FOOTAGE: %d card(s) need review%s", first->review, suffix));
            r.fails.push_back(FETCH_HINT);
        } else {
            r.warns.push_back(fmt::sprintf("FOOTAGE: %d card(s) show the place, not their subject%s",
                                           first->review, suffix));
            r.warns.push_back(FETCH_HINT);
        }
    } else if (first->measured && *first->matchgrade < gate) {
        const Json low = list_of(h, "low");
        // Holds pointers into `cards`, which must not grow or shrink from here on. A card enters
        // only with a numeric fit and a name on the header's "low" list.
        std::vector<std::pair<double, const Json*>> lowest;
        for (const Json& c : cards) {
            const Json* name = kv::json::member(&c, "card");
            const auto fit = share(kv::json::member(&c, "fit"));
            if (fit && std::find(low.begin(), low.end(), name ? *name : Json()) != low.end())
                lowest.emplace_back(*fit, &c);
        }
        // Stable, so cards of equal fit keep the header's order and the same ones are named on
        // each run.
        std::stable_sort(lowest.begin(), lowest.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> named;
        for (std::size_t k = 0; k < lowest.size() && k < LOWEST_NAMED; ++k)
            named.push_back(fmt::sprintf("%s %d%%", text_of(kv::json::member(lowest[k].second, "card")),
                                         *matchgrade::pct(lowest[k].first)));
        const std::string cards_text =
            named.empty() ? "see " + kv::episode_files::in_output(kv::episode_files::FOOTAGE_REPORT)
                          : joined(named);
        // The same finding fails the film only when armed; otherwise it is a note, without the
        // fetching hint.
        if (armed) {
            r.fails.push_back(
                fmt::sprintf("FOOTAGE: footage fit %d%% (+-%d) is under the %d%% floor - lowest cards: %s",
                             *first->matchgrade, band, gate, cards_text));
            r.fails.push_back(FETCH_HINT);
        } else {
            r.warns.push_back(
                fmt::sprintf("footage fit %d%% (+-%d) is under the %d%% floor - REVIEW MODE: the refusal "
                             "arms in a later build, "
                             "when the judge's reading is proven; lowest cards: %s",
                             *first->matchgrade, band, gate, cards_text));
        }
    }

    // Both numbers are compared as whole percentages and may differ by one: 84 against 85 says
    // nothing, 84 against 86 gives the note. Without a numeric share in the header there is
    // nothing to compare.
    if (const auto whole = share(kv::json::member(&h, "matchgrade")); whole && first->measured) {
        const long long ours = *matchgrade::pct(*whole);
        if (std::llabs(ours - *first->matchgrade) > 1)
            r.warns.push_back(
                fmt::sprintf("the footage report says %d%% and the shot list's header %d%% - the pool "
                             "moved between the verdict and the render; press Run (the render "
                             "re-scores the montage)",
                             *first->matchgrade, ours));
    }

    // An absent figure counts as 0 and stays silent. The limit itself is still allowed: with a
    // limit of 10, 10% passes and 11% gives the note.
    const long long unmeasured = first->unmeasured.value_or(0);
    if (rows_exist && unmeasured > unmeasured_warn)
        r.warns.push_back(
            fmt::sprintf("%d%% of the film's seconds were not measured (no grade on record for those "
                         "clips) while the pool is graded - the shot list did not read the grade; "
                         "press Run",
                         unmeasured));

    // When these words are found they take the place of the percentage, even for a measured film:
    // "sentences with their own pick 41 of 50; still photos 12%" becomes "41 of 50 sentences with
    // their own pick, still photos 12% of the screen".
    static const kv::re::Pattern PICKED{
        R"(sentences with their own pick (\d+) of (\d+); still photos (\d+)%)"};
    if (const auto m = PICKED.search(matchgrade::cut(report_text, PICKED_HEAD)))
        r.fit_word = fmt::sprintf("%s of %s sentences with their own pick, still photos %s%% of the screen",
                                  m->group(1), m->group(2), m->group(3));
    else if (first->measured)
        r.fit_word = fmt::sprintf("footage fit %d%% (subject shown %d%%)", *first->matchgrade,
                                  first->subject.value_or(0));
    else
        r.fit_word = "footage fit: not measured";
    return r;
}

void check_footage(Gate& g) {
    const std::string report = read_report_head(g.FOOTAGE_REPORT);
    // Kept in the Gate because the verdict builds its versions line from it later.
    g._header = read_shot_header(g.SHOT_LIST);
    Footage r = check_footage(report, g._header, !g._REG.empty(), g.FIT_GATE, g.FIT_ARMED, g.UNMEASURED_WARN);
    g.fails.insert(g.fails.end(), r.fails.begin(), r.fails.end());
    g.warns.insert(g.warns.end(), r.warns.begin(), r.warns.end());
    g.fit_word = std::move(r.fit_word);
}

}  // namespace releasecheck
