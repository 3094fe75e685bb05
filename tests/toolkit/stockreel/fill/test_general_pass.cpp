// The general pass's folders under the floor, counted on disk.
#include <gtest/gtest.h>

#include <stdexcept>

#include "toolkit/stockreel/fill/fill.h"
#include "toolkit/stockreel/fill/general_pass.h"
#include "toolkit/stockreel/run_fixture.h"
#include "toolkit/stockreel/core/services.h"

namespace {

using namespace stockreel;

class GeneralPass : public run_test::Run {
  public:
    void SetUp() override {
        Run::SetUp();
        Card fox;
        fox.dir = "c01_fox";
        Card owl;
        owl.dir = "c02_owl";
        Card fox_again;
        fox_again.dir = "c01_fox";  // two cards share one folder
        state().CREATURES = {fox, owl, fox_again};
        // The zone c02_owl has the name of a card's folder, so it tests that a folder found in
        // both lists is reported once.
        state().THEMES = {{"forest", {"beech wood"}}, {"c02_owl", {}}};
    }
    // The default size is one byte over the limit: a file must have more than 10000 bytes to count
    // as a clip.
    void clips(const std::string& folder, int n, std::size_t bytes = 10001, const std::string& ext = ".mp4") {
        for (int i = 0; i < n; ++i)
            put(state().CLIPS_DIR / folder / (std::to_string(++made_) + ext), std::string(bytes, 'c'));
    }

  private:
    // The number runs on over all calls, so a second call for the same folder adds files and does
    // not write over the first ones.
    int made_ = 0;
};

TEST_F(GeneralPass, NoFolderUnderTheFloor) {
    clips("c01_fox", 4);
    clips("c02_owl", 5);
    clips("forest", 4);
    EXPECT_TRUE(_under_floor().empty());
}

TEST_F(GeneralPass, CardsThenZonesEachOnceCountingClipsOfMoreThanTenThousandBytes) {
    // The fox folder holds four files but three clips, so it is under the floor of 4. The owl
    // folder reaches 4 with both spellings of the file type.
    clips("c01_fox", 3);
    clips("c01_fox", 1, 10000);  // no clip
    clips("c02_owl", 2);
    clips("c02_owl", 2, 10001, ".MP4");  // any letter case
    clips("forest", 3);
    clips("forest", 3, 20000, ".webm");  // another file type
    EXPECT_EQ(_under_floor(), (std::vector<std::string>{"c01_fox", "forest"}));
    // A zone with no folder on disk counts as zero clips and is reported, not skipped or treated
    // as an error.
    state().THEMES.push_back({"never_made", {}});
    EXPECT_EQ(_under_floor().back(), "never_made");
}

// ---- the pass, with a folder filler of the test's own ---------------------------------

struct Call {
    std::string folder;
    // The request is copied because the test reads it after the pass is over; the reject list is
    // copied because the pass changes it between calls and then puts it back.
    FillRequest r;
    TextList ban;  // the reject list in force during the call
};

class ThePass : public GeneralPass {
  public:
    void SetUp() override {
        GeneralPass::SetUp();
        // This drops the second fox card, so the folder totals and call counts below follow from
        // two cards and one zone.
        state().CREATURES.resize(2);  // a folder per card
        state().HABITAT = {"forest", "beech wood", "oak wood", "moss"};
        state().BAN_WORDS = {"tourist", "water"};
        services().fill_folder = [this](const FillRequest& r) -> std::int64_t {
            calls.push_back({r.d.filename().string(), r, state().BAN_WORDS.list()});
            // The call is noted before the failure, so a test can still read what the failing call
            // was given. The count starts at 1, and 0 means no failure.
            if (fail_at && calls.size() == fail_at) throw std::runtime_error("the library broke");
            auto it = answer.find(r.d.filename().string());
            return it == answer.end() ? 0 : it->second;
        };
    }
    void TearDown() override {
        // The filler holds a pointer to this fixture, so it must be gone before the fixture is.
        services().fill_folder = nullptr;
        GeneralPass::TearDown();
    }
    std::vector<Call> calls;
    std::map<std::string, std::int64_t> answer;
    std::size_t fail_at = 0;
};

const std::string RULE(60, '=');

TEST_F(ThePass, NothingUnderTheFloorPrintsNothing) {
    clips("c01_fox", 4);
    clips("c02_owl", 4);
    clips("forest", 4);
    // The stamp is compared as well as the calls, so that a pass with nothing to do is seen to
    // leave the reject list untouched, not changed and put back.
    const auto stamp = state().BAN_WORDS.stamp();
    EXPECT_EQ(printed([&] { EXPECT_TRUE(_general_pass().empty()); }), "");
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(state().BAN_WORDS.stamp(), stamp);
}

TEST_F(ThePass, EachFolderTakesThePlaceThenTheScenePrintedExactly) {
    clips("c02_owl", 4);
    // The filler answers with the folder's count, not with what it added: fox answers 2 at both
    // steps and the line prints 2, not 4. As 2 is still under the floor, the mood step runs. A
    // folder with 0 gets its line but is not in the returned list.
    answer = {{"c01_fox", 2}, {"forest", 0}};
    const std::string out = printed([&] { EXPECT_EQ(_general_pass(), std::vector<std::string>{"c01_fox"}); });
    EXPECT_EQ(out, RULE + "\n  [3/3] THE GENERAL SENTENCE - 2 folder(s) found little or nothing by their exact words "
                          "(under the floor of 4); they take the general scene of their sentence, judged by the "
                          "plan's full list\n" +
                       RULE + "\n  [c01_fox                   ] 2 - the general scene stands in for the subject\n"
                              "  [forest                    ] 0 - the general scene stands in for the zone\n");
    // Each folder: the place step, then (still short) the mood step: the built-in scene less "calm water at
    // dusk", rotated one more phrase for the second folder.
    ASSERT_EQ(calls.size(), 4u);
    // The phrases of two words come before the single words, each group in the order of the
    // habitat list.
    EXPECT_EQ(calls[0].r.queries, (TextList{"beech wood", "oak wood", "forest", "moss"}));
    EXPECT_TRUE(calls[0].r.general);
    // "Calm water at dusk" is left out because "water" is on the reject list.
    EXPECT_EQ(calls[1].r.queries, (TextList{"landscape at dusk", "night landscape", "night sky", "clouds at dusk",
                                            "misty landscape", "horizon at sunset"}));
    EXPECT_EQ(calls[3].r.queries.front(), "night landscape");
    EXPECT_EQ(calls[3].r.target, 4);  // a zone's target under the floor
    EXPECT_EQ(state().BAN_WORDS, (TextList{"tourist", "water"}));
}

TEST_F(ThePass, ThePlansSceneAndWorldsWithoutASky) {
    // The plan's own scene replaces the built-in one, and its empty entry is dropped before the
    // rotation; otherwise the third folder would not start at "c".
    state().GENERAL_SCENE = TextList{"a", "", "b", "c"};
    state().THEMES.clear();
    Card third;
    third.dir = "c03_elk";
    state().CREATURES.push_back(third);
    printed([&] { _general_pass(); });
    // Three folders take two steps each, so calls 1, 3 and 5 are the mood steps. The third folder
    // starts two phrases on.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[1].r.queries, (TextList{"a", "b", "c"}));
    EXPECT_EQ(calls[5].r.queries, (TextList{"c", "a", "b"}));  // the third folder at the mood step
    // Two ways to have no mood step: a scene set but empty, and no scene set in a world without a
    // sky. The reset matters, since an empty list would hide the effect of the world.
    for (const auto* scene : {"empty", "cosmos"}) {
        calls.clear();
        state().GENERAL_SCENE = TextList{};
        if (std::string(scene) == "cosmos") {
            state().GENERAL_SCENE.reset();
            state().WORLD = "cosmos";
        }
        printed([&] { _general_pass(); });
        EXPECT_EQ(calls.size(), 3u) << scene;  // the place step alone
    }
}

TEST_F(ThePass, TheDeepSeaLiftsItsOwnLifeForThePlaceStepOnly) {
    // The spaces and capitals test that the world's name is trimmed and lowered before it is
    // compared.
    state().WORLD = " Deep Sea ";
    state().BAN_WORDS = {"squid unless @creatures", "shark unless @creatures", "tourist"};
    state().THEMES.clear();
    state().CREATURES.resize(1);
    printed([&] { _general_pass(); });
    ASSERT_EQ(calls.size(), 1u);  // no sky: no mood step
    // The entry for squid is lifted while the place step runs; the one for shark stays in force
    // even then.
    EXPECT_EQ(calls[0].ban, (TextList{"shark unless @creatures", "tourist"}));
    EXPECT_EQ(state().BAN_WORDS, (TextList{"squid unless @creatures", "shark unless @creatures", "tourist"}));
}

TEST_F(ThePass, AnApartCardTakesItsFamilysSigns) {
    state().CREATURES[0].apart = "interior";
    state().CREATURES[1].apart = "vessel";  // a family with no signs: skipped without a line
    // Nine signs are given and eight are searched, so the list is cut at 8.
    state().APART_SIGNS = {{"interior", {"room", "hall", "s3", "s4", "s5", "s6", "s7", "s8", "s9"}}};
    state().THEMES.clear();
    answer = {{"c01_fox", 1}};
    const std::string out = printed([&] { EXPECT_EQ(_general_pass(), std::vector<std::string>{"c01_fox"}); });
    EXPECT_NE(out.find("  [c01_fox                   ] 1 - the family's film stands in for the subject\n"),
              std::string::npos);
    EXPECT_EQ(out.find("c02_owl"), std::string::npos);
    // The fox answers 1, still under the floor, yet no second call follows: a card set apart takes
    // its family's signs and no mood step.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].r.queries.size(), 8u);
    EXPECT_EQ(calls[0].r.apart, "interior");
    EXPECT_FALSE(calls[0].r.general);
    EXPECT_FALSE(calls[0].r.must);
}

TEST_F(ThePass, ThePlansListIsBackAfterAFailure) {
    state().WORLD = "deep sea";  // the lifted list differs from the plan's
    state().BAN_WORDS = {"squid unless @creatures"};
    fail_at = 1;
    EXPECT_THROW(printed([&] { _general_pass(); }), std::runtime_error);
    EXPECT_EQ(state().BAN_WORDS, TextList{"squid unless @creatures"});
    // A failure in a mood step: the lifted list first, then the plan's.
    state().WORLD = "";
    state().BAN_WORDS = {"tourist"};
    // The failure is set by the number of noted calls, so the list must be empty for call 2 to be
    // the mood step of the first folder.
    calls.clear();
    fail_at = 2;
    EXPECT_THROW(printed([&] { _general_pass(); }), std::runtime_error);
    EXPECT_EQ(calls[1].ban, TextList{"tourist"});
    EXPECT_EQ(state().BAN_WORDS, TextList{"tourist"});
}

TEST_F(ThePass, ALibraryStandingDownSkipsTheMoodStepAndTheRest) {
    services().fill_folder = [this](const FillRequest& r) -> std::int64_t {
        calls.push_back({r.d.filename().string(), r, {}});
        // The flag goes up during the first call. That folder still gets its line, but its mood
        // step and the folders after it are skipped.
        state().RATE_LIMITED.store(true);
        return 0;
    };
    const std::string out = printed([&] { _general_pass(); });
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_NE(out.find("[c01_fox                   ] 0"), std::string::npos);
    EXPECT_EQ(out.find("c02_owl"), std::string::npos);
}

TEST_F(ThePass, ACaptionWrittenDuringAFillIsOnDiskBeforeItsLine) {
    state().CAPTIONS_FILE = state().CLIPS_DIR / "_captions.json";
    std::filesystem::create_directories(state().CLIPS_DIR);
    // An empty scene leaves one call for each folder, so the next call after the fox's belongs to
    // another folder and shows what was on disk by then.
    state().GENERAL_SCENE = TextList{};
    bool on_disk_at_next = false;
    services().fill_folder = [&](const FillRequest& r) -> std::int64_t {
        if (r.d.filename() == "c01_fox") {
            state().CAPTIONS["c01_fox/01.mp4"] = {{"desc", "a fox"}};
            state().CAPTIONS_DIRTY = true;
        } else {
            on_disk_at_next = std::filesystem::exists(state().CAPTIONS_FILE);
        }
        return 0;
    };
    printed([&] { _general_pass(); });
    EXPECT_TRUE(on_disk_at_next);
    EXPECT_FALSE(state().CAPTIONS_DIRTY);
}

// ---- the pass on the real folder filler ------------------------------------------------

class OnTheRealFiller : public ThePass {
  public:
    void SetUp() override {
        ThePass::SetUp();
        // The real filler, with each call noted on its way in.
        _offer_fill_services();
        // The real filler is copied into the capture before the assignment replaces it; reading
        // the service inside the call would make the wrapper call itself without end.
        services().fill_folder = [this, real = services().fill_folder](const FillRequest& r) -> std::int64_t {
            calls.push_back({r.d.filename().string(), r, state().BAN_WORDS.list()});
            return real(r);
        };
    }
    std::size_t files_in(const std::string& folder) const {
        std::size_t n = 0;
        // Every entry is counted, whatever its size or type. The folder must exist, or the
        // iterator throws.
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(state().CLIPS_DIR / folder)) ++n;
        return n;
    }
};

TEST_F(OnTheRealFiller, ATinyFileKeepsAFolderUnderTheFloorButCountsTowardItsWant) {
    clips("c01_fox", 3);
    // The pass counts 3 clips and so takes the folder, but the filler counts 4 files and finds its
    // want met. Its answer of 4 also ends the pass's work on this folder, since that is no longer
    // short.
    clips("c01_fox", 1, 10000);  // under the floor by this one
    clips("c02_owl", 4);
    clips("forest", 4);
    // It took nothing from the general scene, so the summary names no folder the scene stood in for.
    const std::string out = printed([&] { EXPECT_TRUE(_general_pass().empty()); });
    EXPECT_NE(out.find("  [c01_fox                   ] 4 - the general scene stands in for the subject\n"),
              std::string::npos)
        << out;
    ASSERT_EQ(calls.size(), 1u) << "the filler counts four files: no mood step";
    EXPECT_EQ(files_in("c01_fox"), 4u) << "no new clip";
    EXPECT_TRUE(state().WALKED.empty());
}

TEST_F(OnTheRealFiller, AZoneWantingNothingTakesNothingAndStillReachesTheMoodStep) {
    // The plan maps sentences and the script has none left for the zone: its want is 0.
    put(state().EP_DIR / "plan" / "spans.json", R"([{"sentences": {"fox den": ["A fox waits."]}}])");
    clips("c01_fox", 4);
    clips("c02_owl", 4);
    const std::string out = printed([&] { EXPECT_TRUE(_general_pass().empty()); });
    EXPECT_NE(out.find("  [forest                    ] 0 - the general scene stands in for the zone\n"),
              std::string::npos)
        << out;
    // The answer of 0 is still under the floor, so the mood step is called too, although the
    // filler again takes nothing.
    ASSERT_EQ(calls.size(), 2u) << "the place step, then the mood step";
    EXPECT_EQ(calls[0].r.target, 0);
    EXPECT_EQ(calls[1].r.queries.front(), "landscape at dusk");
    EXPECT_EQ(files_in("forest"), 0u);
    EXPECT_TRUE(state().WALKED.empty()) << "nothing was searched";
}

}  // namespace
