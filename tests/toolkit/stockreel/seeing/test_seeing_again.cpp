// The search again of the seeing route against the stand-in larger judge (it writes the new searches and picks
// the candidates by sight) and the stand-in stock library (it finds them and serves their files).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "common/fs.h"
#include "toolkit/stockreel/judge_standin.h"
#include "toolkit/stockreel/judging/judge.h"
#include "toolkit/stockreel/judging.h"
#include "toolkit/stockreel/search_fixture.h"
#include "toolkit/stockreel/seeing.h"
#include "toolkit/stockreel/core/services.h"

namespace {

using namespace stockreel;
using namespace search_test;
using kv::json::Json;
namespace fs = std::filesystem;

// A search for "misty pine forest" finds the three pexels films 801 to 803. The heron exists as a
// photograph only, so a film search for it comes back empty and the photographs have to be asked.
const char* CATALOGUE = R"({"echo": 0, "entries": [
  {"id": 801, "kind": "film", "libraries": ["pexels"], "words": ["misty", "pine", "forest"], "widths": [1920]},
  {"id": 802, "kind": "film", "libraries": ["pexels"], "words": ["misty", "pine", "forest", "dawn"], "widths": [1920]},
  {"id": 803, "kind": "film", "libraries": ["pexels"], "words": ["misty", "pine", "forest", "snow"], "widths": [1920]},
  {"id": 811, "kind": "film", "words": ["river", "otter", "rocks"], "widths": [1920]},
  {"id": 821, "kind": "photo", "libraries": ["pexels"], "words": ["grey", "heron", "reeds"], "width": 1920}
]})";

const std::string WOLF = "The grey wolf runs through the misty pines.";
const std::string HERON = "A grey heron waits in the reeds.";
const std::string OWL = "The owl sleeps.";

class SearchAgain : public Searching {
  public:
    // One library serves the whole suite and lives until the last test, because its address is
    // read once for the run and a second library would not be found.
    static void SetUpTestSuite() { start_library(CATALOGUE); }
    static void TearDownTestSuite() { shared().reset(); }
    // The base sets up the episode's folders first, and the values here then replace its own. Both
    // pauses are 0 so that no fetch waits.
    void SetUp() override {
        Searching::SetUp();
        state().take_pause_fetched = 0;
        state().take_pause_prefetched = 0;
        state().commons_enabled = false;
        state().TITLE = "Northern Woods";
        state().FILM_PLACE = "";
        state().MAIN_THREAD = std::this_thread::get_id();
        reset_seeing();
        services().seeing = _seeing;
        put(episode / "script.txt", "CHUNK 1\n" + WOLF + " " + HERON + " " + OWL + "\n");
        // At this point there is no judge yet, so the call only fills plan_, which the judge is
        // then started with.
        judge_plan(Json::object());
        judge_ = std::make_unique<judge_test::StandinJudge>(plan_);
        server_ = std::make_unique<judge_test::Env>("EPISODE_VISION_SERVER", judge_->url());
        printed([] { _judge_on(); });
    }
    // Taken down in reverse: the variable goes before the judge it points to. The services are put
    // back to their defaults, or _seeing would stay hooked in for tests that come later.
    void TearDown() override {
        server_.reset();
        judge_.reset();
        services() = Services{};
        reset_seeing();
        Searching::TearDown();
    }
    // Adds the two settings every test here needs to the test's own, so a plan with faults still
    // logs its reads. It can be called before the judge exists or while it runs; in the second
    // case the running one gets the new plan at once.
    void judge_plan(Json faults) {
        faults["llama"] = true;
        faults["read_log"] = (dir_.path / "reads.jsonl").string();
        plan_ = faults;
        if (judge_) judge_->plan(faults);
    }
    // Maps a sentence's key to its picked clips. An empty list means shown but without a shot,
    // which calls for a new search; a sentence missing from the map was never shown and is left
    // alone.
    static void picks(const Json& sentences) {
        put(state().CLIPS_DIR / "_picks.json", Json{{"version", 3}, {"sentences", sentences}}.dump());
    }
    // Writes both of the plan's files, so `shots` left out still gives a reading, only one that
    // names no shot for any sentence.
    static void plan(const Json& spans, const Json& shots = Json::object()) {
        put(state().EP_DIR / "plan" / "spans.json", spans.dump());
        put(state().EP_DIR / "plan" / "reading.json", Json{{"shots", shots}}.dump());
    }
    // Sorted, because a directory is listed in no fixed order. The folder must exist, or the
    // iterator throws.
    static std::vector<std::string> files(const std::string& folder) {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(state().CLIPS_DIR / folder)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // A log that was never written gives an empty list, and a line that is not valid JSON is
    // passed over.
    std::vector<Json> reads() const {
        std::vector<Json> out;
        std::istringstream lines(kv::fs::read_text(dir_.path / "reads.jsonl").value_or(""));
        for (std::string line; std::getline(lines, line);)
            if (auto j = kv::json::try_parse(line); j.ok()) out.push_back(j.value);
        return out;
    }

    Json plan_;
    std::unique_ptr<judge_test::StandinJudge> judge_;
    std::unique_ptr<judge_test::Env> server_;
};

// The wolf's card names its folder "wolves"; a card before it lists the same sentence with no folder of its own.
Json wolf_cards() {
    return Json::array({{{"footage", "bears"}, {"sentences", {{"brown bear", {WOLF}}}}},
                        {{"footage", "wolves"}, {"sentences", {{"grey wolf", {WOLF}}, {"grey heron", {HERON}}}}}});
}

// The wolf's empty pick is the only one that asks. The heron already has its clip and the owl is
// not in the picks file, so the judge must get one prompt, not three.
TEST_F(SearchAgain, ASentenceWithoutAShotGetsTheClipsTheJudgePicksForItsNewSearch) {
    for (const char* d : {"wolves_12", "a_wolves", "12_wolves"}) fs::create_directories(state().CLIPS_DIR / d);
    // The gap at 03 is deliberate: two new clips must take 03 and then 05, without touching the
    // old 04.
    for (const char* n : {"01.mp4", "02.mp4", "04.mp4"}) put(state().CLIPS_DIR / "12_wolves" / n, "old");
    // The wolf has no shot; the heron has one; the owl was never shown (not searched).
    picks({{"the grey wolf runs through the misty pines", Json::array()},
           {"a grey heron waits in the reeds", {"12_wolves/01.mp4"}}});
    // The reading's shot for this sentence goes into the prompt as the search that found nothing.
    plan(wolf_cards(), {{"the grey wolf runs through the misty pines", {{"shot", "misty pine forest at dawn"}}}});
    std::int64_t came = 0;
    const std::string out = printed([&] { came = _search_again(); });
    // Counts the clips kept, not those found: the search brings three candidates and two of them
    // stay.
    EXPECT_EQ(came, 2);
    EXPECT_NE(out.find("      searched again for 'The grey wolf runs through the misty pines.': 'misty pine forest' - 3 "
                       "candidate(s), 2 kept\n"),
              std::string::npos)
        << out;
    // The first matching folder by name; free numbers of the folder; filed under the sentence's own search.
    EXPECT_EQ(files("12_wolves"), (std::vector<std::string>{"01.mp4", "02.mp4", "03.mp4", "04.mp4", "05.mp4"}));
    const Json registry = kv::json::load(state().REGISTRY);
    for (const char* rel : {"12_wolves/03.mp4", "12_wolves/05.mp4"}) {
        ASSERT_TRUE(registry["files"].contains(rel)) << rel;
        const Json& row = registry["files"][rel];
        // These places in the row hold how the clip came, the search that found it and the search
        // it is filed under. The last is "grey wolf", from the card whose folder took the clips,
        // and not the "brown bear" of the card before it.
        EXPECT_EQ(row[8], "again");
        EXPECT_EQ(row[12], "misty pine forest");
        EXPECT_EQ(row[13], "grey wolf");
    }
    // One request for every sentence to ask, in the grammar of two to five words.
    const auto r = reads();
    ASSERT_EQ(r.size(), 1u);
    // The id is the sentence's place in the request, as text; with one sentence to ask there is
    // only "0".
    EXPECT_EQ(r[0]["ids"], Json::array({"0"}));
    EXPECT_EQ(r[0]["kinds"], Json::array({"again_shot"}));
    EXPECT_EQ(r[0]["max_new"], 16);
    EXPECT_EQ(r[0]["prompts"][0],
              "You are the editor of a calm documentary film called \"Northern Woods\".\n"
              "The narrator says: \"" + WOLF + "\"\n"
              "You looked for this shot: misty pine forest at dawn - and the stock library had nothing that fits.\n"
              "Write a different, simpler search of two or three plain words for a real shot that would fit this "
              "moment in this film.");
    // The photographs are the second resort, so films that were kept must leave them unasked.
    EXPECT_TRUE(asked("pexels-photo").empty());
}

// Also shows that a sentence needs no shot in the reading to be searched again: the plan here is
// written without any.
TEST_F(SearchAgain, NoFilmKeptAsksThePhotographs) {
    fs::create_directories(state().CLIPS_DIR / "c02_wolves");
    picks({{"a grey heron waits in the reeds", Json::array()}});
    plan(wolf_cards());
    // The answer is cleaned before it becomes a search: lower case, hyphen and comma gone, "in"
    // and "the" left out, which leaves "grey heron reeds".
    judge_plan(Json{{"read_answer", {{"again_shot", "Grey-heron, in the reeds"}}}});
    std::int64_t came = 0;
    const std::string out = printed([&] { came = _search_again(); });
    EXPECT_EQ(came, 1);
    EXPECT_NE(out.find("      searched again for 'A grey heron waits in the reeds.': 'grey heron reeds' - 1 "
                       "candidate(s), 1 kept (photographs)\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(files("c02_wolves"), std::vector<std::string>{"01.mp4"});
    // Waits until the library has logged one photograph request; the assertion after it keeps
    // photo[0] from being read out of an empty list.
    const auto photo = asked("pexels-photo", 1);
    ASSERT_FALSE(photo.empty());
    EXPECT_NE(photo[0].find("query=grey+heron+reeds&"), std::string::npos) << photo[0];
}

// Three reasons to stop before the library is asked, each without a line of output. "the fog"
// leaves one plain word, too few for a search; without reading.json the step does not run; a judge
// that answers with status 500 gives no words.
TEST_F(SearchAgain, WhatAsksNothing) {
    struct Case {
        const char* name;
        Json judge;
        bool reading;
        const char* line;
    };
    const Case cases[] = {
        {"an answer of one plain word", Json{{"read_answer", {{"again_shot", "the fog"}}}}, true, ""},
        {"no reading", Json::object(), false, ""},
        {"the judge fails", Json{{"read_status", 500}}, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(state().CLIPS_DIR / "wolves");
        picks({{"the grey wolf runs through the misty pines", Json::array()}});
        plan(wolf_cards());
        // Removed after plan(), which writes the file anew for each case, so the next case has its
        // reading back.
        if (!c.reading) fs::remove(state().EP_DIR / "plan" / "reading.json");
        judge_plan(c.judge);
        // The log is emptied for each case, or a request of an earlier one would be counted here.
        library().forget_requests();
        EXPECT_EQ(printed([] { EXPECT_EQ(_search_again(), 0); }), c.line);
        EXPECT_TRUE(asked().empty());
        EXPECT_TRUE(files("wolves").empty());
    }
}

}  // namespace
