// The demo plan against the writer's gates, with this factory program as the configured factory: the
// plan passes every gate of the demo profile, the factory's own gate reports its fixed format as a
// difference of format (not a failure), and its span expansion accepts the spans.
#include <gtest/gtest.h>

#include <filesystem>

#include "factory/kv_write.h"
#include "kvbase/config.h"
#include "kvbase/genre_profile.h"
#include "kvbase/write_gates.h"

namespace stdfs = std::filesystem;
namespace wg = kvbase::write_gates;

namespace {
const stdfs::path FIXTURE = stdfs::path(KV_TEST_DIR) / "fixtures" / "demo_plan";
const stdfs::path BUILDER = stdfs::path(KV_BINARY_DIR) / "factory" / "builder" / "epbuild";

const wg::GateResult* verdict(const std::vector<wg::GateResult>& results, const std::string& name) {
    for (const auto& r : results)
        if (r.name == name) return &r;
    return nullptr;
}
}  // namespace

TEST(GatesContract, DemoPlanPassesTheDemoProfilesGatesWithThisFactory) {
    auto profile =
        kvbase::genre_profile::load((stdfs::path(KV_SOURCE_DIR) / "genres" / "demo_short.json").string(), {});
    wg::Shape shape = wg::resolve_shape(&profile, &kvbase::config::DEFAULTS());
    wg::Package pkg = factory::kv_write::package_module().read_package(FIXTURE, 1, shape);
    ASSERT_EQ(pkg.parts_text.size(), 2u);

    auto factory = wg::load_epbuild(BUILDER.string());
    ASSERT_TRUE(factory.has_value());
    auto results = wg::run_all(pkg, shape, &*factory, 1);
    for (const auto& r : wg::failures(results)) ADD_FAILURE() << r.name << ": " << r.message;

    const wg::GateResult* parity = verdict(results, "factory_parity");
    ASSERT_NE(parity, nullptr);
    EXPECT_TRUE(parity->skipped);
    EXPECT_EQ(parity->source, "epbuild");
    EXPECT_NE(parity->message.find("fixed at 220 chunks and this episode is configured for 12 chunks"),
              std::string::npos)
        << parity->message;
    const wg::GateResult* anchor = verdict(results, "anchor_gap");
    ASSERT_NE(anchor, nullptr);
    EXPECT_TRUE(anchor->ok);
    EXPECT_EQ(anchor->source, "epbuild");
}
