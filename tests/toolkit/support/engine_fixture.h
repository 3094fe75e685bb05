#pragma once
// A stand-in speech engine for one toolkit test: its fault plan, its request log and its registry in a
// folder of the test's own, stopped when the test ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standins/standin_helpers.h"
#include "support/wait.h"

namespace toolkit_test {

using namespace standin_test;

// A three-chunk script the recorder's tools are run over: sentences the stand-ins speak and hear back.
inline const std::vector<std::string> RIVER_CHUNKS = {
    "The river runs cold in spring. Herons wait at the edge, quite still.",
    "Winter comes early to the hills. Snow covers every path. Nobody travels until March.",
    "The lake freezes from the shore inward. Fish sleep beneath the ice.",
};

class EngineTest : public ::testing::Test {
  protected:
    TempDir dir_{"toolkit"};

    // The engine on `port` (a free one when 0), answering as `plan` says and logging every request body.
    std::unique_ptr<Server> engine(const Json& plan = Json::object(), int port = 0) {
        set_plan(plan);
        const std::string on = std::to_string(port ? port : free_port());
        const std::vector<std::string> argv{program("speech-engine/speech-engine"), "--port", on, "--faults",
                                            file("faults.json"), "--registry", file("registry")};
        auto s = std::make_unique<Server>(argv, std::stoi(on),
                                          std::map<std::string, std::optional<std::string>>{
                                              {"KV_SPEECH_REQUESTS", file("requests.jsonl")}});
        EXPECT_TRUE(s->wait_up());
        return s;
    }
    std::string file(const char* name) const { return (dir_.path / name).string(); }
    // One take of `text` spoken by the engine into `raw`, then trimmed into `take` as the recorder trims it.
    static void speak(const Server& engine, const std::string& text, const fs::path& raw, const fs::path& take) {
        static const char* TRIM =
            "silenceremove=stop_periods=-1:stop_duration=0.45:stop_threshold=-50dB:detection=peak,apad=pad_dur=0.4";
        const Json ask = {{"text", text},           {"voice_reference", "narrator.wav"}, {"out_path", raw.string()},
                          {"lang", "EN"},           {"use_random", false},               {"temperature", 0.8}};
        const auto r = kv::http::post_json(engine.url("/synthesize"), ask.dump(), quick());
        ASSERT_EQ(r.status, 200) << r.body;
        const auto done = kv::proc::run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", raw.string(),
                                         "-af", TRIM, take.string()},
                                        {}, kv::proc::after(kv_test::WAIT_CEILING));
        ASSERT_EQ(done.code, 0) << done.output;
        fs::remove(raw);
    }
    void set_plan(const Json& plan) { write_file(file("faults.json"), plan.dump()); }
    std::vector<std::string> requests() const {
        std::ifstream in(file("requests.jsonl"));
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
};

}  // namespace toolkit_test
