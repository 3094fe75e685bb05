/*
 * Checks how a card's searches become a ladder of tagged rungs, each with its own searches and
 * page range. The tests set word lists in the shared state, call rungs_for and compare the tags in
 * order or the searches of one rung. Refusals are also checked through what is printed, since a
 * banned word both empties rungs and writes a line. The words and services are shared by the whole
 * process, so the ladder tests run on a fixture that resets them. The lean form of a ladder and
 * the share of photos in a target are checked at the end.
 */
#include "toolkit/stockreel/fill/ladder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/capture.h"
#include "toolkit/stockreel/core/services.h"
#include "toolkit/stockreel/core/settings.h"
#include "toolkit/stockreel/core/state.h"

using namespace stockreel;

namespace {

using Texts = std::vector<std::string>;

class LadderTest : public ::testing::Test {
  protected:
    // Cleared before and after, so a test neither starts with words left by another suite nor
    // leaves its own behind.
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear() {
        reset_state();
        services() = Services{};
    }
};

Texts tags(const Ladder& ladder) {
    Texts out;
    for (const auto& r : ladder) out.push_back(r.tag);
    return out;
}

// The result points into the ladder it is given. A ladder built in the call itself lives just to
// the end of that statement, so the pointer must be used there and not kept. Null means no rung
// has the tag.
const Rung* find(const Ladder& ladder, std::string_view tag) {
    for (const auto& r : ladder)
        if (r.tag == tag) return &r;
    return nullptr;
}

// A missing rung gives a marker text instead of an empty list, so a rung that is there without
// searches can be told from one that is not there.
Texts searches(const Ladder& ladder, std::string_view tag) {
    const Rung* r = find(ladder, tag);
    return r ? r->queries : Texts{"<no rung>"};
}

// The base order is a, s, b, c, x. Photos put p and ps after s, while a pictured card moves them
// to the front whether or not photos are on. A last picture adds z and zp at the end, except on a
// pictured card. Being apart takes c away and puts f in its place when the named family has signs:
// "interior" has them, "cellar" does not.
TEST_F(LadderTest, TheRungsOfEachKindOfCardInWalkingOrder) {
    state().HABITAT = {"kelp forest"};
    state().APART_SIGNS = {{"interior", {"room", "hall"}}};
    const Texts q = {"otter eating urchin", "sea otter"};
    struct Case {
        bool photos, pictured, last_picture;
        Apart apart;
        Texts expected;
    } cases[] = {
        {false, false, false, std::nullopt, {"a", "s", "b", "c", "x"}},
        {true, false, false, std::nullopt, {"a", "s", "p", "ps", "b", "c", "x"}},
        {false, false, true, std::nullopt, {"a", "s", "b", "c", "x", "z", "zp"}},
        {true, false, true, std::nullopt, {"a", "s", "p", "ps", "b", "c", "x", "z", "zp"}},
        {false, true, false, std::nullopt, {"p", "ps", "a", "s", "b", "c", "x"}},
        {true, true, true, std::nullopt, {"p", "ps", "a", "s", "b", "c", "x"}},
        {false, false, false, Apart("interior"), {"a", "s", "b", "f", "x"}},
        {false, false, false, Apart("cellar"), {"a", "s", "b", "x"}},
        {false, false, false, Apart(""), {"a", "s", "b", "x"}},  // on without a name: the empty name's family
    };
    for (const auto& c : cases) {
        const Ladder l = rungs_for(q, c.photos, c.pictured, c.last_picture, c.apart);
        EXPECT_EQ(tags(l), c.expected) << c.photos << c.pictured << c.last_picture << c.apart.value_or("-");
        EXPECT_EQ(searches(l, "a"), q);
        // The act "eating" is dropped, which leaves the two content words joined and then each one
        // alone.
        EXPECT_EQ(searches(l, "s"), (Texts{"otter urchin", "otter", "urchin"}));
        if (find(l, "p")) {
            // A pictured card asks its own searches from last to first, so "sea otter" comes
            // before "otter eating urchin". Otherwise p keeps the card's order.
            EXPECT_EQ(searches(l, "p"), c.pictured ? Texts(q.rbegin(), q.rend()) : q);
        }
        // Rung x is the card's own searches followed by those of rung s: two and three make five.
        EXPECT_EQ(searches(l, "x"),
                  (Texts{"otter eating urchin", "sea otter", "otter urchin", "otter", "urchin"}));
    }
    const Ladder l = rungs_for(q);
    EXPECT_EQ(*find(l, "c"), (Rung{"c", {"kelp forest"}, PAGES_HABITAT}));
    EXPECT_EQ(find(l, "a")->pages, PAGES_SPECIFIC);
    EXPECT_EQ(find(l, "b")->pages, PAGES_BROAD);
    EXPECT_EQ(*find(rungs_for(q, false, false, false, Apart("interior")), "f"),
              (Rung{"f", {"room", "hall"}, PAGES_BROAD}));
    // Apart("") holds a value, so it looks for a family with an empty name. Rung f appears once
    // the state has such a family.
    state().APART_SIGNS.push_back({"", {"studio"}});
    EXPECT_EQ(searches(rungs_for(q, false, false, false, Apart("")), "f"), Texts{"studio"});
}

TEST_F(LadderTest, NoSearchesAndEverySearchRefused) {
    state().HABITAT = {"kelp forest", "kelp"};
    // Without searches s and ps are left out, while a, p, b, x, z and zp stay with empty lists.
    // Rung c is still full because its searches come from the habitat and not from the card.
    EXPECT_EQ(rungs_for({}, true, false, true), (Ladder{{"a", {}, PAGES_SPECIFIC},
                                                        {"p", {}, PAGES_SPECIFIC},
                                                        {"b", {}, PAGES_BROAD},
                                                        {"c", {"kelp forest", "kelp"}, PAGES_HABITAT},
                                                        {"x", {}, PAGES_SPECIFIC},
                                                        {"z", {}, PAGES_SPECIFIC},
                                                        {"zp", {}, PAGES_SPECIFIC}}));
    state().BAN_WORDS = {"ice"};
    // Keeps the refusal lines out of the test's own output; what they say is checked in the next
    // test.
    kv_test::CapturedStdout captured;
    const Ladder l = rungs_for({"misty ice cave", "", "icy ledge"}, false, false, true);
    captured.take();
    EXPECT_EQ(tags(l), (Texts{"a", "b", "c", "x", "z", "zp"}));
    // The ban on "ice" also stops "icy ledge", and the empty search is dropped, so nothing is left
    // for the rungs that ask the card's own searches.
    EXPECT_TRUE(searches(l, "a").empty() && searches(l, "x").empty() && searches(l, "zp").empty());
    EXPECT_EQ(searches(l, "b"), (Texts{"ice cave", "ledge"}));  // refused searches are broadened still
}

TEST_F(LadderTest, ARefusedSearchIsSaidOnceARunAndNotRefusedWhileSeeing) {
    state().BAN_WORDS = {"ice"};
    kv_test::CapturedStdout captured;
    // The second call repeats "ice cave" and must add no line. A search that holds an apostrophe
    // is printed in double quotes, the other in single ones.
    rungs_for({"ice cave", "otter's ice"});
    rungs_for({"ice cave"});
    EXPECT_EQ(captured.take(),
              "          search 'ice cave' not asked: 'ice' is refused for this land\n"
              "          search \"otter's ice\" not asked: 'ice' is refused for this land\n");
    // While seeing is on, the banned word neither empties the rung nor prints anything.
    services().seeing = [] { return true; };
    kv_test::CapturedStdout seeing;
    const Ladder seen = rungs_for({"ice floe"});
    EXPECT_EQ(seeing.take(), "");
    EXPECT_EQ(searches(seen, "a"), Texts{"ice floe"});
    // A service that answers false acts like no service at all. "ice floe" is printed here for the
    // first time, as the call made while seeing said nothing about it.
    services().seeing = [] { return false; };
    kv_test::CapturedStdout refused;
    EXPECT_TRUE(searches(rungs_for({"ice floe"}), "a").empty());
    EXPECT_EQ(refused.take(), "          search 'ice floe' not asked: 'ice' is refused for this land\n");
}

// Rung s joins the content words, then gives them one by one, then adds the card's search stripped
// of its filler. A place from SCENERY_MUST lends its last word: "bronze age harbour" turns
// "trawler nets at dawn" into "trawler nets harbour", "trawler harbour", "nets harbour" and the
// bare "trawler nets". A search that is already in the list is not added again.
TEST_F(LadderTest, SubjectAloneSearches) {
    struct Case {
        const char* what;
        Texts habitat, must, creatures, queries;
        bool pictured;
        Texts expected;  // rung "s"
    } cases[] = {
        {"an act stays only in the stripped search",
         {"meadow grass"},
         {},
         {},
         {"deer grazing meadow"},
         false,
         {"deer", "deer grazing"}},
        {"one content word, placed", {}, {"harbour"}, {}, {"old trawler"}, false, {"trawler harbour"}},
        {"two creatures: no joined search and no place",
         {},
         {"harbour"},
         {"otter", "Urchin"},
         {"otter urchin"},
         false,
         {"otter", "urchin"}},
        {"the place head joined",
         {},
         {"bronze age harbour"},
         {},
         {"trawler nets at dawn"},
         false,
         {"trawler nets harbour", "trawler harbour", "nets harbour", "trawler nets"}},
        {"a pictured card joins no place",
         {},
         {"bronze age harbour"},
         {},
         {"trawler nets at dawn"},
         true,
         {"trawler nets", "trawler", "nets"}},
        {"a stripped search ending in a room part adds nothing",
         {},
         {},
         {},
         {"castle corridors at night"},
         false,
         {"castle corridors", "castle", "corridors"}},
        {"a stripped search equal to an own search",
         {},
         {},
         {},
         {"otter cracking urchin", "otter cracking"},
         false,
         {"otter urchin", "otter", "urchin"}},
        {"two creatures: a stripped search equal to the joined words",
         {},
         {},
         {"otter", "urchin"},
         {"old otter urchin"},
         false,
         {"otter", "urchin"}},
        {"a stripped search equal to a bare search",
         {},
         {"harbour"},
         {},
         {"trawler at harbour"},
         false,
         {"trawler harbour harbour", "trawler harbour", "harbour"}},
        {"the letter words of T-rex's nest",
         {},
         {},
         {},
         {"T-rex's nest"},
         false,
         {"rex nest", "rex", "nest"}},
    };
    for (const auto& c : cases) {
        // The word lists of one case would change the next, so each case starts from an empty
        // state.
        reset_state();
        state().HABITAT = c.habitat;
        state().SCENERY_MUST = c.must;
        state().CREATURE_WORDS = c.creatures;
        EXPECT_EQ(searches(rungs_for(c.queries, false, c.pictured), "s"), c.expected) << c.what;
    }
}

TEST_F(LadderTest, BroadFormsEndingInARoomPartNeedAHabitatWord) {
    const Texts q = {"misty castle corridors", "misty castle walls gate"};
    // "castle corridors" and "castle walls" end in a room part and are dropped. "castle walls
    // gate" ends in another word and stays.
    EXPECT_EQ(searches(rungs_for(q), "b"), Texts{"castle walls gate"});
    state().HABITAT = {"castle grounds"};
    // "castle" is now a habitat word, so both dropped forms come back.
    EXPECT_EQ(searches(rungs_for(q), "b"), (Texts{"castle corridors", "castle walls gate", "castle walls"}));
}

TEST_F(LadderTest, AnApartFamilyAsksItsFirstEightSignsLessTheOwnSearches) {
    const Texts signs = {"s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9", "s10"};
    state().APART_SIGNS = {{"interior", signs}};
    // The eight signs are taken first and the card's own searches removed after that. Without s2
    // seven are left, and s9 does not move up to fill the gap.
    EXPECT_EQ(searches(rungs_for({"s2", "hall"}, false, false, false, Apart("interior")), "f"),
              (Texts{"s1", "s3", "s4", "s5", "s6", "s7", "s8"}));
    const Texts eight(signs.begin(), signs.begin() + 8);
    // With all eight signs already asked, the rung stays in the ladder with an empty list.
    EXPECT_EQ(searches(rungs_for(eight, false, false, false, Apart("interior")), "f"), Texts{});
}

TEST_F(LadderTest, LeanRungsKeepTheOwnSearchesOfTheLeanTags) {
    state().HABITAT = {"kelp forest"};
    const Texts q = {"otter eating urchin", "", "sea otter"};
    const Texts own = {"otter eating urchin", "sea otter"};
    // The last argument says the card is pictured, which keeps p in front of a and x. The empty
    // search is gone, and x loses the stripped forms it has in the full ladder.
    EXPECT_EQ(_lean_rungs(rungs_for(q, true, true, true), q, true),
              (Ladder{{"p", {"sea otter", "otter eating urchin"}, PAGES_SPECIFIC},
                      {"a", own, PAGES_SPECIFIC},
                      {"x", own, PAGES_SPECIFIC}}));
    // The full ladder has p, z and zp here, yet without the pictured flag just a and x are kept.
    EXPECT_EQ(_lean_rungs(rungs_for(q, true, false, true), q),
              (Ladder{{"a", own, PAGES_SPECIFIC}, {"x", own, PAGES_SPECIFIC}}));
    // The list passed in decides what counts as an own search, so "otter eating urchin" is dropped
    // from both rungs.
    EXPECT_EQ(_lean_rungs(rungs_for(q), {"sea otter"}),
              (Ladder{{"a", {"sea otter"}, PAGES_SPECIFIC}, {"x", {"sea otter"}, PAGES_SPECIFIC}}));
}

TEST(PhotoShare, HalfTheTargetAtLeastTheFloor) {
    struct Case {
        int target;
        std::optional<int> floor;
        int expected;
    } cases[] = {{10, std::nullopt, 5}, {7, std::nullopt, 4}, {7, 2, 3}, {9, 0, 4}, {0, std::nullopt, 4}};
    for (const auto& c : cases) EXPECT_EQ(photo_share(c.target, c.floor), c.expected) << c.target;
}

}  // namespace
