#include "toolkit/stockreel/rules/relevance.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/stockreel/core/state.h"

using namespace stockreel;

namespace {

constexpr Pictured NO = Pictured::no, YES = Pictured::yes, OWN = Pictured::own;

class RelevanceTest : public ::testing::Test {
  protected:
    void SetUp() override { reset_state(); }
    void TearDown() override { reset_state(); }
};

TEST_F(RelevanceTest, CardSubject) {
    struct Case {
        TextList vocab;
        TextList subj;
        Words said;
        TextList expected;
    };
    const Case cases[] = {
        {{}, {}, {}, {}},
        {{}, {"sea", "otter", "floating"}, {}, {"otter", "floating"}},
        {{}, {"giant", "sloth", "snow"}, {}, {"sloth"}},
        {{}, {"roman", "legion"}, {}, {"legion"}},
        {{}, {"lamps", "river"}, {}, {"river"}},
        {{"river"}, {"lamps", "river"}, {}, {}},
        {{"river delta"}, {"lamps", "river"}, {}, {}},
        {{}, {"lantern", "festival"}, {"lantern", "lanterns"}, {"lantern", "festival"}},
        {{}, {"lantern", "festival"}, {}, {"festival"}},
        {{"forest"}, {"forests", "owl"}, {}, {"owl"}},
        {{"forests"}, {"forest", "owl"}, {}, {"owl"}},
        {{"grass"}, {"grasses"}, {}, {"grasses"}},
        {{"grass"}, {"grass", "sky", "streets"}, {}, {}},
        {{}, {"owl", "owl"}, {}, {"owl", "owl"}},
    };
    for (const auto& c : cases) {
        state().HABITAT_VOCAB = c.vocab;
        EXPECT_EQ(_card_subject(c.subj, c.said), c.expected) << (c.subj.empty() ? "" : c.subj.front());
    }
}

TEST_F(RelevanceTest, PlaceNamed) {
    struct Case {
        TextList vocab;
        const char* text;
        bool expected;
    };
    const Case cases[] = {
        {{"savanna"}, "", false},
        {{"sea"}, " a calm sea", false},
        {{"sea ice"}, " ice floes on the sea", true},
        {{"sea ice"}, " a calm sea", false},
        {{"dune"}, " wind over dunes", true},
        {{"sand"}, " a thousand birds", false},
        {{"sky", "sunset", "ocean"}, " sky sunset ocean", false},
        {{"sky", "acacia"}, " an acacia under the sky", true},
    };
    for (const auto& c : cases) {
        state().HABITAT_VOCAB = c.vocab;
        EXPECT_EQ(_place_named(c.text), c.expected) << c.text;
    }
}

TEST_F(RelevanceTest, Relevant) {
    struct Case {
        TextList vocab;
        TextList creatures;
        const char* page;
        TextList subj;
        bool expected;
        bool strict = false;
        Pictured pictured = NO;
        bool place_enough = true;
        Words said = {};
        TextList ridden = {};
    };
    const TextList grass = {"grass", "savanna"};
    const Case cases[] = {
        {{}, {}, " nothing of the place", {}, true},
        // a card named by its place alone: the place is enough whatever the caller says
        {grass, {}, " grass savanna", {"grass", "sky"}, true, false, NO, false},
        // the hyena on its own rungs and on the habitat rung
        {grass, {}, " grass savanna", {"hyena", "grass"}, false, false, NO, false},
        {grass, {}, " spotted hyena", {"hyena", "grass"}, true, false, NO, false},
        {grass, {}, " grass savanna", {"hyena", "grass"}, true},
        // two short words prove a page together
        {{}, {}, " a wren", {"wren", "nest"}, false, false, NO, false},
        {{}, {}, " a wren nest", {"wren", "nest"}, true, false, NO, false},
        // an episode creature at any length, a long word alone, whole words only
        {{}, {"owl"}, " two owls", {"owl"}, true, false, NO, false},
        {{}, {}, " an otter", {"otter"}, true, false, NO, false},
        {{}, {}, " jelly", {"jelly"}, true, false, NO, false},
        {{}, {}, " a pipefish", {"pipefish"}, true, false, NO, false},
        {{}, {}, " a starfish", {"star", "reef"}, false, false, NO, false},
        {{}, {}, " a thousand", {"sand", "dune"}, false, false, NO, false},
        // furniture never counts, unless the search's sentence says it
        {{}, {}, " a lamp", {"lamps", "glow"}, false, false, NO, false},
        {{}, {}, " a lamp", {"lamps"}, true, false, NO, false, {"lamp", "lamps"}},
        // a built kind or a kind of the city alone proves nothing
        {grass, {}, " roman baths", {"baths"}, false, false, NO, false},
        {grass, {}, " baths in the savanna", {"baths"}, true, false, NO, false},
        {{}, {}, " taxis", {"taxis"}, false, false, NO, false},
        // an arm that is an icon needs a sign of the past
        {{}, {}, " swords", {"swords"}, false, false, NO, false},
        {{}, {}, " medieval swords", {"swords"}, true, false, NO, false},
        // persons of the past by their further forms
        {{}, {}, " roman legionnaires", {"legion"}, true, false, NO, false},
        {{}, {}, " the senate", {"senator"}, true, false, NO, false},
        // a namesake on a pictured card needs a sign only the past has
        {{}, {}, " archers competition", {"archers"}, false, false, YES, false},
        {{}, {}, " medieval archers", {"archers"}, true, false, YES, false},
        {{}, {}, " medieval battle illustration", {"knights"}, true, false, YES, false},
        {{}, {}, " battle illustration", {"knights"}, false, false, YES, false},
        // the own rung: the head word alone
        {grass, {}, " hyena", {"hyena", "grass"}, true, false, OWN, false},
        {grass, {}, " grass savanna", {"hyena", "grass"}, false, false, OWN, false},
        {grass, {}, " savanna at dusk", {"savanna", "hyena"}, false, false, OWN, false},
        {grass, {}, " owl in the grass", {"owl", "tree"}, true, false, OWN, false},
        {grass, {}, " owl", {"owl", "tree"}, false, false, OWN, false},
        // a ridden train by its inside
        {{}, {}, " train interior", {"train"}, true, false, NO, false, {}, {"train", "trains"}},
        {{}, {}, " train", {"train"}, false, false, NO, false, {}, {"train", "trains"}},
        // a subject folder takes only its own creature
        {grass, {"gazelles", "camels"}, " camels in the savanna", {"gazelles"}, false, true},
        {grass, {"gazelles", "camels"}, " camels and gazelles", {"gazelles"}, true, true},
        {grass, {"gazelles", "camels"}, " camels in the savanna", {"gazelles"}, true},
        // plain sky and water words prove the place of a zone, never of a subject folder
        {{"sky", "sea"}, {}, " sky over the sea", {"reef", "wall"}, false, true},
        {{"sky", "sea"}, {}, " sky over the sea", {"reef", "wall"}, true},
    };
    for (const auto& c : cases) {
        reset_state();
        state().HABITAT_VOCAB = c.vocab;
        state().CREATURE_WORDS = c.creatures;
        state().RIDDEN = c.ridden;
        EXPECT_EQ(_relevant(c.page, c.subj, c.strict, c.pictured, c.place_enough, c.said), c.expected)
            << "page \"" << c.page << "\" card " << (c.subj.empty() ? "(none)" : c.subj.front());
    }
}

}  // namespace
