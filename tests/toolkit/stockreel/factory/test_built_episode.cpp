// The downloader starts up in an episode folder the build factory installed from the demo's plan.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "built_episode.h"

#include "common/fs.h"
#include "common/json.h"
#include "common/proc.h"
#include "factory/kv_write.h"
#include "support/temp_dir.h"
#include "toolkit/common/language.h"
#include "toolkit/stockreel/plan/map_tool.h"
#include "toolkit/stockreel/run/start_up.h"
#include "toolkit/stockreel/core/state.h"

namespace stdfs = std::filesystem;
using built_episode::FIXTURE;
using kv::json::Json;

namespace {

TEST(BuiltEpisode, StartUpReadsWhatTheBuildInstalled) {
    ::unsetenv("KV_TOOLKIT_WITHOUT");
    // Run after the variable is cleared, so a value inherited from the caller's environment does
    // not carry into this test.
    toolkit::_reread_without();
    kv_test::TempDir tmp;
    const stdfs::path ep = built_episode::build(tmp.path / "ws");
    // The build reports a failed program with EXPECT, which does not stop the test, and still
    // returns the path.
    if (HasFailure()) return;

    const stockreel::State& s = stockreel::start_up(ep);
    std::vector<std::string> dirs, spec_dirs;
    for (const auto& card : s.CREATURES) dirs.push_back(stockreel::creature_dir(card));
    for (const Json& row : kv::json::load(ep / "spec.json"))
        spec_dirs.push_back(row["dir"].get<std::string>());
    // Two empty lists would compare equal, so this keeps the next check from passing on nothing.
    EXPECT_FALSE(dirs.empty());
    EXPECT_EQ(dirs, spec_dirs);
    std::vector<stockreel::Theme> zones;
    for (const Json& z : kv::json::load(ep / "zones.json"))
        zones.push_back({z["name"].get<std::string>(), z["queries"].get<std::vector<std::string>>()});
    EXPECT_EQ(s.THEMES, zones);
    // Taken from the plan's own fixture, not the built folder, so the words must survive both the
    // build and the start-up.
    const Json rules = kv::json::load(FIXTURE / "footage_rules.json");
    EXPECT_EQ(s.BAN_WORDS, rules["ban_words"].get<std::vector<std::string>>());
    EXPECT_EQ(s.SCENERY_MUST, rules["scenery_must"].get<std::vector<std::string>>());
    EXPECT_EQ(s.HOUR, "dusk");
    EXPECT_EQ(s.N_CHUNKS, static_cast<std::int64_t>(s.CREATURES.size()));
    // Comes after the last use of `s`, which is a reference and not a copy, so that later tests
    // start from a clean state.
    stockreel::reset_state();
}

}  // namespace
