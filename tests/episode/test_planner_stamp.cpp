// The footage planner's version stamp beside the front end: none while nothing can remake footage rules.
#include <gtest/gtest.h>

#include <filesystem>

namespace fsys = std::filesystem;

TEST(PlannerStamp, NoneWhileTheFootageRulesCannotBeRemade) {
    const fsys::path src = KV_SOURCE_DIR, bin = KV_BINARY_DIR;
    // The vocabulary is a planner source, yet the stamp waits for the phase that writes footage rules.
    ASSERT_TRUE(fsys::exists(src / "src/kvbase/visual_words.h"));
    ASSERT_TRUE(fsys::exists(bin / "src/episode/episode"));
    if (fsys::exists(src / "src/kvbase/autoplan_rules.cpp")) GTEST_SKIP() << "footage rules can be remade";
    EXPECT_FALSE(fsys::exists(bin / "src/episode/planner.version"));
}
