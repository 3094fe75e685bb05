/*
 * Runs tables of small cases through the three creature checks: whether a card's words name a
 * listed creature, whether a sentence names one, and which creature from the reject list stands in
 * for an unlisted one. The inputs reach the checks by two routes, the words as an argument and the
 * lists through the shared state, so each loop fills the state before it calls.
 */
#include "toolkit/stockreel/rules/creatures.h"

#include <string>

#include <gtest/gtest.h>

#include "toolkit/stockreel/core/state.h"

using namespace stockreel;

namespace {

class CreaturesTest : public ::testing::Test {
  protected:
    void SetUp() override { reset_state(); }
    void TearDown() override { reset_state(); }
};

TEST_F(CreaturesTest, CreatureCard) {
    struct Case {
        TextList creatures;
        TextList subj;
        bool expected;
    };
    // Entries are compared with single card words, so "sea otter" misses {"sea", "otter"}. Case is
    // ignored but number is not: "otters" meets "Otters", while "otter" misses "otters".
    const Case cases[] = {
        {{"otter", "otters"}, {"sea", "otter"}, true},
        {{"sea otter"}, {"sea", "otter"}, false},
        {{"otter"}, {}, false},
        {{}, {"otter"}, false},
        {{"otters"}, {"Otters"}, true},
        {{"otter"}, {"otters"}, false},
    };
    for (const auto& c : cases) {
        state().CREATURE_WORDS = c.creatures;
        EXPECT_EQ(_creature_card(c.subj), c.expected) << c.subj.size();
    }
}

TEST_F(CreaturesTest, NamesACreature) {
    struct Case {
        TextList ban;
        TextList creatures;
        const char* sentence;
        bool expected;
    };
    // A listed "stork" also finds "storks", but "wolves" does not find "wolf". With both lists
    // empty a crane counts beside "wings" and not beside "construction"; an entry in either list
    // settles it as a creature. Hyphens and apostrophes split words, so "sea-lion's" yields
    // "lion".
    const Case cases[] = {
        {{}, {}, "A herd of zebras crossing the river", true},
        {{}, {"stork"}, "two storks on a rooftop", true},
        {{}, {}, "a grassy enclosure with a fence", false},
        {{"lioness unless @creatures"}, {}, "a lioness resting", true},
        {{}, {}, "a crane spreading its wings", true},
        {{}, {}, "a construction crane over the harbour", false},
        {{}, {"crane"}, "a construction crane over the harbour", true},
        {{"crane except @creatures"}, {}, "a construction crane over the harbour", true},
        {{}, {}, "", false},
        {{}, {}, "42, -- !", false},
        {{"lion unless @creatures"}, {}, "a sea-lion's flipper", true},
        {{"sea lion unless @creatures"}, {}, "a sea-lion's flipper", false},
        {{}, {}, "Birds over the lake", true},
        {{}, {"wolves"}, "a wolf at dusk", false},
        {{}, {"\xc3\xa9lan"}, "un \xc3\x89lan au loin", true},
    };
    // Both lists are assigned on each pass, since the state would otherwise carry the previous
    // row's entries over.
    for (const auto& c : cases) {
        state().BAN_WORDS = c.ban;
        state().CREATURE_WORDS = c.creatures;
        EXPECT_EQ(_names_a_creature(c.sentence), c.expected) << c.sentence;
    }
}

TEST_F(CreaturesTest, StandInCreature) {
    struct Case {
        TextList ban;
        TextList creatures;
        Words words;
        std::string expected;
    };
    // The reject list's order decides, not the sentence's: {"fish", "shark"} gives "shark" here
    // because its entry comes first.
    const TextList sea = {"car", "shark unless @creatures", "fish unless @creatures"};
    const Case cases[] = {
        {sea, {}, {"shark", "swimming", "reef"}, "shark"},
        {sea, {"shark"}, {"shark", "swimming", "reef"}, ""},
        {sea, {}, {"rock", "chimney"}, ""},
        {sea, {}, {"fish", "shark"}, "shark"},
        {{"fish unless @creatures", "shark unless @creatures"}, {}, {"fish", "shark"}, "fish"},
        {sea, {}, {"sharks"}, "shark"},
        {sea, {}, {"fishy"}, "fish"},
        {{"sea lion unless @creatures"}, {}, {"sea", "lion"}, ""},
        {{"Shark Except @Creatures"}, {}, {"shark"}, "shark"},
        {{"shark unless reef"}, {}, {"shark"}, ""},
        {sea, {}, {}, ""},
    };
    for (const auto& c : cases) {
        state().BAN_WORDS = c.ban;
        state().CREATURE_WORDS = c.creatures;
        // The message reads the first reject entry, so each row needs a non-empty ban list.
        EXPECT_EQ(_stand_in_creature(c.words), c.expected) << c.ban.front() << " / " << c.words.size();
    }
}

}  // namespace
