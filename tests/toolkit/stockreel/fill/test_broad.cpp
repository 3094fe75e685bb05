/*
 * Checks how the habitat tables are made from a plan's zones, given terms and must words, and how
 * a search is shortened with their help. Most tests put the three inputs into the process-wide
 * state through the fixture, which derives the tables at once, and then compare state() or
 * broaden() with worked cases. The last test goes from an episode folder through start_up instead.
 * Several plans may follow one another in a test, so deriving has to replace the old tables, not
 * add to them.
 */
#include "toolkit/stockreel/fill/broad.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/common/language.h"
#include "toolkit/stockreel/episode_folder.h"
#include "toolkit/stockreel/run/start_up.h"

using namespace stockreel;

namespace {

using Texts = std::vector<std::string>;
using Counts = std::vector<std::pair<std::string, int>>;

const Theme KELP = {
    "kelp_forest",
    {"kelp forest", "kelp forest underwater", "dappled light kelp", "sea otter kelp", "kelp current"}};

class Broad : public ::testing::Test {
  protected:
    // The tables live in state(), which outlives a test, so it is cleared on both sides.
    void SetUp() override { reset_state(); }
    void TearDown() override { reset_state(); }
    // The plan's zones, given terms and must words, with the tables made from them as the start-up makes
    // them.
    static void plan(std::vector<Theme> zones, Texts given = {}, Texts must = {}) {
        State& s = state();
        s.THEMES = std::move(zones);
        s.HABITAT_TERMS = std::move(given);
        s.SCENERY_MUST = std::move(must);
        // Has to come last, because it works from the three fields set above.
        derive_habitat(s);
    }
};

TEST_F(Broad, ZoneCountsAndTheHabitatPhrases) {
    plan({KELP});
    const State& s = state();
    EXPECT_EQ(s.UNI.items, (Counts{{"kelp", 5},
                                   {"forest", 2},
                                   {"underwater", 1},
                                   {"dappled", 1},
                                   {"light", 1},
                                   {"sea", 1},
                                   {"otter", 1},
                                   {"current", 1}}));
    EXPECT_EQ(s.BI.items, (Counts{{"kelp forest", 2},
                                  {"forest underwater", 1},
                                  {"dappled light", 1},
                                  {"light kelp", 1},
                                  {"sea otter", 1},
                                  {"otter kelp", 1},
                                  {"kelp current", 1}}));
    // The 8 single words plus the 7 neighbouring pairs above.
    EXPECT_EQ(s.PHRASES.size(), 15u);
    struct Case {
        std::vector<Theme> zones;
        Texts given, must, expected;
    } cases[] = {
        {{KELP}, {}, {}, {"kelp forest", "kelp current", "kelp"}},
        {{KELP},
         {"Giant Kelp", "kelp"},
         {"rocky-reef", "kelp forest floor"},
         {"Giant Kelp", "kelp", "kelp forest", "kelp current", "kelp rocky reef", "kelp forest floor",
          "rocky reef"}},
        {{KELP}, {}, {"Kelp"}, {"kelp forest", "kelp current", "kelp", "kelp Kelp", "Kelp"}},
        {{}, {"marsh"}, {"reed"}, {"marsh"}},
        {{}, {}, {"reed"}, {}},
        {{{"z", {"misty dusk", "calm blue ox"}}}, {"marsh", "marsh"}, {"reed"}, {"marsh"}},  // no zone word
        {{{"z", {"otter", "bass"}}}, {}, {}, {"bass"}},  // equal counts: the alphabetically first
    };
    // Given terms lead, then phrases around the zones' commonest word, then the must words with
    // that word in front and bare. A hyphen becomes a space and a repeat is dropped, but case
    // counts: the must word Kelp adds both kelp Kelp and Kelp. Without a zone word, reed adds
    // nothing.
    for (const auto& c : cases) {
        plan(c.zones, c.given, c.must);
        EXPECT_EQ(state().HABITAT, c.expected) << c.given.size() << " " << c.must.size();
    }
}

TEST_F(Broad, BroadFormsComeFromTheZonesOwnPhrases) {
    plan({KELP});
    struct Case {
        std::string q;
        Texts expected;
    } cases[] = {
        {"dappled light kelp forest", {"kelp forest"}},
        {"kelp bending in current", {"kelp current", "kelp"}},
        {"kelp", {}},
        {"misty quiet", {}},
        {"  Kelp Forest ", {"kelp"}},                       // the zone phrase itself is not offered
        {"kelp forest underwater", {"kelp forest"}},        // the first two core words repeat the best run
        {"dappled light kelp", {"kelp", "dappled light"}},  // equal runs and counts: the earlier
        {"sea otter kelp", {"sea otter"}},                  // a longer run beats a commoner word
        {"otter kelp forest", {"kelp forest", "otter kelp"}},
        {"kelp current", {"kelp"}},
    };
    // otter kelp forest shows both sources: kelp forest, seen twice in the zone, beats otter kelp,
    // seen once, as the best run; the first two core words then add otter kelp.
    for (const auto& c : cases) EXPECT_EQ(broaden(c.q), c.expected) << c.q;
    plan({});
    EXPECT_TRUE(state().PHRASES.empty());
    // With no zone phrases the forms come from the search's own words: kelp forest canopy, then
    // its first two.
    EXPECT_EQ(broaden("dappled kelp forest canopy"), (Texts{"kelp forest canopy", "kelp forest"}));
    EXPECT_EQ(broaden("kelp forest"), Texts{});
}

TEST_F(Broad, HabitatVocabularyIsTheMustWordsElseTheHabitatsLongWords) {
    struct Case {
        std::vector<Theme> zones;
        Texts given, must, expected;
    } cases[] = {
        {{KELP}, {}, {"kelp", "seaweed", "underwater"}, {"kelp", "seaweed", "underwater"}},
        {{}, {}, {"Kelp Forest", "rocky-reef"}, {"Kelp Forest", "rocky-reef"}},
        {{}, {"kelp forest", "kelp"}, {}, {"forest", "kelp"}},
        {{}, {"kelp forest", "sea urchin barren"}, {}, {"barren", "forest", "kelp", "urchin"}},
        {{}, {"sea", "bay", "sea ice"}, {}, {}},
        {{KELP}, {}, {}, {"current", "forest", "kelp"}},
        {{}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        // Must words are taken as they stand, unsplit. Otherwise the habitat phrases are split,
        // words of three letters are dropped, and the rest is sorted without repeats: sea urchin
        // barren gives barren and urchin.
        plan(c.zones, c.given, c.must);
        EXPECT_EQ(state().HABITAT_VOCAB, c.expected) << c.given.size() << " " << c.must.size();
    }
}

TEST_F(Broad, TheStartUpMakesThemFromTheStampedValues) {
    ::unsetenv("KV_TOOLKIT_WITHOUT");
    // Has to follow the unsetenv, so that what is read again is the cleared environment.
    toolkit::_reread_without();
    stockreel_test::EpisodeFolder ep;
    ep.map(stockreel_test::Json::array());
    ep.vars({{"THEMES", {{{"name", KELP.name}, {"queries", KELP.queries}}}},
             {"SCENERY_MUST", {"kelp", "seaweed"}}});
    start_up(ep.dir);
    // seaweed adds two phrases, kelp seaweed and seaweed; the must word kelp is already there.
    EXPECT_EQ(state().HABITAT, (Texts{"kelp forest", "kelp current", "kelp", "kelp seaweed", "seaweed"}));
    EXPECT_EQ(state().HABITAT_VOCAB, (Texts{"kelp", "seaweed"}));
    EXPECT_EQ(state().UNI.get("kelp"), 5);
}

}  // namespace
