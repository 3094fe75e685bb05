// The footage-fit grade of one pool clip: how well its words show what its folder's card asked for. It
// grades and never decides; its refusals repeat the word rules the pool's keepers apply, so a clip those
// rules refuse reads tier 0 wherever it is read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "toolkit/stockreel/rules/banned.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/rules/words.h"

namespace stockreel {

// A folder's card as the grade reads it. A record built with no values grades as a scene card.
struct FitCard {
    TextList subj;  // the card's query words
    TextList own;   // the words the reject list takes as the folder's own subject; empty for a zone
    bool people = false;
    Pictured pictured = Pictured::no;
    bool night = false;
    bool strict = false;  // a subject folder
    TextList must;        // the folder's must words, as the made-thing test reads them
    TextList zone_subj;   // the folder's own words, as the made-thing test reads them
    bool denies_made = false;
    std::string apart;                 // the card's family; empty for none
    std::optional<bool> place_enough;  // present only when the caller gave one
    Words said;                        // the furniture the clip's search names and its sentence says
};

// A grade: no tier for a clip with nothing to read ("unmeasured"), else 0 (refused, why "rf:..."), 1 or 2.
struct FitGrade {
    std::optional<int> tier;
    std::string why;
    bool operator==(const FitGrade&) const = default;
};

FitCard fit_card(TextList subj, TextList own, bool people = false, Pictured pictured = Pictured::no,
                 bool night = false, bool strict = true, TextList must = {}, TextList zone_subj = {},
                 bool denies_made = false, std::optional<bool> place_enough = std::nullopt,
                 std::string apart = "");

// The grade of a clip from its page words `P`, the judge's sentence `T`, its guesses `G` and the machine-age
// nouns of its things `M`, on `card`, taken by the rung `rung` (empty when none was recorded).
FitGrade fit_tier(std::string_view P, std::string_view T, std::string_view G, std::string_view M,
                  const FitCard& card, std::string_view rung = "");

}  // namespace stockreel
