// The card gate through the real front end, named only in the settings file: every step that asks for the
// card asks under this app's name, and the programs it starts learn the gate from their environment.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/proc.h"
#include "kvbase/film_fixture.h"
#include "kvbase/steps_servers.h"

namespace {

using namespace kvtest;
using kvbase::steps::listening;
using kvbase::steps::shutdown_engine;
using ::testing::HasSubstr;

// A verified episode 7 ready for its footage and its cut, with a downloader and a montager that print the
// gate they were handed, the stand-in picture judge behind its launcher, and a settings file that names the
// test scheduler.
struct GateEpisode : Film {
    fs::path gate_log = ws.path / "gate.log";
    fs::path settings_file = ws.path / "settings.json";
    int port = free_ports(1);
    EnvVar report{"KV_REPORT", FIRST};

    GateEpisode() {
        const std::string told = "gate=${EPISODE_GPU_GATE:-none} name=${EPISODE_GPU_NAME:-none}";
        write_script(ep / "stockreel", "echo \"downloader: " + told + "\"\n");
        fs::rename(ep / "montager", ep / "montager.real");
        write_script(ep / "montager", "echo \"montager: " + told +
                                          "\" >> \"$KV_RENDER_LOG\"\n"
                                          "exec \"$(dirname \"$0\")/montager.real\" \"$@\"\n");
        write_file(ep / "plan" / "reading.json", "{}");
        write_file(ws.path / "judge-faults.json", "{}");
        write_file(settings_file, Json{{"workspace", ws.path.string()},
                                       {"gpu_gate", KV_TEST_GATE_SO},
                                       {"voice", {{"reference", reference.string()}}},
                                       {"vision",
                                        {{"server_url", "http://127.0.0.1:" + std::to_string(port)},
                                         {"launcher", std::string(KV_JUDGE_LAUNCHER)}}}}
                                      .dump());
        write_file(ws.path / "gate-plan.json", R"({"acquire_say": "gantrel: the card is yours"})");
    }
    ~GateEpisode() {
        if (listening("127.0.0.1", port, 0.2)) shutdown_engine("127.0.0.1", port);
        eventually([&] { return !listening("127.0.0.1", port, 0.2); });
    }

    // Everything it printed, both streams.
    kv::proc::Completed episode(std::vector<std::string> args) {
        args.insert(args.begin(), KV_EPISODE);
        args.push_back("--config");
        args.push_back(settings_file.string());
        kv::proc::Options opts;
        opts.cwd = ws.path;
        opts.env_changes["HOME"] = ws.path.string();
        opts.env_changes["EPISODE_CONFIG"] = std::nullopt;
        opts.env_changes["EPISODE_GPU_GATE"] = std::nullopt;  // the settings file alone names the gate
        opts.env_changes["EPISODE_GPU_NAME"] = std::nullopt;
        opts.env_changes["KV_TEST_GATE_LOG"] = gate_log.string();
        opts.env_changes["KV_TEST_GATE_PLAN"] = (ws.path / "gate-plan.json").string();
        opts.env_changes["KV_JUDGE_FAULTS"] = (ws.path / "judge-faults.json").string();
        opts.env_changes["PEXELS_API_KEY"] = "abcdefghij0123456789ABCDEFGHIJ-key";
        opts.env_changes["PIXABAY_API_KEY"] = std::nullopt;
        opts.env_changes["EPISODE_CREDENTIALS"] = (ws.path / "no-credentials.json").string();
        return kv::proc::run(args, opts, kv::proc::after(120));
    }
    std::vector<Json> calls() const {
        std::vector<Json> out;
        std::ifstream in(gate_log);
        for (std::string line; std::getline(in, line);) {
            Json c = Json::parse(line);
            if (c["call"] == "acquire" || c["call"] == "release") out.push_back(c);
        }
        return out;
    }
};

// Where a call is in the log, from `from` on; the log's size when it is not there.
std::size_t find_call(const std::vector<Json>& calls, const std::string& call, const std::string& stage,
                      std::size_t from = 0) {
    for (std::size_t i = from; i < calls.size(); ++i) {
        const Json& c = calls[i];
        if (c["call"] != call) continue;
        if (call == "acquire" && c["stage"] != stage) continue;
        if (call == "release" && !stage.empty() && !(c["claim"].is_object() && c["claim"]["stage"] == stage))
            continue;
        return i;
    }
    return calls.size();
}

TEST(EpisodeGate, TheFootageAndTheCutAskForTheCardAndHandItOnToTheirPrograms) {
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"clips", "7"}, std::vector<std::string>{"run", "7", "--from", "clips"}}) {
        GateEpisode e;
        SCOPED_TRACE(command[0]);
        const kv::proc::Completed r = e.episode(command);
        ASSERT_EQ(r.code, 0) << r.output;
        // The card was this app's before the judge was started, and the downloader was told the gate.
        const auto granted = r.output.find("  gantrel: the card is yours\n");
        const auto started = r.output.find("  starting the picture judge on port " + std::to_string(e.port));
        ASSERT_NE(granted, std::string::npos) << r.output;
        EXPECT_LT(granted, started) << r.output;
        const std::string told = std::string("gate=") + KV_TEST_GATE_SO + " name=korvane\n";
        EXPECT_THAT(r.output, HasSubstr("downloader: " + told));

        const std::vector<Json> c = e.calls();
        ASSERT_GE(c.size(), 4u) << r.output;
        EXPECT_EQ(c[0]["call"], "acquire");
        EXPECT_EQ(c[0]["name"], "korvane");
        EXPECT_EQ(c[0]["stage"], "the picture judge");
        EXPECT_EQ(c[0]["hard"], true);
        // Handed on: the start cover for the downloader, then the hard claim back.
        EXPECT_EQ(c[1]["call"], "acquire");
        EXPECT_EQ(c[1]["stage"], "footage");
        EXPECT_EQ(c[1]["timeout"], 0.0);
        EXPECT_EQ(c[2]["call"], "release");
        EXPECT_EQ(c[2]["claim"]["stage"], "the picture judge");
        // Every claim of this app goes once the judge is closed.
        const std::size_t all_back = find_call(c, "release", "", 3);
        ASSERT_LT(all_back, c.size());
        EXPECT_TRUE(c[all_back]["claim"].is_null());

        if (command[0] == "run") {
            // The cut: held for the film, handed on to the montager, given back.
            const std::size_t film = find_call(c, "acquire", "film", all_back);
            ASSERT_LT(film, c.size()) << r.output;
            EXPECT_EQ(c[film]["hard"], true);
            EXPECT_EQ(c[film + 1]["stage"], "film");
            EXPECT_EQ(c[film + 1]["timeout"], 0.0);
            EXPECT_LT(find_call(c, "release", "film", film), c.size());
            EXPECT_TRUE(c.back()["claim"].is_null());
            EXPECT_THAT(e.ran(), HasSubstr("montager: " + told));
        } else {
            EXPECT_EQ(c.back(), c[all_back]);
        }
        EXPECT_TRUE(eventually([&] { return !listening("127.0.0.1", e.port, 0.2); }));
    }
}

}  // namespace
