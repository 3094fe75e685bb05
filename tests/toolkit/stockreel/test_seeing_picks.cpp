// The pieces the sentence picks stand on: the picks file read back, a pool clip's kept frame, a clip's
// nearness to a sentence and the still photographs.
#include <gtest/gtest.h>

#include "judging_fixture.h"
#include "toolkit/stockreel/seeing.h"

namespace {

using namespace judging_test;

// Forty characters, all hex digits, so the tests can use it as a row's third field and as the stem
// of a frame's file name.
const std::string SHA(40, 'c');

// The third field of a clip's FILEINFO row names its kept frame when it is a plain id. If the
// field is empty or looks like a path, or the clip has no row, the name comes from the clip's own
// path with the slash turned into two underscores, so "b/09.mp4" gives "b__09.mp4.jpg" and every
// frame stays inside _seen.
TEST(SeeingPicks, FrameFilesAndTheFramesKept) {
    pool_test::Pool pool;
    state().FILEINFO.set("a/01.mp4", Json::array({1, 1.0, SHA}));
    state().FILEINFO.set("a/02.mp4", Json::array({1, 1.0, ""}));
    state().FILEINFO.set("a/03.mp4", Json::array({1, 1.0, "../../etc/x"}));
    const fs::path seen = pool.clips / "_seen";
    EXPECT_EQ(frame_file("a/01.mp4"), seen / (SHA + ".jpg"));
    EXPECT_EQ(frame_file("a/02.mp4"), seen / "a__02.mp4.jpg");
    EXPECT_EQ(frame_file("a/03.mp4"), seen / "a__03.mp4.jpg");
    EXPECT_EQ(frame_file("b/09.mp4"), seen / "b__09.mp4.jpg");

    make_clip(pool.clips, "a/01.mp4", "barn owl");
    const std::string first = frame("a/01.mp4");
    EXPECT_FALSE(first.empty());
    EXPECT_TRUE(fs::exists(seen / (SHA + ".jpg")));
    // On file: no cut at all the second time.
    state().FFMPEG = "";
    EXPECT_EQ(frame("a/01.mp4"), first);
    // No clip and no kept frame gives empty text rather than an error.
    EXPECT_EQ(frame("a/04.mp4"), "");
    EXPECT_EQ(frame("../a/01.mp4"), "");
}

TEST(SeeingPicks, DistancesOfAClipFromASentence) {
    struct Case {
        const char* name;
        PoolClip clip;
        std::int64_t i, chunk;
        double d;
    };
    // Each clip holds its name, its sentence positions and its chunks. A position counts as its
    // gap from the sentence, and the smallest gap wins. Without positions, the same chunk gives
    // 1.5 and another gives 20 plus the gap in chunks: chunk 6 against 3 is 23. With neither, the
    // distance is 99. A known position decides even when it is worse: 40 against 10 gives 30
    // although the chunk matches.
    const Case cases[] = {
        {"its own sentence", {"a", {10}, {}}, 10, 3, 0},
        {"the next", {"a", {11}, {}}, 10, 3, 1},
        {"three away", {"a", {7}, {}}, 10, 3, 3},
        {"its passage's chunk", {"a", {}, {3}}, 10, 3, 1.5},
        {"another chunk", {"a", {}, {6}}, 10, 3, 23},
        {"nothing", {"a", {}, {}}, 10, 3, 99},
        {"the nearest of two own", {"a", {3, 5}, {}}, 0, 1, 3},
        {"the nearest of two chunks", {"a", {}, {4, 9}}, 20, 6, 22},
        {"positions beat the chunk", {"a", {40}, {6}}, 10, 6, 30},
    };
    for (const auto& c : cases) EXPECT_EQ(distance(c.clip, c.i, c.chunk), c.d) << c.name;
}

TEST(SeeingPicks, StillsAndThePicksFile) {
    pool_test::Pool pool;
    // The eighth field marks a photograph. A row too short to have one, or no row, counts as not
    // still.
    state().FILEINFO.set("a/01.mp4", Json::array({1, 1.0, SHA, "u", "s", "p", "t", "photo"}));
    state().FILEINFO.set("a/02.mp4", Json::array({1, 1.0, SHA, "u", "s", "p", "t", "film"}));
    state().FILEINFO.set("a/03.mp4", Json::array({1, 1.0, SHA}));
    EXPECT_TRUE(_still("a/01.mp4"));
    EXPECT_FALSE(_still("a/02.mp4"));
    EXPECT_FALSE(_still("a/03.mp4"));
    EXPECT_FALSE(_still("a/04.mp4"));

    EXPECT_EQ(_read_picks(), Json::object());
    fs::create_directories(pool.clips);
    kv_test::spit(pool.clips / "_picks.json", R"({"version": 3, "sentences": {"owls hunt": ["a/01.mp4"]}})");
    EXPECT_EQ(_read_picks()["sentences"]["owls hunt"], Json::array({"a/01.mp4"}));
    // Valid JSON that is not an object reads as no picks, the same as a missing file.
    kv_test::spit(pool.clips / "_picks.json", R"([1, 2])");
    EXPECT_EQ(_read_picks(), Json::object());
    kv_test::spit(pool.clips / "_picks.json", "\xEF\xBB\xBF{\"version\": 3}");
    EXPECT_EQ(_read_picks(), Json::object());
}

}  // namespace
