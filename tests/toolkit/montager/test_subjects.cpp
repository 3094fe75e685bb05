// What a card shows (creature, built or scene), what the search behind a clip was after, and the words of
// the judge's sentence of a clip.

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

Json with(Json row, const Json& extra) {
    for (const auto& [k, v] : extra.items()) row[k] = v;
    return row;
}

TEST_F(Episode, TheClassOfACard) {
    const char* SEAL_PLAN = R"({"creature_words": ["seal"], "scenery_must": ["svalbard", "norway"]})";
    const char* LADDER = R"({"folders": {"c01_card": {"cls": "creature"}, "c02_card": "creature",
                                         "c03_card": {"cls": "scene"}, "c04_card": {"cls": "animal"}}})";
    struct Row {
        const char* what;
        Json card;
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
        montager::_reset();
        for (const char* f : {"clips/_ladder_report.json", "plan/footage_rules.json"}) fs::remove(ep / f);
        if (r.ladder) write("clips/_ladder_report.json", *r.ladder);
        if (r.rules) write("plan/footage_rules.json", *r.rules);
        start();
        EXPECT_EQ(montager::card_class_of(r.card), r.want);
    }
}

TEST_F(Episode, TheLadderReportIsReadOnce) {
    start();
    EXPECT_EQ(montager::_fetched_class("c01_card"), "");
    write("clips/_ladder_report.json", R"({"folders": {"c01_card": {"cls": "scene"}}})");
    EXPECT_EQ(montager::_fetched_class("c01_card"), "");
    EXPECT_EQ(montager::_ladder_report(), Json::object());

    montager::_reset();
    start();
    EXPECT_EQ(montager::_fetched_class("c01_card"), "scene");
    fs::remove(ep / "clips/_ladder_report.json");
    EXPECT_EQ(montager::_fetched_class("c01_card"), "scene");
    EXPECT_EQ(montager::_fetched_class("c02_card"), "");
}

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
        write("clips/_captions.json", R"({"captions": {"c01_card/03.mp4": {"desc": "A sea lion on a rock."},
                                                       "c01_card/06.mp4": {"desc": "Two seals doze."}}})");
        write("plan/footage_rules.json", R"({"creature_words": ["seal", "lion"], "scenery_must": ["snow"]})");
        start();
    }
    std::string clip(const std::string& rel) { return mod().CLIPS + "/" + rel; }
    PoolEntry entry(const std::string& rel, std::optional<long long> tier) {
        PoolEntry e;
        e.clip = clip(rel);
        e.duration = 6.0;
        e.tier = tier;
        return e;
    }
};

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
    for (const auto& [rel, scene_too, want] : rows)
        EXPECT_EQ(montager::_search_subject(clip(rel), scene_too), want) << rel << " " << scene_too;
}

TEST_F(Subjects, ACardsSearchTermsComeFromItsCleanClips) {
    const Json row = card(1, "Seal", 1, "c01_card");
    // Before any probe there is nothing to read.
    EXPECT_EQ(montager::_search_terms(row), Strings{});
    mod().POOL_CACHE[clip("c02_card")] = {entry("c02_card/01.mp4", 2)};
    EXPECT_EQ(montager::_search_terms(row), Strings{});
    // Refused and unmeasured clips say nothing of the card.
    mod().POOL_CACHE[clip("c01_card")] = {entry("c01_card/01.mp4", 0),
                                          entry("c01_card/02.mp4", std::nullopt)};
    EXPECT_EQ(montager::_search_terms(row), Strings{});
    mod().POOL_CACHE[clip("c01_card")] = {entry("c01_card/04.mp4", 1), entry("c01_card/02.mp4", 2),
                                          entry("c01_card/01.mp4", 2), entry("c01_card/05.mp4", 0)};
    EXPECT_EQ(montager::_search_terms(row), (Strings{"seal", "seals", "walru", "walrus"}));
}

TEST_F(Episode, TheWordsOfTheJudgesSentence) {
    write("clips/_captions.json", R"({"captions": {
        "c01_card/01.mp4": {"desc": "A passenger train car crosses a bridge at night"},
        "c01_card/02.mp4": {"desc": "The image shows a heron's nest"},
        "c01_card/03.mp4": {"desc": "A cable car climbs the ridge"},
        "c01_card/04.mp4": {"desc": "Two TRAIN  cars wait"}}})");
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

// What a sentence is about: the creatures and the things of the vocabulary it names, first named first; the
// place's own words name none; a pronoun that leads the sentence or a clause, or comes before any word of
// its own, stands for a thing of its number before it.
TEST(SentenceSubjects, WhatEachSentenceIsAbout) {
    montager::SubjectWords w;
    w.creatures = {"crab", "crabs", "fish", "goat", "goats", "gull", "gulls", "seal", "seals"};
    w.things = montager::thing_words({"harbour", "harbours"}, w.creatures);
    w.all = w.creatures;
    w.all.insert(w.things.begin(), w.things.end());
    w.nouns = montager::compound_nouns(w.creatures);
    for (const char* thing :
         {"boat", "shepherd", "bridge", "tower", "lighthouse", "women", "mill", "net", "wheel"})
        EXPECT_TRUE(w.things.count(thing)) << thing;
    // The fabric of the village and the place's anchor are the place.
    for (const char* place : {"village", "house", "houses", "roof", "street", "window", "harbour", "goat"})
        EXPECT_FALSE(w.things.count(place)) << place;

    const std::vector<std::string> sentences = {
        "The fishing boats come in past the lighthouse on the point.", "A seal floats between them.",
        "It floats on its back among the gulls.", "They are black and still.",
        "The crab boats tie up where the goats graze by the nets.", "Nothing moves on the quay.",
        "Its stones are wet.",
        // A creature before a noun of another kind names its kind,
        // unless the noun is what the creature does.
        "Along the quay the fish sheds open their doors.",
        "A seal sheds its coat, and the gulls landing by it call.", "The goat sheds stand empty."};
    // "They" after a seal among the gulls: the gulls.
    const std::vector<Strings> want = {{"boat", "lighthouse"},  {"seal"}, {"seal", "gull"}, {"gull"},
                                       {"boat", "goat", "net"}, {"quay"}, {"quay"},         {"quay", "shed"},
                                       {"seal", "gull"},        {"shed"}};
    EXPECT_EQ(montager::subjects_along(sentences, w), want);
    // One that names nothing goes on as well when a pronoun comes before any word of the place or leads a
    // clause of it; one that names nothing and speaks of it only after the place is about nothing.
    EXPECT_EQ(
        montager::subjects_along(
            {"A seal floats by the wall.", "Now, as the light goes, it turns over.",
             "Only its head shows above the water.", "The water runs over the stones beneath it.",
             "The tide is in.", "The gulls wheel over the nets.", "One lands on the boat."},
            w),
        (std::vector<Strings>{{"seal"}, {"seal"}, {"seal"}, {}, {}, {"gull", "net"}, {"gull", "boat"}}));
    // A sentence is about what does or is what it says: not a thing after "on" or "for"; a pronoun stands
    // for a thing of its number before it, "One" for what the sentence before was about.
    using About = montager::About;
    EXPECT_EQ(montager::sentences_about({"The gulls sit on the quay.",
                                         "They are white and still, and they watch the water for a fish.",
                                         "It is gone.", "One drops.", "A seal and a crab share the rocks."},
                                        w),
              (std::vector<About>{{{"gull", "quay"}, {"gull"}},
                                  {{"gull", "fish"}, {"gull"}},
                                  {{"fish"}, {"fish"}},
                                  {{"fish"}, {"fish"}},
                                  {{"seal", "crab"}, {"seal", "crab"}}}));
    // A pronoun with nothing before it stands for nothing; what the sentence names after "for" is no more
    // than named.
    EXPECT_EQ(montager::sentences_about({"The tide is in.", "They watch for a fish."}, w),
              (std::vector<About>{{}, {{"fish"}, {}}}));
    // A cue is about first what each sentence it holds a part of is.
    EXPECT_EQ(
        montager::cues_about({{0, 1, "A seal floats. It"}, {1, 2, "watches a crab. The gull calls."}}, w),
        (std::vector<About>{{{"seal", "crab"}, {"seal"}}, {{"seal", "crab", "gull"}, {"seal", "gull"}}}));
    // Cues cut a sentence anywhere: each cue is about the whole sentence it holds a part of.
    const std::vector<montager::Cue> cues = {
        {0, 1, "A shepherd walks down"}, {1, 2, "with his dog. It runs"}, {2, 3, "wide. The bridge is old."}};
    const std::vector<Strings> per_cue = {{"shepherd"}, {"shepherd"}, {"shepherd", "bridge"}};
    EXPECT_EQ(montager::cue_subjects(cues, w), per_cue);
    // A clip is read as a sentence is: one searched as "fish sheds" shows the sheds, not a fish; a form of a
    // word listed before it makes no compound.
    const Strings sheds = {"fish", "shed", "sheds"}, seal_seen = {"shed", "seal", "sheds"};
    EXPECT_EQ(montager::shows_named(sheds, {"shed"}, w), 1);
    EXPECT_EQ(montager::shows_named(sheds, {"fish"}, w), 0);
    EXPECT_EQ(montager::shows_named(seal_seen, {"seal"}, w), 1);
    EXPECT_EQ(montager::shows_named({"harbour"}, {"seal"}, w), -1);
    // The judge's "fish" after the search's "sheds": the sheds are still shown; such a noun alone is the
    // place.
    EXPECT_EQ(montager::shows_named({"shed", "fish", "sheds"}, {"shed"}, w), 1);
    EXPECT_EQ(montager::shows_named({"reeds"}, {"seal"}, w), -1);
    // Without subject words nothing is read.
    EXPECT_EQ(montager::cue_subjects(cues, {}), std::vector<Strings>(3));
}

}  // namespace
}  // namespace montager_test
