/*
 * Three rules about made things are pinned here: whether a caption denies them, whether a card
 * asks for them, and how the spellings of "man-made" are folded into "made". The denial rule reads
 * a caption entry, and the folding works on plain text. The card rule also depends on the ban and
 * creature words in the shared run state, which must be set before it is called.
 */
#include "toolkit/stockreel/rules/made_rules.h"

#include <string>

#include <gtest/gtest.h>

#include "common/json.h"
#include "toolkit/stockreel/core/state.h"

using namespace stockreel;
using kv::json::Json;

namespace {

class MadeRulesTest : public ::testing::Test {
  protected:
    void SetUp() override { reset_state(); }
    void TearDown() override { reset_state(); }
};

Json cap(const std::string& desc) {
    return Json{{"desc", desc}};
}

TEST_F(MadeRulesTest, DeniesMade) {
    struct Case {
        const char* desc;
        bool expected;
    };
    // The denial must come before "made" and in the same clause; a full stop, semicolon or comma
    // between them ends its reach. "not" needs "any" after it, so "not a single made thing" is no
    // denial.
    const Case cases[] = {
        {"There are no visible man-made structures", true},
        {"a meadow without any man-made objects", true},
        {"a field with no human made fences", true},
        {"no manmade things at all", true},
        {"a man made wall and no people", false},
        {"no people. a made wall", false},
        {"no people; a made wall", false},
        {"no people, a made wall", false},
        // thirty characters between the denial and "made", then thirty-one
        {"no tree stands on this long rim made", true},
        {"no tree stands on this long rims made", false},
        {"the frame holds not a single made thing", false},
        {"nothing made is in view", false},
        {"there is not any made thing", true},
        {"none of it is made", true},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(_denies_made(cap(c.desc)), c.expected) << c.desc;
    // A bare string, an entry without a description and a description that is a number all count
    // as no denial.
    EXPECT_FALSE(_denies_made(Json("no man-made structures")));
    EXPECT_FALSE(_denies_made(Json::object()));
    EXPECT_FALSE(_denies_made(Json{{"desc", 3}}));
}

TEST_F(MadeRulesTest, WantsMade) {
    struct Case {
        TextList own;
        TextList must;
        TextList subj;
        bool expected;
    };
    // The first non-empty word decides: "temple" alone passes, "lanterns" before "temple" fails. A
    // creature word further on, such as "koi", also turns the answer to false. Without own words
    // the card needs a "must" word, and then its subject is read the same way: "alleys" passes,
    // "sea" fails, and an empty subject passes.
    const Case human[] = {
        {{"temple"}, {}, {}, true},
        {{"Street", "lanterns"}, {}, {}, true},
        {{"castle"}, {}, {}, true},
        {{"temple", "koi"}, {}, {}, false},
        {{"garden"}, {}, {}, false},
        {{"gardens"}, {}, {}, false},
        {{"lanterns", "temple"}, {}, {}, false},
        {{"", "temple"}, {}, {}, true},
        {{}, {"kyoto"}, {"sea", "cliffs"}, false},
        {{}, {"kyoto"}, {}, true},
        {{}, {}, {}, false},
        {{}, {"kyoto"}, {"", "alleys", "at", "dusk"}, true},
        {{}, {}, {"alleys"}, false},
        {{}, {"kyoto"}, {"gardens"}, false},
    };
    state().BAN_WORDS = {"petrol", "car"};
    state().CREATURE_WORDS = {"koi"};
    for (const auto& c : human)
        EXPECT_EQ(_wants_made(c.own, c.must, c.subj), c.expected)
            << (c.own.empty() ? "(zone)" : c.own.back()) << " / " << c.must.size() << " / " << c.subj.size();
    // "petrol" now carries a condition instead of standing alone, and two calls that passed above
    // fail. The rule thus hangs on the plain ban entry as well as on the card.
    state().BAN_WORDS = {"car", "petrol unless station"};
    EXPECT_FALSE(_wants_made({"temple"}, {}, {}));
    EXPECT_FALSE(_wants_made({}, {"kyoto"}, {}));
}

TEST_F(MadeRulesTest, ManMadeReadsAsMade) {
    EXPECT_EQ(_made_as_made("A Man-Made wall, a HUMAN MADE fence, a manmade dam, a humanmade pier"),
              "a made wall, a made fence, a made dam, a made pier");
    // The "man made" inside "woman made" and "germanmade" must stay, so the match has to begin at
    // a word.
    EXPECT_EQ(_made_as_made("a woman made it; germanmade"), "a woman made it; germanmade");
}

}  // namespace
