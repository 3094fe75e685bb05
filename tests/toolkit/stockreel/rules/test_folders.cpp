/*
 * Checks how a folder name is split into its own words, and how those words and the shared state's
 * lists answer whether a card is named for a creature, what its place vocabulary is and whether
 * the list belongs to the human world. Tests that need lists assign them directly, and the fixture
 * resets the state around each test.
 */
#include "toolkit/stockreel/rules/folders.h"

#include <string>

#include <gtest/gtest.h>

#include "toolkit/stockreel/core/state.h"

using namespace stockreel;

namespace {

class FoldersTest : public ::testing::Test {
  protected:
    void SetUp() override { reset_state(); }
    void TearDown() override { reset_state(); }
};

TEST_F(FoldersTest, OwnWordsOfAFolderName) {
    struct Case {
        const char* folder;
        TextList expected;
    };
    // Words count only after a lower-case "c", digits and an underscore, so "C47_octopus" and
    // "c_octopus" give none. Empty pieces are dropped, as in "c12__reef_", and the case of a word
    // is kept.
    const Case cases[] = {
        {"c47_octopus", {"octopus"}},
        {"c02_whales_seals", {"whales", "seals"}},
        {"c02_storks_rooftop", {"storks", "rooftop"}},
        {"ice scenery", {}},
        {"c47", {}},
        {"c3_", {}},
        {"C47_octopus", {}},
        {"c12__reef_", {"reef"}},
        {"c47_Octopus", {"Octopus"}},
        {"c47_octo\npus", {}},
        {"c_octopus", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(_own_words_of(c.folder), c.expected) << c.folder;
}

TEST_F(FoldersTest, CardNamedForACreature) {
    state().CREATURE_WORDS = {"stork", "Storks", "octopus"};
    EXPECT_TRUE(_card_named_creature("c02_storks_rooftop"));
    EXPECT_TRUE(_card_named_creature("c47_Octopus"));
    EXPECT_FALSE(_card_named_creature("c03_lanes"));
    EXPECT_FALSE(_card_named_creature("storks"));
    // With only the plural listed, the singular in the folder name is no match.
    state().CREATURE_WORDS = {"storks"};
    EXPECT_FALSE(_card_named_creature("c05_stork"));
    state().CREATURE_WORDS = {};
    EXPECT_FALSE(_card_named_creature("c02_storks_rooftop"));
}

TEST_F(FoldersTest, PlaceVocabularyInItsOrder) {
    // As the start-up makes it: the must words as written, else the long words of the habitat phrases.
    state().HABITAT_VOCAB = {"kelp", "seaweed", "underwater"};
    EXPECT_EQ(_place_vocab(), (TextList{"kelp", "seaweed", "underwater"}));
    state().HABITAT_VOCAB = {"barren", "forest", "kelp", "urchin"};
    EXPECT_EQ(_place_vocab(), (TextList{"barren", "forest", "kelp", "urchin"}));
}

TEST_F(FoldersTest, HumanWorldByItsPlainEntries) {
    state().BAN_WORDS = {"car", "petrol"};
    EXPECT_TRUE(_human_world());
    // A condition stops "petrol" from being a plain entry, and "car" alone does not make the human
    // world.
    state().BAN_WORDS = {"car", "petrol unless station"};
    EXPECT_FALSE(_human_world());
    state().BAN_WORDS = {};
    EXPECT_FALSE(_human_world());
}

}  // namespace
