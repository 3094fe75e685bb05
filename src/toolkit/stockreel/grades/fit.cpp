/*
 * Grades one clip from its words in stages, each returning as soon as it has an answer, so the
 * order of the tests decides which reason is recorded. Refusals come first, on the page words
 * alone and then on page and sentence together, and end the grade at tier 0. A card with a family
 * is then settled by the family test alone. The remaining cards ask whether the words name the
 * subject, when the card is strict, and after that whether they name a place.
 */
#include "toolkit/stockreel/grades/fit.h"

#include <algorithm>
#include <utility>

#include "common/text.h"
#include "toolkit/stockreel/plan/apart.h"
#include "toolkit/stockreel/rules/creatures.h"
#include "toolkit/stockreel/rules/made_rules.h"
#include "toolkit/stockreel/rules/night.h"
#include "toolkit/stockreel/rules/picture.h"
#include "toolkit/stockreel/rules/relevance.h"

namespace stockreel {
namespace {

bool blank(std::string_view s) {
    return kv::text::strip(s).empty();
}

std::string joined(std::string_view a, std::string_view b) {
    std::string out(a);
    out += ' ';
    out.append(b);
    return out;
}

}  // namespace

FitCard fit_card(TextList subj, TextList own, bool people, Pictured pictured, bool night, bool strict,
                 TextList must, TextList zone_subj, bool denies_made, std::optional<bool> place_enough,
                 std::string apart) {
    FitCard card;
    card.subj = std::move(subj);
    card.own = std::move(own);
    card.people = people;
    card.pictured = pictured;
    card.night = night;
    card.strict = strict;
    card.must = std::move(must);
    card.zone_subj = std::move(zone_subj);
    card.denies_made = denies_made;
    card.apart = std::move(apart);
    card.place_enough = place_enough;
    return card;
}

FitGrade fit_tier(std::string_view P, std::string_view T, std::string_view G, std::string_view M,
                  const FitCard& card, std::string_view rung) {
    if (blank(P) && blank(T)) return {std::nullopt, "unmeasured"};
    Pictured pictured = card.pictured;
    if (pictured == Pictured::no && (rung == "z" || rung == "zp")) pictured = Pictured::own;
    // The caller's place_enough wins even when it is false; without one, rung "c" or no rung at
    // all lets the place suffice.
    const bool enough = card.place_enough ? *card.place_enough : (rung == "c" || rung.empty());
    // A card with no own words is graded as a scene card, even though fit_card sets strict by
    // default.
    const bool strict = card.strict && !card.own.empty();
    std::string refusals(G);
    if (!M.empty()) refusals = refusals.empty() ? std::string(M) : joined(refusals, M);

    auto refuse = [&](std::string_view text, std::string_view guesses) -> std::string {
        if (_banned(text, card.own, card.people, pictured, guesses)) return "rf:banned";
        if (strict && card.apart.empty() && !_relevant(text, card.subj, true, pictured, enough, card.said))
            return "rf:place";
        return {};
    };

    std::string why = blank(P) ? std::string() : refuse(P, "");
    if (why.empty() && (!blank(T) || !refusals.empty() || card.denies_made)) {
        why = refuse(joined(P, T), refusals);
        if (why.empty() && _banned_by_picture(T, strict ? card.own : TextList{}, pictured))
            why = "rf:picture";
        if (why.empty() && card.night && _no_night(T)) why = "rf:night";
        if (why.empty() && card.denies_made && _wants_made(card.own, card.must, card.zone_subj))
            why = "rf:made";
    }
    if (!why.empty()) return {0, why};

    if (!card.apart.empty()) {
        // With a family, both texts joined must pass; one text passing alone earns tier 2, while
        // passing only when joined gives 1.
        if (!_apart_ok(joined(P, T), card.apart)) return {0, "rf:subject"};
        if (!blank(T) && _apart_ok(T, card.apart)) return {2, "ss"};
        if (!blank(P) && _apart_ok(P, card.apart)) return {2, "sp"};
        return {1, "ok"};
    }

    TextList with_said = card.subj;
    std::vector<std::string> said(card.said.begin(), card.said.end());
    std::sort(said.begin(), said.end());
    for (const auto& w : said)
        if (std::find(card.subj.begin(), card.subj.end(), w) == card.subj.end()) with_said.push_back(w);
    if (strict && !_card_subject(with_said, card.said).empty()) {
        // The place does not suffice here (false where refuse passes enough), so a page kept for
        // its place alone cannot reach tier 2 on this branch.
        auto names_subject = [&](std::string_view text) {
            return !blank(text) && _relevant(text, card.subj, true, pictured, false, card.said);
        };
        if (names_subject(T)) return {2, "ss"};
        if (names_subject(P)) {
            // The page names the subject but the sentence does not. The page is believed unless
            // the card is a creature card with Pictured::no and the sentence, though present,
            // names no creature; then the clip drops to tier 1.
            if (blank(T) || pictured != Pictured::no || !_creature_card(card.subj) || _names_a_creature(T))
                return {2, "sp"};
            return _place_named(T) ? FitGrade{1, "ps"} : FitGrade{1, "pp"};
        }
        if (_place_named(T)) return {1, "ps"};
        if (_place_named(P)) return {1, "pp"};
        return {1, "ok"};
    }
    // On a scene card naming a place is the best result, so it earns 2 where a strict card gave 1.
    if (_place_named(T)) return {2, "ps"};
    if (_place_named(P)) return {2, "pp"};
    return {1, "ok"};
}

}  // namespace stockreel
