/*
 * Checks the word rules that decide which homonyms are told apart, whether creature rules apply
 * and which words the creature cards ask for. The homonym rule works from the words passed in,
 * while the other two read the shared run state, so the fixture resets it around each test.
 */
#include "toolkit/stockreel/world_rules.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "common/json.h"
#include "toolkit/stockreel/state.h"

using namespace stockreel;

namespace {

// A card of the run state made from its row alone, as the rules read it.
Card card_of(kv::json::Json row) {
    Card c;
    c.row = std::move(row);
    return c;
}

std::set<std::string> sorted(const Words& w) {
    return {w.begin(), w.end()};
}

class WorldRulesTest : public ::testing::Test {
  protected:
    void SetUp() override { reset_state(); }
    void TearDown() override { reset_state(); }
};

TEST_F(WorldRulesTest, ToldHomonyms) {
    struct Case {
        Words words;
        std::set<std::string> expected;
    };
    // A homonym counts only beside a word that settles its meaning: "crane" alone gives nothing,
    // "crane" with "wading" gives "crane". Plurals come back as the singular.
    const Case cases[] = {
        {{"crane", "wading"}, {"crane"}},
        {{"cranes", "birds"}, {"crane"}},
        {{"crane"}, {}},
        {{"calf", "grazing"}, {}},
        {{"bass", "fins"}, {"bass"}},
        {{"kites", "soaring"}, {"kite"}},
        {{"crane", "cranes", "wading"}, {"crane"}},
        {{}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(sorted(_told_homonyms(c.words)), c.expected);
}

TEST_F(WorldRulesTest, CreatureRulesInForce) {
    struct Case {
        TextList ban;
        bool expected;
    };
    // One entry with the marker is enough, after either "unless" or "except", but its case must
    // match.
    const Case cases[] = {
        {{"car", "fish unless @creatures"}, true},
        {{"reef except @creatures coral"}, true},
        {{"fish unless @CREATURES"}, false},
        {{"", "car"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        state().BAN_WORDS = c.ban;
        EXPECT_EQ(_creature_rules_in_force(), c.expected) << c.ban.size();
    }
    // A list changed in place is seen at the next call.
    state().BAN_WORDS = {"car"};
    EXPECT_FALSE(_creature_rules_in_force());
    state().BAN_WORDS.push_back("bird unless @creatures");
    EXPECT_TRUE(_creature_rules_in_force());
}

TEST_F(WorldRulesTest, AskedWords) {
    using kv::json::Json;
    // The bare text and the card without queries add no words.
    state().CREATURES = {card_of(Json::parse(R"({"queries": ["red fox", "fox den"]})")),
                         card_of(Json("a bare text")), card_of(Json::parse(R"({"people": true})"))};
    EXPECT_EQ(sorted(_asked_words()), (std::set<std::string>{"red", "fox", "den"}));
    // Queries are lower-cased and split at white space only, so "fox," keeps its comma and stands
    // beside "fox"; the null is skipped.
    state().CREATURES = {card_of(Json::parse(R"({"queries": ["RED Fox", "fox, den", null]})"))};
    EXPECT_EQ(sorted(_asked_words()), (std::set<std::string>{"red", "fox", "fox,", "den"}));
    state().CREATURES = {};
    EXPECT_TRUE(_asked_words().empty());
}

}  // namespace
