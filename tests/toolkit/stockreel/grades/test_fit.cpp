/*
 * Grades the texts of one clip against a card and compares the result with an expected tier and
 * reason. The fixture loads small word lists into the shared state, then a table feeds fit_tier
 * the page text, the sentence, the guesses, a card and a rung. Tier 2 is the strongest and 1 is
 * weaker, 0 goes with a reason that starts with rf:, and a clip with nothing to read has no tier.
 * The second test covers the machine nouns, an argument the table leaves empty.
 */
#include "toolkit/stockreel/grades/fit.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/stockreel/core/state.h"

using namespace stockreel;

namespace {

class FitTest : public ::testing::Test {
  protected:
    // The reset has to come before the lists are filled, because state() hands out one shared
    // object and a later reset would undo them.
    void SetUp() override {
        reset_state();
        State& s = state();
        s.BAN_WORDS = {"zoo", "car", "petrol"};
        // A creature word that is not the card's own refuses the clip: the hyena card gets
        // rf:picture for a sentence about a lion, although the page names a hyena.
        s.CREATURE_WORDS = {"hyena", "hyenas", "lion", "lions"};
        s.HABITAT_VOCAB = {"savanna", "acacia"};
        // A leading minus turns a sign into a refusal, so lava on the page with a blacksmith in
        // the sentence gives rf:subject. The family with an empty list is graded by the card's own
        // words, as an unlisted family is.
        s.APART_SIGNS = {{"interior", {"lava", "-blacksmith", "mine shaft"}}, {"empty", {}}};
    }
    void TearDown() override { reset_state(); }
};

// An empty rung is a case of its own: like rung c, it lets the place prove the page of a subject
// card, which rung a does not.
struct Row {
    const char* what;
    FitCard card;
    const char* P;
    const char* T;
    const char* G;
    const char* rung;
    FitGrade expected;
};

TEST_F(FitTest, EveryGradeAndRefusal) {
    const FitCard hyena = fit_card({"hyena"}, {"hyena"});
    const FitCard night = fit_card({"hyena"}, {"hyena"}, false, Pictured::no, true);
    // Differs from the plain hyena card only in Pictured::yes. For the same hyena page and grassy
    // enclosure sentence it keeps tier 2 where the plain card drops to 1.
    const FitCard pictured = fit_card({"hyena"}, {"hyena"}, false, Pictured::yes);
    // With no words in the second list this is a scene card, so a savanna sentence earns it 2
    // where the hyena card gets 1.
    const FitCard zone = fit_card({"grass"}, {});
    const FitCard made_zone =
        fit_card({}, {}, false, Pictured::no, false, true, {"kyoto"}, {"temples"}, true);
    const FitCard interior = fit_card({"cave"}, {"cave"}, false, Pictured::no, false, true, {}, {}, false,
                                      std::nullopt, "interior");
    const FitCard unlisted =
        fit_card({"cave"}, {"cave"}, false, Pictured::no, false, true, {}, {}, false, std::nullopt, "cellar");
    const FitCard empty_family =
        fit_card({"cave"}, {"cave"}, false, Pictured::no, false, true, {}, {}, false, std::nullopt, "empty");
    // The last argument overrides what the rung would decide: on rung a, a page with only the
    // place gives 1 here but rf:place for the plain hyena card.
    const FitCard enough =
        fit_card({"hyena"}, {"hyena"}, false, Pictured::no, false, true, {}, {}, false, true);
    FitCard lamps = fit_card({"savanna", "lamps"}, {"savanna", "lamps"});
    // Lets the singular on the page count as the subject. The grade stays 2 either way, but the
    // reason is sp with these words and pp without them.
    lamps.said = {"lamp", "lamps"};
    const FitCard lamps_unsaid = fit_card({"savanna", "lamps"}, {"savanna", "lamps"});

    // Many rows repeat another with one input changed, so the pair shows what decides the grade.
    // In the split sign row, "mine" and "shaft" make up the sign only when both texts are taken
    // together: that spares the clip rf:subject but proves nothing, so it stays at 1. In the first
    // row the banned guess does not refuse, as page and sentence are blank.
    const Row rows[] = {
        {"nothing to read", night, "", "  ", "zoo", "a", {std::nullopt, "unmeasured"}},
        {"the page refused", hyena, " hyena in a zoo", "a hyena on the savanna", "", "a", {0, "rf:banned"}},
        {"the guesses refuse",
         hyena,
         " spotted hyena",
         "a hyena on the savanna",
         "a zoo",
         "a",
         {0, "rf:banned"}},
        {"the guesses raise nothing", hyena, " savanna", "acacia on the savanna", "a hyena", "c", {1, "ps"}},
        {"made things denied", made_zone, " temple garden", "", "", "", {0, "rf:made"}},
        {"the night missing",
         night,
         " spotted hyena",
         "a hyena resting in the grass",
         "",
         "a",
         {0, "rf:night"}},
        {"no sentence, no night test", night, " spotted hyena", "", "", "a", {2, "sp"}},
        {"neither place nor subject", hyena, " a green field", "a green field", "", "a", {0, "rf:place"}},
        {"a zone is never refused for the place",
         zone,
         " a green field",
         "a green field",
         "",
         "a",
         {1, "ok"}},
        {"another creature in the frame",
         hyena,
         " spotted hyena on the savanna",
         "a lion resting",
         "",
         "c",
         {0, "rf:picture"}},
        {"a family without its sign",
         interior,
         " a green field",
         "a green field",
         "",
         "a",
         {0, "rf:subject"}},
        {"a family's refusing word", interior, " lava", "a blacksmith at work", "", "a", {0, "rf:subject"}},
        {"a family's sign in the sentence", interior, " a cave", "glowing lava", "", "a", {2, "ss"}},
        {"a family's sign on the page", interior, " lava flow", "a dark cave", "", "a", {2, "sp"}},
        {"a sign split between page and sentence", interior, " mine", "a shaft", "", "a", {1, "ok"}},
        {"an unlisted family", unlisted, " a cave", "a dark cave", "", "a", {2, "ss"}},
        {"an empty family", empty_family, " a cave", "", "", "a", {2, "sp"}},
        {"a sentence that names no creature, with the place",
         hyena,
         " spotted hyena",
         "a grassy enclosure on the savanna",
         "",
         "a",
         {1, "ps"}},
        {"a sentence that names no creature",
         hyena,
         " spotted hyena",
         "a grassy enclosure",
         "",
         "a",
         {1, "pp"}},
        {"the page alone", hyena, " spotted hyena", "", "", "a", {2, "sp"}},
        {"a pictured card", pictured, " spotted hyena", "a grassy enclosure", "", "a", {2, "sp"}},
        {"the own picture rung", hyena, " spotted hyena", "a grassy enclosure", "", "z", {2, "sp"}},
        {"the subject in the sentence", hyena, " savanna", "a hyena on the savanna", "", "c", {2, "ss"}},
        {"a subject card's place", hyena, " savanna", "acacia trees on the savanna", "", "c", {1, "ps"}},
        {"a scene card's place", zone, " savanna", "acacia trees on the savanna", "", "c", {2, "ps"}},
        {"a scene card's plain sky", zone, " sky at sunset", "the sea under the sky", "", "", {1, "ok"}},
        {"the habitat rung lets the place prove the page",
         hyena,
         " acacia on the savanna",
         "",
         "",
         "c",
         {1, "pp"}},
        {"no rung lets it too", hyena, " acacia on the savanna", "", "", "", {1, "pp"}},
        {"the card's own rung asks the subject",
         hyena,
         " acacia on the savanna",
         "",
         "",
         "a",
         {0, "rf:place"}},
        {"the card's own word on place_enough", enough, " acacia on the savanna", "", "", "a", {1, "pp"}},
        {"a record with no keys", FitCard{}, " savanna", "", "", "a", {2, "pp"}},
        {"a sentence search's furniture", lamps, " a lamp on the savanna", "", "", "", {2, "sp"}},
        {"the same card without it", lamps_unsaid, " a lamp on the savanna", "", "", "", {2, "pp"}},
    };
    for (const auto& r : rows) {
        const FitGrade g = fit_tier(r.P, r.T, r.G, "", r.card, r.rung);
        // A mismatch does not stop the loop, so one run reports every failing row by its name. The
        // tier may be absent and is tested before it is printed.
        EXPECT_EQ(g, r.expected) << r.what << ": got " << (g.tier ? std::to_string(*g.tier) : "none") << " "
                                 << g.why;
    }
}

TEST_F(FitTest, MachineNounsRefuseLikeGuesses) {
    const FitCard hyena = fit_card({"hyena"}, {"hyena"});
    EXPECT_EQ(fit_tier(" spotted hyena", "a hyena on the savanna", "", "car", hyena, "a"),
              (FitGrade{0, "rf:banned"}));
    // The same call without the noun reaches 2, which shows that "car" alone caused the refusal
    // above.
    EXPECT_EQ(fit_tier(" spotted hyena", "a hyena on the savanna", "", "", hyena, "a"), (FitGrade{2, "ss"}));
}

}  // namespace
