// The voice step on the demo episode with the real shard recorder: two stand-in engines started through the
// launcher record the two halves side by side, and the recorder after them finds every chunk current, records
// none and checks them all.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/http.h"
#include "kvbase/demo_fixture.h"
#include "kvbase/state.h"
#include "kvbase/steps_servers.h"
#include "support/ports.h"
#include "support/temp_dir.h"
#include "toolkit/common/takes.h"
#include "toolkit/submend/diagnosis.h"

namespace {

using namespace kvtest;
using ::testing::HasSubstr;

// Asks whatever listens on the port to stop, so no engine outlives the test.
struct EnginesGone {
    int base;
    ~EnginesGone() {
        kv::http::Options o;
        o.connect_timeout = std::chrono::milliseconds(500);
        o.total_timeout = std::chrono::milliseconds(2000);
        for (int p = base; p < base + 2; ++p)
            kv::http::post_json("http://127.0.0.1:" + std::to_string(p) + "/shutdown", "{}", o);
    }
};

// Every log the run left (the shards' and the recorder's), to say why a chunk was asked again.
std::string voice_logs(const fs::path& ep) {
    std::string out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(kvbase::state::log_dir(ep.string()), ec))
        out += "\n--- " + e.path().filename().string() + "\n" + kv_test::slurp(e.path());
    return out;
}

TEST(VoiceStepWithShards, TwoEnginesRecordTheHalvesAndTheRecorderFindsEveryChunkCurrent) {
    Demo d;
    const int base = kv_test::claim_ports(2);
    EnginesGone gone{base};
    fs::remove(d.templates / "splitvoice");
    fs::copy_file(KV_SPLITVOICE, d.templates / "splitvoice");
    fs::remove(d.templates / "voicetake");
    fs::copy_file(KV_VOICETAKE, d.templates / "voicetake");
    Json settings = kv::json::load(d.config);
    settings["voice"]["server_url"] = "http://127.0.0.1:" + std::to_string(base) + "/";
    settings["voice"]["engine_launcher"] =
        std::string(KV_BINARY_DIR) + "/standins/speech-engine/launch_tts.sh";
    settings["transcribe"]["exe"] = std::string(KV_BINARY_DIR) + "/standins/transcriber/transcriber";
    write_file(d.config, settings.dump(2));
    const fs::path requests = d.tmp.path / "requests.jsonl";

    ASSERT_EQ(d.episode({"build", "1"}).code, 0);
    kv::proc::Options o;
    o.env_changes = {{"EPISODE_ENGINES", "2"},
                     {"EPISODE_CONFIG", std::nullopt},
                     {"EPISODE_VOICE_PARAMS", std::nullopt},
                     {"KV_SPEECH_REQUESTS", requests.string()},
                     {"KV_STANDIN_REGISTRY", (d.tmp.path / "registry").string()},
                     {"KV_SPEECH_FAULTS", std::nullopt}};
    const auto r = kv::proc::run({EPISODE_PROGRAM.string(), "voice", "1", "--config", d.config.string()}, o,
                                 kv::proc::after(240));
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("running 2 speech engines"));
    EXPECT_THAT(r.output, HasSubstr("generation: 0 made, 12 already correct (skipped)."));

    const auto chunks = submend::split_chunks(*kv::fs::read_text(d.ep / "script.txt", {true, true, true}));
    ASSERT_EQ(chunks.size(), 12u);
    const fs::path out = d.ep / "output";
    EXPECT_EQ(kv_test::slurp(out / "SHARD_1-6.done"), "6 made, 0 skipped");
    EXPECT_EQ(kv_test::slurp(out / "SHARD_7-12.done"), "6 made, 0 skipped");
    for (std::size_t k = 1; k <= chunks.size(); ++k) {
        const fs::path take = out / fmt::format("{:02d}.wav", k);
        EXPECT_TRUE(toolkit::takes::wav_ok(take)) << take;
        EXPECT_EQ(toolkit::takes::read_sidecar(take), toolkit::takes::soften_for_tts(chunks[k - 1])) << take;
    }
    // Each chunk asked for once: the recorder after the shards found all twelve current.
    std::ifstream in(requests);
    std::set<std::string> asked;
    std::size_t lines = 0;
    for (std::string line; std::getline(in, line); ++lines)
        asked.insert(fs::path(Json::parse(line)["out_path"].get<std::string>()).filename().string());
    EXPECT_EQ(lines, 12u) << r.output << voice_logs(d.ep);
    EXPECT_EQ(asked.size(), 12u);
    // The engines this run started are closed.
    EXPECT_TRUE(eventually([&] {
        return !kvbase::steps::listening("127.0.0.1", base, 0.2) &&
               !kvbase::steps::listening("127.0.0.1", base + 1, 0.2);
    }));
}

}  // namespace
