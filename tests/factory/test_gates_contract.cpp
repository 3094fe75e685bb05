// The demo plan against the writer's gates, with this factory program as the configured factory: the
// plan passes every gate of the demo profile, the factory's own gate reports its fixed format as a
// difference of format (not a failure), and its span expansion accepts the spans.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/json.h"
#include "factory/kv_write.h"
#include "kvbase/config.h"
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
    // The demo profile's numbers, handed to the shape as settings.
    kv::json::Json demo = kv::json::load(stdfs::path(KV_SOURCE_DIR) / "genres" / "demo_short.json");
    kv::json::Json settings = kvbase::config::DEFAULTS();
    kv::json::Json& format = settings["format"];
    format["chunks"] = demo["structure"]["chunk_count"];
    format["words_min"] = demo["structure"]["word_band"]["min"];
    format["words_max"] = demo["structure"]["word_band"]["max"];
    format["script_parts"] = demo["structure"]["parts"].size();
    format["part_targets"] = kv::json::Json::array();
    for (const auto& part : demo["structure"]["parts"])
        format["part_targets"].push_back(part["target_words"]);
    format["spans_min"] = demo["subject"]["count"]["min"];
    format["spans_max"] = demo["subject"]["count"]["max"];
    format["zones_min"] = demo["footage"]["zones"]["count_min"];
    format["zones_max"] = demo["footage"]["zones"]["count_max"];
    format["chapters"] = demo["structure"]["chapters"]["count"];
    wg::Shape shape = wg::resolve_shape(nullptr, &settings);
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
