// The card searches on words that are not plain runs of a to z (capitals, apostrophes, letters and white
// space outside ASCII) and on a card with more phrases than a few: the paths the word tests take when a word
// cannot be looked up as it stands.
#include <gtest/gtest.h>

#include "kvbase/searches.h"

namespace sr = kvbase::searches;
using L = std::vector<std::string>;

namespace {

const std::string NBSP = "\u00a0", EM_SPACE = "\u2003";

TEST(SearchWords, AnchoringWordsThatAreNotPlain) {
    struct Row {
        L words;
        std::string place, scene;
        bool named;
        std::string want;
    };
    const std::vector<Row> rows = {
        {{"Storks"}, "medina", "", false, "Storks medina"},
        {{"Kettle", "Keeper's"}, "lighthouse", "kitchen", false, "Kettle Keeper's kitchen"},
        {{"Heron"}, "river" + NBSP + "valley", "Old" + EM_SPACE + "Kitchen", false, "Heron river valley"},
        {{"Lighthouse", "lamp"}, "lighthouse", "", false, "Lighthouse lamp"},
        {{"café", "table"}, "medina", "lane", true, "café table lane"},
        {{"Otter"}, "lighthouse", "Kitchen", false, "Otter lighthouse"},
        // The scene is named through the word's stem; a vehicle in a scene split at a wide space.
        {{"Kitchen", "kettle"}, "lighthouse", "kitchen", false, "Kitchen kettle lighthouse"},
        {{"Train"}, "alps", "train" + NBSP + "carriage", false, "Train"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(sr::anchored(r.words, r.place, r.named, "", r.scene), r.want) << r.want;

    const std::vector<std::tuple<std::string, std::string, bool>> alone = {
        {"lighthouse" + NBSP + "interior", "lighthouse", true},
        {"Lighthouse", "lighthouse", true},
        {"baths" + EM_SPACE, "roman" + NBSP + "baths", true},
        {"café", "café", true},
        {"logbook" + NBSP + "lighthouse", "lighthouse", false},
    };
    for (const auto& [phrase, place, want] : alone) EXPECT_EQ(sr::place_alone(phrase, place), want) << phrase;
}

TEST(SearchWords, CleaningAndScenesOutsideAscii) {
    const auto said = sr::said_set({"the keeper kettle in the kitchen by the lighthouse"});
    EXPECT_EQ(sr::clean("Kettle" + NBSP + "in the Kitchen", said), (L{"kettle", "kitchen"}));
    EXPECT_EQ(sr::clean("the keeper\u2019s kettle", said), (L{"keeper", "kettle"}));
    EXPECT_EQ(sr::clean("Lighthouse Keeper s kettle", said), (L{"lighthouse", "keeper", "kettle"}));
    EXPECT_EQ(sr::scene_of("The" + NBSP + "Old Kitchen", "lighthouse", said), "old kitchen");
    EXPECT_EQ(sr::scene_of("café kitchen", "lighthouse", said), "caf kitchen");
}

TEST(SearchWords, CardOfManyPhrases) {
    // Twenty-one phrases over three passages, the place-alone ones of each passage last.
    sr::PhraseMap many;
    many.set(1, {"stork", "nest", "lamp", "kettle", "rope", "net", "boat"});
    many.set(2, {"heron", "reed", "lighthouse interior", "mist", "pine", "otter", "salmon"});
    many.set(3, {"lighthouse", "eel", "crab", "gull", "sail", "oar", "anchor"});
    sr::CardOptions o;
    o.limit = 30;
    const auto [q, p] = sr::searches_for({1, 2, 3}, many, "lighthouse", o);
    L want;
    for (const char* w : {"stork", "heron", "eel", "nest", "reed", "crab", "lamp", "mist", "gull", "kettle", "pine",
                          "sail", "rope", "otter", "oar", "net", "salmon", "anchor", "boat"})
        want.push_back(std::string(w) + " lighthouse");
    want.push_back("lighthouse interior");
    want.push_back("lighthouse");
    EXPECT_EQ(q, want);
    ASSERT_EQ(p.size(), want.size());
    long chunk = 1;
    for (const auto& [search, served] : p) {
        EXPECT_EQ(served, std::vector<long>{chunk}) << search;
        chunk = chunk % 3 + 1;
    }

    // Phrases split at white space outside ASCII meet the same search.
    sr::PhraseMap wide;
    wide.set(1, {"grey" + EM_SPACE + "heron", "Grey Heron"});
    wide.set(2, {"grey heron"});
    const auto [wq, wp] = sr::searches_for({1, 2}, wide, "river" + NBSP + "valley");
    EXPECT_EQ(wq, (L{"grey heron river valley", "Grey Heron river valley"}));
    EXPECT_EQ(*wp.find("grey heron river valley"), (std::vector<long>{1, 2}));
    EXPECT_EQ(*wp.find("Grey Heron river valley"), (std::vector<long>{1}));
}

}  // namespace
