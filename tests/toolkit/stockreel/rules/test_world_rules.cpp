/*
 * Checks the rules that judge words, phrases and worlds against tables of cases. Most of them take
 * their lists and world name from the shared run state at the moment of the call, so a test fills
 * state() first and calls afterwards; homonyms and banned phrases come in as arguments. The
 * fixture resets the state before and after each of its tests, so a list set in one cannot decide
 * another.
 */
#include "toolkit/stockreel/rules/world_rules.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/json.h"
#include "toolkit/stockreel/core/settings.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/rules/vocab_rules.h"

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

// A word is told by its company: crane alone gives nothing, crane with wading gives crane. Plurals
// come back in the singular, so cranes with birds gives crane as well.
TEST_F(WorldRulesTest, ToldHomonyms) {
    struct Case {
        Words words;
        std::set<std::string> expected;
    };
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

// One entry holding @creatures is enough, wherever it stands in the list. The mark is matched by
// letter case, so @CREATURES does not count.
TEST_F(WorldRulesTest, CreatureRulesInForce) {
    struct Case {
        TextList ban;
        bool expected;
    };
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
    // The second card's row is a bare text and the third has no queries; both must add nothing and
    // not stop the reading.
    state().CREATURES = {card_of(Json::parse(R"({"queries": ["red fox", "fox den"]})")),
                         card_of(Json("a bare text")), card_of(Json::parse(R"({"people": true})"))};
    EXPECT_EQ(sorted(_asked_words()), (std::set<std::string>{"red", "fox", "den"}));
    // Words are put in lower case and cut at white space alone, so the comma stays and "fox," is a
    // word beside "fox". The null query is skipped.
    state().CREATURES = {card_of(Json::parse(R"({"queries": ["RED Fox", "fox, den", null]})"))};
    EXPECT_EQ(sorted(_asked_words()), (std::set<std::string>{"red", "fox", "fox,", "den"}));
    state().CREATURES = {};
    EXPECT_TRUE(_asked_words().empty());
}

// The surface test leans on the world under's look never holding a surface word.
TEST(WorldTables, NoSurfaceWordIsALookWordOfTheWorldUnder) {
    for (std::string_view w : world_look("under")) EXPECT_FALSE(UNDER_ABOVE.contains(w)) << w;
}

// Surface words come in two strengths. Street makes "street noon" a page from above, but station
// beside it takes that answer away. Aerial holds even next to tunnel, so "aerial-tunnel" is above
// while "tunnel lights" is not.
TEST_F(WorldRulesTest, WorldAbove) {
    struct Case {
        const char* text;
        bool expected;
    };
    // Read as page texts: the slug's words, then the tags and the judge's sentence.
    const Case cases[] = {
        {"https://www.pexels.com/video/city-skyline-metro-8812345/", true},
        {"https://www.pexels.com/video/street-station-8812345/", false},
        {"street noon", true},
        {"tunnel lights", false},
        {"https://pixabay.com/videos/busy-street-77/ crowds, harbour a view of the harbour", true},
        {"https://pixabay.com/videos/aerial-tunnel-77/", true},
        {"cave mouth under a cloudy sky", false},
        {"Sunset over the Caverns", false},
        {"SKYLINE", true},
        {"subway platform", false},
        {"", false},
    };
    state().WORLD = "under";
    state().SCENERY_MUST = {"city", "harbour"};
    for (const auto& c : cases) EXPECT_EQ(_world_above(std::string_view(c.text)), c.expected) << c.text;
    // The page's words read once give the same answers.
    for (const auto& c : cases) EXPECT_EQ(_world_above(_slug_words(c.text)), c.expected) << c.text;
    // The plan's own place words change nothing.
    state().SCENERY_MUST = {};
    for (const auto& c : cases) EXPECT_EQ(_world_above(std::string_view(c.text)), c.expected) << c.text;
    EXPECT_TRUE(_world_above(Words{"city", "skyline", "metro"}));
    EXPECT_FALSE(_world_above(Words{"street", "station"}));
    // The name is compared as it stands: a capital or a leading space turns the rule off, though
    // the same words count as above when the world is "under".
    for (const char* world : {"cosmos", "Under", " under", "", "deep earth"}) {
        state().WORLD = world;
        EXPECT_FALSE(_world_above(std::string_view("city skyline street"))) << world;
        EXPECT_FALSE(_world_above(Words{"skyline"})) << world;
    }
}

TEST_F(WorldRulesTest, WorldMustAndNeed) {
    using List = std::optional<std::vector<std::string>>;
    const std::vector<std::string> earth_look = {"lava",  "magma",  "volcanic", "volcano",   "underground",
                                                 "cave",  "cavern", "mine",     "strata",    "molten",
                                                 "crust", "mantle", "core",     "geothermal"};
    // Order counts in this comparison: place words first, then the look. The blank entry is
    // dropped, but cave stays in both parts, so 2 + 14 gives 16 words.
    std::vector<std::string> deep_earth = {"basalt", "cave"};
    deep_earth.insert(deep_earth.end(), earth_look.begin(), earth_look.end());
    std::vector<std::string> bare_under(world_look("under").begin(), world_look("under").end());
    // A world without a look gives nullopt, not an empty list, even with place words set. The name
    // must match exactly: " cosmos" and "Deep Sea" find no look.
    struct Case {
        const char* world;
        TextList must;
        List expected;
    };
    const Case cases[] = {
        {"deep earth", {"basalt", "", "cave"}, deep_earth},
        {"deep earth", {}, earth_look},
        {"under", {""}, bare_under},
        {"nature", {"basalt"}, std::nullopt},
        {"", {"basalt"}, std::nullopt},
        {" cosmos", {"basalt"}, std::nullopt},
        {"Deep Sea", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        state().WORLD = c.world;
        state().SCENERY_MUST = c.must;
        EXPECT_EQ(_world_must(), c.expected) << c.world;
        EXPECT_EQ(_world_need(), c.expected) << c.world;
    }
    // A list changed in place is seen at the next call.
    state().WORLD = "cosmos";
    state().SCENERY_MUST = {};
    ASSERT_TRUE(_world_must().has_value());
    EXPECT_EQ(_world_must()->front(), "space");
    state().SCENERY_MUST.push_back("moon");
    EXPECT_EQ(_world_need()->front(), "moon");
    // The cosmos look has 22 words; the one place word put before them makes 23.
    EXPECT_EQ(_world_need()->size(), 23u);
}

// Unlike _world_must, this rule trims the name and ignores its letter case, so " DEEP SEA " is not
// earthly. Inner spaces are left alone: with two of them the name is unknown, and unknown or empty
// names count as earthly.
TEST_F(WorldRulesTest, EarthlyWorld) {
    struct Case {
        const char* world;
        bool expected;
    };
    const Case cases[] = {
        {" DEEP SEA ", false}, {" cosmos", false}, {"deep earth", false}, {"Under\n", false},
        {"nature", true},      {"", true},         {"human", true},       {"deep past", true},
        {"deep  sea", true},   {"undersea", true},
    };
    for (const auto& c : cases) {
        state().WORLD = c.world;
        EXPECT_EQ(_earthly_world(), c.expected) << c.world;
    }
}

// One-word entries are held against the words of the phrase in any letter case, and longer forms
// count too: water bans waters and watery. The phrase is cut at hyphens, so spray bans "sea-spray
// mist" while the entry sea-spray meets no word. Entries of several words, such as "calm water",
// ban nothing here.
TEST_F(WorldRulesTest, PhraseBanned) {
    struct Case {
        const char* phrase;
        TextList entries;
        bool expected;
    };
    const Case cases[] = {
        {"calm water at dusk", {"water"}, true},
        {"calm waters", {"water"}, true},
        {"Calm WATER", {"Water"}, true},
        {"sea-spray mist", {"spray"}, true},
        {"a watery glow", {"water"}, true},
        {"rain over the hills", {"hill"}, true},
        // A one-word entry goes in untrimmed: white space around it keeps it from meeting a word.
        {"golden light", {"car", "  Light  ", "light\t"}, false},
        {"2am neon's glow", {"neon"}, true},
        {"calm water at dusk", {"calm water"}, false},
        {"calm water at dusk", {"water unless river"}, false},
        {"sea-spray mist", {"sea-spray"}, false},
        {"calm water at dusk", {}, false},
        {"", {"water"}, false},
        {"calm water", {"", "  "}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_phrase_banned(c.phrase, c.entries), c.expected) << c.phrase << " / " << c.entries.size();
}

}  // namespace
