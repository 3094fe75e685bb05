// The table builder's first phases: the reading's values, the script's words and counts, and its character.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kvbase/autoplan/planner.h"

namespace ap = kvbase::autoplan;
using ap::detail::Planner;
using Json = nlohmann::ordered_json;
using L = std::vector<std::string>;

namespace {

// Runs the four phases in its constructor, so a test only declares a Plan and then reads p. The
// order of the members matters: C++ initialises them as declared, and p's initialiser uses bodies,
// shape and the address of reading, so p has to stay last.
struct Plan {
    L bodies;
    kvbase::write_gates::Shape shape;
    Json reading;
    Planner p;
    // With no second argument the reading is a JSON null, and the planner still gets a non-null
    // pointer to it.
    Plan(L b, Json r = nullptr)
        : bodies(std::move(b)), reading(std::move(r)), p(bodies, shape, "topic", 1, 171.0, &reading) {
        p.read_values();
        p.script_words();
        p.script_character();
        p.places();
    }
};

// Joins the word count times with single spaces and none at the ends, so the count is exact:
// words(3) gives "stone stone stone", and 0 gives an empty string.
std::string words(int count, std::string_view word = "stone") {
    std::string out;
    for (int i = 0; i < count; ++i) out += std::string(i ? " " : "") + std::string(word);
    return out;
}

}  // namespace

TEST(AutoplanBuild, ReadingPlaceHeadsNamedPlacesAndTitlePhrases) {
    struct Case {
        std::string place;
        L things;
        std::string chunk1;
        std::string want_place;
        // Empty means that named_place must stay empty; the check on the first thing is then
        // skipped.
        std::string want_named;
    };
    // Two words are kept whole ("river bed"), while three are cut to the last ("the river bed"
    // gives "bed"). A capitalised phrase in the script can lengthen the place again, as "valley"
    // becomes "great rift valley". The match is looser than exact spelling: "lake" finds "Still
    // Lakes" and "grass" finds "Tall Gras".
    const std::vector<Case> cases = {
        {"Great Rift Valley", {}, "Quiet wind moves over the plain.", "valley", ""},
        {"river bed", {}, "Quiet wind moves over the plain.", "river bed", ""},
        {"the river bed", {}, "Quiet wind moves over the plain.", "bed", ""},
        {"volcanic land",
         {"iceland", "geyser"},
         "This is Iceland, where the ground breathes and a geyser rises.",
         "iceland",
         "iceland"},
        {"valley",
         {},
         "Morning comes slowly to the Great Rift Valley, where the grass waits.",
         "great rift valley",
         ""},
        {"lake", {}, "Dawn light on Still Lakes tonight, so calm.", "still lakes", ""},
        {"grass", {}, "Soft wind over Tall Gras here and there.", "tall gras", ""},
        // The place as the first or second token never matches.
        {"valley", {}, "Valley Deep holds the quiet river.", "valley", ""},
        // A generic place word never forms a title phrase.
        {"sea", {}, "Night falls over the Northern Sea again.", "sea", ""},
        // Season and hour words never name the place.
        {"meadow",
         {"winter", "meadow"},
         "Now Winter comes to the meadow and the meadow sleeps.",
         "meadow",
         ""},
    };
    for (const Case& c : cases) {
        Json r = {{"place", c.place}, {"things", c.things}};
        Plan run({c.chunk1, "the second chunk"}, r);
        EXPECT_EQ(run.p.read_place, c.want_place) << c.place << " / " << c.chunk1;
        EXPECT_EQ(run.p.named_place, c.want_named) << c.place;
        if (!c.want_named.empty()) {
            EXPECT_EQ(run.p.read_things.front(), c.want_named);
        }
    }
}

TEST(AutoplanBuild, ReadingCountsOnlyWithAPlaceAndDamagedTablesAreSkipped) {
    // An empty place discards the whole reading, so the "built" world given beside it is lost too.
    Plan none({"a river runs"}, Json{{"place", ""}, {"world", "built"}});
    EXPECT_EQ(none.p.reading, nullptr);
    EXPECT_EQ(none.p.read_world, "");

    // Scene "2" is empty and key "y" is no number, so only scene 1 survives. The string under
    // things yields an empty list, and the number 5 under world is read as the text "5".
    Json r = {{"place", "river"},
              {"phrases", {{"3", {"the river", ""}}, {"x", {"no"}}, {"04", {"stones"}}}},
              {"scenes", {{"1", "a bank"}, {"2", ""}, {"y", "never"}}},
              {"things", "not a list"},
              {"world", 5}};
    Plan run({"a river runs", "b", "c", "d"}, r);
    // Has to be an ASSERT, since the next line dereferences what find returns.
    ASSERT_EQ(run.p.read_scenes_raw.size(), 1U);
    EXPECT_EQ(*run.p.read_scenes_raw.find(1), "a bank");
    EXPECT_EQ(run.p.read_world, "5");
    EXPECT_TRUE(run.p.read_things.empty());

    // Each field here has the wrong type somewhere inside; the test asks only that planning does
    // not throw, not what it yields.
    Json damaged = {{"place", 7}, {"phrases", L{"a"}}, {"scenes", {{"1", {{"x", 1}}}}}, {"things", {1, 2}}};
    EXPECT_NO_THROW(Plan({"a river runs"}, damaged));
}

TEST(AutoplanBuild, CountsFiguresAndTheMentionFloor) {
    // The floor depends on the words of all chunks together: 4999 gives 1, while 2500 + 2500 =
    // 5000 gives 2.
    EXPECT_EQ(Plan({words(4999)}).p.min_mentions, 1);
    EXPECT_EQ(Plan({words(2500), words(2500)}).p.min_mentions, 2);

    Plan figs({"The rivers of light spread above us.", "Three rivers meet the lion here.",
               "The lions rest, lions sleep, the lions dream. lion lion"});
    // "rivers of light" is a figure of speech, so chunk 0 does not count the word and df finds it
    // in one chunk only.
    EXPECT_FALSE(figs.p.per_chunk[0].contains("rivers"));
    EXPECT_EQ(figs.p.per_chunk[1].get("rivers"), 1);
    EXPECT_EQ(figs.p.df.get("rivers"), 1);
    // Singular and plural add up under the stem: one "lion" in the second chunk, then three
    // "lions" and two "lion" in the third, 6 in all.
    EXPECT_EQ(figs.p.stem_total.get("lion"), 6);
    // df counts chunks, not occurrences, and keeps the spoken forms apart: "lions" is said three
    // times but in one chunk, "lion" in two.
    EXPECT_EQ(figs.p.df.get("lions"), 1);
    EXPECT_EQ(figs.p.df.get("lion"), 2);
    // The figure's word is left out of the literal words; every other word stays, stopwords too.
    EXPECT_EQ(figs.p.literal_words.front(), "the");
    EXPECT_EQ(figs.p.literal_words[1], "of");

    Plan empty({""});
    // An empty chunk still gets its own entry, which keeps per_chunk indexes in step with the
    // script.
    EXPECT_EQ(empty.p.per_chunk.size(), 1U);
    EXPECT_TRUE(empty.p.per_chunk[0].empty());
}

TEST(AutoplanBuild, WorldFlagsAndRankedLists) {
    Plan nature({"The meadow and the forest rest. The forest sleeps and the meadow waits.",
                 "A hill, a valley, the forest again. Deer walk the meadow; a deer drinks."});
    EXPECT_FALSE(nature.p.human);
    EXPECT_EQ(nature.p.era, "");
    EXPECT_TRUE(nature.p.human_places.empty());
    ASSERT_GE(nature.p.settings_all.size(), 2U);
    // Both settings are said three times across the two chunks, and "meadow" is spoken first, so
    // first mention does not settle the tie.
    EXPECT_EQ(nature.p.settings_all[0], "forest");
    EXPECT_EQ(nature.p.settings_all[1], "meadow");
    EXPECT_EQ(nature.p.vclass("deer"), "creature");
    EXPECT_EQ(nature.p.vclass(""), "");

    Plan built({"The river bends by the old stones.", "The river rests."},
               Json{{"place", "river"}, {"world", "built"}});
    EXPECT_TRUE(built.p.human);
    EXPECT_FALSE(built.p.space);

    Plan pets(
        {"The old harbour town sleeps. Fishermen mend their nets by the boats on the quay, and the cats "
         "wait.",
         "Lamps glow in the windows of the cottages along the street. The church bell rings over the market.",
         "The baker closes his shop, the tavern doors shut, and two cats sleep on the roofs of the houses.",
         "In the harbour the boats rock at their moorings while the cats watch the lighthouse from the "
         "wall."});
    ASSERT_TRUE(pets.p.human);
    EXPECT_TRUE(pets.p.pet_creatures.contains("cat"));
    EXPECT_EQ(pets.p.stem_of("cats"), "cat");
    EXPECT_EQ(pets.p.stem_of("cat"), "cat");
    // The set holds the stem "cat", yet the lookup accepts the plural as well.
    EXPECT_TRUE(pets.p.pet_creature("cats"));
    EXPECT_FALSE(pets.p.space);
}

TEST(AutoplanBuild, SearchPhrasesAndWindowPhrases) {
    // Empty entries are skipped and a third filled one is dropped, hence no "reef". The tail is
    // left off only when the words already hold it in full: "cave" is in "cave bears", but "caves"
    // is not, and sharing just "mangrove" still adds all of "mangrove swamp".
    const std::vector<std::tuple<L, std::string, std::string>> cases = {
        {{"wolves"}, "forest", "wolves forest"},
        {{"cave bears"}, "cave", "cave bears"},
        {{"cave bears"}, "caves", "cave bears caves"},
        {{"", "otters", "kelp", "reef"}, "coast", "otters kelp coast"},
        {{"lions"}, "", "lions"},
        {{}, "desert", "desert"},
        {{}, "", ""},
        {{"herons"}, "mangrove swamp", "herons mangrove swamp"},
        {{"mangrove herons"}, "mangrove swamp", "mangrove herons mangrove swamp"},
    };
    for (const auto& [words, tail, want] : cases) EXPECT_EQ(Planner::anchored(words, tail), want) << tail;

    Plan p({"The Inner Core turns. The inner core boundary glows; rivers' edge, a lion's mane, sea foam.",
            "Inner core, again: molten iron, molten iron."});
    // Chunks are numbered from 1 here and both ends count. Case is ignored, so "inner core" leads
    // with 3, then "molten iron" with 2; the two phrases said once follow in spoken order.
    EXPECT_EQ(p.p.window_phrases(1, 2), (L{"inner core", "molten iron", "core boundary", "boundary glows"}));
    // Counts are taken inside the window: in chunk 2 alone "molten iron" has 2 against 1 for
    // "inner core", which leads over the whole script.
    EXPECT_EQ(p.p.window_phrases(2, 2, 1), (L{"molten iron"}));
    // "deep" is no subject word, and a possessive never joins a phrase.
    EXPECT_EQ(Plan({"deep iron and a lion's mane"}).p.window_phrases(1, 1), L{});
    EXPECT_TRUE(Plan({"Stop. Go."}).p.window_phrases(1, 1).empty());
}

TEST(AutoplanBuild, PlaceAnchors) {
    // Nature: the most said anchorable setting, the second place by the same rule.
    Plan nature({"The forest and the meadow rest. The forest sleeps and the meadow waits.",
                 "A hill, a valley, the forest again. Deer walk the meadow; a deer drinks."});
    // Forest and meadow tie at three mentions each, so this also pins the order of equals.
    EXPECT_EQ(nature.p.anchor, "forest");
    EXPECT_EQ(nature.p.anchor2, "meadow");
    // Without a setting there is no anchor.
    Plan none({"It is quiet now, and it is late, and all is well."});
    EXPECT_EQ(none.p.anchor, "");
    EXPECT_EQ(none.p.anchor2, "");
}
