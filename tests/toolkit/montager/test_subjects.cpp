// What a card shows (creature, built or scene), what the search behind a clip was after, and the words of
// the judge's sentence of a clip.

#include "kvbase/english.h"
#include "toolkit/montager/episode.h"

namespace montager_test {
namespace {

using montager::mod;
using montager::PoolEntry;
using montager::Words;
using Strings = std::vector<std::string>;

// A registry row of 13 fields with the search in field 12.
Json searched(const std::string& search) {
    Json r = Json::array();
    for (int i = 0; i < 13; ++i) r.push_back("");
    r[12] = search;
    return r;
}

// The row is taken by value, so the caller's card keeps its fields; a key the row already has is
// overwritten, a new one is added.
Json with(Json row, const Json& extra) {
    for (const auto& [k, v] : extra.items()) row[k] = v;
    return row;
}

// The class comes from the first source that gives a known word: the card's own `cls`, then the
// ladder's entry for its folder, then the card's flag, name and searches. Card 3 searches for
// seals, a creature of the plan, yet is a scene because the ladder says so. Ambient and a scenery
// name also win over a seal search, and a card whose searches leave no subject is a scene.
TEST_F(Episode, TheClassOfACard) {
    const char* SEAL_PLAN = R"({"creature_words": ["seal"], "scenery_must": ["svalbard", "norway"]})";
    // Only c01 and c03 hold an entry of the right shape with a known word. c02 is a bare string
    // and c04 names an unknown class, so cards 2 and 4 are decided by their searches.
    const char* LADDER = R"({"folders": {"c01_card": {"cls": "creature"}, "c02_card": "creature",
                                         "c03_card": {"cls": "scene"}, "c04_card": {"cls": "animal"}}})";
    struct Row {
        const char* what;
        Json card;
        // Empty means the file is absent, which is a different case from a file whose contents are
        // of the wrong shape, such as the ladder that is a list.
        std::optional<std::string> ladder, rules;
        std::string want;
    };
    const Row rows[] = {
        {"the row's own word first", with(card(1, "Vorn", 1), {{"cls", "built"}}), LADDER, SEAL_PLAN,
         "built"},
        {"a row's other word falls through", with(card(1, "Vorn", 1), {{"cls", "animal"}}), LADDER, SEAL_PLAN,
         "creature"},
        {"a ladder's other word falls through", with(card(4, "Ship", 1), {{"queries", {"ship"}}}), LADDER,
         SEAL_PLAN, "built"},
        {"the ladder's word", with(card(3, "Seals", 1), {{"queries", {"seals"}}}), LADDER, SEAL_PLAN,
         "scene"},
        {"a ladder entry not an object", with(card(2, "Seals", 1), {{"queries", {"seals"}}}), LADDER,
         SEAL_PLAN, "creature"},
        {"a ladder that is a list", with(card(1, "Ship", 1), {{"queries", {"ship"}}}),
         "[{\"cls\": \"scene\"}]", SEAL_PLAN, "built"},
        {"ambient", with(card(5, "Seals", 1), {{"ambient", true}, {"queries", {"seals"}}}), std::nullopt,
         SEAL_PLAN, "scene"},
        {"a scenery name", with(card(5, "Quiet river", 1), {{"queries", {"seals"}}}), std::nullopt, SEAL_PLAN,
         "scene"},
        {"place words only", with(card(5, "Vorn", 1), {{"queries", {"svalbard", "Norway coast"}}}),
         std::nullopt, SEAL_PLAN, "scene"},
        {"furniture only", with(card(5, "Vorn", 1), {{"queries", {"street, lamp, woman"}}}), std::nullopt,
         SEAL_PLAN, "scene"},
        {"no searches", card(5, "Vorn", 1), std::nullopt, SEAL_PLAN, "scene"},
        {"a made thing", with(card(5, "Ship", 1), {{"queries", {"ship"}}}), std::nullopt, SEAL_PLAN, "built"},
        {"a creature of the plan", with(card(5, "Seals", 1), {{"queries", {"seals"}}}), std::nullopt,
         SEAL_PLAN, "creature"},
        {"no plan: a ship", with(card(5, "Ship", 1), {{"queries", {"ship"}}}), std::nullopt, std::nullopt,
         "built"},
        {"no plan: seals", with(card(5, "Seals", 1), {{"queries", {"seals"}}}), std::nullopt, std::nullopt,
         "built"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // One fixture serves all the rows, so what the last row loaded must be forgotten and its
        // files removed before this row's are written. Without that, a row with no ladder would
        // still be classed by the ladder before it. Removing a file that isn't there is no error,
        // so the first row passes too.
        montager::_reset();
        for (const char* f : {"clips/_ladder_report.json", "plan/footage_rules.json"}) fs::remove(ep / f);
        if (r.ladder) write("clips/_ladder_report.json", *r.ladder);
        if (r.rules) write("plan/footage_rules.json", *r.rules);
        // Comes after the writes, so that the run starts with this row's files in place.
        start();
        EXPECT_EQ(montager::card_class_of(r.card), r.want);
    }
}

// The report is kept from the first lookup until `_reset`, whatever happens to the file in
// between.
TEST_F(Episode, TheLadderReportIsReadOnce) {
    start();
    EXPECT_EQ(montager::_fetched_class("c01_card"), "");
    // The lookup above has already found no report, and that absence is kept as an empty object; a
    // report written now stays unseen.
    write("clips/_ladder_report.json", R"({"folders": {"c01_card": {"cls": "scene"}}})");
    EXPECT_EQ(montager::_fetched_class("c01_card"), "");
    EXPECT_EQ(montager::_ladder_report(), Json::object());

    montager::_reset();
    start();
    EXPECT_EQ(montager::_fetched_class("c01_card"), "scene");
    // The reverse case: the report has been read, so deleting it changes no answer. A folder it
    // doesn't list gives an empty string, the same as having no report.
    fs::remove(ep / "clips/_ladder_report.json");
    EXPECT_EQ(montager::_fetched_class("c01_card"), "scene");
    EXPECT_EQ(montager::_fetched_class("c02_card"), "");
}

// Shares its name with `montager::Subjects`, so the type has to be written with its namespace in
// this file.
class Subjects : public Episode {
  protected:
    Subjects() {
        const Json files = {
            {"c01_card/01.mp4", searched("grey seals snow")},
            {"c01_card/02.mp4", searched("walrus")},
            {"c01_card/03.mp4", searched("seals")},
            {"c01_card/04.mp4", searched("seals on grass")},
            {"c01_card/05.mp4", searched("moss")},
            {"c01_card/06.mp4", searched("")},
            {"c01_card/07.mp4", searched("")},
        };
        write("clips/_used_sources.json", kv::json::dumps(Json{{"files", files}}));
        // Only clips 03 and 06 have a sentence from the judge: 03 sets it against a search that
        // says something else, 06 has it in place of an empty search. Clip 07 has neither, so its
        // subject is empty.
        write("clips/_captions.json", R"({"captions": {"c01_card/03.mp4": {"desc": "A sea lion on a rock."},
                                                       "c01_card/06.mp4": {"desc": "Two seals doze."}}})");
        // "lion" must be a creature word for clip 03 to turn from seals to the sea lion, and
        // "snow" a place word for it to drop out of clip 01's search.
        write("plan/footage_rules.json", R"({"creature_words": ["seal", "lion"], "scenery_must": ["snow"]})");
        start();
    }
    // Lookups take the path under the clips folder, while the registry and the captions are keyed
    // by the part after it.
    std::string clip(const std::string& rel) { return mod().CLIPS + "/" + rel; }
    // No tier means the clip is unmeasured, 0 that it was refused; 1 and 2 both count as clean in
    // the tests below.
    PoolEntry entry(const std::string& rel, std::optional<long long> tier) {
        PoolEntry e;
        e.clip = clip(rel);
        e.duration = 6.0;
        e.tier = tier;
        return e;
    }
};

// With `scene_too` false, words that aren't the creature go: "seals on grass" gives seal and seals
// but no grass. The singular is cut by rule, not looked up, so walrus yields "walru" as well.
// Order matters in the comparison.
TEST_F(Subjects, TheSubjectOfTheSearchBehindAClip) {
    const std::tuple<const char*, bool, Strings> rows[] = {
        // A weak word and a place word go; the form the search said follows its singular.
        {"c01_card/01.mp4", true, {"seal", "seals"}},
        {"c01_card/02.mp4", true, {"walru", "walrus"}},
        // The judge saw a sea lion where the search hoped for seals.
        {"c01_card/03.mp4", true, {"lion"}},
        {"c01_card/04.mp4", true, {"seal", "grass", "seals", "gras"}},
        {"c01_card/04.mp4", false, {"seal", "seals"}},
        {"c01_card/05.mp4", true, {"moss"}},
        // No search on record: only what the judge names.
        {"c01_card/06.mp4", true, {"seal"}},
        {"c01_card/07.mp4", true, {}},
        {"c09_card/01.mp4", true, {}},
    };
    // The flag is printed along with the clip because 04.mp4 is tried with both values.
    for (const auto& [rel, scene_too, want] : rows)
        EXPECT_EQ(montager::_search_subject(clip(rel), scene_too), want) << rel << " " << scene_too;
}

TEST_F(Subjects, ACardsSearchTermsComeFromItsCleanClips) {
    const Json row = card(1, "Seal", 1, "c01_card");
    // Before any probe there is nothing to read.
    EXPECT_EQ(montager::_search_terms(row), Strings{});
    // A filled pool of another folder must not count; the cache is looked up by the card's own
    // folder.
    mod().POOL_CACHE[clip("c02_card")] = {entry("c02_card/01.mp4", 2)};
    EXPECT_EQ(montager::_search_terms(row), Strings{});
    // Refused and unmeasured clips say nothing of the card.
    mod().POOL_CACHE[clip("c01_card")] = {entry("c01_card/01.mp4", 0),
                                          entry("c01_card/02.mp4", std::nullopt)};
    EXPECT_EQ(montager::_search_terms(row), Strings{});
    // Clips are read in pool order and a repeated term is kept once: 04 gives seal and seals
    // without its grass, 02 adds walru and walrus, 01 brings only seals again, and 05 is refused,
    // so moss stays out.
    mod().POOL_CACHE[clip("c01_card")] = {entry("c01_card/04.mp4", 1), entry("c01_card/02.mp4", 2),
                                          entry("c01_card/01.mp4", 2), entry("c01_card/05.mp4", 0)};
    EXPECT_EQ(montager::_search_terms(row), (Strings{"seal", "seals", "walru", "walrus"}));
}

// Two readings of one sentence. The frame words are singular and stripped of filler, counts and
// the time of day, so "Two" and "at night" go; the hour words are every word in lower case as
// said, with "heron's" split into "heron" and "s".
TEST_F(Episode, TheWordsOfTheJudgesSentence) {
    write("clips/_captions.json", R"({"captions": {
        "c01_card/01.mp4": {"desc": "A passenger train car crosses a bridge at night"},
        "c01_card/02.mp4": {"desc": "The image shows a heron's nest"},
        "c01_card/03.mp4": {"desc": "A cable car climbs the ridge"},
        "c01_card/04.mp4": {"desc": "Two TRAIN  cars wait"}}})");
    // A car that follows a ridden word is read as a carriage, in the plural too and whatever the
    // case or spacing, as "TRAIN  cars" shows.
    write("plan/footage_rules.json", R"({"ridden": ["train"]})");
    start();
    const std::tuple<const char*, Words, Words> rows[] = {
        {"c01_card/01.mp4",
         {"passenger", "train", "carriage", "cross", "bridge"},
         {"a", "passenger", "train", "car", "crosses", "bridge", "at", "night"}},
        {"c01_card/02.mp4", {"heron", "nest"}, {"the", "image", "shows", "a", "heron", "s", "nest"}},
        // No ridden word for a cable car: its car stays.
        {"c01_card/03.mp4",
         {"cable", "car", "climb", "ridge"},
         {"a", "cable", "car", "climbs", "the", "ridge"}},
        {"c01_card/04.mp4", {"train", "carriage", "wait"}, {"two", "train", "cars", "wait"}},
        {"c01_card/09.mp4", {}, {}},
    };
    for (const auto& [rel, frame, hour] : rows) {
        const std::string p = mod().CLIPS + "/" + rel;
        EXPECT_EQ(montager::_frame_words(p), frame) << rel;
        EXPECT_EQ(montager::_hour_words(p), hour) << rel;
    }
}

// What a sentence is about is the kept reading's; a clip shows a thing when its words name it or a kind of
// it.
TEST(SentenceSubjects, TheReadingSaysWhatEachSentenceIsAboutAndTheLexiconWhatAClipShows) {
    const auto reading = kvbase::english::read_script(
        "A pair of mynas land on the buffalo's back. They are neat brown birds. The mist lies on the field.");
    const montager::Subjects s = montager::subjects_of(reading);
    const std::string first = montager::_sentence_key("A pair of mynas land on the buffalo's back.");
    const std::string second = montager::_sentence_key("They are neat brown birds.");
    // Must stop the test on failure, since `at` below throws for a key that isn't there.
    ASSERT_TRUE(s.about.count(first) && s.about.count(second));
    EXPECT_EQ(s.about.at(first), Strings{"myna"});
    // "They" is traced back to the mynas of the sentence before; neither "birds" here nor the
    // buffalo there becomes a subject.
    EXPECT_EQ(s.about.at(second), Strings{"myna"});
    // A sentence about no creature gets no entry at all, rather than an empty list.
    EXPECT_FALSE(s.about.count(montager::_sentence_key("The mist lies on the field.")));
    EXPECT_EQ(s.all, (std::set<std::string>{"myna"}));

    const std::set<std::string> birds = {"heron", "myna", "owl"};
    const struct {
        const char* words;
        Strings shown;
    } clips[] = {
        {"barn owls hunting at dusk", {"owl"}},          // a kind of the thing
        {"a bird on a branch", {}},                      // what they are all kinds of is none of them
        {"a heron and a bird by the water", {"heron"}},
        {"the pond at dusk", {}},
        {"Mynas", {"myna"}},
    };
    for (const auto& c : clips) EXPECT_EQ(matchgrade::things_named(c.words, birds), c.shown) << c.words;

    // Each cue is about what the sentences it says words of are about.
    const montager::SentenceTiming timing({0.0, 1.0, 2.5, 4.0}, {first, first, second, "the mist"},
                                          {first, second, "the mist"}, {});
    // The second cue runs from the first sentence into the next, both about mynas, and names them
    // once. The third falls on "the mist", which has no entry, and still gets its own empty list,
    // so the results stay in step with the cues.
    const std::vector<montager::Cue> cues = {{0, 1.2, "A pair of mynas land"}, {1.2, 3, "on the back. They are"},
                                             {3.5, 5, "The mist lies."}};
    EXPECT_EQ(montager::cues_about(cues, timing, s), (std::vector<Strings>{{"myna"}, {"myna"}, {}}));
}

}  // namespace
}  // namespace montager_test
