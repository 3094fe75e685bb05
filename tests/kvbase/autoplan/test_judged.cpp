// The demo's whole script read by the stand-in picture judge (started through its launcher, as the clips step
// starts it) and planned from that reading: the tables the gates accept, led by what the judge saw.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "kvbase/autoplan.h"
#include "kvbase/genre_profile.h"
#include "kvbase/reading.h"
#include "kvbase/step_fixture.h"
#include "kvbase/steps_servers.h"
#include "kvbase/write_gates.h"

namespace {

using namespace kvtest;
namespace G = kvbase::write_gates;
using kvbase::steps::listening;

std::vector<std::string> demo_script() {
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/samples/demo/script.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    return G::parse_chunks(ss.str()).bodies;
}

}  // namespace

TEST(AutoplanJudged, TheDemoScriptPlansFromTheJudgesReading) {
    TempDir ws;
    const int port = kv_test::claim_ports(1);
    EnvVar faults{"KV_JUDGE_FAULTS", (ws.path / "judge-faults.json").string()};
    write_file(ws.path / "judge-faults.json", "{}");
    const std::vector<std::string> bodies = demo_script();
    ASSERT_EQ(bodies.size(), 12U);
    std::optional<kvbase::reading::Json> reading;
    {
        auto ctx = context(ws.path, {{"vision.server_url", "http://127.0.0.1:" + std::to_string(port)},
                                     {"vision.launcher", std::string(KV_JUDGE_LAUNCHER)}});
        reading = kvbase::reading::read_for_plan(ctx, "The Salt Marsh at Dusk", bodies);
    }
    if (listening("127.0.0.1", port, 0.2)) kvbase::steps::shutdown_engine("127.0.0.1", port);
    EXPECT_TRUE(eventually([&] { return !listening("127.0.0.1", port, 0.2); }));
    ASSERT_TRUE(reading.has_value());
    ASSERT_FALSE((*reading)["place"].get<std::string>().empty());

    auto profile = kvbase::genre_profile::load("demo_short", {std::string(KV_SOURCE_DIR) + "/genres"});
    G::Shape s = G::resolve_shape(&profile, nullptr);
    s.rescale(static_cast<long long>(bodies.size()));
    const kvbase::autoplan::Json t =
        kvbase::autoplan::build_tables(bodies, s, "The Salt Marsh at Dusk", 2, 171.0, &*reading);
    for (const G::GateResult& r :
         {G::gate_anchor_gap(t["spans"], s), G::gate_montage_data(t["spans"], t["zones"], t["chapters"], s),
          G::gate_montage_preflight(bodies, t["spans"], s), G::gate_kit(t["kit"], s)})
        EXPECT_TRUE(r.ok) << r.name << ": " << r.message << " " << r.detail;
    // The reading led: its phrases gave the cards passage searches and its sentences their searches.
    bool passages = false, sentences = false;
    for (const auto& span : t["spans"]) {
        passages = passages || !span["passages"].empty();
        sentences = sentences || !span["sentences"].empty();
    }
    EXPECT_TRUE(passages) << t["spans"].dump(1);
    EXPECT_TRUE(sentences);
    EXPECT_EQ(
        t.dump(),
        kvbase::autoplan::build_tables(bodies, s, "The Salt Marsh at Dusk", 2, 171.0, &*reading).dump());
}
