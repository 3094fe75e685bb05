/*
 * Checks how many clips each folder should get and how far the script's sentences already have a
 * shot. Without a sentence map the targets come from screen time; with one they come from the
 * sentences a footage serves and from the gaps in each zone's stretch of the script. Each test
 * builds an episode folder, runs the real start-up on it, then sets the registry rows and services
 * that the target functions read when called. Further tests cover the total shown to the user, the
 * count of clips on disk and the choice between picks and registry for counting shots.
 */
#include "toolkit/stockreel/plan/targets.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/fs.h"
#include "kvbase/searches/sentences.h"
#include "support/capture.h"
#include "toolkit/common/language.h"
#include "toolkit/stockreel/core/services.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/episode_folder.h"
#include "toolkit/stockreel/run/start_up.h"

using namespace stockreel;
using stockreel_test::EpisodeFolder;
using stockreel_test::Json;

namespace {

using Texts = std::vector<std::string>;
using Script = std::vector<SentenceInChunk>;

// The key is made from the text with the library's own function, so sentences that differ only in
// ways the key ignores count as the same one.
SentenceInChunk said(const std::string& text, std::int64_t chunk) {
    return {kvbase::searches::sentence_key(text), text, chunk};
}

// A registry row of `fields` fields whose search (12) and sentence search (13) are given where it has them.
Json reg_row(std::size_t fields, const std::string& q = "", const std::string& again = "") {
    Json r = Json::array();
    // A row of 12 fields ends before either search, and one of 13 has room for the first alone. A
    // search passed for a field that the row does not reach is silently left out.
    for (std::size_t i = 0; i < fields; ++i) r.push_back(i == 12 ? q : i == 13 ? again : "");
    return r;
}

// A card row with its searches.
Json card_row(int chunk, int idx, const std::string& dir, const std::string& footage, const Texts& queries) {
    Json r = stockreel_test::row(chunk, idx, dir, footage);
    r["queries"] = queries;
    return r;
}

// Span records tying each footage's searches to its sentences.
Json spans(const std::vector<std::pair<std::string, Json>>& by_footage) {
    Json out = Json::array();
    // Each record gets its own start, counted up from 1 in the order given.
    int start = 1;
    for (const auto& [footage, sentences] : by_footage)
        out.push_back({{"footage", footage}, {"start", start++}, {"sentences", sentences}});
    return out;
}

Json themes(const Texts& names) {
    Json out = Json::array();
    for (const auto& n : names) out.push_back({{"name", n}, {"queries", {n + " scenery"}}});
    return out;
}

class Targets : public ::testing::Test {
  protected:
    std::unique_ptr<EpisodeFolder> ep;
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear() {
        ::unsetenv("KV_TOOLKIT_WITHOUT");
        // The variable's value is kept once read, so it has to be read again after it is removed
        // and not before.
        toolkit::_reread_without();
        reset_state();
        services() = {};
    }
    // The run state of a fresh folder with these card rows and zones, the plan's span records when given
    // (the stamped values are read once a folder).
    void start(const Json& rows, const Texts& zones, const std::optional<Json>& span_records = std::nullopt) {
        // Clearing first means that services, registry rows and settings a test gives before this
        // call are lost; they have to be set after it.
        clear();
        ep = std::make_unique<EpisodeFolder>();
        ep->map(rows);
        // The card rows, zones and span records must be on disk before start_up reads them.
        // zones.json is different: the tests write it after the start and it still counts.
        ep->vars({{"THEMES", themes(zones)}});
        if (span_records) ep->write_json("plan/spans.json", *span_records);
        // Start-up prints, and the capture keeps that out of the test's output.
        kv_test::CapturedStdout captured;
        start_up(ep->dir);
        captured.take();
    }
};

// A shot is 7 seconds. Two chunks of 21 s are 42 s, which makes six shots and a spare, so 7. Two
// of 20 s give 7 as well, since the part of a shot left over counts as one. Chunks are cut to
// whole numbers first: 2.9 counts as 2. Four chunks of 20 s would make 13 and stop at the cap of
// 12.
TEST(ClipTarget, OneClipAShotPlusASpareBetweenTheFloorAndTheCap) {
    struct Case {
        double chunks;
        double secs;
        std::int64_t cap;
        std::int64_t expected;
    } cases[] = {
        {1, 20.0, 12, 4},   {2, 20.0, 12, 7}, {3, 20.0, 12, 10}, {4, 20.0, 12, 12}, {0, 20.0, 12, 4},
        {2.9, 20.0, 12, 7}, {2, 21.0, 12, 7}, {1, 10.0, 12, 4},  {5, 20.0, 3, 4},  // the floor beats the cap
    };
    for (const auto& c : cases)
        EXPECT_EQ(clip_target(c.chunks, c.secs, c.cap), c.expected)
            << c.chunks << " x " << c.secs << " cap " << c.cap;
}

TEST_F(Targets, ScreenTimeTargetsWithoutASentenceMap) {
    // Each card is on screen for at least one chunk: three for the heron's three cards, one for the otter's.
    // A zone named as the heron's folder and a zone named twice add nothing.
    start(Json::array({card_row(1, 0, "c01_heron", "", {"heron"}), card_row(2, 1, "c01_heron", "", {}),
                       card_row(2, 2, "c01_heron", "", {}), card_row(3, 3, "c02_otter", "", {})}),
          {"reeds", "c01_heron", "open_water", "reeds"});
    // Three chunks of 20 s give the heron 10, and it keeps that although a zone of the same name
    // would have 6.
    const TargetMap full{{"c01_heron", 10}, {"c02_otter", 4}, {"reeds", 6}, {"open_water", 6}};
    EXPECT_EQ(_folder_targets(), full);
    // A floor of 0 means no floor and not a target of nothing.
    EXPECT_EQ(_folder_targets(0), full);
    // The floor works as an upper limit in this pass: each larger target is lowered to it.
    EXPECT_EQ(_folder_targets(MIN_PER_FOLDER),
              (TargetMap{{"c01_heron", 4}, {"c02_otter", 4}, {"reeds", 4}, {"open_water", 4}}));
    EXPECT_EQ(_target_total(), 26);
    // Four folders at 4 each.
    EXPECT_EQ(_target_total(MIN_PER_FOLDER), 16);
    // Without a sentence map a name that is not among the zones still gets the standard zone
    // target, lowered by the floor like the others.
    EXPECT_EQ(zone_target("anywhere"), CLIPS_PER_THEME);
    EXPECT_EQ(zone_target("anywhere", MIN_PER_FOLDER), 4);
}

TEST_F(Targets, OneClipASentenceWhereThePlanMapsSentences) {
    // The heron folder's first card serves one sentence, its second three; the otter's footage is not mapped.
    start(Json::array({card_row(1, 0, "c01_heron", "heron", {"heron fishing"}),
                       card_row(2, 1, "c01_heron", "egret", {"egret"}),
                       card_row(3, 2, "c02_otter", "otter", {})}),
          {"reeds", "open_water"},
          spans({{"heron", {{"heron fishing", {"The heron fishes."}}}},
                 {"egret", {{"egret", {"One.", "Two.", "Three."}}}}}));
    // Reeds runs over chunks 1 and 2 and open water starts at 3, which puts two of the script's
    // sentences in the first stretch and one in the second.
    ep->write_json("zones.json",
                   Json::array({{{"name", "reeds"}, {"start", 1}}, {{"name", "open_water"}, {"start", 3}}}));
    services().script_sentences_in_order = [] {
        return Script{said("The heron fishes.", 1), said("Wind in the reeds.", 2), said("Still water.", 3)};
    };
    // The heron folder goes by its first card, so it wants 1 and not the 4 of both cards together.
    // The otter has no mapped footage and falls back to screen time.
    const TargetMap full{{"c01_heron", 1}, {"c02_otter", 4}, {"reeds", 2}, {"open_water", 1}};
    EXPECT_EQ(_folder_targets(), full);
    // No target here is above 4, so the floor changes nothing.
    EXPECT_EQ(_folder_targets(MIN_PER_FOLDER), full);
    EXPECT_EQ(_target_total(), 8);
    // With a sentence map, a zone without a stretch is owed nothing instead of the standard
    // target.
    EXPECT_EQ(zone_target("nowhere"), 0);
    EXPECT_EQ(zone_target("nowhere", MIN_PER_FOLDER), 0);

    // The heron's own clip gives its sentence its shot: its stretch wants one clip fewer.
    state().FILEINFO.set("c01_heron/01.mp4", reg_row(15, "heron fishing"));
    EXPECT_EQ(zone_target("reeds"), 1);

    // Targets kept through a pass still follow the registry, a row changed in place included.
    const TargetsKept keep;
    // The reeds have one gap fewer, while the heron's own target stays at 1 although its clip is
    // there.
    const TargetMap served{{"c01_heron", 1}, {"c02_otter", 4}, {"reeds", 1}, {"open_water", 1}};
    EXPECT_EQ(_folder_targets(), served);
    // Asked twice without a change in between, the answer must stay the same.
    EXPECT_EQ(_folder_targets(), served);
    (*state().FILEINFO.find("c01_heron/01.mp4"))[12] = "";
    // The row was changed through the pointer from find and not through set, so noticing calls to
    // set would not be enough. With its search gone the gap is open again.
    EXPECT_EQ(_folder_targets(), full);
    state().FILEINFO.set("c01_heron/01.mp4", reg_row(15, "heron fishing"));
    EXPECT_EQ(_folder_targets(), served);
}

// Off the seeing route the heron shows 8, two clips for each of its four distinct searches,
// because that is more than its 5 from screen time. The otter's single search asks for less than
// its 4, so 4 stands. On the route the screen time figure is used for both.
TEST_F(Targets, ShownTargetCountsWhatEachFolderSearchesAreOwed) {
    // 14 s chunks: the heron's two chunks want 5 clips, the otter's one 4. The heron's cards ask four
    // distinct searches (one twice, one empty), the otter's one; a zone is named as the otter's folder.
    const Json rows = Json::array({card_row(1, 0, "c01_heron", "", {"a", "b"}),
                                   card_row(2, 1, "c01_heron", "", {"b", "c", "d", ""}),
                                   card_row(3, 2, "c02_otter", "", {"otter"})});
    struct Case {
        const char* what;
        std::optional<Json> spans;
        std::optional<bool> seeing;  // none: no seeing route in the program yet
        std::int64_t expected;
    } cases[] = {
        {"off the seeing route", std::nullopt, false, 8 + 4 + 6},
        {"no seeing route yet", std::nullopt, std::nullopt, 8 + 4 + 6},
        {"on the seeing route", std::nullopt, true, 5 + 4 + 6},
        {"a sentence map leaves every zone name out", spans({{"elsewhere", {{"x", {"X."}}}}}), false, 8},
        {"and on the seeing route", spans({{"elsewhere", {{"x", {"X."}}}}}), true, 5},
    };
    for (const auto& c : cases) {
        start(rows, {"reeds", "c02_otter"}, c.spans);
        // Set after start, which resets the state and would undo it.
        state().SECONDS_PER_CHUNK = 14.0;
        // A case without a value leaves the service unset, which must give the same total as one
        // that answers false.
        if (const auto on = c.seeing) services().seeing = [on] { return *on; };
        EXPECT_EQ(_shown_target(), c.expected) << c.what;
    }
}

TEST_F(Targets, ClipsOnDiskAreTheClipsOfTheFoldersDirectlyUnderClips) {
    start(Json::array(), {"reeds"});
    EXPECT_EQ(_clips_on_disk(), 0) << "no clips folder";
    const auto clips = state().CLIPS_DIR;
    // Two of these count: the ending may be in capitals, but a file one level deeper, one directly
    // under clips and one with another ending do not.
    for (const char* f : {"c01_heron/01.MP4", "c01_heron/02.mp4", "c01_heron/notes.txt",
                          "c01_heron/deep/03.mp4", "04.mp4", "reeds/readme"})
        kv_test::spit(clips / f, "x");
    std::filesystem::create_directories(clips / "empty");
    EXPECT_EQ(_clips_on_disk(), 2);
    // A link to a folder is listed as the folder it names.
    kv_test::spit(ep->dir / "elsewhere" / "05.mp4", "x");
    std::filesystem::create_directory_symlink(ep->dir / "elsewhere", clips / "linked");
    EXPECT_EQ(_clips_on_disk(), 3);

    // Folders that last changed long ago are counted again as they change.
    const auto long_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    // The folder times are moved an hour back so that the changes below give the folders a clearly
    // newer time than the one they were last counted at.
    for (const auto& d : {clips, clips / "c01_heron", clips / "empty", ep->dir / "elsewhere"})
        std::filesystem::last_write_time(d, long_ago);
    EXPECT_EQ(_clips_on_disk(), 3);
    kv_test::spit(clips / "empty" / "06.mp4", "x");
    std::filesystem::remove(clips / "c01_heron" / "01.MP4");
    // One clip came and one went, so the total is the same although two folders changed: one each
    // for the heron, the formerly empty folder and the link.
    EXPECT_EQ(_clips_on_disk(), 3);
    kv_test::spit(clips / "c02_owl" / "07.mp4", "x");
    kv_test::spit(ep->dir / "elsewhere" / "08.mp4", "x");
    // The new folder adds one, and the link's target, changed under its own name, adds another.
    EXPECT_EQ(_clips_on_disk(), 5);
}

// The sentence map of the zone and shot cases: four searches over three sentences, and for the zones a
// capitalised one.
Json sentence_spans(bool heron = true) {
    // Sentence one stands under two searches, so either of them serves it, and it must still count
    // once.
    Json sentences = {{"s1 search", {"Sentence one."}},
                      {"s2 search", {"Sentence two."}},
                      {"s3 search", {"Sentence three."}},
                      {"again search", {"Sentence one."}}};
    // Differs from the script's "The heron waits." in capitals and end punctuation. The shot cases
    // leave it out, which keeps the map at three sentences.
    if (heron) sentences["heron search"] = {"The HERON waits"};
    return spans({{"birds", sentences}});
}

// A gap is a script sentence that no registered clip's search serves, including one that no search
// is mapped to. It belongs to the last zone that starts at or before its chunk. It goes to the
// first zone folder when its chunk lies before the first start, or when its stretch belongs to a
// zone without a folder.
TEST_F(Targets, ZoneGapsWalkTheScriptToEachSentencesStretch) {
    // Against the table below, chunks 0 and 5 fall to A, 12 to B and 25 to X. X has no folder, so
    // its sentence goes to A as well. That makes A 3 and B 1, and a clip for sentence two lowers A
    // to 2.
    const Script example{said("Sentence one.", 0), said("Sentence two.", 5), said("Sentence three.", 12),
                         said("Sentence four.", 25)};
    const char* const abx =
        R"([{"name": "A", "start": 1}, {"name": "B", "start": 10}, {"name": "X", "start": 20}])";
    struct Case {
        const char* what;
        Texts themes;
        // Kept as raw text, so that a case can hold a byte-order mark or broken JSON. Without a
        // value no file is written. A missing, broken or wrongly shaped table leaves no stretches,
        // and all gaps go to the first zone folder.
        std::optional<std::string> zones;
        Script script;
        // Each row is registered under its own folder name, so no row replaces another. A row may
        // serve through its search or through its sentence search.
        std::vector<Json> rows;
        // One entry for each distinct zone folder in the order of THEMES, with 0 where nothing is
        // missing.
        ZoneGaps expected;
        // Makes the script reader throw. That has to end as a script without sentences and not as
        // an error, so each zone has 0.
        bool script_undecodable = false;
    } cases[] = {
        {"the worked example",
         {"A", "B", "C"},
         abx,
         example,
         {reg_row(15, "s2 search")},
         {{"A", 2}, {"B", 1}, {"C", 0}}},
        {"a byte-order mark before the table",
         {"A", "B", "C"},
         "\xEF\xBB\xBF" + std::string(abx),
         example,
         {reg_row(15, "s2 search")},
         {{"A", 2}, {"B", 1}, {"C", 0}}},
        {"the sentence search a clip was asked again for",
         {"A", "B", "C"},
         abx,
         example,
         {reg_row(15, "unknown", "s2 search"), reg_row(13, "s3 search")},
         {{"A", 2}, {"B", 0}, {"C", 0}}},
        {"a row of 12 fields and a row that is no list serve nothing",
         {"A", "B", "C"},
         abx,
         example,
         {reg_row(12), Json::object({{"12", "s2 search"}})},
         {{"A", 3}, {"B", 1}, {"C", 0}}},
        {"two zones at one chunk: the name that sorts last",
         {"A", "B"},
         R"([{"name": "B", "start": 4}, {"name": "A", "start": 4}])",
         {said("Sentence four.", 4)},
         {},
         {{"A", 0}, {"B", 1}}},
        {"no start begins at chunk 1",
         {"A", "B"},
         R"([{"name": "A", "start": 5}, {"name": "B"}])",
         {said("Sentence four.", 2)},
         {},
         {{"A", 0}, {"B", 1}}},
        {"start 0 begins at chunk 1",
         {"A", "B"},
         R"([{"name": "A", "start": 5}, {"name": "B", "start": 0}])",
         {said("Sentence four.", 2)},
         {},
         {{"A", 0}, {"B", 1}}},
        {"a decimal written as text begins at chunk 1",
         {"A", "B"},
         R"([{"name": "A", "start": 5}, {"name": "B", "start": "2.5"}])",
         {said("Sentence four.", 2)},
         {},
         {{"A", 0}, {"B", 1}}},
        {"a list or a map for a start begins at chunk 1",
         {"A", "B", "C"},
         R"([{"name": "A", "start": 5}, {"name": "B", "start": [3]}, {"name": "C", "start": {"at": 3}}])",
         {said("Sentence four.", 2)},
         {},
         {{"A", 0}, {"B", 0}, {"C", 1}}},
        {"a text of digits is its number, a decimal number its whole part",
         {"A", "B"},
         R"([{"name": "A", "start": "3"}, {"name": "B", "start": 4.9}])",
         {said("Sentence four.", 2), said("Sentence five.", 3), said("Sentence six.", 4)},
         {},
         {{"A", 2}, {"B", 1}}},
        {"zones without a name are no zones",
         {"A", "B"},
         R"([{"start": 1}, {"name": "", "start": 1}, {"name": false}, "B", {"name": "B", "start": 3}])",
         {said("Sentence four.", 1), said("Sentence five.", 3)},
         {},
         {{"A", 1}, {"B", 1}}},
        {"no zone table", {"A", "B"}, std::nullopt, example, {}, {{"A", 4}, {"B", 0}}},
        {"a zone table that is a map",
         {"A", "B"},
         R"({"name": "B", "start": 1})",
         example,
         {},
         {{"A", 4}, {"B", 0}}},
        {"a zone table that is no JSON", {"A", "B"}, "[{", example, {}, {{"A", 4}, {"B", 0}}},
        {"a zone named twice is one zone folder", {"A", "B", "A"}, abx, example, {}, {{"A", 3}, {"B", 1}}},
        {"capitals and end punctuation do not part a sentence from its shot",
         {"A"},
         abx,
         {said("The heron waits.", 3), said("Nobody asks for this one.", 3)},
         {reg_row(15, "heron search")},
         {{"A", 1}}},
        {"a script that cannot be decoded has no sentences",
         {"A", "B"},
         abx,
         {},
         {},
         {{"A", 0}, {"B", 0}},
         true},
        {"no zone folders", {}, abx, example, {}, {}},
    };
    for (const auto& c : cases) {
        start(Json::array(), c.themes, sentence_spans());
        // Written after the start, since the table is read when the gaps are asked for.
        if (c.zones) ep->write("zones.json", *c.zones);
        for (std::size_t i = 0; i < c.rows.size(); ++i)
            state().FILEINFO.set("c0" + std::to_string(i) + "/01.mp4", c.rows[i]);
        // The reader is kept in the services, so it holds its own copy of the script.
        const Script script = c.script;
        if (c.script_undecodable)
            services().script_sentences_in_order = []() -> Script { throw std::runtime_error("not UTF-8"); };
        else
            services().script_sentences_in_order = [script] { return script; };
        // The result is optional because a list without entries, as with no zone folders, says
        // something else than no answer.
        EXPECT_EQ(_zone_gaps(), std::optional<ZoneGaps>(c.expected)) << c.what;
    }

    // Without a sentence map the gaps are not known.
    start(Json::array(), {"A", "B"});
    state().FILEINFO.set("c01/01.mp4", reg_row(15, "s1 search"));
    services().script_sentences_in_order = [example] { return example; };
    // The script and a registered clip are both there, yet without the map no clip can be tied to
    // a sentence.
    EXPECT_EQ(_zone_gaps(), std::nullopt);
}

// Picks are used when they name sentences and the script can be read and has some. Otherwise the
// registry rows are matched through the sentence map. The pair is the number of sentences with a
// shot and the number of sentences in all.
TEST_F(Targets, SentenceShotsFromThePicksElseFromTheRegistry) {
    const Script three{said("Sentence one.", 1), said("Sentence two.", 1), said("Sentence three.", 2)};
    const std::string k1 = three[0].key, k2 = three[1].key;
    // The first sentence has a clip, the second an empty list and the third no entry. The key k9
    // is not in the script, so its clip adds nothing and the count is 1 of 3.
    const Json picks = {{"sentences", {{k1, {"c01/01.mp4"}}, {k2, Json::array()}, {"k9", {"c02/01.mp4"}}}}};
    // Serves sentences one and two, so the registry count gives 2 of 3 and can be told from the 1
    // of 3 that the picks give.
    const std::vector<Json> two_shot{reg_row(15, "s1 search"), reg_row(13, "s2 search")};
    struct Case {
        const char* what;
        bool sentence_map;
        std::optional<Script> script;  // none: the reader cannot decode the script
        Json picks;
        std::vector<Json> rows;
        // In the registry count the total comes from the sentence map: it stays 3 when the script
        // is empty or cannot be read. With neither map nor usable picks both numbers are 0.
        std::pair<std::int64_t, std::int64_t> expected;
        // A pick counts only while its clip is on disk. When the clips are gone the answer is 0 of
        // 3, and the registry, which would say 2, is not asked instead.
        std::vector<std::string> on_disk = {"c01/01.mp4", "c02/01.mp4"};  // the picked clips still in the pool
    } cases[] = {
        {"no sentence map and no picks", false, three, Json::object(), two_shot, {0, 0}},
        {"the registry count", true, three, Json::object(), two_shot, {2, 3}},
        {"rows of 12, 13 and 15 fields",
         true,
         three,
         Json::object(),
         {reg_row(12), reg_row(13, "unknown", "s2 search"), reg_row(15, "unknown", "s3 search"), Json("row")},
         {1, 3}},
        {"a sentence under two searches counts once",
         true,
         three,
         Json::object(),
         {reg_row(15, "again search")},
         {1, 3}},
        {"the picks count", true, three, picks, {reg_row(15, "s1 search"), reg_row(15, "s3 search")}, {1, 3}},
        {"the picks count without a sentence map", false, three, picks, {}, {1, 3}},
        {"picks of clips that are gone", true, three, picks, two_shot, {0, 3}, {}},
        {"picks whose sentences are a list", true, three, {{"sentences", {k1}}}, two_shot, {2, 3}},
        {"picks whose sentences are a text", true, three, {{"sentences", "k1"}}, two_shot, {2, 3}},
        {"picks without sentence picks", true, three, {{"sentences", Json::object()}}, two_shot, {2, 3}},
        {"a script without sentences", true, Script{}, picks, two_shot, {2, 3}},
        {"a script that cannot be decoded", true, std::nullopt, picks, two_shot, {2, 3}},
    };
    for (const auto& c : cases) {
        start(Json::array(), {"A"},
              c.sentence_map ? std::optional<Json>(sentence_spans(false)) : std::nullopt);
        for (std::size_t i = 0; i < c.rows.size(); ++i)
            state().FILEINFO.set("c0" + std::to_string(i) + "/01.mp4", c.rows[i]);
        const auto script = c.script;
        // Throws when the case has no script, which must lead to the registry count and not out of
        // the function under test.
        services().script_sentences_in_order = [script] {
            if (!script) throw std::runtime_error("not UTF-8");
            return *script;
        };
        // Both files are first removed and then put back when the case names them, so the disk
        // matches the case exactly.
        for (const char* rel : {"c01/01.mp4", "c02/01.mp4"}) {
            const auto path = state().CLIPS_DIR / rel;
            std::error_code ec;
            std::filesystem::remove(path, ec);
            if (std::find(c.on_disk.begin(), c.on_disk.end(), rel) != c.on_disk.end()) {
                std::filesystem::create_directories(path.parent_path());
                // A few bytes are enough here: a pick needs its file to exist, whatever its size.
                kv::fs::atomic_write(path, "a clip");
            }
        }
        const Json p = c.picks;
        services().read_picks = [p] { return p; };
        EXPECT_EQ(_sentence_shots(), c.expected) << c.what;
    }
    // The registry count follows the registry: a row added, changed in place, removed.
    start(Json::array(), {"A"}, sentence_spans(false));
    services().script_sentences_in_order = [three] { return three; };
    state().FILEINFO.set("c01/01.mp4", reg_row(15, "s1 search"));
    EXPECT_EQ(_sentence_shots(), std::make_pair(std::int64_t{1}, std::int64_t{3}));
    state().FILEINFO.set("c02/01.mp4", reg_row(15, "s2 search"));
    // The new row serves another sentence, so the count goes up by one.
    EXPECT_EQ(_sentence_shots(), std::make_pair(std::int64_t{2}, std::int64_t{3}));
    (*state().FILEINFO.find("c02/01.mp4"))[12] = "s3 search";
    state().FILEINFO.erase("c01/01.mp4");
    // The changed row now serves sentence three instead of two, and the row for sentence one is
    // gone. A count that kept either old match would be too high.
    EXPECT_EQ(_sentence_shots(), std::make_pair(std::int64_t{1}, std::int64_t{3}));
}

}  // namespace
