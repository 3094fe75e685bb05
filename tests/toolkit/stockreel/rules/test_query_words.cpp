/*
 * Cuts search queries into words, tells subject words from mood words, and applies the ban list
 * and the first must word to them. Most tests walk a table of cases; where a rule depends on a
 * list, the case first writes that list into the shared state() and then calls the function, so a
 * result follows from the lists as much as from the arguments. The fixture resets that state
 * around each test, which keeps one test's lists out of the next.
 */
#include "toolkit/stockreel/rules/query_words.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/stockreel/core/state.h"

using namespace stockreel;

namespace {

using Texts = std::vector<std::string>;

class QueryWords : public ::testing::Test {
  protected:
    void SetUp() override { reset_state(); }
    void TearDown() override { reset_state(); }
};

// Order and repeats are kept: "wave wave" yields both words, so a caller that wants distinct words
// must drop repeats itself.
TEST_F(QueryWords, ContentWordsAreTheRunsOfAToZLessStopWords) {
    struct Case {
        std::string q;
        Texts expected;
    } cases[] = {
        {"", {}},
        {"the of and 42 - !!", {}},
        {"sea-lion", {"sea", "lion"}},
        {"wave wave", {"wave", "wave"}},
        {"Otter in the Kelp", {"otter", "kelp"}},
        {"k\xc3\xa9lp", {"k", "lp"}},  // an accented letter splits the word
        {"\xe2\x84\xaa"
         "elp",
         {"kelp"}},      // the Kelvin sign lowers to an ASCII k
        {"a b", {"b"}},  // one-letter runs stay, stop words go
    };
    for (const auto& c : cases) EXPECT_EQ(_content(c.q), c.expected) << c.q;
}

// The queries merge into one list in order of first appearance, so "otter kelp" and "kelp otter
// reef" give otter, kelp, reef. "giant" survives before "sloth" only while "sloth" is a listed
// creature.
TEST_F(QueryWords, SubjectWordsLeaveOutMoodWordsButNotAKindBeforeACreature) {
    struct Case {
        Texts queries;
        Texts creatures;
        Texts expected;
    } cases[] = {
        {{}, {}, {}},
        {{"sea otter floating"}, {}, {"sea", "otter"}},
        {{"giant sloth snow"}, {"sloth"}, {"giant", "sloth", "snow"}},
        {{"giant sloth snow"}, {}, {"sloth", "snow"}},
        {{"woolly rhino"}, {"Rhino"}, {"woolly", "rhino"}},
        {{"woolly rhino"}, {}, {"rhino"}},
        {{"ox in a pen"}, {}, {"pen"}},
        {{"otter kelp", "kelp otter reef"}, {}, {"otter", "kelp", "reef"}},
        {{"holy lowly island"}, {}, {"holy", "island"}},  // "-ly" is an adverb only past four letters
    };
    for (const auto& c : cases) {
        state().CREATURE_WORDS = c.creatures;
        EXPECT_EQ(subject_words(c.queries), c.expected) << c.queries.size();
    }
}

// The word at i must be a kind word and the word at i + 1 a creature, compared without regard to
// case. With {"sloth", "giant"} and i = 1 nothing follows, so the answer is false.
TEST_F(QueryWords, KindAtNeedsTheCreatureRightAfterIt) {
    struct Case {
        Texts words;
        std::size_t i;
        Texts creatures;
        bool expected;
    } cases[] = {
        {{"giant", "sloth"}, 0, {"SLOTH"}, true},
        {{"giant", "sloth"}, 1, {"sloth"}, false},
        {{"sloth", "giant"}, 1, {"sloth"}, false},
        {{"giant", "sloth"}, 0, {}, false},
        {{"giant", "sloth"}, 0, {"", "giant sloth"}, false},  // a two-word entry never equals one word
        {{"giant", "tree"}, 0, {"sloth"}, false},
        {{"huge", "sloth"}, 0, {"sloth"}, false},
    };
    for (const auto& c : cases) {
        state().CREATURE_WORDS = c.creatures;
        EXPECT_EQ(_kind_at(c.words, c.i), c.expected) << c.words[0] << " " << c.i;
    }
}

TEST_F(QueryWords, ActAloneIsAVerbInIngOrAQuality) {
    state().CREATURE_WORDS = {"Whiting"};
    struct Case {
        const char* w;
        bool expected;
    } cases[] = {
        {"geological", true}, {"Geological", true}, {"famous", true},  {"pious", false},
        {"grazing", true},    {"going", false},     {"spring", false}, {"whiting", false},
        {"painting", false},  {"rock", false},      {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(_act_alone(c.w), c.expected) << c.w;
    // With the list emptied the same word passes, which shows that the creature entry alone kept
    // "whiting" out.
    state().CREATURE_WORDS.clear();
    EXPECT_TRUE(_act_alone("whiting"));
}

// An accented letter stays inside its word here, whereas _content splits on it; digits and
// apostrophes cut in both.
TEST_F(QueryWords, LetterWordsCutAtEveryNonLetter) {
    EXPECT_EQ(_letter_words("T-rex's nest"), (Texts{"t", "rex", "s", "nest"}));
    EXPECT_EQ(_letter_words("L\xc3\xa4v\xc3\xa4 42flow"), (Texts{"l\xc3\xa4v\xc3\xa4", "flow"}));
}

// The answer is the query's own word in lower case, not the ban entry: "ice" against "icy ledge"
// returns "icy". An empty string means the query stands, as it does for two-word and "unless"
// entries.
TEST_F(QueryWords, QueryRefusedByAOneWordBanInAnyOfItsForms) {
    struct Case {
        Texts ban;
        std::string q;
        std::string expected;
    } cases[] = {
        {{}, "ice cave", ""},
        {{"beach party", "wave unless surf"}, "beach party wave", ""},
        {{"ICE"}, "ice formations cave", "ice"},
        {{" ice"}, "ice cave", ""},  // trimmed for the one-word test only
        {{"ice"}, "icy ledge", "icy"},
        {{"ice", "cave"}, "ice formations cave", "ice"},
        {{"cave"}, "Ice formations CAVES", "caves"},
        {{"lava"}, "l\xc3\xa4v\xc3\xa4 flow", ""},
        {{"lava"}, "Lava flow", "lava"},
    };
    for (const auto& c : cases) {
        state().BAN_WORDS = c.ban;
        EXPECT_EQ(_query_refused(c.q), c.expected) << c.q;
    }
}

// The first entry alone decides, so {"", "reef"} gives an empty place. "coral reefs" shrinks to
// "reefs", yet "ocean floor" stays whole.
TEST_F(QueryWords, BarePlaceFromTheFirstMustWord) {
    struct Case {
        Texts must;
        std::string expected;
    } cases[] = {
        {{}, ""},
        {{"mars"}, "mars"},
        {{"Bronze Age  harbour", "reef"}, "harbour"},
        {{"ocean floor"}, "ocean floor"},
        {{"coral reefs"}, "reefs"},
        {{"", "reef"}, ""},
    };
    for (const auto& c : cases) {
        state().SCENERY_MUST = c.must;
        EXPECT_EQ(_bare_place(), c.expected) << (c.must.empty() ? "" : c.must[0]);
    }
}

}  // namespace
