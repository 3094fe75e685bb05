// The footage planner's version stamp beside the front end: written once the planner can remake footage
// rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fsys = std::filesystem;

TEST(PlannerStamp, WrittenOnceTheFootageRulesCanBeRemade) {
    const fsys::path src = KV_SOURCE_DIR, bin = KV_BINARY_DIR;
    // Without this check, the branch that expects no stamp would also pass on a build folder where
    // nothing was built.
    ASSERT_TRUE(fsys::exists(bin / "src/episode/episode"));
    const fsys::path stamp = bin / "src/episode/planner.version";
    if (!fsys::exists(src / "src/kvbase/autoplan/rules.cpp")) {
        EXPECT_FALSE(fsys::exists(stamp));
        return;
    }
    ASSERT_TRUE(fsys::exists(stamp));
    std::ifstream in(stamp);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    // Searching backwards from position 0 can match only at the very start of the text.
    EXPECT_EQ(text.rfind("planner ", 0), 0U);
    // The newline and the space pin each name to the start of a line as a whole word, so
    // "old_visual_words.h " would not count.
    for (const char* name : {"autoplan/rules.cpp", "visual_words.h"})
        EXPECT_NE(text.find(std::string("\n") + name + " "), std::string::npos) << name;
}
