// The demo's canned tables reply carries the footage rules our planner makes for the demo episode's own
// script: the build's refresh, run on the episode that samples/demo/paste_demo.sh writes, finds them unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "common/fs.h"
#include "common/json.h"
#include "common/proc.h"
#include "kvbase/autoplan.h"
#include "kvbase/config.h"
#include "kvbase/write_paste.h"

namespace fs = std::filesystem;
using kv::json::Json;

namespace {

// The whole file, or "" when it cannot be read (the expectations then fail on it).
std::string read_file(const fs::path& p) { return kv::fs::read_text(p).value_or(""); }

// The rules as tables.txt writes them: one key a line, each value on one line.
std::string reply_block(const Json& rules) {
    std::string out = "  \"footage_rules\": {\n";
    std::size_t i = 0;
    for (const auto& [k, v] : rules.items()) {
        out += "    " + kv::json::dumps(Json(k)) + ": " + kv::json::dumps(v);
        out += ++i < rules.size() ? ",\n" : "\n";
    }
    return out + "  },\n";
}

struct Scratch {
    fs::path root = fs::temp_directory_path() / ("kv_demo_rules_" + std::to_string(std::random_device{}()));
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

}  // namespace

TEST(DemoFootageRules, TheCannedTablesReplyHoldsThePlannersRulesForEpisodeOne) {
    const fs::path samples = fs::path(KV_SOURCE_DIR) / "samples" / "demo";
    const std::optional<Json> reply = kvbase::write_paste::first_json(read_file(samples / "tables.txt"));
    ASSERT_TRUE(reply && reply->contains("footage_rules")) << "samples/demo/tables.txt";
    const Json canned = (*reply)["footage_rules"];

    // The demo's own write step: the episode, its brief and its plan script as the buyer's pastes leave them.
    Scratch tmp;
    kv::proc::Options o;
    o.env_changes = {{"KV_BUILD_DIR", KV_BINARY_DIR}, {"KV_DEMO_DIR", tmp.root.string()},
                     {"KV_DEMO_CONFIG", std::nullopt}, {"EPISODE_CONFIG", std::nullopt}};
    const kv::proc::Completed w =
        kv::proc::run({"bash", (samples / "paste_demo.sh").string()}, o, kv::proc::after(120));
    ASSERT_EQ(w.code, 0) << w.output;
    ASSERT_NE(w.output.find("accepted, with footage rules"), std::string::npos) << w.output;
    const fs::path ep = tmp.root / "episodes" / "Episode1";
    const fs::path rules = ep / "plan" / "footage_rules.json";
    ASSERT_TRUE(fs::exists(rules)) << w.output;
    EXPECT_EQ(Json::parse(read_file(rules)), canned) << "the writer keeps the pasted rules as they are";

    const kvbase::config::Config cfg = kvbase::config::load((tmp.root / "episode.config.json").string());
    const auto [written, note] = kvbase::autoplan::refresh_footage_rules(ep.string(), cfg, 1);
    ASSERT_TRUE(written) << note;
    EXPECT_EQ(note, "the footage rules are unchanged by the newer planner")
        << "samples/demo/tables.txt's \"footage_rules\" are not the rules the planner makes for the demo's "
           "episode 1, so the demo would show a chat's rules rather than the planner's. To regenerate, replace "
           "the \"footage_rules\" block of samples/demo/tables.txt with these lines (the planner's rules for "
           "its script):\n"
        << reply_block(Json::parse(read_file(rules)));
}
