// The local servers' toolbox: addresses, the probe, the command split, the detached start, the request to
// leave, the engine count and launch commands, where the picture judge runs and waiting for it to load.
#include <gtest/gtest.h>

#include <atomic>

#include "common/fs.h"
#include "common/http_server.h"
#include "common/proc.h"
#include "kvbase/errors.h"
#include "kvbase/step_fixture.h"
#include "kvbase/steps.h"
#include "kvbase/steps_servers.h"
#include "support/wait.h"

namespace {

using namespace kvtest;
using namespace kvbase::steps;
using kvbase::errors::KVError;

TEST(Servers, PortAndHostOfAnAddress) {
    // 0, 99999 and "ab" are not usable ports: each falls back to 7860 and none of them throws. The
    // colons inside a bracketed IPv6 host are not taken for the one before the port.
    const std::pair<std::string, int> ports[] = {
        {"", 7860},
        {"http://127.0.0.1:7870/", 7870},
        {"http://127.0.0.1/", 7860},
        {"http://127.0.0.1:0/", 7860},
        {"http://127.0.0.1:99999/", 7860},
        {"http://127.0.0.1:ab/", 7860},
        {"127.0.0.1:7861", 7860},
        {"localhost:7861", 7860},
        {"http://[::1]:7865/x", 7865},
        {"//host:7866", 7866},
    };
    for (const auto& [url, port] : ports) EXPECT_EQ(_port_of(url), port) << url;
    EXPECT_EQ(_port_of("http://x/", 7870), 7870);
    EXPECT_EQ(_host_of(""), "127.0.0.1");
    // The user name before "@" is dropped and the host is put in lower case.
    EXPECT_EQ(_host_of("http://User@LOCALHOST:7860/"), "localhost");
    EXPECT_EQ(_host_of("http://[::1]:7860/"), "::1");
    EXPECT_EQ(_host_of("127.0.0.1:7860", "d"), "d");
}

// Words part at blanks, tabs and line breaks. A double quote groups only at the start of a word,
// and its closing quote ends the word, so "x"y gives x and y; inside a word it is an ordinary
// character, as in a"b. Single quotes group too but stay in the word, and backslashes are kept so
// that Windows paths survive.
TEST(Servers, CommandSplit) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {R"(C:\Episodes\launch.bat 7860)", {R"(C:\Episodes\launch.bat)", "7860"}},
        {"\"/opt/my tools/launch.sh\" 7860", {"/opt/my tools/launch.sh", "7860"}},
        {"'/opt/my tools/launch.sh' 7860", {"'/opt/my tools/launch.sh'", "7860"}},
        {"a\"b c", {"a\"b", "c"}},
        {"\"x\"y", {"x", "y"}},
        {"  \t\n ", {}},
        {"run --port={port}\t-v", {"run", "--port={port}", "-v"}},
    };
    for (const auto& [text, words] : cases) EXPECT_EQ(_split_command(text), words) << text;
    EXPECT_THROW(_split_command("\"/opt/launch.sh 7860"), UnclosedQuote);
}

TEST(Servers, LaunchCommands) {
    TempDir root;
    // The space in the folder name matters: a launcher path sent through the command split would
    // come back as two words.
    const fs::path spaced = root.path / "Program Files" / "Korvane";
    write_script(spaced / "launch_tts.sh", "exit 0\n");
    write_script(spaced / "launch_vision.sh", "exit 0\n");
    auto cfg = settings(root.path, Json{{"install_root", spaced.string()}});
    // The installed launcher keeps its spaces.
    EXPECT_EQ(launcher_argv(cfg, 7861),
              (std::vector<std::string>{(spaced / "launch_tts.sh").string(), "7861"}));
    EXPECT_EQ(judge_argv(cfg, "cpu"),
              (std::vector<std::string>{(spaced / "launch_vision.sh").string(), "7870", "cpu"}));
    EXPECT_EQ(judge_argv(cfg, ""),
              (std::vector<std::string>{(spaced / "launch_vision.sh").string(), "7870"}));

    // "{port}" is replaced wherever it stands, even inside a word, and the words after it keep
    // their place. Only a command without it, like the plain "engine" below, gets the port added
    // at the end.
    cfg.set("voice.engine_launcher", "engine --port={port} --log x");
    EXPECT_EQ(launcher_argv(cfg, 7862), (std::vector<std::string>{"engine", "--port=7862", "--log", "x"}));
    cfg.set("voice.engine_launcher", "engine {port} --quiet");
    EXPECT_EQ(launcher_argv(cfg, 7862), (std::vector<std::string>{"engine", "7862", "--quiet"}));
    cfg.set("voice.engine_launcher", "engine");
    EXPECT_EQ(launcher_argv(cfg, 7862), (std::vector<std::string>{"engine", "7862"}));

    // A typo in a setting is the buyer's to fix, and the message says which setting.
    cfg.set("voice.engine_launcher", "\"/opt/engine 7860");
    try {
        launcher_argv(cfg, 7860);
        FAIL();
    } catch (const KVError& e) {
        EXPECT_STREQ(e.what(), "the setting voice.engine_launcher cannot be read as a command");
        EXPECT_NE(e.fix().find("voice.engine_launcher"), std::string::npos);
    }
    cfg.set("vision.launcher", "'unclosed");
    EXPECT_THROW(judge_argv(cfg), KVError);

    // A launcher path with no file behind it gives an empty command, not an exception, so a caller
    // must check for that before starting anything.
    cfg.set("vision.launcher", (root.path / "nothing.sh").string());
    EXPECT_TRUE(judge_argv(cfg).empty());
    // The install root still holds launch_vision.sh, so it is the empty address that makes
    // judge_set_up answer false.
    cfg.set("vision.server_url", "");
    cfg.set("vision.launcher", "");
    EXPECT_FALSE(judge_set_up(cfg));  // no judge on this machine, launcher or not
}

// A count is taken from the setting as a number or as digits in text. 0 and 5 are out of range,
// and 2.0, true and "two" are not counts; each of these gives nullopt, which leaves the choice to
// the card.
TEST(Servers, EngineCount) {
    TempDir ws;
    const std::pair<Json, std::optional<int>> cases[] = {
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {"auto", std::nullopt},
        {" AUTO ", std::nullopt},
        {3, 3},
        {"3", 3},
        {0, std::nullopt},
        {5, std::nullopt},
        {2.0, std::nullopt},
        {"two", std::nullopt},
        {true, std::nullopt},
    };
    for (const auto& [value, want] : cases) {
        EXPECT_EQ(config_engines(settings(ws.path, Json{{"voice.engines", value}})), want) << value.dump();
    }

    // A faked 32 GB card: the ladder gives two engines; a person's choice wins, the environment first.
    EnvVar path("PATH", std::string(KV_FAKE_SMI_DIR) + ":" + std::getenv("PATH"));
    // The fake tool stands first on PATH and reports this many MiB: 32563 / 1024 is 31.8 GiB, the
    // value checked below.
    EnvVar mib("KV_FAKE_GPU_MIB", "32563");
    EnvVar engines("EPISODE_ENGINES", std::nullopt);
    auto ctx = context(ws.path);
    Decision d = engine_decision(ctx);
    EXPECT_EQ(d.engines, 2);
    EXPECT_EQ(d.source, "detected");
    EXPECT_EQ(d.why, "");
    EXPECT_NEAR(*d.probe.gib(), 31.8, 0.01);

    auto forced = context(ws.path, Json{{"voice.engines", 3}});
    d = engine_decision(forced);
    EXPECT_EQ(std::tie(d.engines, d.source, d.why),
              std::make_tuple(3, std::string("forced"), std::string("voice.engines in the config")));
    {
        EnvVar two("EPISODE_ENGINES", "2");
        d = engine_decision(forced);
        EXPECT_EQ(std::tie(d.engines, d.why),
                  std::make_tuple(2, std::string("the EPISODE_ENGINES environment variable")));
    }
    auto four = context(ws.path, Json{{"voice.engines", 4}});
    // The probe is empty here: a configured 4 needs no reading of the card.
    EXPECT_EQ(decide_for(four, kvbase::vram::Probe{}), 4);
    // No setting here, so the memory decides: 49152 MiB is 48 GiB and gives three engines, where
    // 31.8 GiB gave two.
    EXPECT_EQ(decide_for(ctx, kvbase::vram::Probe{true, {{"big", 49152}}, ""}), 3);

    // From here the fake tool fails. With no size to go by, the decision drops to one engine, its
    // source is "unknown" and the tool's own message is kept in the reason.
    EnvVar fail("KV_FAKE_GPU_FAIL", "NVIDIA-SMI has failed");
    d = engine_decision(ctx);
    EXPECT_EQ(std::tie(d.engines, d.source), std::make_tuple(1, std::string("unknown")));
    EXPECT_EQ(d.probe.reason, "the graphics driver returned an error: NVIDIA-SMI has failed");
}

TEST(Servers, ProbeAndShutdown) {
    kv::http::LoopbackServer server;
    std::atomic<int> status{200};
    server.server().Post("/shutdown", [&](const httplib::Request& req, httplib::Response& res) {
        res.status = status;
        // A wrong body or content type turns the answer into 400, so the shutdown that succeeds
        // below also proves what shutdown_engine sends.
        if (req.body != "{}" || req.get_header_value("Content-Type") != "application/json") res.status = 400;
    });
    server.server().Post("/slow", [](const httplib::Request&, httplib::Response&) {});
    server.start();
    EXPECT_TRUE(listening("127.0.0.1", server.port()));
    EXPECT_TRUE(shutdown_engine("127.0.0.1", server.port()));
    for (int s : {204, 404}) {
        status = s;
        EXPECT_FALSE(shutdown_engine("127.0.0.1", server.port())) << s;
    }
    const int closed = free_ports(1);
    EXPECT_FALSE(listening("127.0.0.1", closed, 0.5));
    EXPECT_FALSE(shutdown_engine("127.0.0.1", closed));
    EXPECT_FALSE(listening("no-such-host.invalid", 80, 0.5));
}

TEST(Servers, ShutdownGivesUpOnASilentServer) {
    // Silent until the test ends (ten minutes at most), so a slow machine never sees an answer arrive after all.
    std::atomic<bool> done{false};
    // Declared after the flag, so the server is destroyed first and the flag its handler reads
    // outlives it.
    kv::http::LoopbackServer server;
    server.server().Post("/shutdown", [&](const httplib::Request&, httplib::Response&) {
        for (int i = 0; i < 60000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    server.start();
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(shutdown_engine("127.0.0.1", server.port(), 0.3));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, kv_test::SOON);
    done = true;
}

TEST(Servers, JudgeReady) {
    kv::http::LoopbackServer server;
    // Modes 1 and 2 both answer 503; the JSON "error" field is what tells a judge that will never
    // load from one that is still loading.
    std::atomic<int> mode{0};
    server.server().Get("/health", [&](const httplib::Request&, httplib::Response& res) {
        if (mode == 0) {
            res.status = 200;
        } else if (mode == 1) {
            res.status = 503;
            res.set_content(R"({"error": "model file is damaged"})", "application/json");
        } else {
            res.status = 503;
            res.set_content("still loading", "text/plain");
        }
    });
    server.start();
    // With no time to wait the answer is false, even though the server would say 200.
    EXPECT_FALSE(judge_ready("127.0.0.1", server.port(), 0));
    EXPECT_TRUE(judge_ready("127.0.0.1", server.port(), 5));
    mode = 1;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(judge_ready("127.0.0.1", server.port(), kv_test::SLOW_SECONDS));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, kv_test::SOON) << "a damaged model is final at once";
    mode = 2;
    EXPECT_FALSE(judge_ready("127.0.0.1", server.port(), 1.2));
}

TEST(Servers, JudgePlacement) {
    TempDir ws;
    write_script(ws.path / "launch_vision.sh", "exit 0\n");
    Json base{{"vision.launcher", (ws.path / "launch_vision.sh").string()},
              {"vision.server_url", "http://127.0.0.1:" + std::to_string(free_ports(1)) + "/"}};
    EnvVar engines("EPISODE_ENGINES", std::nullopt);
    const kvbase::vram::Probe card32{true, {{"RTX 32", 32563}}, ""};
    const kvbase::vram::Probe card24{true, {{"RTX 24", 24576}}, ""};
    auto with = [&](const Json& value) {
        Json s = base;
        s["vision.beside_voice"] = value;
        return context(ws.path, s);
    };

    // The setting is trimmed and read in any letter case; "wait" and the text "false" both hold
    // the judge back. This card would have had room, so the setting alone decides.
    auto wait = judge_plan(with(" WAIT "), card24);
    EXPECT_FALSE(wait.alongside);
    EXPECT_EQ(wait.why, "waits for the voice this run: vision.beside_voice is \"wait\"");
    EXPECT_FALSE(judge_plan(with("false"), card24).alongside);
    EXPECT_TRUE(judge_plan(with(false), card24).alongside);  // JSON false is the room rule
    EXPECT_EQ(judge_plan(with("cpu"), card24).device, "cpu");
    // "always" keeps the judge on the card even where the room rule would move it to the
    // processor, as "auto" does for this same card below.
    EXPECT_EQ(judge_plan(with("always"), card32).device, "auto");

    // An unknown word is treated as the room rule. One engine needs 12 + 2 + 7 + 1 = 22 GiB, which
    // fits in 24, so there is no reason text and no voice_gib.
    auto fits = judge_plan(with("maybe"), card24);
    EXPECT_EQ(std::tie(fits.alongside, fits.device, fits.why),
              std::make_tuple(true, std::string("auto"), std::string()));
    EXPECT_FALSE(fits.voice_gib);
    // 31.8 GiB gives two engines, so the need is 2 x 12 + 2 + 7 + 1 = 34 GiB and the judge goes to
    // the processor.
    auto crowded = judge_plan(with("auto"), card32);
    EXPECT_EQ(crowded.device, "cpu");
    EXPECT_EQ(
        crowded.why,
        "runs beside the voice with the picture judge on the processor this run: a 32 GB card (31.8 GiB) has "
        "no "
        "room for the picture judge beside 2 speech engines (about 34 GiB needed: 12 an engine, 2 the "
        "transcriber, 7 the judge, 1 spare); the speech engine keeps the card (about 3 s a frame on the "
        "processor instead of half a second; vision.beside_voice = wait makes the footage wait for the voice "
        "instead)");
    auto unread =
        judge_plan(with("auto"), kvbase::vram::Probe{false, {}, "nvidia-smi is not on this machine"});
    EXPECT_NE(unread.why.find("the card's memory could not be read (nvidia-smi is not on this machine)"),
              std::string::npos);
    auto small = judge_plan(with("auto"), kvbase::vram::Probe{true, {{"RTX 16", 16384}}, ""});
    EXPECT_NE(small.why.find(
                  "a 16 GB card (16.0 GiB) has no room for the picture judge beside 1 speech engine (about "
                  "22 GiB needed"),
              std::string::npos)
        << small.why;

    // With a model folder that holds judge.json, the same 32 GB card no longer sends the judge to
    // the processor. The voice keeps 2 x 12 + 2 + 1 = 27 GiB, which is the 34 above less the
    // judge's 7.
    TempDir model;
    write_file(model.path / "judge.json", "{}");
    Json s = base;
    s["vision.model_dir"] = model.path.string();
    auto spread = judge_plan(context(ws.path, s), card32);
    EXPECT_EQ(spread.device, "auto");
    EXPECT_EQ(spread.voice_gib, 27.0);
    EXPECT_EQ(spread.why,
              "runs beside the voice with the picture judge on the card's free memory and the rest in RAM "
              "this run: "
              "the voice keeps 27 GiB of the card");

    // No judge on this machine: the default plan whatever the setting says.
    auto none = context(ws.path, Json{{"vision.server_url", ""}, {"vision.beside_voice", "wait"}});
    EXPECT_TRUE(judge_plan(none, card24).alongside);
}

TEST(Servers, DetachedStartAndCardLines) {
    TempDir ws;
    const int port = free_ports(1);
    const fs::path log = ws.path / "engine.log";
    EnvVar note("KV_FAKE_ENGINE_LOG", log.string());
    const fs::path ep = ws.path / "Episode7";
    fs::create_directories(ep);
    _spawn_detached({KV_FAKE_ENGINE, std::to_string(port)}, ep.string());
    // The log line and the shutdown below need a running engine, hence ASSERT. The port may open
    // some time after the start returns, so it is polled.
    ASSERT_TRUE(eventually([&] { return listening("127.0.0.1", port, 0.2); }));
    EXPECT_EQ(*kv::fs::read_text(log), "start " + std::to_string(port) + " no_pause=1\n");
    EXPECT_TRUE(shutdown_engine("127.0.0.1", port));
    EXPECT_TRUE(eventually([&] { return !listening("127.0.0.1", port, 0.2); }));
    EXPECT_THROW(_spawn_detached({(ws.path / "missing").string()}, ep.string()), kv::proc::StartError);

    // A quiet context gets an empty function, so a caller must test it before calling; the loud
    // one prints the line indented by two blanks.
    auto quiet = context(ws.path, Json::object(), 7, true);
    EXPECT_FALSE(_card_say(quiet));
    auto loud = context(ws.path, Json::object(), 7, false);
    testing::internal::CaptureStdout();
    _card_say(loud)("waiting for the card");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  waiting for the card\n");
}

}  // namespace

namespace {

int g_questions = 0;
std::optional<Json> counting_ask(const std::string&, const Json& prompts, const AskOptions&) {
    ++g_questions;
    return prompts;
}

TEST(JudgeAsker, PausePointsOnlyForAJudgeOnTheCard) {
    TempDir ws;
    auto ctx = context(ws.path);
    // card_asked is left at its default, so judge_asker has nothing to pause for and returns the
    // ask function unwrapped.
    JudgeKeeper plain;
    Asker same = judge_asker(plain, ctx, &counting_ask);
    // target() gives null when the std::function holds another type, such as a wrapping lambda.
    // ASSERT guards the dereference in the next line.
    ASSERT_NE(same.target<AskReadFn>(), nullptr);
    EXPECT_EQ(*same.target<AskReadFn>(), &counting_ask);  // the very same function

    const fs::path plan = ws.path / "gate-plan.json";
    // Looked at every pause point; a higher pipeline wants the card at the first look after the ask only.
    write_file(plan, R"({"config": {"look_s": 0}, "yield_sequence": [false, "a higher pipeline", false]})");
    EnvVar gate("EPISODE_GPU_GATE", KV_TEST_GATE_SO);
    EnvVar gplan("KV_TEST_GATE_PLAN", plan.string());
    EnvVar glog("KV_TEST_GATE_LOG", (ws.path / "gate.log").string());
    ASSERT_TRUE(kvbase::gpu_gate::acquire("clips", nullptr, true));

    std::vector<std::string> events;
    JudgeKeeper keeper;
    keeper.card_asked = true;
    // True tells the asker that the judge is gone and the card can be handed over; judge_up then
    // brings it back.
    keeper.judge_leaves = [&](Context&) {
        events.push_back("leaves");
        return true;
    };
    keeper.judge_up = [&](Context&, const kvbase::gpu_gate::Say&) { events.push_back("up"); };
    std::vector<std::string> said;
    Asker asker = judge_asker(
        keeper, ctx,
        [](const std::string& url, const Json& p, const AskOptions& o) { return counting_ask(url, p, o); },
        [&](const std::string& line) { said.push_back(line); });
    g_questions = 0;
    EXPECT_EQ(asker("http://127.0.0.1:7870/", Json{{"a", "q"}}, AskOptions{}), Json({{"a", "q"}}));
    EXPECT_EQ(events, (std::vector<std::string>{"leaves", "up"}));
    EXPECT_FALSE(said.empty());
    asker("http://127.0.0.1:7870/", Json::object(), AskOptions{});  // nobody higher waits now
    EXPECT_EQ(events.size(), 2u);
    // One question per call, so the pause neither dropped the first question nor sent it twice.
    EXPECT_EQ(g_questions, 2);
    EXPECT_TRUE(kvbase::gpu_gate::holding());

    // A judge that cannot be closed here keeps the card; the question goes out at once, and the next look
    // comes look_s later.
    write_file(plan, R"({"config": {"look_s": 60}, "yield": "a higher pipeline"})");
    keeper.judge_leaves = [&](Context&) {
        events.push_back("stays");
        return false;
    };
    Asker stays = judge_asker(keeper, ctx, &counting_ask);
    stays("u", Json::object(), AskOptions{});
    stays("u", Json::object(), AskOptions{});
    // Two calls but one "stays": the first look found a higher pipeline, and 60 seconds must pass
    // before the second.
    EXPECT_EQ(events, (std::vector<std::string>{"leaves", "up", "stays"}));
    // The gate is held for the process, not by the asker, so it must be given back before other
    // tests run.
    kvbase::gpu_gate::release();
    EXPECT_FALSE(kvbase::gpu_gate::holding());
}

}  // namespace
