#include "toolkit/voicetake/engine.h"

#include <stdlib.h>

#include "common/clock.h"
#include "common/fs.h"
#include "common/owned.h"
#include "support/capture.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/support/engine_fixture.h"
#include "toolkit/voicetake/settings.h"

using namespace toolkit_test;
using namespace voicetake;

namespace {

// Gives each test an episode folder of its own, short timings, a working launcher and an empty
// list of started engines.
class Engines : public EngineTest {
  protected:
    void SetUp() override {
        engine_times() = {1.0, 0.05, 5.0, 0.05, 0.5, 0.1, 2.0, 5.0};
        Settings s;
        s.EP_DIR = dir_.path;
        // The placeholder stays in the settings as text, so one launcher can serve several ports.
        s.LAUNCHER = {program("speech-engine/launch_tts.sh"), "{port}"};
        set_settings(s);
        // A port left by an earlier test would otherwise be closed here as if this test had
        // started it.
        _STARTED().clear();
        // Drops clean-up work registered earlier, so that a later `run()` acts on this test's
        // engines alone.
        toolkit::cleanup::_reset();
        ::setenv("KV_STANDIN_REGISTRY", (dir_.path / "registry").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("KV_STANDIN_REGISTRY");
        // Tests also fill this list by hand, so it is emptied even where no engine was started.
        _STARTED().clear();
        toolkit::cleanup::_reset();
        ::unsetenv("EPISODE_STEP_ASIDE");
    }
};

}  // namespace

TEST(EnginePort, FromTheAddress) {
    const std::pair<const char*, int> cases[] = {
        {"http://127.0.0.1:7861/", 7861}, {"http://localhost/", 7860}, {"", 7860},
        {"127.0.0.1:7862", 7862},         {"http://host/a:99", 99},    {"http://h:7863/x:99", 7863},
    };
    for (const auto& [url, port] : cases) EXPECT_EQ(engine_port(url), port) << url;
    // Loopback is the whole 127.x.x.x range and the IPv6 address ::1, not just 127.0.0.1.
    for (const char* url : {"http://127.0.0.1:7860", "http://localhost:7860", "http://127.3.2.1", "http://[::1]:7860"})
        EXPECT_TRUE(is_loopback(url)) << url;
    // The last address starts like a loopback one but is a host name that could lead anywhere, so
    // comparing the beginning is not enough.
    for (const char* url : {"http://10.0.0.5:7860", "http://engine.example:7860", "http://127.0.0.1.example"})
        EXPECT_FALSE(is_loopback(url)) << url;
}

TEST_F(Engines, StartedThroughTheLauncherAndClosedLastFirst) {
    const int a = free_port(), b = free_port();
    Detached first(program("speech-engine/speech-engine"), a), second(program("speech-engine/speech-engine"), b);
    const std::string url_a = "http://127.0.0.1:" + std::to_string(a), url_b = "http://127.0.0.1:" + std::to_string(b);
    kv_test::CapturedStdout captured;
    ASSERT_TRUE(start_engine_for_repairs(url_a));
    // The trailing slash must not change which port is started and recorded.
    ASSERT_TRUE(start_engine_for_repairs(url_b + "/"));
    EXPECT_TRUE(wait_for_server(url_a, 0.5));
    EXPECT_TRUE(wait_for_server(url_b, 0.5));
    // The order of the starts is kept, since closing works from the end of this list.
    EXPECT_EQ(_STARTED(), (std::vector<int>{a, b}));
    // Each start is in the episode's record of what runs started, before anything waits on it.
    const fs::path record = dir_.path / ".korvane" / "owned" / (kv::owned::token() + ".json");
    // A record that is absent reads as empty text, so the searches below fail with a message
    // instead of the test stopping on an empty optional.
    const std::string recorded = kv::fs::read_text(record).value_or("");
    for (int port : {a, b}) EXPECT_NE(recorded.find("\"port\": " + std::to_string(port)), std::string::npos) << recorded;
    // Takes one engine per call: b, started last, goes first, and a must still be listening
    // afterwards.
    EXPECT_TRUE(close_engine_for_repairs());
    EXPECT_TRUE(eventually([&] { return !listening(b); }));
    EXPECT_TRUE(listening(a));
    // The exit clean-up closes what is left, one close per start.
    toolkit::cleanup::run();
    // The clean-up has emptied the list, so there is nothing more to close, and the record of
    // owned engines is gone with the last of them.
    EXPECT_FALSE(close_engine_for_repairs());
    EXPECT_FALSE(fs::exists(record));
    const std::string out = captured.take();
    EXPECT_NE(out.find("  starting a speech engine on port " + std::to_string(a) +
                       " for the repairs - it takes a few minutes to load\n"),
              std::string::npos);
    EXPECT_NE(out.find("  the speech engine on port " + std::to_string(b) + " closed - the repairs are done with it\n"),
              std::string::npos);
    EXPECT_NE(out.find("  the speech engine on port " + std::to_string(a) + " closed"), std::string::npos);
    // Its output went to the launcher log of the episode.
    EXPECT_FALSE(fs::is_empty(dir_.path / ".korvane" / "logs"));
}

TEST_F(Engines, StartedFromEveryLauncherFormTheStepsHandOn) {
    // A launcher of the buyer's own that takes the port as "--port=N", "--port N" or "N" (words after it
    // ignored) and hands it to the stand-in's launcher; serve.py is run by python3 found on PATH.
    const fs::path launch = dir_.path / "launch.sh";
    // Each pass of the loop looks at one argument and shifts it away; "--port" shifts once more to
    // reach its value. The final `exec` replaces the shell, so no extra process stays between the
    // caller and the launcher.
    write_file(launch, "#!/bin/sh\nport=\nwhile [ $# -gt 0 ]; do\n  case \"$1\" in\n"
                               "    --port=*) port=\"${1#--port=}\" ;;\n    --port) shift; port=\"$1\" ;;\n"
                               "    --quiet) ;;\n    *) port=\"$1\" ;;\n  esac\n  shift\ndone\n"
                               "exec '" + program("speech-engine/launch_tts.sh") + "' \"$port\"\n");
    // The script is run directly by its path, which needs the execute permission.
    fs::permissions(launch, fs::perms::owner_all);
    const fs::path serve = dir_.path / "serve.py";
    // Finds launch.sh beside itself, whatever the working folder, and replaces the Python process
    // with it, handing on the arguments unchanged.
    write_file(serve, "import os, sys\nlaunch = os.path.join(os.path.dirname(os.path.abspath(__file__)), "
                              "'launch.sh')\nos.execv(launch, [launch] + sys.argv[1:])\n");
    // EPISODE_LAUNCHER as the voice step writes it for "launch.sh --port={port}", "launch.sh {port} --quiet"
    // and "python3 serve.py --port {port}" (run from the episode folder's own place here: paths in full).
    const std::string at = launch.string(), py = serve.string();
    // The first list spells out its type because the compiler can't deduce one from nested braces
    // alone.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{at, "--port={port}"}, {at, "{port}", "--quiet"}, {"python3", py, "--port", "{port}"}}) {
        // The words go out as JSON text and come back through `launcher_from`, so the settings
        // hold what a real hand-over would give.
        Json list = Json::array();
        for (const auto& w : words) list.push_back(w);
        Settings s = settings();
        s.LAUNCHER = launcher_from(list.dump());
        // ASSERT stops here, before a wrongly read command could be run.
        ASSERT_EQ(s.LAUNCHER, words);
        set_settings(s);
        // A new port for each form keeps an engine that is still closing from answering for the
        // next one.
        const int port = free_port();
        Detached engine(program("speech-engine/speech-engine"), port);
        const std::string url = "http://127.0.0.1:" + std::to_string(port);
        kv_test::CapturedStdout captured;
        ASSERT_TRUE(start_engine_for_repairs(url)) << list.dump();
        EXPECT_TRUE(wait_for_server(url, 0.5)) << list.dump();
        EXPECT_TRUE(close_engine_for_repairs()) << list.dump();
        // The port may stay open for a moment after the close is accepted, so it is polled, not
        // checked once.
        EXPECT_TRUE(eventually([&] { return !listening(port); })) << list.dump();
    }
}

TEST(EngineLauncher, ReadFromTheEnvironment) {
    // A JSON list is taken word for word and gets no port added. One word that is not a string,
    // such as the number 7860, or a blank program name empties the whole result, as does broken
    // JSON.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {R"(["/opt/tts/launch.sh", "--port={port}"])", {"/opt/tts/launch.sh", "--port={port}"}},
        {R"( ["python3", "serve.py", "--port", "{port}"] )", {"python3", "serve.py", "--port", "{port}"}},
        // A plain path, quoted or not, is given the port.
        {" \"/opt/my tts/launch_tts.sh\" ", {"/opt/my tts/launch_tts.sh", "{port}"}},
        {"/opt/tts/launch_tts.sh", {"/opt/tts/launch_tts.sh", "{port}"}},
        {"", {}},
        {"[]", {}},
        {R"(["/opt/tts/launch.sh", 7860])", {}},
        {R"([" ", "{port}"])", {}},
        {"[not json", {}},
    };
    for (const auto& [text, words] : cases) EXPECT_EQ(launcher_from(text), words) << text;
    // The placeholder is replaced inside a word as well, so "x{port}y" becomes "x7861y". A path
    // with a space stays one word, as no shell splits it.
    EXPECT_EQ(launcher_for({"/a b/launch.sh", "--port={port}", "x{port}y"}, 7861),
              (std::vector<std::string>{"/a b/launch.sh", "--port=7861", "x7861y"}));
    // A bare name such as "sh" is looked up on PATH; an empty launcher counts as not there.
    EXPECT_TRUE(launcher_there({"sh", "{port}"}));
    EXPECT_FALSE(launcher_there({"no-such-program-here", "{port}"}));
    EXPECT_FALSE(launcher_there({"/no/such/launch.sh", "{port}"}));
    EXPECT_FALSE(launcher_there({}));
}

TEST_F(Engines, WhatIsNotStarted) {
    Settings s = settings();
    s.LAUNCHER = {dir_.path.string(), "{port}"};  // a folder
    set_settings(s);
    kv_test::CapturedStdout captured;
    EXPECT_FALSE(start_engine_for_repairs("http://127.0.0.1:7860"));
    s.LAUNCHER = {program("speech-engine/launch_tts.sh"), "{port}"};
    set_settings(s);
    // The launcher is valid again, so it is the address of another machine that causes the
    // refusal. Closing follows the same rule.
    EXPECT_FALSE(start_engine_for_repairs("http://10.1.2.3:7860"));
    EXPECT_FALSE(shutdown_engine_at("http://10.1.2.3:7860"));
    EXPECT_FALSE(close_engine_for_repairs());
    // Refusals are silent: neither the folder, the remote addresses nor the empty list prints a
    // line.
    EXPECT_EQ(captured.take(), "");
    EXPECT_TRUE(_STARTED().empty());
}

TEST_F(Engines, WaitingAndClosing) {
    const int port = free_port();
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    kv_test::CapturedStdout captured;
    // A limit of zero returns at once and prints nothing, which is why the text expected below
    // holds one message only.
    EXPECT_FALSE(wait_for_server(url, 0));
    // The limit is in minutes: 0.005 min is 0.3 s.
    EXPECT_FALSE(wait_for_server(url, 0.005));
    EXPECT_EQ(captured.take(), "  Waiting for the speech engine at " + url +
                                   " - it is being started, or start it with launch_tts.sh " +
                                   std::to_string(port) + " (waiting up to 0.005 min)...\n");
    EXPECT_FALSE(shutdown_engine_at(url));
    // A 204 is no accepted close; the port leaves the list all the same.
    auto s = engine({{"shutdown", "204"}}, port);
    // Puts the port in by hand, so the engine counts as started without going through the
    // launcher.
    _STARTED() = {port};
    kv_test::CapturedStdout closing;
    EXPECT_FALSE(close_engine_for_repairs());
    EXPECT_EQ(closing.take(),
              "  the speech engine on port " + std::to_string(port) + " did not answer the close\n");
    EXPECT_TRUE(_STARTED().empty());
    // The port must be free before the next engine is set up on it.
    s->stop();
    // Accepted and gone: true once the port is quiet, and the port leaves the list.
    auto t = engine({}, port);
    // Listed twice to show that one close removes one entry, leaving {port}.
    _STARTED() = {port, port};
    EXPECT_TRUE(server_answers(url));
    EXPECT_TRUE(shutdown_engine_at(url));
    EXPECT_FALSE(listening(port));
    EXPECT_EQ(_STARTED(), std::vector<int>{port});
    // Accepted but staying up: true after the quiet wait and the settle pause.
    auto u = engine({{"shutdown", "stay"}}, free_port());
    // The monotonic clock is not moved by changes to the system time, so the measured wait holds.
    const double start = kv::clock::monotonic();
    EXPECT_TRUE(shutdown_engine_at(u->url()));
    EXPECT_GE(kv::clock::monotonic() - start, 0.6);
    set_plan(Json::object());
}

TEST_F(Engines, TheCardDecidesTheStepAside) {
    // Copied into a string because the pointer from `getenv` may no longer be valid once PATH is
    // set again.
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", (std::string(KV_BINARY_DIR) + "/standins/nvidia-smi:" + path).c_str(), 1);
    ::setenv("KV_FAKE_GPU_MIB", "8192,24576", 1);
    // The figures are in MiB: 8192 / 1024 gives 8.0.
    EXPECT_EQ(card_gib(), 8.0);
    // EPISODE_STEP_ASIDE is not set yet, so the size of the card decides.
    EXPECT_TRUE(step_aside_wanted());
    for (const char* v : {" YES ", "on", "1", "True"}) {
        ::setenv("EPISODE_STEP_ASIDE", v, 1);
        EXPECT_TRUE(step_aside_wanted()) << v;
    }
    ::setenv("EPISODE_STEP_ASIDE", "Off", 1);
    // A plain "off" in any mix of case wins over the 8 GiB card, which by itself would ask for the
    // step aside.
    EXPECT_FALSE(step_aside_wanted());
    ::setenv("EPISODE_STEP_ASIDE", "2", 1);
    ::setenv("KV_FAKE_GPU_MIB", "12288", 1);
    EXPECT_FALSE(step_aside_wanted());  // exactly 12 GiB
    ::setenv("KV_FAKE_GPU_OUTPUT", "[N/A]", 1);
    // Output that is not a number gives 0.0, the same as having no nvidia-smi to run.
    EXPECT_EQ(card_gib(), 0.0);
    ::unsetenv("KV_FAKE_GPU_OUTPUT");
    ::unsetenv("KV_FAKE_GPU_MIB");
    ::setenv("PATH", "/nonexistent", 1);
    EXPECT_EQ(card_gib(), 0.0);
    // A size of 0.0 means unknown, not a very small card, so it must not lead to a step aside.
    EXPECT_FALSE(step_aside_wanted());
    ::setenv("PATH", path.c_str(), 1);
}
