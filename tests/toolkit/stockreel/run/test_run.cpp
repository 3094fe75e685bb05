/*
 * Checks the texts a run shows about its keys, its sources and its outcome. The functions return
 * lines from the values handed to them, so no run is needed: a test fills a RunValues, calls
 * summary_lines and looks for whole lines in the result. Fields left alone keep their defaults,
 * which either drop a line or print zeros. Where the order of lines matters, their places in the
 * list are compared.
 */
#include "toolkit/stockreel/run/run.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/json.h"

using namespace stockreel;
using kv::json::Json;
using Texts = std::vector<std::string>;

namespace {

bool has(const Texts& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}
// A line that is not there gives lines.size(), one past the last valid index, so the place has to
// be checked before it is used to index.
std::size_t at(const Texts& lines, const std::string& line) {
    return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

TEST(RunLines, KeysAndSources) {
    EXPECT_EQ(no_key_lines()[0],
              "No stock-library key found. Add your free Pexels key with  kv_install --set-key pexels");
    EXPECT_EQ(
        no_key_lines()[1],
        "(or paste it into pexels_key.txt in the workspace root). Get one: https://www.pexels.com/api/");
    EXPECT_EQ(
        sources_line(false, false, false, false),
        "  sources: pexels no key | pixabay no key | commons off by default - see the note above commons()");
    // Commons has two conditions, being switched on and having ffmpeg. With both unmet, as in the
    // case above, the line gives "off by default"; the lack of ffmpeg is named once commons is
    // switched on.
    EXPECT_EQ(sources_line(true, false, true, false),
              "  sources: pexels ON | pixabay no key | commons needs ffmpeg - OFF");
    EXPECT_EQ(sources_line(true, true, true, true), "  sources: pexels ON | pixabay ON | commons ON");
}

TEST(RunSummary, AFullPoolAndItsVariants) {
    RunValues v;
    v.tot = 12;
    v.distinct = 11;
    v.episode = "7";
    Texts lines = summary_lines(v);
    // The whole list is compared, so a line printed without its cause fails too. No grades, waits
    // or credits are set and their lines are absent, while the tiles line appears even at zero.
    EXPECT_EQ(lines,
              (Texts{"", std::string(60, '='), "  12 clip(s) in the pool, 11 distinct source files.",
                     "  EVERY folder has footage. 0 empty.", "  Every folder is at its target count.",
                     "  tiles: 0 clip(s) read this run (0 tiles of a real frame); 0 of 0 clips in the pool "
                     "have theirs on file; 0 clip(s) refused by a tile this run",
                     "  Now run  episode render 7  to build the synced montage.", std::string(60, '=')}));
}

TEST(RunSummary, EachLineOnItsOwnCondition) {
    RunValues v;
    // 13 thin folders: 12 named, then " ...".
    v.grades.graded = 1234;
    v.grades.clean = 1000;
    v.grades.strong = 2;
    for (int i = 0; i < 13; ++i) {
        const std::string name = "c" + std::to_string(10 + i) + "_x";
        v.grades.thin.push_back(name);
        // The second and fourth numbers are the ones the summary shows, as "c10_x 0/2": none of
        // the subject against a floor of two.
        v.grades.folders.push_back({name, FolderGrade{4, 0, 4, 2, "creature", 4, false, "", ""}});
    }
    // 41 short folders: 40 lines, then the rest counted.
    for (int i = 0; i < 41; ++i) v.shorts.emplace_back("f" + std::to_string(100 + i), 1, 4);
    v.rung_tot = {{"g", 3}};  // the general scene with no folder stood in
    v.discard = {{"picture", 5}};
    v.waited = 600;
    v.rate_limited = true;
    v.budget_spent = true;
    v.empt = {"c01_a", "reeds"};
    v.need_credit = {"pixabay"};
    v.src_off = {"pexels", "pixabay"};
    const Texts lines = summary_lines(v);
    std::string thin;
    // Builds the twelve names from c10_x to c21_x; c22_x, the thirteenth, is covered by the dots.
    for (int i = 0; i < 12; ++i) thin += (i ? ", " : "") + ("c" + std::to_string(10 + i) + "_x 0/2");
    EXPECT_TRUE(
        has(lines,
            "  footage of the pool: 1,000 of 1,234 clips clean by the rules; 2 show their subject; 13 "
            "folder(s) hold fewer of their subject than their floor: " +
                thin + " ..."));
    EXPECT_TRUE(
        has(lines,
            "  this run, by ladder rung:  own query 0 | the subject alone 0 | photos of the creature 0 | "
            "broadened 0 | habitat term 0 | Pexels' kept-back pages 0"));
    EXPECT_TRUE(
        has(lines, "  the general scene standing in where the exact words found nothing: 3 clip(s) in -"));
    EXPECT_TRUE(has(lines, "  *** 2 FOLDER(S) STILL HAVE NO FOOTAGE: c01_a, reeds"));
    EXPECT_TRUE(has(lines, "  41 folder(s) below their full target (thin, but never blank):"));
    EXPECT_TRUE(has(lines, "     f139                         1/4"));
    EXPECT_FALSE(has(lines, "     f140                         1/4"));
    EXPECT_TRUE(has(lines, "     ... and 1 more"));
    EXPECT_TRUE(has(lines, "  ATTRIBUTION REQUIRED for: pixabay - see clips/_CREDITS.txt"));
    EXPECT_TRUE(has(lines, "  source(s) stood down mid-run by their own rate limit: pexels, pixabay"));
    // The five candidates discarded for their picture are not part of this line, so its counts
    // stay at 0.
    EXPECT_TRUE(has(lines,
                    "  candidates the pool already had, or that would not download: 0 by size, 0 by content "
                    "hash, 0 too small, 0 failed"));
    const std::size_t waited = at(lines, "  waited 10 min in total for stock-library rate limits");
    const std::size_t stopped = at(lines, "  STOPPED EARLY - the wait budget for rate limits was spent.");
    // No card list read: the number is left for the user to fill in.
    const std::size_t montager = at(lines, "  Now run  episode render N  to build the synced montage.");
    // The three places are found by search, and this one must be a real one before the others are
    // measured from it.
    ASSERT_LT(waited, lines.size());
    EXPECT_EQ(stopped, waited + 1);
    EXPECT_EQ(lines[stopped + 1], "  Nothing is lost: the registry is on disk. Run stockreel again;");
    EXPECT_EQ(lines[stopped + 2], "  it resumes at the first folder still short.");
    EXPECT_EQ(montager, stopped + 3);
    // Stopped with no wait at all (a spent month, a library that cannot be reached): the budget is not blamed.
    v.budget_spent = false;
    v.waited = 0;
    v.unreachable = {"pixabay (no connection on 3 searches in a row (connection refused))"};
    // rate_limited is still set from above, so the early stop is still reported; what changes is
    // the reason given for it.
    const Texts down = summary_lines(v);
    EXPECT_FALSE(has(down, "  STOPPED EARLY - the wait budget for rate limits was spent."));
    EXPECT_TRUE(has(down, "  STOPPED EARLY - every stock library is stood down for this run."));
    EXPECT_TRUE(has(down,
                    "  library(ies) stood down for this run, not reachable: pixabay (no connection on 3 "
                    "searches in a row (connection refused))"));
}

TEST(RunSummary, DownloadsJudgeAndSeeing) {
    RunValues v;
    // No rung holds 3, yet the line for the subject alone must show 3: it adds up several rungs.
    // The pictures line must show 2.
    v.rung_tot = {{"a", 5}, {"s", 1}, {"ps", 2}, {"z", 1}, {"zp", 1}};
    // Two different times are in play. The length comes from first and last, 1600 - 1000 = 600 s
    // or 10 min, but the speed is bytes over seconds, 2.5e9 / 100 = 25.0 MB/s; over the 600 s it
    // would be about 4.2. A GB is 1e9 bytes here.
    v.downloads = {{"bytes", 2.5e9}, {"seconds", 100.0}, {"files", 10}, {"first", 1000.0}, {"last", 1600.0}};
    v.workers = 4;
    // A folder filled by the general scene is not empty: the count stays 0 and the folder is named
    // after it. With no such folder the general scene's own line ends in "-".
    v.stood_in = {"c01_a"};
    v.judge.frames = 30;
    v.judge.tiles = 8;
    v.judge.seconds = 12.4;
    v.judge.refused = 2;
    v.judge.asked = 7;
    v.judge.t_looks = 3.0;
    // One refusal is enough to add the closing words about "by tile" to the tiles line, which ends
    // at the count when it is zero.
    v.judge.by_tile = 1;
    const Texts lines = summary_lines(v);
    EXPECT_TRUE(has(
        lines, "  downloads: 10 file(s), 2.50 GB in 10 min at up to 4 at once - the line gave 25.0 MB/s"));
    EXPECT_TRUE(
        has(lines,
            "  this run, by ladder rung:  own query 5 | the subject alone 3 | photos of the creature 0 | "
            "broadened 0 | habitat term 0 | Pexels' kept-back pages 0"));
    EXPECT_TRUE(
        has(lines, "  pictures of the subject as the last step (renders, paintings, museum pieces): 2"));
    EXPECT_TRUE(has(lines, "  EVERY folder has footage. 0 empty - the general scene stands in for: c01_a"));
    EXPECT_TRUE(has(lines,
                    "  picture judge: described 30 frame(s) and 8 tile(s) in 12 s; refused 2 candidate(s) by "
                    "their picture before any download"));
    EXPECT_TRUE(has(lines, "  the seeing route: 7 candidate(s) looked at - thumbnails 0 s, looks 3 s"));
    EXPECT_TRUE(
        has(lines,
            "  tiles: 0 clip(s) read this run (8 tiles of a real frame); 0 of 0 clips in the pool have "
            "theirs on file; 1 clip(s) refused by a tile this run - each named above under \"by tile\", "
            "with the word that refused it"));
}

}  // namespace
