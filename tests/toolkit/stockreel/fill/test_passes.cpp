#include "toolkit/stockreel/fill/passes.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/stockreel/accounts_fixture.h"
#include "common/json.h"

using namespace stockreel;
using accounts_test::Accounts;
using accounts_test::Json;
using accounts_test::Texts;
namespace fs = std::filesystem;

namespace {

class Passes : public Accounts {
  protected:
    std::vector<FillRequest> fills;
    // Returns the target as if each clip had been found, so the number printed for a folder is the
    // target it was asked for. The function writes to the fixture's own list and must not outlive
    // the fixture.
    FillFn counting() {
        return [this](const FillRequest& r) {
            fills.push_back(r);
            return r.target;
        };
    }
    // The pass's printed lines and the progress record after each of its folders.
    std::vector<std::string> run(const std::string& label, std::optional<std::int64_t> floor,
                                 FillFn fill = {}) {
        // A test that passes its own fill has to add to fills itself if it wants to count the
        // requests.
        if (!fill) fill = counting();
        const std::string out = printed_by([&] { _pass(label, floor, fill); });
        std::vector<std::string> lines;
        std::size_t at = 0;
        while (at < out.size()) {
            const auto end = out.find('\n', at);
            lines.push_back(out.substr(at, end - at));
            at = end + 1;
        }
        return lines;
    }
    Json progress() const { return kv::json::load(clips / "_progress.json"); }
    static void chunks(const std::string& dir, std::int64_t n) { state().SPAN_CHUNKS.emplace_back(dir, n); }
};

// The banner is this rule, the label and the rule again, so what a pass prints next starts at
// index 3.
const std::string RULE(60, '=');

TEST_F(Passes, CoveragePassCapsEveryTargetAtItsFloor) {
    state().CREATURES = {card("c01_otter", {"otter"}), card("c02_heron", {"heron"})};
    chunks("c01_otter", 1);  // 4
    chunks("c02_heron", 3);  // 10
    zone("reeds");
    const auto lines = run("[1/2] COVERAGE pass - no folder left empty (floor 4)", 4);
    // The full targets would be 4, 10 and 6; the floor of 4 brings all of them down to 4.
    EXPECT_EQ(lines, (Texts{RULE, "  [1/2] COVERAGE pass - no folder left empty (floor 4)", RULE,
                            "  [c01_otter                 ] 4", "  [c02_heron                 ] 4",
                            "  [reeds                     ] 4"}));
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(fills[0].d, clips / "c01_otter");
    EXPECT_EQ(fills[2].queries, Texts{"reeds scenery"});
    const Json p = progress();
    // The name in the record is the label without its counter and without what follows the dash,
    // in small letters.
    EXPECT_EQ(p["pass"], "coverage pass");
    // The record is written anew after each folder, so what is left at the end describes the last
    // one.
    EXPECT_EQ(p["folder_index"], 3);
    EXPECT_EQ(p["folders"], 3);
    EXPECT_EQ(p["folder"], "reeds");
}

TEST_F(Passes, DepthPassSaysTheRangeOfTargets) {
    struct Case {
        std::vector<std::int64_t> chunks;
        std::string range;
    } cases[] = {{{1, 3, 3}, "4 to 10"}, {{1}, "4 to 4"}, {{}, "-"}};
    for (const auto& c : cases) {
        // The cases share one state, so the cards and chunks of the previous case are taken out
        // first.
        state().CREATURES.clear();
        state().SPAN_CHUNKS.clear();
        for (std::size_t i = 0; i < c.chunks.size(); ++i) {
            const std::string dir = "c0" + std::to_string(i + 1) + "_kind";
            state().CREATURES.push_back(card(dir, {"kind " + std::to_string(i)}));
            chunks(dir, c.chunks[i]);
        }
        const auto lines = run("[2/2] DEPTH pass - every folder to its full target", std::nullopt);
        ASSERT_GE(lines.size(), 4u);
        // The range runs from the smallest to the largest creature target: 1 chunk gives 4 and 3
        // chunks give 10. Zones have their own figure in the same line, and without creatures the
        // range is a dash.
        EXPECT_EQ(lines[3],
                  "  clips per subject: " + c.range +
                      " - one per 7 s of the subject's screen time plus one, chunks of about 20 s; zones 6 "
                      "each");
        // Without cards no folder is filled, so a record found there would be the one left by the
        // case before.
        if (!c.chunks.empty()) {
            EXPECT_EQ(progress()["pass"], "depth pass");
        }
    }
}

TEST_F(Passes, OneFillForEachDistinctFillKey) {
    auto& s = state();
    // Equal folder and equal searches make one fill, so the three otter cards are asked for once.
    // The two heron cards differ in their searches and are both asked.
    s.CREATURES = {card("c01_otter", {"otter"}), card("c01_otter", {"otter"}), card("c01_otter", {"otter"}),
                   card("c02_heron", {"heron"}), card("c02_heron", {"heron in reeds"})};
    zone("reeds", {"reed bed"});
    zone("reeds", {"reed bed"});
    zone("reeds", {"reed marsh"});
    zone("empty_zone");
    const auto lines = run("depth", std::nullopt);
    ASSERT_EQ(fills.size(), 6u);  // otter once, heron twice, reeds twice, the empty zone
    // The depth pass prints four lines before its folders, the banner and the range of targets,
    // and then one line for each fill.
    EXPECT_EQ(lines.size(), 4u + 6u);
    const Json p = progress();
    // Six fills, but four folder names: otter, heron, reeds and the empty zone.
    EXPECT_EQ(p["folder_index"], 4);  // each folder counted once
    EXPECT_EQ(p["folder"], "empty_zone");
}

TEST_F(Passes, ARateLimitStopsThePassAtTheNextFolder) {
    state().CREATURES = {card("c01_otter", {"otter"}), card("c02_heron", {"heron"})};
    zone("reeds");
    state().RATE_LIMITED.store(true);
    // The flag is looked at before the first folder too, so nothing is asked at all.
    auto lines = run("[1/2] COVERAGE pass", 4);
    EXPECT_EQ(lines.size(), 3u);  // the banner alone
    EXPECT_TRUE(fills.empty());

    state().RATE_LIMITED.store(false);
    const FillFn limiting = [&](const FillRequest& r) {
        fills.push_back(r);
        state().RATE_LIMITED.store(true);  // this fill spent the last source
        return std::int64_t{2};
    };
    lines = run("[2/2] DEPTH pass", std::nullopt, limiting);
    // The fill that sets the flag still finishes: its 2 clips are printed and its folder is
    // recorded. The heron after it is never asked.
    EXPECT_EQ(fills.size(), 1u);
    EXPECT_EQ(lines.back(), "  [c01_otter                 ] 2");
    EXPECT_EQ(progress()["folder"], "c01_otter");
}

TEST_F(Passes, ALongFolderNameStandsWhole) {
    const std::string name = "c01_a_folder_name_of_thirty_ch";
    ASSERT_EQ(name.size(), 30u);
    state().CREATURES = {card(name, {"thing"})};
    // Without zones the creature's line is the last one printed.
    state().THEMES.clear();
    // Shorter names are padded to a column; this one is longer than the column and is neither cut
    // nor padded.
    EXPECT_EQ(run("x", 4).back(), "  [" + name + "] 4");
}

TEST_F(Passes, TheSurveysOfEmptyAndShortFolders) {
    auto& s = state();
    s.CREATURES = {card("c01_otter", {"otter"}), card("c02_heron", {"heron"}), card("c02_heron", {"heron"}),
                   card("c03_toad", {"toad"})};
    chunks("c02_heron", 1);  // 4
    zone("reeds");
    const auto put = [&](const std::string& rel, std::size_t bytes) {
        kv_test::spit(clips / rel, std::string(bytes, 'v'));
    };
    put("c01_otter/01.mp4", 10000);  // not more than 10,000 bytes: no clip to show
    put("c02_heron/01.MP4", 20000);
    put("c02_heron/02.mp4", 5);
    put("c02_heron/03.mp4", 5);
    put("reeds/notes.txt", 20000);
    // A folder counts as empty until it holds an .mp4 of more than 10,000 bytes, in capitals or
    // not. The heron's first file is enough to take it off the list, while the large text file
    // does nothing for the reeds.
    EXPECT_EQ(_empty_folders(), (Texts{"c01_otter", "c03_toad", "reeds"}));
    const auto shorts = _short_folders();
    // The heron has two cards but is listed once. Creature folders come first, then zones.
    ASSERT_EQ(shorts.size(), 4u);  // any size counts: the heron has 3 of 4
    EXPECT_EQ(shorts[0], (ShortFolder{"c01_otter", 1, 4}));
    EXPECT_EQ(shorts[1], (ShortFolder{"c02_heron", 3, 4}));
    EXPECT_EQ(shorts[2], (ShortFolder{"c03_toad", 0, 4}));
    EXPECT_EQ(shorts[3], (ShortFolder{"reeds", 0, 6}));
    // The floor lowers each target to 2, which the otter's single file and the two folders without
    // clips still miss.
    EXPECT_EQ(_short_folders(2).size(), 3u);  // the heron's 3 reach a floor of 2
}

}  // namespace
