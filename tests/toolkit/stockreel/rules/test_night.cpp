/*
 * The rules that decide about night are pinned: whether a card or a search asks for it, whether a
 * caption lacks it, and whether a caption shows plain day when the run's hour calls for darkness.
 * The first rules work from their arguments alone. The last one also reads the hour from the
 * shared run state, so its test writes the hour before each call.
 */
#include "toolkit/stockreel/rules/night.h"

#include <string>

#include <gtest/gtest.h>

#include "toolkit/stockreel/core/state.h"

using namespace stockreel;

namespace {

class NightTest : public ::testing::Test {
  protected:
    void SetUp() override { reset_state(); }
    void TearDown() override { reset_state(); }
};

TEST_F(NightTest, NightCard) {
    struct Case {
        TextList subj;
        TextList name;
        bool expected;
    };
    // A subject opening with a star word or "neon" is enough, after skipping empty words and
    // ignoring case. Otherwise the name must repeat the subject in the same order, as with
    // "taxis", "neon"; the same words reversed fail. Even an equal name doesn't help "heron",
    // "fireflies" or "dunes", "stars".
    const Case cases[] = {
        {{"stars", "sahara"}, {}, true},
        {{"star", "sahara"}, {}, true},
        {{"sahara", "stars"}, {}, false},
        {{"taxis", "neon"}, {"taxis", "neon"}, true},
        {{"taxis", "neon"}, {}, false},
        {{"heron", "fireflies"}, {"heron", "fireflies"}, false},
        {{"dunes", "stars"}, {"dunes", "stars"}, false},
        {{"taxis", "neon"}, {"neon", "taxis"}, false},
        {{}, {"taxis", "neon"}, false},
        {{"", "Neon"}, {}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_night_card(c.subj, c.name), c.expected)
            << (c.subj.empty() ? "" : c.subj.back()) << " / " << c.name.size();
}

TEST_F(NightTest, NightSearchAndPlaceProof) {
    // The search must end in "at night" with something before it; case and outer white space don't
    // matter, but "at night" alone fails.
    EXPECT_TRUE(_night_search("canal bridge at night"));
    EXPECT_TRUE(_night_search("  CANAL BRIDGE AT NIGHT \t"));
    for (const char* q : {"canal bridge at dusk", "at night", "night bridge", ""})
        EXPECT_FALSE(_night_search(q)) << q;
    // Either ground is enough: the flag by itself, even with an empty search, or a search that
    // asks for night.
    EXPECT_TRUE(_place_proves(true, ""));
    EXPECT_TRUE(_place_proves(false, "canal at night"));
    EXPECT_FALSE(_place_proves(false, "canal"));
}

TEST_F(NightTest, NoNight) {
    struct Case {
        const char* sentence;
        bool expected;
    };
    // True means that the sentence was read and no night was found, so an empty sentence gives
    // false. "dark" counts as night in "a dark forest" but not in "dark background", which can be
    // a studio backdrop. "moonlit", "starry" and "lit" count as well; "starlit" and "lamp" don't.
    const Case cases[] = {
        {"", false},
        {"a city street at night with lights", false},
        {"a lion resting in the grass", true},
        {"a bird against a dark background", true},
        {"a dark forest", false},
        {"a lamp on a table", true},
        {"a starlit sky", true},
        {"a moonlit bay", false},
        {"a starry sky", false},
        {"a lit window", false},
    };
    for (const auto& c : cases) EXPECT_EQ(_no_night(c.sentence), c.expected) << c.sentence;
}

TEST_F(NightTest, NoonAtNight) {
    struct Case {
        const char* hour;
        const char* sentence;
        bool expected;
    };
    // Two things are needed: a sign of day, such as a clear sky or "sunny", and no sign of night,
    // dusk or low sun. "a clear blue sky" is flagged, "a clear sky at night" is not, and a street
    // with no word about light is left alone. Only the exact hours "night" and "dusk" turn the
    // rule on here; "Night", "dawn" and an empty hour leave it off.
    const Case cases[] = {
        {"night", "a red building on a rocky peak and a clear blue sky", true},
        {"night", "a beach at sunset with a clear sky", false},
        {"night", "a city under a clear sky at night", false},
        {"night", "golden light over a sunny field", false},
        {"night", "an afternoon walk in the park", false},
        {"night", "a sunny field against a dark background", true},
        {"noon", "a red building on a rocky peak and a clear blue sky", false},
        {"night", "the moon in a clear sky", false},
        {"night", "a sunny street with neon signs", false},
        {"night", "a lantern in daylight on a dark background", true},
        {"night", "daylight fading into the dark", false},
        {"night", "a lantern in daylight at dusk", false},
        {"night", "a city street with people walking", false},
        {"night", "", false},
        {"dusk", "a sunny meadow", true},
        {"dawn", "a sunny meadow", false},
        {"", "a sunny meadow", false},
        {"Night", "a sunny meadow", false},
    };
    for (const auto& c : cases) {
        state().HOUR = c.hour;
        EXPECT_EQ(_noon_at_night(c.sentence), c.expected) << c.hour << " / " << c.sentence;
    }
}

}  // namespace
