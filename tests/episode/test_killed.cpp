// `episode voice` and `episode clips` on the demo episode with the stand-in speech engine and picture judge,
// killed outright (SIGKILL to the episode's process group) once the server the step needs answers and its
// recorder or downloader runs: soon after, nothing the run started runs (by its mark) and the port is free,
// while an engine started by hand beside it runs on, and so does one that already answered on the step's own
// port when the step began.
#include <signal.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/owned.h"
#include "common/proc.h"
#include "kvbase/demo_fixture.h"
#include "kvbase/steps_servers.h"
#include "support/wait.h"

namespace {

using namespace kvtest;

const fs::path STANDINS = fs::path(KV_BINARY_DIR) / "standins";

bool listening(int port) {
    return kvbase::steps::listening("127.0.0.1", port, 0.5);
}

// A stand-in server started here by hand, as a user would, outside any run.
kv::proc::Child by_hand(const std::string& program, int port) {
    kv::proc::Options o;
    o.output = kv::proc::Output::Null;
    kv::proc::Child c =
        kv::proc::Child::start({(STANDINS / program / program).string(), "--port", std::to_string(port)}, o);
    EXPECT_TRUE(kv_test::eventually([&] { return listening(port); })) << program;
    return c;
}

struct Case {
    std::string command;
    bool answering_before = false;  // a server started by hand already answers on the step's port
};

TEST(Killed, WhatAKilledStepStartedEndsWithItAndNothingElseDoes) {
    const Case cases[] = {{"voice", false}, {"clips", false}, {"voice", true}, {"clips", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + (c.answering_before ? " on a server already answering" : ""));
        Demo d;
        const int ports = free_ports(4);
        const int engine = ports, judge = ports + 1, beside = ports + 2, own_judge = ports + 3;
        Json settings = kv::json::load(d.config);
        settings["genre_dir"] = (fs::path(KV_SOURCE_DIR) / "genres").string();
        settings["voice"]["engine_launcher"] = (STANDINS / "speech-engine" / "launch_tts.sh").string();
        settings["voice"]["server_url"] = "http://127.0.0.1:" + std::to_string(engine);
        const std::string judge_launcher = (STANDINS / "picture-judge" / "launch_vision.sh").string();
        settings["vision"] = {{"launcher", judge_launcher},
                              {"server_url", "http://127.0.0.1:" + std::to_string(judge)}};
        write_file(d.config, settings.dump(2));
        write_file(d.ep / "brief.json", R"({"topic": "The Salt Marsh at Dusk"})");
        // The recorder and the downloader work until they are ended, once they have said they run; the
        // downloader starts a judge of its own first, as it does when it brings the judge back.
        const fs::path working = d.tmp.path / "working";
        const std::string works = "touch '" + working.string() + "'\nwhile :; do sleep 0.1; done\n";
        write_script(d.templates / "voicetake", works);
        write_script(d.templates / "stockreel",
                     "'" + judge_launcher + "' " + std::to_string(own_judge) + "\n" + works);
        const std::map<std::string, std::optional<std::string>> env = {
            {"PEXELS_API_KEY", "standin-pexels-key-0123456789"},
            {"PIXABAY_API_KEY", "standin-pixabay-key-0123456789"},
            {"EPISODE_CREDENTIALS", (d.tmp.path / "none.json").string()},
            {"HOME", (d.tmp.path / "home").string()},
            {"EPISODE_VISION_SERVER", std::nullopt},
            {"EPISODE_VISION_LAUNCHER", std::nullopt},
            {"EPISODE_GPU_GATE", std::nullopt},
            {"KV_SPEECH_LOG", std::nullopt},
            {"KV_JUDGE_LOG", std::nullopt}};
        const auto built = d.episode({"build", "1"}, env);
        ASSERT_EQ(built.code, 0) << built.output;

        const int port = c.command == "voice" ? engine : judge;
        const std::string server = c.command == "voice" ? "speech-engine" : "picture-judge";
        kv::proc::Child other = by_hand("speech-engine", beside);
        std::optional<kv::proc::Child> before;
        if (c.answering_before) before = by_hand(server, port);

        kv::proc::Options o;
        o.env_changes = env;
        o.env_changes["EPISODE_ENGINES"] = std::nullopt;
        o.env_changes["EPISODE_CONFIG"] = std::nullopt;
        o.output = kv::proc::Output::Null;
        o.new_process_group = true;
        kv::proc::Child run = kv::proc::Child::start(
            {EPISODE_PROGRAM.string(), c.command, "1", "--config", d.config.string()}, o);
        // The run's mark, which everything it starts carries.
        const std::string mark =
            std::to_string(run.pid()) + "." + std::to_string(kv::proc::start_time(run.pid()));
        const auto marked = [&] { return kv::owned::marked(mark); };
        const pid_t pid = run.pid();
        const bool clips = c.command == "clips";
        ASSERT_TRUE(kv_test::eventually(
            [&] { return fs::exists(working) && listening(port) && (!clips || listening(own_judge)); }));
        ASSERT_FALSE(marked().empty());
        ::kill(-pid, SIGKILL);
        EXPECT_EQ(run.wait_for(kv::proc::after(kv_test::WAIT_CEILING)).value_or(0), -SIGKILL);

        EXPECT_TRUE(kv_test::eventually([&] { return marked().empty(); }))
            << marked().size() << " process(es) of the run still run";
        if (c.answering_before) {
            EXPECT_TRUE(listening(port)) << "the server that answered before the step is left alone";
            EXPECT_FALSE(before->poll().has_value());
        } else {
            EXPECT_TRUE(kv_test::eventually([&] { return !listening(port); })) << "the step's port is free";
        }
        if (clips) {
            EXPECT_TRUE(kv_test::eventually([&] { return !listening(own_judge); }))
                << "the downloader's judge";
        }
        EXPECT_TRUE(listening(beside)) << "the engine started by hand runs on";
        EXPECT_FALSE(other.poll().has_value());
        for (pid_t p : marked()) ::kill(p, SIGKILL);
    }
}

}  // namespace
