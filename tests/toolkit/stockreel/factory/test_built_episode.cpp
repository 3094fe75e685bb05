// The downloader starts up in an episode folder the build factory installed from the demo's plan.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/fs.h"
#include "common/json.h"
#include "common/proc.h"
#include "factory/kv_write.h"
#include "support/temp_dir.h"
#include "toolkit/common/language.h"
#include "toolkit/stockreel/state.h"

namespace stdfs = std::filesystem;
namespace kw = factory::kv_write;
using kv::json::Json;

namespace {

const stdfs::path FIXTURE = stdfs::path(KV_SOURCE_DIR) / "tests" / "factory" / "fixtures" / "demo_plan";
const stdfs::path BUILDER_DIR = stdfs::path(KV_BINARY_DIR) / "factory" / "builder";

TEST(BuiltEpisode, StartUpReadsWhatTheBuildInstalled) {
    ::unsetenv("KV_TOOLKIT_WITHOUT");
    toolkit::_reread_without();
    kv_test::TempDir tmp;
    const stdfs::path ws = tmp.path / "ws", ep = ws / "Episode1", plan = ep / "plan";
    kw::Package pkg = kw::read_package(FIXTURE, 1, std::size_t{2});
    for (const char* name : {"ep1_p1.txt", "ep1_p2.txt", "spans.json", "zones.json", "chapters.json",
                             "kit.json", "footage_rules.json"})
        kv_test::spit(plan / name, kv_test::slurp(FIXTURE / name));
    kw::write_package(plan, pkg, kw::Shape{}, Json::object(),
                      Json{{"topic", "The Salt Marsh at Dusk"}, {"episode_number", 1}, {"writer", "paste"}},
                      BUILDER_DIR.string());
    kv::proc::Options o;
    o.cwd = plan;
    o.output = kv::proc::Output::Merged;
    o.env_changes["EPISODE_ROOT"] = ws.string();
    o.env_changes["EPISODE_TMPL"] = std::nullopt;
    const auto built = kv::proc::run({(plan / kw::BUILD_FILE).string()}, o, kv::proc::after(60));
    ASSERT_EQ(built.code, 0) << built.output;

    const stockreel::State& s = stockreel::start_up(ep);
    std::vector<std::string> dirs, spec_dirs;
    for (const auto& card : s.CREATURES) dirs.push_back(stockreel::creature_dir(card));
    for (const Json& row : kv::json::load(ep / "spec.json"))
        spec_dirs.push_back(row["dir"].get<std::string>());
    EXPECT_FALSE(dirs.empty());
    EXPECT_EQ(dirs, spec_dirs);
    std::vector<stockreel::Theme> zones;
    for (const Json& z : kv::json::load(ep / "zones.json"))
        zones.push_back({z["name"].get<std::string>(), z["queries"].get<std::vector<std::string>>()});
    EXPECT_EQ(s.THEMES, zones);
    const Json rules = kv::json::load(FIXTURE / "footage_rules.json");
    EXPECT_EQ(s.BAN_WORDS, rules["ban_words"].get<std::vector<std::string>>());
    EXPECT_EQ(s.SCENERY_MUST, rules["scenery_must"].get<std::vector<std::string>>());
    EXPECT_EQ(s.HOUR, "dusk");
    EXPECT_EQ(s.N_CHUNKS, static_cast<std::int64_t>(s.CREATURES.size()));
    stockreel::reset_state();
}

}  // namespace
