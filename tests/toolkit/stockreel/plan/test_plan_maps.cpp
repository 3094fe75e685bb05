/*
 * Checks how cards and plan entries turn into per-folder numbers: the chunks a folder's cards
 * cover, the seconds a chunk lasts, and the distinct sentences a card serves. The first is
 * computed from its arguments and the second from a script path, while the sentence maps read
 * plan/spans.json and the cards in the shared state(). Those maps are built at the first question
 * and then kept, so a test sets the folder, the cards and the plan before asking, and calls
 * reset_state() before it changes them.
 */
#include "toolkit/stockreel/plan/plan_maps.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/stockreel/episode_folder.h"
#include "toolkit/stockreel/core/settings.h"
#include "toolkit/stockreel/core/state.h"

using namespace stockreel;
using stockreel_test::EpisodeFolder;

namespace {

// A missing chunk stays nullopt. The code under test reads it as 1 when it orders spans and as 0
// when it matches plan entries, and the cases rely on both readings.
Card card(std::optional<std::int64_t> chunk, std::optional<std::int64_t> idx, std::string dir,
          std::string footage = "") {
    Card c;
    c.chunk = chunk;
    c.idx = idx;
    c.dir = std::move(dir);
    c.footage = std::move(footage);
    return c;
}

// The state is global to the process, so it is reset on both sides of a test; otherwise maps kept
// by one test would answer the next.
class PlanMaps : public ::testing::Test {
  protected:
    EpisodeFolder ep;
    void SetUp() override {
        reset_state();
        state().EP_DIR = ep.dir;
    }
    void TearDown() override { reset_state(); }
};

// Cards sort by chunk, then idx, and each runs to the next card's chunk, the last to n + 1, with
// at least 1 counted. In the worked example A runs 1 to 4 (3), B 4 to 4 (raised to 1), A 4 to 9
// (5) and B 9 to 11 (2), so A has 8 and B has 3.
TEST(SpanChunks, EveryCardRunsToTheNextInChunkOrder) {
    const auto none = std::nullopt;
    struct Case {
        const char* what;
        std::vector<Card> cards;
        std::int64_t n;
        FolderChunks expected;
    } cases[] = {
        {"the worked example",
         {card(1, 0, "A"), card(4, 2, "A"), card(4, 1, "B"), card(9, 3, "B")},
         10,
         {{"A", 8}, {"B", 3}}},
        {"no cards", {}, 220, {}},
        {"one card at the first chunk", {card(1, 0, "A")}, 220, {{"A", 220}}},
        {"one card past the last chunk", {card(230, 0, "A")}, 220, {{"A", 1}}},
        {"two cards at one chunk",
         {card(5, 0, "A"), card(5, 1, "B"), card(8, 2, "C")},
         10,
         {{"A", 1}, {"B", 3}, {"C", 3}}},
        {"one folder twice with another between",
         {card(5, 0, "A"), card(10, 1, "B"), card(40, 2, "A")},
         50,
         {{"A", 16}, {"B", 30}}},
        {"a card without a chunk sorts at 1 and ends the one before at the end",
         {card(none, 1, "B"), card(1, 0, "A")},
         10,
         {{"A", 10}, {"B", 10}}},
    };
    for (const auto& c : cases) EXPECT_EQ(span_chunks_by_dir(c.cards, c.n), c.expected) << c.what;
}

// The result is words * 60 / (n * wpm): three words at 6 a minute in one chunk give 30 seconds.
// Ten words at 171 would give about 3.5, which is raised to 5. With no words or no chunks the
// answer is 20.
TEST_F(PlanMaps, SecondsPerChunkFromTheScriptsWords) {
    std::string words19000;
    // Each twentieth step adds a line break instead of a word, 950 in all; the second loop adds
    // 950 words to make up exactly 19000.
    for (int i = 0; i < 19000; ++i) words19000 += i % 20 == 0 ? "\n" : "word ";
    for (int i = 0; i < 950; ++i) words19000 += "w ";
    struct Case {
        const char* what;
        std::optional<std::string> script;
        std::int64_t n;
        double wpm;
        double expected;
    } cases[] = {
        {"no script", std::nullopt, 10, 171.0, 20.0},
        {"only headers", "CHUNK 1\n  CHUNK 2 The Title\n", 2, 171.0, 20.0},
        {"no chunks", "some words here", 0, 171.0, 20.0},
        {"ten words a chunk", "CHUNK 1\none two three four five six seven eight nine ten\n", 1, 171.0, 5.0},
        {"a header's title is not counted", "CHUNK 1 The Salt Marsh\none two three\n", 1, 6.0, 30.0},
        {"a lower-case header is counted", "chunk 2 opening\none\n", 1, 6.0, 40.0},
        {"runs of ASCII letters, digits and apostrophes", "don't well-known 1999 caf\xc3\xa9s", 1, 6.0, 60.0},
        {"undecodable bytes replaced", "\xff\xfeword two\n", 1, 6.0, 20.0},
        {"a byte-order mark before the first header",
         "\xef\xbb\xbf"
         "CHUNK 1 Title\nword\n",
         1, 6.0, 10.0},
    };
    for (const auto& c : cases) {
        const auto path = ep.dir / "script.txt";
        // A script left by the case before would otherwise be read by a case that has none.
        std::filesystem::remove(path);
        if (c.script) ep.write("script.txt", *c.script);
        EXPECT_DOUBLE_EQ(seconds_per_chunk(path, c.n, c.wpm), c.expected) << c.what;
    }
    ep.write("script.txt", words19000);
    // With no rate passed the default applies: 19000 words over 220 chunks is about 86.4 a chunk,
    // which takes 30.30 seconds at 171 words a minute.
    EXPECT_NEAR(seconds_per_chunk(ep.dir / "script.txt", 220), 30.30, 0.005);
}

TEST_F(PlanMaps, SentencesServedByEachCardsOwnEntries) {
    ep.write("plan/spans.json", R"([
        {"footage": "H", "start": 3, "sentences": {"q1": ["S1", "S2"]}},
        {"footage": "H", "start": 20, "sentences": {"q2": ["S3"], "q3": ["S2", ""]}},
        {"footage": "K", "start": 30, "sentences": {"q4": ["S4"]}}])");
    const Card x = card(3, 0, "F1", "H"), y = card(20, 1, "F2", "H"), z = card(30, 2, "F3", "K"),
               w = card(7, 3, "F4", "H");
    // The cards' folders and chunks are taken from this list, so it has to be filled before the
    // first question below.
    state().CREATURES = {x, y, z, w};
    EXPECT_EQ(_sentences_served(x), 2);
    EXPECT_EQ(_sentences_served(y), 2);
    EXPECT_EQ(_sentences_served(z), 1);
    // No H entry starts at chunk 7, so the card gets the distinct sentences of the whole H group:
    // S1, S2 and S3. S2 stands in both H entries and counts once.
    EXPECT_EQ(_sentences_served(w), 3);
    EXPECT_EQ(_span_sentences_at(),
              (SpanAt{{"H", {{3, {"S1", "S2"}}, {20, {"S2", "S3"}}}}, {"K", {{30, {"S4"}}}}}));
    EXPECT_EQ(_span_sentences(), (SpanSentences{{"H", {"S1", "S2", "S3"}}, {"K", {"S4"}}}));
    EXPECT_EQ(_dir_chunks(), (DirChunks{{"F1", {3}}, {"F2", {20}}, {"F3", {30}}, {"F4", {7}}}));
    // Built once: a plan edited during the run changes no answer.
    ep.write("plan/spans.json", "[]");
    EXPECT_EQ(_sentences_served(w), 3);
}

// A plan that is missing, malformed or of the wrong shape gives 0 and raises no error. Single bad
// entries are passed over and the rest still count.
TEST_F(PlanMaps, PlanFilesThatGiveNoSentences) {
    const std::string valid = R"([{"footage": "H", "start": 1, "sentences": {"q": ["S1"]}}])";
    struct Case {
        const char* what;
        std::optional<std::string> spans;
        std::vector<Card> cards;
        std::int64_t served;  // by the first card
    } cases[] = {
        {"no plan file", std::nullopt, {card(1, 0, "F", "H")}, 0},
        {"an empty list", "[]", {card(1, 0, "F", "H")}, 0},
        {"an object", R"({"footage": "H", "sentences": {"q": ["S1"]}})", {card(1, 0, "F", "H")}, 0},
        {"not UTF-8",
         "[{\"footage\": \"H\", \"sentences\": {\"q\": [\"caf\xe9\"]}}]",
         {card(1, 0, "F", "H")},
         0},
        {"a byte-order mark", "\xef\xbb\xbf" + valid, {card(1, 0, "F", "H")}, 1},
        {"a card without footage", valid, {card(1, 0, "F")}, 0},
        {"an empty footage skipped",
         R"([{"footage": "", "sentences": {"q": ["S1"]}}])",
         {card(1, 0, "F")},
         0},
        {"entries without a sentences map skipped",
         R"([7, {"footage": "H", "sentences": ["S1"]}, {"footage": "H"}])",
         {card(1, 0, "F", "H")},
         0},
        {"an entry with an empty sentences map",
         R"([{"footage": "H", "sentences": {}}])",
         {card(1, 0, "F", "H")},
         0},
        {"empty, false, zero and null sentences left out; a number in its text form",
         R"([{"footage": "H", "sentences": {"q": ["", false, 0, null, 5, "S1"], "r": "S9"}}])",
         {card(1, 0, "F", "H")},
         2},
        {"one sentence under two searches counted once",
         R"([{"footage": "H", "sentences": {"q": ["S1", "S2"], "r": ["S1"]}}])",
         {card(1, 0, "F", "H")},
         2},
        {"a start of letters reads 0 and meets a card without a chunk",
         R"([{"footage": "H", "start": "abc", "sentences": {"q": ["S1"]}},
             {"footage": "H", "start": 5, "sentences": {"q": ["S2", "S3"]}}])",
         {card(std::nullopt, 0, "F", "H"), card(5, 1, "G", "H")},
         1},
        {"a start given as digits",
         R"([{"footage": "H", "start": "5", "sentences": {"q": ["S1"]}},
             {"footage": "H", "start": 9, "sentences": {"q": ["S2"]}}])",
         {card(5, 0, "F", "H")},
         1},
        {"no entry starts at the folder's cards: the group's distinct sentences",
         R"([{"footage": "H", "start": 2, "sentences": {"q": ["S1", "S2"]}},
             {"footage": "H", "start": 9, "sentences": {"q": ["S2", "S3"]}}])",
         {card(5, 0, "F", "H")},
         3},
    };
    // The maps are kept once built, so without this reset the first case's answer would serve the
    // others. The folder and cards are set again after it.
    for (const auto& c : cases) {
        reset_state();
        state().EP_DIR = ep.dir;
        state().CREATURES = c.cards;
        std::filesystem::remove(ep.dir / "plan" / "spans.json");
        if (c.spans) ep.write("plan/spans.json", *c.spans);
        EXPECT_EQ(_sentences_served(c.cards.front()), c.served) << c.what;
    }
    reset_state();
    state().EP_DIR = ep.dir;
    // An entry without a start is filed under 0, and an empty sentences map still gives its
    // footage a key, with an empty set.
    ep.write("plan/spans.json", R"([{"footage": "H", "sentences": {}}])");
    EXPECT_EQ(_span_sentences(), (SpanSentences{{"H", {}}}));
    EXPECT_EQ(_span_sentences_at(), (SpanAt{{"H", {{0, {}}}}}));
    // The reset emptied the card list, so no folder has chunks, although the plan has an entry.
    EXPECT_TRUE(_dir_chunks().empty());
}

}  // namespace
