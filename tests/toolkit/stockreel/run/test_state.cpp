/*
 * Each test writes an episode folder, runs start_up on it and checks what it left behind: the
 * fields of the process-wide state(), the text it printed, or the Stop it threw. The folder
 * supplies the card map and the stamped plan values, and environment variables supply the rest.
 * Because both the state and the environment outlive a test, the fixture clears them on either
 * side of it. A start-up that fails is expected to leave the state in place untouched, and the
 * last test checks that for each bad input.
 */
#include "toolkit/stockreel/run/start_up.h"
#include "toolkit/stockreel/core/state.h"

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/capture.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/common/language.h"
#include "toolkit/stockreel/episode_folder.h"
#include "toolkit/stockreel/plan/map_tool.h"
#include "toolkit/stockreel/plan/plan_maps.h"

using namespace stockreel;
using stockreel_test::EpisodeFolder;
using stockreel_test::Json;
using stockreel_test::row;

namespace {

// A variable that a test sets has to be listed here, since clear() removes only these names. One
// left out would stay set for the tests that run after it in the same process.
const char* const ENV[] = {"EPISODE_DOWNLOAD_WORKERS", "EPISODE_VISION_LAUNCHER", "EPISODE_INSECURE_TLS",
                           "EPISODE_GPU_GATE",         "EPISODE_GPU_NAME",        "KV_TOOLKIT_WITHOUT"};

// Clearing before a test drops values inherited from the shell or build machine, and clearing
// after it drops what the test itself set.
class StartUp : public ::testing::Test {
  protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    // The variables go first, so that the re-read that follows finds KV_TOOLKIT_WITHOUT already
    // gone. The other way round, a part switched off by one test would stay off in the next.
    static void clear() {
        for (const char* name : ENV) ::unsetenv(name);
        toolkit::_reread_without();
        reset_state();
    }
    // The start-up with one variable set (nullptr: unset), and what it printed.
    static std::string started(const EpisodeFolder& ep, const char* name = nullptr,
                               const char* value = nullptr) {
        // With no name, neither branch runs and the environment stays as it is. An empty string is
        // still a value and is set as such, which differs from nullptr; the worker table below
        // tries both.
        if (name && value) ::setenv(name, value, 1);
        if (name && !value) ::unsetenv(name);
        toolkit::_reread_without();
        // The capture starts just before the call and ends in take(), so the returned text holds
        // start_up's output alone and can be compared whole.
        kv_test::CapturedStdout captured;
        start_up(ep.dir);
        return captured.take();
    }
};

std::vector<std::string> dirs_of(const std::vector<Card>& cards) {
    std::vector<std::string> out;
    for (const auto& c : cards) out.push_back(creature_dir(c));
    return out;
}

// The first case puts chunk 12 in the middle row, so an answer of 12 shows the count is not taken
// from the row written last, whose chunk is 5. In the last case the map's own 30 wins over the
// highest card chunk, 5. An empty list gives 1, not 0.
TEST_F(StartUp, ChunkCountIsTheMapsElseItsLastCardsChunk) {
    struct Case {
        Json rows;
        std::optional<int> n_chunks;
        std::int64_t expected;
    } cases[] = {
        {Json::array({row(1, 0, "a"), row(12, 2, "b"), row(5, 1, "c")}), std::nullopt, 12},
        {Json::array(), std::nullopt, 1},
        {Json::array({Json{{"idx", 0}, {"name", "a"}, {"dir", "a"}}}), std::nullopt, 1},  // no chunk counts 1
        {Json::array({row(1, 0, "a"), row(5, 1, "b")}), 30, 30},
    };
    for (const auto& c : cases) {
        // The state is not reset between cases, so each start-up also has to replace the cards of
        // the one before: the second case must bring the list from three cards down to none.
        EpisodeFolder ep;
        ep.map(c.rows, c.n_chunks);
        started(ep);
        EXPECT_EQ(state().N_CHUNKS, c.expected) << c.rows.dump();
        EXPECT_EQ(state().CREATURES.size(), c.rows.size());
    }
}

// The rows mix JSON types on purpose: numbers and null where a flag or a whole number is wanted,
// and keys left out, to pin down which of them are accepted and what they become.
TEST_F(StartUp, CardRowsKeepTheKeysTheRunReads) {
    EpisodeFolder ep;
    ep.map(Json::parse(R"([
        {"chunk": 3.0, "idx": 2, "dir": "c02_heron", "queries": ["grey heron", "heron wading"],
         "people": 0, "pictured": true, "categories": ["animals"], "apart": "interior", "ambient": false,
         "footage": "grey heron", "name": "Grey heron"},
        {"chunk": null, "idx": 3, "name": "Marsh", "dir": "c03_marsh", "apart": true, "ambient": 1},
        {"chunk": 4, "idx": 4, "name": "X", "dir": "c04_x", "apart": ""}])"));
    started(ep);
    const auto& cards = state().CREATURES;
    ASSERT_EQ(cards.size(), 3u);
    // Written as 3.0 in the map: a decimal with nothing after the point passes as a whole number.
    // A text such as "abc" stops the start-up instead, as the last test shows.
    EXPECT_EQ(cards[0].chunk, 3);
    EXPECT_EQ(cards[0].idx, 2);
    EXPECT_EQ(cards[0].queries, (TextList{"grey heron", "heron wading"}));
    // Flags may be numbers as well as booleans: 0 here reads as false, and the second row's
    // ambient of 1 reads as true.
    EXPECT_FALSE(cards[0].people);
    EXPECT_TRUE(cards[0].pictured);
    EXPECT_EQ(cards[0].categories, (TextList{"animals"}));
    // The three rows cover the three outcomes for apart: a text names a family, true is kept as an
    // empty name, and an empty text means off. Code reading the field must therefore test whether
    // it has a value, not whether the name is empty.
    EXPECT_EQ(cards[0].apart, Apart("interior"));
    EXPECT_EQ(cards[0].footage, "grey heron");
    EXPECT_EQ(cards[0].row["name"], "Grey heron");
    // A null chunk is kept as "no chunk" and not turned into 0, so a reader of this field has to
    // allow for its absence.
    EXPECT_EQ(cards[1].chunk, std::nullopt);
    EXPECT_EQ(cards[1].apart, Apart(""));  // on, without a family's name
    EXPECT_TRUE(cards[1].ambient);
    EXPECT_TRUE(cards[1].queries.empty());
    EXPECT_EQ(cards[2].apart, std::nullopt);
    EXPECT_EQ(dirs_of(cards), (TextList{"c02_heron", "c03_marsh", "c04_x"}));
}

// Three start-ups show three situations: a key that is absent keeps its default, a key stamped
// with an empty list replaces the default with nothing, and a full set of keys replaces each value
// checked.
TEST_F(StartUp, StampedValuesReplaceTheirDefaults) {
    {
        EpisodeFolder ep;
        ep.map(Json::array());
        ep.vars({{"BAN_WORDS", {"city"}}});
        started(ep);
        EXPECT_EQ(state().THEMES, default_themes());
        EXPECT_EQ(state().THEMES.size(), 16u);
        EXPECT_EQ(state().BAN_WORDS, TextList{"city"});
        // The stamped object is also kept whole in EV, next to the fields filled from it. It has
        // no value when the stamped values were not read, as the next test shows.
        ASSERT_TRUE(state().EV.has_value());
        EXPECT_EQ(*state().EV, Json({{"BAN_WORDS", {"city"}}}));
    }
    {
        EpisodeFolder ep;
        ep.map(Json::array());
        ep.vars({{"THEMES", Json::array()}});
        started(ep);
        // An empty list is a value, not an omission: the sixteen built-in zones do not come back.
        EXPECT_TRUE(state().THEMES.empty());
    }
    EpisodeFolder ep;
    ep.map(Json::array());
    ep.vars(Json::parse(R"({
        "THEMES": [{"name": "kelp_forest", "queries": ["kelp forest", "kelp underwater"]}, {"name": "reef"}],
        "HABITAT_TERMS": ["kelp forest"], "BAN_WORDS": ["city", "wave unless surf"], "SCENERY_MUST": ["kelp"],
        "EXTRA_SCENERY": ["c05_rocks", "c02_bay", "c05_rocks"], "PEOPLE_WORDS": ["diver"],
        "CREATURE_WORDS": ["otter", "otters"], "APART_SIGNS": {"interior": ["room", "hall"], "night": []},
        "BUILT_WORDS": ["pier"], "WORLD": "deep sea", "LIBRARY": ["monterey"], "HOUR": null,
        "RIDDEN": ["boat"], "GENERAL_SCENE": ["kelp at dusk"], "PIXABAY_CATEGORIES": ["nature"],
        "STAMP": {"EPISODE_FFMPEG": "/usr/bin/ffmpeg"}})"));
    started(ep);
    const State& s = state();
    // The reef zone was stamped without "queries" and is kept with none. A zone without a "name"
    // is an error, not a default.
    EXPECT_EQ(s.THEMES,
              (std::vector<Theme>{{"kelp_forest", {"kelp forest", "kelp underwater"}}, {"reef", {}}}));
    EXPECT_EQ(s.HABITAT_TERMS, TextList{"kelp forest"});
    EXPECT_EQ(s.BAN_WORDS, (TextList{"city", "wave unless surf"}));
    EXPECT_EQ(s.SCENERY_MUST, TextList{"kelp"});
    // Three entries were stamped, c05_rocks twice. The field is a set, so two remain and the
    // stamped order is lost.
    EXPECT_EQ(s.EXTRA_SCENERY, (std::set<std::string>{"c02_bay", "c05_rocks"}));
    EXPECT_EQ(s.PEOPLE_WORDS, TextList{"diver"});
    EXPECT_EQ(s.CREATURE_WORDS, (TextList{"otter", "otters"}));
    using Family = std::pair<std::string, TextList>;
    // A family with an empty list of signs is kept as a family, not dropped.
    EXPECT_EQ(s.APART_SIGNS, (std::vector<Family>{{"interior", {"room", "hall"}}, {"night", {}}}));
    EXPECT_EQ(s.BUILT_WORDS, TextList{"pier"});
    EXPECT_EQ(s.WORLD, "deep sea");
    EXPECT_EQ(s.LIBRARY, TextList{"monterey"});
    EXPECT_EQ(s.HOUR, "");  // a stamped null keeps the default
    EXPECT_EQ(s.RIDDEN, TextList{"boat"});
    EXPECT_EQ(s.GENERAL_SCENE, TextList{"kelp at dusk"});
    EXPECT_EQ(s.PIXABAY_CATEGORIES, TextList{"nature"});
}

// The values on disk are well formed and would be accepted, so the defaults below can only come
// from the file being passed over. THEMES shows it best: it is stamped as [] yet sixteen zones
// remain.
TEST_F(StartUp, WithoutStampvarsThePlanKeepsItsDefaultsAndOneLineSaysSo) {
    EpisodeFolder ep;
    ep.map(Json::array({row(1, 0, "c01_a")}));
    ep.vars(Json::parse(R"({"THEMES": [], "BAN_WORDS": ["city"], "WORLD": "cosmos", "HOUR": "night",
                            "GENERAL_SCENE": ["x"], "PIXABAY_CATEGORIES": ["travel"]})"));
    const std::string out = started(ep, "KV_TOOLKIT_WITHOUT", "stampvars");
    EXPECT_EQ(
        out,
        "  stampvars is not in this episode folder - the plan's footage rules are not read; the built-in "
        "zones are searched\n");
    const State& s = state();
    EXPECT_TRUE(s.BAN_WORDS.empty());
    EXPECT_EQ(s.WORLD, "");
    EXPECT_EQ(s.HOUR, "");
    // Unset is a state of its own here, distinct from an empty list.
    EXPECT_EQ(s.GENERAL_SCENE, std::nullopt);
    EXPECT_EQ(s.PIXABAY_CATEGORIES, (TextList{"nature", "animals"}));
    EXPECT_EQ(s.THEMES.size(), 16u);
    EXPECT_FALSE(s.EV.has_value());
}

// Whole numbers are held between 1 and 8, so 20 becomes 8 and -3 becomes 1, and spaces around them
// are ignored. Anything else gives the default of 4: "6.5" is not cut down to 6.
TEST_F(StartUp, DownloadWorkersFromTheEnvironment) {
    struct Case {
        const char* value;
        int expected;
    } cases[] = {{"0", 1}, {"20", 8}, {" 6 ", 6}, {"-3", 1}, {"6.5", 4}, {"four", 4}, {"", 4}, {nullptr, 4}};
    for (const auto& c : cases) {
        EpisodeFolder ep;
        ep.map(Json::array());
        started(ep, "EPISODE_DOWNLOAD_WORKERS", c.value);
        // The label needs the check for null because the last case has no text to stream.
        EXPECT_EQ(state().DOWNLOAD_WORKERS, c.expected) << (c.value ? c.value : "unset");
    }
}

// The value must be a JSON list whose first entry is the path of an existing file. An object, an
// empty list, broken JSON or a missing file all give an empty launcher and do not stop the
// start-up. Further entries become texts: 7870 turns into "7870" and true into "True", with a
// capital.
TEST_F(StartUp, JudgeLauncherOnlyWhenItsFirstWordIsAFile) {
    EpisodeFolder ep;
    ep.map(Json::array());
    ep.write("judge.sh", "#!/bin/sh\n");
    const std::string file = (ep.dir / "judge.sh").string();
    struct Case {
        std::string value;
        std::vector<std::string> expected;
    } cases[] = {
        {Json{{"cmd", file}}.dump(), {}},
        {"[]", {}},
        {"not json", {}},
        {Json::array({(ep.dir / "nothing.sh").string(), "--port"}).dump(), {}},
        {Json::array({file, 7870, "--gpu", true}).dump(), {file, "7870", "--gpu", "True"}},
    };
    for (const auto& c : cases) {
        started(ep, "EPISODE_VISION_LAUNCHER", c.value.c_str());
        EXPECT_EQ(state().JUDGE_LAUNCHER, c.expected) << c.value;
    }
    // The last case left a launcher in the state, so this start also shows that an earlier one is
    // not carried over once the variable is gone.
    started(ep, "EPISODE_VISION_LAUNCHER", nullptr);
    EXPECT_TRUE(state().JUDGE_LAUNCHER.empty());
}

// The notice appears only when the trimmed value is exactly 1, and the flag stays false for every
// value tried. The whole output is compared, so the other values must print nothing at all.
TEST_F(StartUp, InsecureTlsIsIgnoredAndSaidOnlyForOne) {
    EpisodeFolder ep;
    ep.map(Json::array());
    struct Case {
        const char* value;
        bool said;
    } cases[] = {{" 1 ", true}, {"1", true}, {"true", false}, {"yes", false}, {"on", false}};
    for (const auto& c : cases) {
        const std::string out = started(ep, "EPISODE_INSECURE_TLS", c.value);
        EXPECT_EQ(out, c.said ? "  EPISODE_INSECURE_TLS=1 is ignored: certificate checks stay on; name the "
                                "authority file in EPISODE_CA_FILE instead\n"
                              : "")
            << c.value;
        EXPECT_FALSE(state().INSECURE_TLS);
    }
}

TEST_F(StartUp, FileNamesAndTheCardGate) {
    EpisodeFolder ep;
    ep.map(Json::array());
    ::setenv("EPISODE_GPU_GATE", "  \"/opt/gate/gantrel.so\" ", 1);
    // A name made only of spaces counts as not given and yields the default. The gate path set
    // above loses its outer spaces and then its quotes.
    started(ep, "EPISODE_GPU_NAME", "   ");
    const State& s = state();
    EXPECT_EQ(s.GPU_NAME, "korvane");
    EXPECT_EQ(s.GPU_GATE, "/opt/gate/gantrel.so");
    EXPECT_EQ(s.EP_DIR, ep.dir);
    EXPECT_EQ(s.RULES_FILE, ep.dir / "plan" / "footage_rules.json");
    EXPECT_EQ(s.REGISTRY, ep.dir / "clips" / "_used_sources.json");
    EXPECT_EQ(s.CAPTIONS_FILE, ep.dir / "clips" / "_captions.json");
    EXPECT_EQ(s.PROGRESS, ep.dir / "clips" / "_progress.json");
    started(ep, "EPISODE_GPU_NAME", " studio ");
    EXPECT_EQ(state().GPU_NAME, "studio");
}

TEST_F(StartUp, ReadsTheFolderAndLeavesItAsItWas) {
    EpisodeFolder ep;
    ep.map(Json::array({row(1, 0, "c01_marsh", "marsh"), row(3, 1, "c02_heron", "heron")}), 4);
    ep.vars({{"BAN_WORDS", {"city"}}, {"THEMES", Json::array()}});
    // The script and the spans file give the start-up more to read, so the snapshot comparison
    // covers these inputs as well as the map and the stamped values.
    ep.write("script.txt", "CHUNK 1\n" + std::string(200, 'w') + " one two\nCHUNK 2\nthree four\n");
    ep.write("plan/spans.json", R"([{"footage": "heron", "start": 3, "sentences": {"q": ["A heron."]}}])");
    const auto before = ep.snapshot();
    // Running on a second thread makes MAIN_THREAD checkable: it has to be the thread that called
    // start_up, not the one the test runs on. The join comes before any read of the state, so the
    // two threads never touch it together.
    std::thread([&] { start_up(ep.dir); }).join();
    EXPECT_EQ(ep.snapshot(), before);
    const State& s = state();
    EXPECT_EQ(s.BAN_WORDS, TextList{"city"});
    // The cards start at chunks 1 and 3 of 4. The first covers 1 and 2, up to the next card, and
    // the last covers 3 and 4, up to the end of the map, so each has two.
    EXPECT_EQ(s.SPAN_CHUNKS, (FolderChunks{{"c01_marsh", 2}, {"c02_heron", 2}}));
    EXPECT_DOUBLE_EQ(s.SECONDS_PER_CHUNK, 5.0);
    // This has to stand before the _sentences_served call below, which asks about span sentences
    // and may cause them to be built.
    EXPECT_FALSE(s.SPAN_AT || s.DIR_CHUNKS || s.SPAN_SENTENCES);  // built when first asked
    EXPECT_NE(s.MAIN_THREAD, std::this_thread::get_id());
    // The second card is the heron, and spans.json holds one sentence for it.
    EXPECT_EQ(_sentences_served(s.CREATURES[1]), 1);
}

// Each stop carries exactly three lines: what cannot be read, why, and the command to run next.
// The episode number comes from the map if it has one, as the case with 12 shows.
TEST_F(StartUp, UnusableInputsStopWithThreeLinesAndReadNothingFurther) {
    const std::string map_next = "  next: episode build 7   - the build writes the card list again\n";
    const std::string vars_next = "  next: episode build 7   - the build stamps them again\n";
    const std::string map_what = "ERROR: the card list of episode 7 cannot be read\n";
    const std::string vars_what = "ERROR: the plan values stamped into episode 7 cannot be read\n";
    const Json rows = Json::array({row(1, 0, "c01_a")});
    struct Case {
        // No value means no map file is written, an empty text means a good map with one card, and
        // any other text is written to visual_map.json as it stands.
        std::optional<std::string> map;
        Json vars;
        std::string lines;
    } cases[] = {
        {std::nullopt, {}, map_what + "  why : visual_map.json is missing\n" + map_next},
        {"{\"CREATURES\": [",
         {},
         map_what + "  why : visual_map.json is not JSON (" + kv::json::try_parse("{\"CREATURES\": [").error +
             ")\n" + map_next},
        {R"({"episode": 12, "rows": []})",
         {},
         "ERROR: the card list of episode 12 cannot be read\n"
         "  why : visual_map.json has no \"CREATURES\" list\n"
         "  next: episode build 12   - the build writes the card list again\n"},
        {R"({"CREATURES": [{"chunk": 1, "idx": 1, "name": "A", "dir": "a"},
                           {"chunk": "abc", "idx": 2, "name": "B", "dir": "b"}]})",
         {},
         map_what + "  why : visual_map.json card row 2: \"chunk\" is not a whole number\n" + map_next},
        {R"({"CREATURES": [{"chunk": 1, "idx": 1, "name": "A", "dir": "../x"}]})",
         {},
         map_what +
             "  why : visual_map.json card row 1: \"dir\" \"../x\" cannot be a folder name: it holds a "
             "\"/\"\n" +
             map_next},
        {R"({"CREATURES": [{"chunk": 1, "idx": 1, "name": "A", "dir": "a"}, {"chunk": 2, "idx": 2, "name": "B"}]})",
         {},
         map_what + "  why : visual_map.json card row 2 has no \"dir\"\n" + map_next},
        {R"({"N_CHUNKS": "many", "CREATURES": []})",
         {},
         map_what + "  why : visual_map.json has an \"N_CHUNKS\" that is not a whole number\n" + map_next},
        {R"({"CREATURES": [7]})",
         {},
         map_what + "  why : visual_map.json card row 1 is not an object\n" + map_next},
        {"",
         {{"APART_SIGNS", {"room"}}},
         vars_what +
             "  why : episode_vars.json: \"APART_SIGNS\" is a list where an object of lists of texts is "
             "expected\n" +
             vars_next},
        {"",
         {{"HABITAT_TERMS", "kelp forest"}},
         vars_what +
             "  why : episode_vars.json: \"HABITAT_TERMS\" is a text where a list of texts is expected\n" +
             vars_next},
        {"",
         {{"BAN_WORDS", Json::array({"city", 3})}},
         vars_what +
             "  why : episode_vars.json: \"BAN_WORDS\" is a list holding a number where a list of texts is "
             "expected\n" +
             vars_next},
        {"",
         {{"THEMES", Json::parse(R"([{"name": "a"}, {"queries": ["x"]}])")}},
         vars_what + "  why : episode_vars.json: \"THEMES\" holds a zone without a \"name\"\n" + vars_next},
        {"",
         {{"THEMES", Json::parse(R"([{"name": "a/b", "queries": ["x"]}])")}},
         vars_what +
             "  why : episode_vars.json: \"THEMES\" holds the zone name \"a/b\", which is not one plain "
             "folder "
             "name: it holds a \"/\"\n" +
             vars_next},
    };
    for (const auto& c : cases) {
        EpisodeFolder ep;
        if (c.map && c.map->empty())
            ep.map(rows);
        else if (c.map)
            ep.write("visual_map.json", *c.map);
        // A broken card list stops before the stamped values (broken too) are read or anything is said.
        ep.vars(c.vars.is_null() ? Json{{"HOUR", 5}} : c.vars);
        ::setenv("EPISODE_INSECURE_TLS", "1", 1);
        kv_test::CapturedStdout captured;
        try {
            start_up(ep.dir);
            ADD_FAILURE() << "no stop for " << c.lines;
        } catch (const toolkit::cleanup::Stop& stop) {
            EXPECT_EQ(stop.lines, c.lines);
            EXPECT_EQ(stop.exit_code, 1);
        }
        // The capture is declared outside the try block, so it is still there to be read after the
        // exception.
        const std::string out = captured.take();
        // The first 20 characters are "ERROR: the card list", cut before the episode number so
        // that the case for episode 12 matches too. Card list errors must print nothing, while
        // errors in the stamped values come after the TLS notice and so leave some output.
        EXPECT_EQ(out.empty(), c.lines.starts_with(map_what.substr(0, 20))) << c.lines;
        // SetUp reset the state and no case succeeds, so an empty path shows that the failed
        // start-up put nothing in place.
        EXPECT_EQ(state().EP_DIR, std::filesystem::path()) << "the state in place changed";
    }
}

}  // namespace
