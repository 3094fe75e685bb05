// The footage report on the readers' route: the first line, what the number means, the cards under the gate,
// how far the ladder got, one line per card, one line per shot and what the judge cannot see.

#include <algorithm>
#include <stdexcept>

#include <fmt/printf.h>

#include "common/fs.h"
#include "common/text.h"
#include "toolkit/matchgrade/internal.h"

namespace matchgrade {

using detail::need;

namespace stdfs = std::filesystem;
using detail::get;
using detail::text_member;
using detail::text_of;

namespace {

// How much of what is said, and of the judge's sentence, a shot line shows.
constexpr std::size_t SAID_SHOWN = 90;
constexpr std::size_t JUDGE_SHOWN = 110;

std::string or_hyphen(std::string text) {
    return text.empty() ? "-" : text;
}

// An absent, false-like or unreadable member reads 0.0, so a damaged shot row still prints its
// line.
double real_member(const Json& s, std::string_view key) {
    const Json* v = get(s, key);
    if (!kv::json::truthy(v)) return 0.0;
    return detail::real_of(*v).value_or(0.0);
}

// A floor that is neither zero nor absent: the ladder said how many clips of its subject the card needs.
bool has_floor(const Json& floor) {
    return kv::json::truthy(floor);
}

// Strictly below the floor: 3 strong of 3 wanted is not short. When either side does not read as a
// number the card is not called short.
bool is_short(const Json& strong, const Json& floor) {
    const auto s = detail::real_of(strong);
    const auto f = detail::real_of(floor);
    return s && f && *s < *f;
}

// Only cards with both a strong count and a floor take part. With no such card the result is empty
// and readers_text drops the line; with some but none short, it says that all hold their floor. A
// card with strong 2 and floor 3 reads "2 of 3 wanted".
std::string ladder_line(const Json& cards) {
    bool floored = false;
    std::vector<std::string> short_rows;
    for (const Json& r : cards) {
        const Json& strong = need(r, "strong");
        const Json& floor = need(r, "floor");
        if (strong.is_null() || !has_floor(floor)) continue;
        floored = true;
        if (!is_short(strong, floor)) continue;
        const std::string rungs = text_member(r, "rungs");
        short_rows.push_back(fmt::sprintf("%s %s of %s wanted%s", text_of(need(r, "card")),
                                          plain_text(strong), plain_text(floor),
                                          rungs.empty() ? "" : " after rungs " + rungs));
    }
    if (!floored) return "";
    return "THE LADDER: " + (short_rows.empty() ? std::string("every subject card holds its floor")
                                                : kv::text::join("; ", short_rows));
}

// The percentages are shares of the measured seconds, not of the card's whole time. A card of 12 s
// with U 2 has 10 s measured, so an S of 5 prints as subject 50%.
std::string card_line(const Json& r) {
    const std::string status = text_of(need(r, "status"));
    const std::string card = text_of(need(r, "card"));
    const Json& fit = need(r, "fit");
    const double seconds = need(r, "seconds").get<double>();
    const double U = need(r, "U").get<double>();
    const double measured = seconds - U;
    const std::string fit_text = fit.is_number() ? fmt::sprintf("%.2f", fit.get<double>()) : "-.--";
    const std::string review = text_of(need(r, "review"));
    // A card under review that has a reason prints the reason in place of the shares. Without a
    // reason it falls through to the full line.
    if (status == "REVIEW" && !review.empty())
        return fmt::sprintf("%s %s %7.1f s  fit %s  %s", pad_right(status, 7), pad_right(card, 24), seconds,
                            fit_text, review);
    std::string parts = "fit " + fit_text;
    // A card with nothing measured shows no shares, which also keeps the divisions from zero; its
    // "not measured" part below then tells why.
    if (measured > 0.0) {
        const double S = need(r, "S").get<double>();
        const double Pl = need(r, "Pl").get<double>();
        const double W = need(r, "W").get<double>();
        parts += fmt::sprintf("  subject %d%%  place %d%%", pct(S / measured).value_or(0),
                              pct(Pl / measured).value_or(0));
        if (W != 0.0) parts += fmt::sprintf("  weak %d%%", pct(W / measured).value_or(0));
    }
    if (U != 0.0) parts += fmt::sprintf("  not measured %.1f s", U);
    const Json& strong = need(r, "strong");
    const Json& floor = need(r, "floor");
    if (!strong.is_null() && has_floor(floor))
        parts += fmt::sprintf("  strong %s/%s", plain_text(strong), plain_text(floor));
    const long long stand_in = detail::count_of(r, "stand_in");
    if (stand_in != 0) parts += fmt::sprintf(" - the place under the subject: %d shot(s)", stand_in);
    return fmt::sprintf("%s %s %7.1f s  %s", pad_right(status, 7), pad_right(card, 24), seconds, parts);
}

// Three answers: a hyphen when the row says nothing, yes for a boolean true alone, and no for
// everything else, a text or a number included.
std::string said_names_card(const Json& s) {
    const Json* v = get(s, "said_names_card");
    if (!v || v->is_null()) return "-";
    return (v->is_boolean() && v->get<bool>()) ? "yes" : "no";
}

// The number i is the shot's place in the list, counted from 0. A missing start is handed to _hms
// as no value rather than as 0, so the two stay distinct up to there.
std::string shot_line(long long i, const Json& s) {
    const Json* start = get(s, "start");
    const Json why = shot_why(s);
    return fmt::sprintf(
        "%04d  %s  %5.1f s  %s %s %s said names the card: %s   belongs: %s   for: %s   said: \"%s\"   judge: "
        "\"%s\"",
        i, _hms(start ? detail::real_of(*start) : std::nullopt), real_member(s, "length"),
        pad_right(text_member(s, "clip"), 34), pad_right(shot_class(s), 10), pad_right(_why_words(why), 24),
        said_names_card(s), or_hyphen(text_member(s, "belongs")), or_hyphen(text_member(s, "passage")),
        cut(text_member(s, "said"), SAID_SHOWN), cut(text_member(s, "judge"), JUDGE_SHOWN));
}

// The first line must stay first: current_first_line reads the written report up to its first line
// break and shows that as the film's state.
std::string readers_text(const Json& h, const Json& shots) {
    std::vector<std::string> lines;
    lines.push_back(first_line(h));
    for (const std::string& l : explain_lines()) lines.push_back(l);
    const Json& cards = need(h, "cards");
    const Json* low = get(h, "low");
    if (kv::json::truthy(low)) {
        std::vector<std::string> named;
        for (const Json& r : cards) {
            const Json& card = need(r, "card");
            // Names are matched against the card rows, so they print in the order of the cards and
            // a low name without a row is left out.
            if (std::find(low->begin(), low->end(), card) == low->end()) continue;
            const Json& fit = need(r, "fit");
            named.push_back(fmt::sprintf("%s %d%%", text_of(card),
                                         fit.is_number() ? pct(fit.get<double>()).value_or(0) : 0));
        }
        lines.push_back(fmt::sprintf(
            "Low cards (under %d%%, %s): %s", detail::whole_of(need(h, "gate")).value_or(0),
            detail::truthy_member(h, "armed") ? "ARMED" : "review mode", kv::text::join("  ", named)));
    }
    lines.push_back("");
    const std::string ladder = ladder_line(cards);
    // The blank line belongs to the ladder line; without a ladder, one blank line alone parts the
    // head from the cards.
    if (!ladder.empty()) {
        lines.push_back(ladder);
        lines.push_back("");
    }
    lines.push_back("BY CARD");
    for (const Json& r : cards) lines.push_back(card_line(r));
    lines.push_back("");
    lines.push_back("EVERY SHOT");
    // A shot list that is no array leaves the heading with no rows under it, and the rest of the
    // report is still made.
    if (shots.is_array()) {
        long long i = 0;
        for (const Json& s : shots) lines.push_back(shot_line(i++, s));
    }
    lines.push_back("");
    for (const std::string& l : cannot_see_lines()) lines.push_back(l);
    std::string text = kv::text::join("\n", lines);
    text += "\n";
    return text;
}

}  // namespace

// Turns a stored reason into words. The prefix is tested before the table, so "rf:" followed by
// "fence" gives "refused: fence". A reason the table does not hold comes back as it stands, and a
// value that is no text comes back as JSON, so neither is lost from the shot line.
std::string _why_words(const Json& why) {
    if (why.is_null()) return "";
    if (!why.is_string()) return kv::json::dumps(why);
    const std::string& w = why.get_ref<const std::string&>();
    if (kv::text::startswith(w, "rf:")) return "refused: " + w.substr(3);
    for (const auto& [word, words] : WHY_WORDS)
        if (word == w) return std::string(words);
    return w;
}

// The outer loop runs over CLASSES, so the figures follow that order and not the table's; a class
// without a row in the table is passed over. The result is one long line, not one per class.
std::vector<std::string> explain_lines() {
    std::vector<std::string> classes;
    for (std::string_view cls : CLASSES)
        for (const auto& row : READERS_TABLE)
            if (row.cls == cls)
                classes.push_back(fmt::sprintf("%s %.2f (n %d)", std::string(cls), row.p, row.n));
    return {
        fmt::sprintf("(footage fit = what three readers would say of clips the rules accept, by card class: "
                     "%s - measured on the "
                     "240 audited clips of the last fetch; honest to +-%d. A zoo's fence, a tourist or a "
                     "look-alike species is not "
                     "in the judge's sentence and is NOT counted. Refused clips are never on screen while a "
                     "clean one exists. The "
                     "judge's sentence is of one frame per clip - the library's poster; since judge 7 it "
                     "also reads four tiles of "
                     "a real frame where the world bans what a tile can show, and what they refuse leaves "
                     "the pool at the purge.)",
                     kv::text::join("  ", classes), BAND)};
}

std::vector<std::string> cannot_see_lines() {
    return {
        "WHAT THE JUDGE CANNOT SEE",
        "- the zoo, farm or tank it calls a natural setting (the wild creature's refusals of the last audit)",
        "- the visitor on the steps, the parked car, the modern town round a ruin: the poster's sentence "
        "does not "
        "write them - the tiles of a real frame (judge 7) are read for exactly these, and what they refuse "
        "is named "
        "in the clips stage's log, not counted in this number",
        "- the look-alike species and season (an Arctic wolf, a winter heron, a beech wood for a rainforest)",
        "- within one world the number cannot tell a zoo film from a wild one from the poster alone; the "
        "class table "
        "is re-derived from tiled pools before the refusal arms",
    };
}

// The presence of facts alone chooses the route; the readers' text is built only when seeing_facts
// found no picks.
std::string report_text(const Json& h, const Json& shots, const std::optional<SeeingFacts>& facts) {
    if (facts) return _seeing_report_text(h, shots, *facts);
    return readers_text(h, shots);
}

std::string write_report(const stdfs::path& path, const Json& h, const Json& shots) {
    // The episode is two levels above the report: /film/output/report.txt gives /film. The path is
    // made absolute first, since a short relative one may not have two parents to climb. A report
    // written at another depth would make seeing_facts look for clips in the wrong folder.
    const stdfs::path ep = stdfs::absolute(path).parent_path().parent_path();
    // The whole text is built before the disk is touched, so an exception on the way leaves an
    // earlier report as it was.
    const std::string text = report_text(h, shots, seeing_facts(ep, shots));
    // A bare file name has no parent folder to create.
    if (path.has_parent_path()) stdfs::create_directories(path.parent_path());
    kv::fs::atomic_write(path, text);
    return text;
}

}  // namespace matchgrade
