/*
 * One rule is tested throughout: whether the picture a sentence paints is banned for a card, even
 * where the sentence names no banned word outright. The answer depends on the sentence, the card's
 * subject and a flag passed in, and on the ban, creature and place words in the shared run state.
 * Each test therefore first calls the helper that installs a plan and then runs a table of rows
 * against it. An empty subject stands for a zone, which some of the checks treat differently from
 * a creature's card.
 */
#include "toolkit/stockreel/rules/picture.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/json.h"
#include "toolkit/stockreel/core/state.h"

using namespace stockreel;

namespace {

// A card of the run state made from its row alone, as the rules read it.
Card card_of(kv::json::Json row) {
    Card c;
    c.row = std::move(row);
    return c;
}

constexpr Pictured NO = Pictured::no, YES = Pictured::yes;

struct Row {
    const char* sentence;
    TextList subj;
    bool expected;
    // Rows that leave this out are judged with "no"; the rows with "yes" show which refusals that
    // flag lifts.
    Pictured pictured = NO;
};

class PictureTest : public ::testing::Test {
  protected:
    void SetUp() override { reset_state(); }
    void TearDown() override { reset_state(); }

    static void plan(TextList ban, TextList creatures, TextList vocab = {}) {
        // Resetting first also drops the cards of the previous plan, so cards must be added after
        // this call, not before it.
        reset_state();
        state().BAN_WORDS = std::move(ban);
        state().CREATURE_WORDS = std::move(creatures);
        state().HABITAT_VOCAB = std::move(vocab);
    }
    static void check(const std::vector<Row>& rows) {
        for (const auto& r : rows)
            EXPECT_EQ(_banned_by_picture(r.sentence, r.subj, r.pictured), r.expected)
                << "\"" << r.sentence << "\" card " << (r.subj.empty() ? "(zone)" : r.subj.front());
    }
};

TEST_F(PictureTest, NothingToRead) {
    // With an empty ban list nothing is refused, not even a made structure; the same sentence type
    // is refused further down once a ban exists.
    plan({}, {"hyena"});
    check({{"a hyena near a made structure", {"hyena"}, false}});
    plan({"car"}, {"hyena"});
    check({{"", {"hyena"}, false}});
}

TEST_F(PictureTest, WaterEntries) {
    // The words after "except" rescue the entry: snow clears the beach, even for a zone. "waves"
    // counts as "wave", but "wavy" does not.
    plan({"car", "beach except ice snow", "wave except surfer"}, {"penguin"});
    check({
        {"a penguin standing on a beach", {}, true},
        {"a penguin standing on a beach", {"penguin"}, true},
        {"a penguin on a beach covered in snow", {}, false},
        {"a wavy line of sand", {}, false},
        {"big waves rolling", {}, true},
    });
    // With "unless" in place of "except", the plain beach that was refused above passes, so the
    // two words are not interchangeable.
    plan({"car", "beach unless ice snow"}, {"penguin"});
    check({{"a penguin standing on a beach", {}, false}});
}

TEST_F(PictureTest, AnotherCreatureInTheFrame) {
    plan({"car"}, {"seal", "walrus", "bird"});
    // A listed creature other than the card's own refuses the picture, unless the card's creature
    // is named too. A general word like "bird" doesn't count as another creature. The check needs
    // a subject that is itself a listed creature: "ice" and a zone both pass.
    check({
        {"a walrus resting on the ice", {"seal"}, true},
        {"two walruses on the ice", {"seal"}, true},
        {"a seal next to a walrus", {"seal"}, false},
        {"a bird on the ice", {"seal"}, false},
        {"a walrus resting on the ice", {"seal"}, false, YES},
        {"a walrus resting on the ice", {"ice"}, false},
        {"a walrus resting on the ice", {}, false},
    });
    plan({"car"}, {"seahorse", "horse"});
    // "horse" is part of the card's own "seahorse", so it is not taken for a different creature.
    check({{"a horse in a field", {"seahorse"}, false}});
}

TEST_F(PictureTest, ACreatureHomonymTold) {
    plan({"car", "bird unless @creatures"}, {"heron"});
    // "crane" is refused as a bird only when the sentence shows the animal, here by "wading"; over
    // a building site it passes. This holds for a zone as well.
    check({
        {"a crane wading in a pond", {"heron"}, true},
        {"a crane wading in a pond", {}, true},
        {"a crane wading in a pond", {"heron"}, false, YES},
        {"a crane over a building site", {}, false},
    });
    // A card that itself searches for cranes, in the singular or plural, makes the bird welcome.
    // So does "cranes" among the creature words below, and without the "bird" entry the check
    // doesn't run.
    state().CREATURES = {card_of(kv::json::Json::parse(R"({"queries": ["cranes at dawn"]})"))};
    check({{"a crane wading in a pond", {}, false}});
    state().CREATURES = {card_of(kv::json::Json::parse(R"({"queries": ["crane wading"]})"))};
    check({{"a crane wading in a pond", {}, false}});
    plan({"car"}, {"heron"});
    check({{"a crane wading in a pond", {}, false}});
    plan({"car", "bird unless @creatures"}, {"heron", "cranes"});
    check({{"a crane wading in a pond", {}, false}});
}

TEST_F(PictureTest, AMadeStructureWithoutThePlace) {
    plan({"car"}, {"hippopotamus", "hyena", "horse"}, {"savanna", "river", "sky"});
    // A creature beside something made is refused unless the sentence also names the plan's place.
    // "river" does that, even inside "riverbank", but "sky" doesn't, though it is in the
    // vocabulary. "made object" and "made items" are too vague to refuse, yet a "made fence" after
    // them still does. "homemade" and a closing "made" are ignored, and neither a horse nor a zone
    // is refused.
    check({
        {"a hippopotamus swimming in a body of water with a made structure", {"hippopotamus"}, true},
        {"a hippopotamus near a river with a made structure", {"hippopotamus"}, false},
        {"a hippopotamus on a riverbank with a made structure", {"hippopotamus"}, false},
        {"a hippopotamus under the sky with a made structure", {"hippopotamus"}, true},
        {"a hippopotamus near a made object", {"hippopotamus"}, false},
        {"a hippopotamus near made items", {"hippopotamus"}, false},
        {"a hippopotamus near a made object and a made fence", {"hippopotamus"}, true},
        {"a hippopotamus in a pool made of concrete", {"hippopotamus"}, true},
        {"a hippopotamus in a pool that is homemade", {"hippopotamus"}, false},
        {"a hippopotamus in a pool that looks made", {"hippopotamus"}, false},
        {"a hippopotamus near a made structure", {"hippopotamus"}, false, YES},
        {"a horse near a made structure", {"horse"}, false},
        {"a made structure", {}, false},
    });
    plan({"car"}, {"hyena"}, {"trees", "grass"});
    // "grass" in the vocabulary is met by "grassland", but a tree proves no place even with
    // "trees" listed.
    check({
        {"a hyena under a tree with a made structure", {"hyena"}, true},
        {"a hyena in a grassland with a made structure", {"hyena"}, false},
    });
    plan({"car"}, {"hyena"});
    // With no place words there is nothing to prove the place by, so the made structure refuses.
    check({{"a hyena on the sand with a made structure", {"hyena"}, true}});
}

TEST_F(PictureTest, PlantEntries) {
    plan({"car", "flower except meadow"}, {"bee"});
    // A listed creature word found as written, here "bee", lets the flower pass; "bees" does not,
    // nor does the unlisted butterfly. The exception word "meadow" lifts the ban whatever creature
    // is there.
    check({
        {"a bee on a flower", {}, false},
        {"bees on a flower", {}, true},
        {"a butterfly on a flower", {}, true},
        {"a butterfly on a flower in a meadow", {}, false},
    });
    plan({"car", "flower except meadow"}, {"bee", "bird"});
    check({{"a bird on a flower", {}, false}});
}

}  // namespace
