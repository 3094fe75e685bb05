/*
 * Checks how a page's text is matched against the sign families, the must words and the sentences
 * of an episode's plan. The sign families and the plan's folder sit in the shared run state, which
 * is reset around each test. Tests that need a plan write plan/spans.json first and then ask,
 * because the sentences are read from disk once and kept until the next reset.
 */
#include "toolkit/stockreel/plan/apart.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "toolkit/stockreel/plan/sentences.h"
#include "toolkit/stockreel/core/state.h"

using namespace stockreel;

namespace {

std::set<std::string> sorted(const Words& w) {
    return {w.begin(), w.end()};
}

class ApartTest : public ::testing::Test {
  protected:
    void SetUp() override { reset_state(); }
    void TearDown() override { reset_state(); }

    // An episode folder whose plan/spans.json holds `spans` as written.
    void plan(const std::string& spans) {
        // The sentence map is kept once read, so without this reset a second plan in the same test
        // would be answered from the first.
        reset_state();
        std::filesystem::create_directories(ep.path / "plan");
        // Binary mode keeps the byte-order mark and the broken bytes as given. The temporary
        // stream closes at the end of the statement, so the file is complete before anything reads
        // it.
        std::ofstream(ep.path / "plan" / "spans.json", std::ios::binary) << spans;
        state().EP_DIR = ep.path;
    }
    kv_test::TempDir ep{"kv-stockreel-apart"};
};

TEST_F(ApartTest, ApartOk) {
    // A leading minus makes a refusing word, and it wins: blacksmith refuses a text that also
    // shows lava. A two-word sign needs both words in any order, so "old shaft of a mine" passes
    // and "old mine" does not. Whole words count, so "sand" is not found in "thousand". An empty
    // or unknown family lets everything through.
    state().APART_SIGNS = {{"interior", {"lava", "-blacksmith", "", "mine shaft", "crater", "sand"}},
                           {"empty", {}},
                           {"refusing", {"-forge", "-smith"}}};
    struct Case {
        const char* text;
        const char* apart;
        bool expected;
    };
    const Case cases[] = {
        {" a mountain lake at dawn", "", true},
        {" a mountain lake at dawn", "cellar", true},
        {" a mountain lake at dawn", "empty", true},
        {"https://www.pexels.com/video/lava-flowing-from-a-volcano-123/", "interior", true},
        {" a blacksmith hammering glowing lava", "interior", false},
        {" a mountain lake at dawn", "interior", false},
        {" an old mine", "interior", false},
        {" an old shaft of a mine", "interior", true},
        {"https://x/video/craters-on-the-moon-9/", "interior", true},
        {" a thousand birds", "interior", false},
        // a family of refusing words alone refuses only those words
        {" a forge at night", "refusing", false},
        {" a lake at dawn", "refusing", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_apart_ok(c.text, c.apart), c.expected) << c.text << " / " << c.apart;
}

TEST_F(ApartTest, Wanted) {
    EXPECT_TRUE(_wanted(" calm sea surface at sunset", {}));
    // One entry that matches is enough, but a phrase needs all its words: "forests of kelp" meets
    // "kelp forest", "kelp" alone does not.
    const TextList must = {"kelp", "seaweed", "underwater"};
    EXPECT_FALSE(_wanted(" calm sea surface at sunset", must));
    EXPECT_TRUE(_wanted(" underwater kelp", must));
    EXPECT_FALSE(_wanted(" kelp", {"kelp forest"}));
    EXPECT_TRUE(_wanted(" forests of kelp", {"kelp forest"}));
}

TEST_F(ApartTest, SaidFurniture) {
    plan(R"([{"sentences": {"lantern light in a hut": ["she lit the lantern"],
                            "a fire in the hearth": ["the flames rose high"],
                            "a candle on a table": ["the room was candlelit"],
                            "lanterns in a street": ["they walked home"]}},
             {"sentences": {"lamps": [""]}}])");
    // The spoken lantern brings in its whole family of lamp words, but "light", which only the
    // search has, stays out.
    const auto lamp = sorted(_said_furniture("lantern light in a hut"));
    for (const char* w : {"lantern", "lanterns", "lamp", "lamps", "lamplight"})
        EXPECT_TRUE(lamp.contains(w)) << w;
    EXPECT_FALSE(lamp.contains("light"));
    // The search says fire and the sentence says flames: they meet through their family, not
    // through a shared word.
    const auto fire = sorted(_said_furniture("a fire in the hearth"));
    for (const char* w : {"fire", "fires", "flame", "flames", "hearth", "embers", "ember"})
        EXPECT_TRUE(fire.contains(w)) << w;
    EXPECT_TRUE(_said_furniture("a candle on a table").empty());
    EXPECT_TRUE(_said_furniture("lanterns in a street").empty());
    // The search must be spelled as in the plan, capitals included.
    EXPECT_TRUE(_said_furniture("Lantern light in a hut").empty());
    EXPECT_TRUE(_said_furniture("lamps").empty());
    EXPECT_TRUE(_said_furniture("").empty());
}

TEST_F(ApartTest, SentenceMap) {
    plan(
        "\xef\xbb\xbf"
        R"([{"sentences": {"heron reeds": ["Herons wait.", "The reeds bend."], "fog": [null, false, ""]}},
             {"sentences": {"heron reeds": ["Herons wait.", "Dusk falls."], "odd": [3]}},
             {"sentences": ["not a map"]}, "a bare text", {"sentences": {"x": "not a list"}}])");
    const SentenceMap& map = _search_sentences();
    // "fog" holds only null, false and an empty text, so it gets no entry, and values of the wrong
    // kind are passed over. The two "heron reeds" lists are joined in order with the repeated
    // sentence kept once.
    EXPECT_EQ(map.size(), 2U);
    EXPECT_EQ(map.at("heron reeds"), (TextList{"Herons wait.", "The reeds bend.", "Dusk falls."}));
    EXPECT_EQ(map.at("odd"), (TextList{"3"}));
    // Read once for the run: a plan changed afterwards is not seen.
    std::ofstream(ep.path / "plan" / "spans.json") << "[]";
    // Equal addresses show that the kept map itself is returned, not an equal one read again.
    EXPECT_EQ(&_search_sentences(), &map);

    for (const char* bad : {R"({"sentences": {"a": ["b"]}})", "not json", "[\xff]"}) {
        plan(bad);
        EXPECT_TRUE(_search_sentences().empty()) << bad;
    }
    reset_state();
    state().EP_DIR = ep.path / "missing";
    EXPECT_TRUE(_search_sentences().empty());
}

}  // namespace
