#pragma once
// An episode folder the build factory installed from the demo's plan, in a scratch workspace.
#include <filesystem>

#include <gtest/gtest.h>

#include "common/json.h"
#include "common/proc.h"
#include "factory/kv_write.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace built_episode {

namespace stdfs = std::filesystem;
namespace kw = factory::kv_write;

inline const stdfs::path FIXTURE =
    stdfs::path(KV_SOURCE_DIR) / "tests" / "factory" / "fixtures" / "demo_plan";
inline const stdfs::path BUILDER_DIR = stdfs::path(KV_BINARY_DIR) / "factory" / "builder";

// Builds Episode1 under `ws`; answers the episode folder. A failed build fails the test.
inline stdfs::path build(const stdfs::path& ws) {
    const stdfs::path ep = ws / "Episode1", plan = ep / "plan";
    kw::Package pkg = kw::read_package(FIXTURE, 1, std::size_t{2});
    for (const char* name : {"ep1_p1.txt", "ep1_p2.txt", "spans.json", "zones.json", "chapters.json",
                             "kit.json", "footage_rules.json"})
        kv_test::spit(plan / name, kv_test::slurp(FIXTURE / name));
    kw::write_package(
        plan, pkg, kw::Shape{}, kv::json::Json::object(),
        kv::json::Json{{"topic", "The Salt Marsh at Dusk"}, {"episode_number", 1}, {"writer", "paste"}},
        BUILDER_DIR.string());
    kv::proc::Options o;
    o.cwd = plan;
    o.output = kv::proc::Output::Merged;
    o.env_changes["EPISODE_ROOT"] = ws.string();
    o.env_changes["EPISODE_TMPL"] = std::nullopt;
    const auto built = kv::proc::run({(plan / kw::BUILD_FILE).string()}, o, kv::proc::after(kv_test::WAIT_CEILING));
    EXPECT_EQ(built.code, 0) << built.output;
    return ep;
}

}  // namespace built_episode
