#include "toolkit/stockreel/rules/banned.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/stockreel/core/state.h"

using namespace stockreel;

namespace {

constexpr Pictured NO = Pictured::no, YES = Pictured::yes, OWN = Pictured::own;

struct Plan {
    TextList ban;
    TextList creatures;
    TextList people;
    TextList built = {};
    TextList vocab = {};
    TextList must = {};
    TextList library = {};
};

// A nature film's list: plain words, a phrase, an "except" and three "unless" entries.
const Plan NATURE{{"car", "box", "statue", "painting", "museum", "engine", "men", "computer", "wild dogs",
                   "men smoking", "reef except coral", "fish unless @creatures", "ocean unless reef",
                   "festival unless parade", "people unless market"},
                  {"lion", "lions", "octopus", "jellyfish", "tiger", "tigers", "koi"},
                  {"men", "people"}};

// A city film's list: its tells make it the human world's, and the place has its built things.
const Plan CITY{{"petrol", "wifi", "bridge", "castle", "table", "laptop", "festival unless parade"},
                {"lion", "lions", "koi"},
                {"men", "people"},
                {"Bridge", "castle", ""},
                {"canal", "Old Town"},
                {"", "old town"},
                {"Prague", "CZ"}};

// Cards whose subjects only pictures show: an extinct creature, a past army, an arm of the past.
const Plan PAST{{"painting", "museum", "model", "animation", "statue", "men", "children", "petrol"},
                {"titanosaur", "titanosaurs", "mammoth"},
                {"men", "children", "people"}};

struct Row {
    const char* page;
    TextList subj;
    bool expected;
    Pictured pictured = NO;
    const char* guesses = "";
    bool people = false;
};

class BannedTest : public ::testing::Test {
  protected:
    void SetUp() override { reset_state(); }
    void TearDown() override { reset_state(); }

    static void use(const Plan& p) {
        reset_state();
        State& s = state();
        s.BAN_WORDS = p.ban;
        s.CREATURE_WORDS = p.creatures;
        s.PEOPLE_WORDS = p.people;
        s.BUILT_WORDS = p.built;
        s.HABITAT_VOCAB = p.vocab;
        s.SCENERY_MUST = p.must;
        s.LIBRARY = p.library;
    }

    static void check(const Plan& plan, const std::vector<Row>& rows) {
        use(plan);
        for (const auto& r : rows) {
            EXPECT_EQ(_banned(r.page, r.subj, r.people, r.pictured, r.guesses), r.expected)
                << "page \"" << r.page << "\" card " << (r.subj.empty() ? "(zone)" : r.subj.front())
                << " guesses \"" << r.guesses << "\"";
        }
    }
};

// One row per deciding step: a page that step refuses, and the nearest page that passes it.
TEST_F(BannedTest, EachStepDecidesInItsTurn) {
    check(NATURE, {
                      // captivity, also when only the judge's guesses say it
                      {"https://www.pexels.com/video/lion-resting-beside-zookeeper-4410/", {"lion"}, true},
                      {"https://www.pexels.com/video/lion-resting-4410/ savanna, grass", {"lion"}, false},
                      {" lion resting", {"lion"}, true, NO, "aviary"},
                      {" goat at a trough", {"lion"}, true},
                      // captive breeds said in order
                      {" white tiger resting", {"tiger"}, true},
                      {" tiger resting in white snow", {"tiger"}, false},
                      // a zoo's furniture, unless it begins a name
                      {" lion sleeping on straw", {"lion"}, true},
                      {" box jellyfish swimming", {"jellyfish"}, false},
                      // the machine age
                      {" lion near a laptop", {"lion"}, true},
                      {" lion near a log", {"lion"}, false},
                      // photo junk, words and phrases
                      {" lion clipart", {"lion"}, true},
                      {" lion seamless pattern", {"lion"}, true},
                      {" lion art", {"lion"}, false},
                      // bones of the dead, never on a card about bones
                      {" lion skull on the ground", {"lion"}, true},
                      {" lion skull on the ground", {"lion", "skull"}, false},
                      {" lion chewing a bone", {"lion"}, false},
                      // made creatures and decorations, skipped on a pictured card
                      {" paper lions", {"lion"}, true},
                      {" lion halloween", {"lion"}, true},
                      {" lion halloween", {"lion"}, false, YES},
                      // games on a creature card, never on a zone
                      {" lion playing chess", {"lion"}, true},
                      {" pieces of chess", {}, false},
                      // the pictured card's own refusals
                      {" lion cartoon", {"lion"}, true, YES},
                      // plain entries as whole words ("car" is the list's own word: matched as written)
                      {" red car parked", {}, true},
                      {" red cars parked", {}, false},
                      {" caribou grazing", {}, false},
                      // "statue" refuses its kin too
                      {" lion bust", {"lion"}, true},
                      // phrases, their words in any order
                      {" dogs running wild", {}, true},
                      {" wild horses running", {}, false},
                      // an "except" entry
                      {" reef with divers", {}, true},
                      {" coral reef", {}, false},
                      // "unless" entries: a creature sign, the card's own creature, never the head itself
                      {" fish swimming", {}, true},
                      {" octopus and fish", {}, false},
                      {" octopus on the ocean floor", {}, true},
                      {" octopus on the ocean floor", {"octopus"}, false},
                      {" ocean waves", {"ocean"}, true},
                      // outside the human world the card's head word counts only as a creature
                      {" kimono festival", {"kimono"}, true},
                  });
}

TEST_F(BannedTest, NoRejectListPassesEverything) {
    check({{}, {"lion"}, {}}, {{" zookeeper clipart halloween chess", {"lion"}, false, NO, "aviary"}});
}

TEST_F(BannedTest, CreatureWordsThatAreNoPlainWordsNameNothing) {
    check({{"car"}, {"(bat", "owl.+", ""}, {}}, {
                                                    {" paper bats", {"(bat"}, false},
                                                    {" paper owls", {"owl.+"}, false},
                                                    {" (bat skull on straw", {"(bat"}, true},
                                                    {" owl resting", {""}, false},
                                                });
}

TEST_F(BannedTest, TheHumanWorld) {
    check(CITY, {
                    // a page that shows the place is not refused for the place's built things
                    {" canal bridge", {}, false},
                    {" bridge at noon", {}, true},
                    {" bridge at noon", {}, true, NO, "canal"},
                    {" old bridge", {}, false},
                    // a landmark stays refused unless the page names the place itself
                    {" canal castle", {}, true},
                    {" canal castle town", {}, false},
                    {" canal castle prague", {}, false},
                    {" canal castle cz", {}, true},
                    // a furniture word before a name is lifted from the plain entries
                    {" table mountain", {}, false},
                    {" table in a cafe", {}, true},
                    // the machine age refuses only through a plain entry here
                    {" laptop on a desk", {}, true},
                    {" computer on a desk", {}, false},
                    // photo junk that is a real thing in a city
                    {" child in a costume", {}, false},
                    {" doll shop", {}, false},
                    {" lego city", {}, true},
                    {" city clipart", {}, true},
                    {" toy shop", {}, true},
                    // captivity and a zoo's furniture
                    {" zookeeper at work", {}, true},
                    {" trough in a yard", {}, true},
                    {" lion on straw", {"lion"}, true},
                    {" cart of straw", {}, false},
                    // the card's head word is its own sign
                    {" kimono festival", {"kimono"}, false},
                });
    check(NATURE, {
                      {" computer on a desk", {}, true},
                      {" child in a costume", {}, true},
                      {" doll shop", {}, true},
                  });
}

TEST_F(BannedTest, CardsAndFlagsLiftPlainEntries) {
    check(NATURE, {
                      // a made subject's parts
                      {" boat engine running", {"boat"}, false},
                      {" boat engine running", {"lion"}, true},
                      // the people lift frees plain entries, never a phrase or a conditional
                      {" men fishing", {"fishermen"}, false, NO, "", true},
                      {" men fishing", {"fishermen"}, true},
                      {" men smoking", {"fishermen"}, true, NO, "", true},
                      {" people walking", {"fishermen"}, true, NO, "", true},
                      // "statue" and its kin, before and after the picture lift
                      {" lion statue bust", {"lion"}, true},
                      {" lion statue bust", {"lion"}, false, YES},
                  });
}

TEST_F(BannedTest, PicturedCards) {
    check(PAST, {
                    // the picture lift needs the subject named, or the past on a past card
                    {" titanosaur painting", {"titanosaur"}, false, YES},
                    {" dinosaur painting", {"titanosaur"}, true, YES},
                    {" painting of a meadow", {"legion"}, true, YES},
                    {" painting of a legionary", {"legion"}, false, YES},
                    // never taken, whatever they show
                    {" titanosaur cartoon", {"titanosaur"}, true, YES},
                    {" titanosaur toy", {"titanosaur"}, true, YES},
                    {" titanosaur cutout", {"titanosaur"}, true, YES},
                    {" titanosaur white background", {"titanosaur"}, true, YES},
                    {" titanosaur clip art", {"titanosaur"}, true, YES},
                    {" titanosaur 2d drawing", {"titanosaur"}, true, YES},
                    {" gym for legion fans", {"legion"}, true, YES},
                    // a ship of the past may be a replica
                    {" galleon replica", {"galleon"}, false, YES},
                    {" legion replica", {"legion"}, true, YES},
                    {" ship replica of the legion", {"legion"}, false, YES},
                    // an icon beside a still picture (the human world lets photo junk's icons pass)
                    {" legion icon painting", {"legion"}, false, YES},
                    {" legion icon", {"legion"}, true, YES},
                    // the own rung: a still picture of the card's first word only
                    {" titanosaur painting", {"titanosaur"}, false, OWN},
                    {" titanosaur animation", {"titanosaur"}, true, OWN},
                    {" titanosaur animation", {"titanosaur"}, false, YES},
                    {" titanosaur halloween painting", {"titanosaur"}, true, OWN},
                    {" titanosaur silhouette painting", {"titanosaur"}, true, OWN},
                    {" desert painting", {"desert", "titanosaur"}, true, OWN},
                    // archery beside a target
                    {" legion archer target", {"legion"}, true, YES},
                    {" legion archer painting", {"legion"}, false, YES},
                    // an arm that is an icon names the subject only beside a sign of the past
                    {" sword painting", {"sword"}, true, YES},
                    {" roman sword painting", {"sword"}, false, YES},
                    // the museum's skeleton is no living creature, a past army's museum piece is
                    {" titanosaur museum", {"titanosaur"}, true, YES},
                    {" legion museum", {"legion"}, false, YES},
                    // "model" is a render only beside a picture word or a "3d"
                    {" titanosaur model painting", {"titanosaur"}, false, YES},
                    {" titanosaur 3d model", {"titanosaur"}, false, YES},
                    {" titanosaur model", {"titanosaur"}, true, YES},
                    // people in a named still are lifted, children never
                    {" men hunting a mammoth painting", {"mammoth"}, false, YES},
                    {" children hunting a mammoth painting", {"mammoth"}, true, YES},
                    {" men hunting a mammoth painting", {"mammoth"}, true, OWN},
                    // a guess names nothing
                    {" painting", {"titanosaur"}, true, YES, "titanosaur"},
                    // the made-creature test is the pictured rules' business; games still refuse
                    {" paper titanosaur painting", {"titanosaur"}, false, YES},
                    {" paper titanosaur painting", {"titanosaur"}, true},
                    {" legion playing chess", {"legion"}, true, YES},
                });
}

}  // namespace
