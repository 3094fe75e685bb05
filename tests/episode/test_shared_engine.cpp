// Two `episode voice` runs on one stand-in speech engine: the first run starts it, the second finds it
// answering. Whichever way the first run ends (killed outright, or by itself) the second records every take
// and the engine ends when the second ends. A run killed after its watcher was killed leaves its engine only
// until the next run starts.
#include <signal.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/owned.h"
#include "common/proc.h"
#include "common/text.h"
#include "kvbase/demo_fixture.h"
#include "kvbase/steps_servers.h"
#include "support/wait.h"

namespace {

using namespace kvtest;

const fs::path STANDINS = fs::path(KV_BINARY_DIR) / "standins";
constexpr int TAKES = 6;

bool listening(int port) {
    return kvbase::steps::listening("127.0.0.1", port, 0.5);
}

// A recorder that makes its takes one by one on the engine at `port` (each tried for up to two minutes while the
// engine does not answer), each line of `log` one take made or failed. It stops after the first take until
// `go` is there; with `end` it ends there (exit 0) once `end` is there.
std::string recorder(int port, const fs::path& log, const fs::path& go, const std::optional<fs::path>& end) {
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/synthesize";
    std::string waits = "until [ -e '" + go.string() + "' ]";
    if (end) waits += " || [ -e '" + end->string() + "' ]";
    waits += "; do sleep 0.05; done\n";
    if (end) waits += "    [ -e '" + end->string() + "' ] && exit 0\n";
    return "take() {\n"
           "  tries=0\n"
           "  until curl -sf -o /dev/null -m 20 -X POST -H 'Content-Type: application/json' -d "
           "\"{\\\"text\\\": \\\"take $1 of the marsh\\\", \\\"out_path\\\": \\\"$PWD/take_$1.wav\\\"}\" " +
           url +
           "; do\n"
           "    tries=$((tries+1)); [ $tries -ge 1200 ] && return 1; sleep 0.1\n"
           "  done\n"
           "}\n"
           "i=0\n"
           "while [ $i -lt " +
           std::to_string(TAKES) +
           " ]; do\n"
           "  i=$((i+1))\n"
           "  if take $i; then echo \"take $i\" >> '" +
           log.string() + "'; else echo \"take $i failed\" >> '" + log.string() +
           "'; fi\n"
           "  if [ $i -eq 1 ]; then\n    " +
           waits +
           "  fi\n"
           "  sleep 0.2\n"
           "done\n";
}

std::vector<std::string> lines_of(const fs::path& p) {
    const auto text = kv::fs::read_text(p);
    return text ? kv::text::splitlines(*text) : std::vector<std::string>{};
}

struct Voice {
    Demo d;
    fs::path takes = d.tmp.path / "takes.log";
    std::map<std::string, std::optional<std::string>> env = {
        {"EPISODE_CREDENTIALS", (d.tmp.path / "none.json").string()},
        {"HOME", (d.tmp.path / "home").string()},
        {"EPISODE_GPU_GATE", std::nullopt},
        {"KV_SPEECH_LOG", std::nullopt},
        {"KV_SPEECH_FAULTS", std::nullopt},
        {"EPISODE_ENGINES", std::nullopt},
        {"EPISODE_CONFIG", std::nullopt}};

    // Built for the engine on `port`, with the recorder made of `script`.
    Voice(int port, const std::string& script) {
        Json settings = kv::json::load(d.config);
        settings["genre_dir"] = (fs::path(KV_SOURCE_DIR) / "genres").string();
        settings["voice"]["engine_launcher"] = (STANDINS / "speech-engine" / "launch_tts.sh").string();
        settings["voice"]["server_url"] = "http://127.0.0.1:" + std::to_string(port);
        write_file(d.config, settings.dump(2));
        write_file(d.ep / "brief.json", R"({"topic": "The Salt Marsh at Dusk"})");
        write_script(d.templates / "voicetake", script);
        const auto built = d.episode({"build", "1"}, env);
        EXPECT_EQ(built.code, 0) << built.output;
    }
    kv::proc::Child start() const {
        kv::proc::Options o;
        o.env_changes = env;
        o.output = kv::proc::Output::Null;
        o.new_process_group = true;
        return kv::proc::Child::start({EPISODE_PROGRAM.string(), "voice", "1", "--config", d.config.string()},
                                      o);
    }
};

// The names on the record of the server on `port`.
std::vector<std::string> users(int port) {
    std::vector<std::string> out;
    for (const std::string& n : kv::fs::list_dir(kv::owned::servers_folder() / std::to_string(port)))
        if (n.rfind("u.", 0) == 0) out.push_back(n);
    return out;
}

std::string user_of(const kv::proc::Child& run) {
    return "u." + std::to_string(run.pid()) + "." + std::to_string(kv::proc::start_time(run.pid()));
}

bool has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// The processes of the server a run started on `port`, by the mark its record names.
std::vector<pid_t> engine_processes(int port) {
    const auto text = kv::fs::read_text(kv::owned::servers_folder() / std::to_string(port) / "server");
    if (!text) return {};
    const std::vector<std::string> words = kv::text::split(*text);
    if (words.size() < 2) return {};
    return kv::owned::marked(words[0] + "." + words[1]);
}

TEST(SharedEngine, TheSecondRunKeepsTheEngineUntilItEnds) {
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "the first run killed outright" : "the first run ending by itself");
        const int port = free_ports(1);
        const fs::path gates = fs::temp_directory_path() / ("kv-shared-" + std::to_string(::getpid()));
        fs::create_directories(gates);
        const fs::path go = gates / "go", end_first = gates / "end-first", never = gates / "never";
        fs::remove(go);
        fs::remove(end_first);
        Voice first(port, "");
        write_script(first.d.ep / "voicetake",
                     recorder(port, first.takes, never, killed ? std::nullopt : std::optional(end_first)));
        Voice second(port, "");
        write_script(second.d.ep / "voicetake", recorder(port, second.takes, go, std::nullopt));

        kv::proc::Child one = first.start();
        ASSERT_TRUE(kv_test::eventually([&] { return lines_of(first.takes).size() == 1; }))
            << "the first run's engine came up and made a take";
        const std::vector<pid_t> engine = engine_processes(port);
        ASSERT_FALSE(engine.empty()) << "the engine the first run started is on its port's record";
        kv::proc::Child two = second.start();
        ASSERT_TRUE(kv_test::eventually([&] { return lines_of(second.takes).size() == 1; }));
        EXPECT_TRUE(has(users(port), user_of(one)));
        EXPECT_TRUE(has(users(port), user_of(two)));
        const std::string first_user = user_of(one);

        if (killed) {
            ::kill(-one.pid(), SIGKILL);
            EXPECT_EQ(one.wait_for(kv::proc::after(kv_test::WAIT_CEILING)).value_or(0), -SIGKILL);
        } else {
            write_file(end_first, "");
            EXPECT_TRUE(one.wait_for(kv::proc::after(kv_test::WAIT_CEILING)).has_value());
        }
        // The first run's name goes off the record (its watcher's doing when it was killed), and the
        // engine stays for the second.
        ASSERT_TRUE(kv_test::eventually([&] { return !has(users(port), first_user); }));
        EXPECT_TRUE(listening(port));
        write_file(go, "");
        const auto code = two.wait_for(kv::proc::after(kv_test::WAIT_CEILING));
        ASSERT_TRUE(code.has_value());
        const std::vector<std::string> made = lines_of(second.takes);
        EXPECT_EQ(made.size(), static_cast<std::size_t>(TAKES)) << kv::text::join("\n", made);
        for (const std::string& take : made) EXPECT_THAT(take, testing::Not(testing::HasSubstr("failed")));
        // The second run was the last user: the engine ends with it.
        EXPECT_TRUE(kv_test::eventually([&] { return !listening(port); })) << "the engine's port is free";
        // (Its port is free before its process has ended: wait for that too.)
        for (pid_t p : engine)
            EXPECT_TRUE(kv_test::eventually([&] { return !kv::proc::runs(p); })) << "engine process " << p;
        EXPECT_TRUE(users(port).empty());
        fs::remove_all(gates);
    }
}

// The watcher of a run: the forked copy of it, running the same command line in a session of its own.
pid_t watcher_of(pid_t run) {
    const auto cmdline = [](pid_t p) {
        return kv::fs::read_bytes("/proc/" + std::to_string(p) + "/cmdline");
    };
    const auto mine = cmdline(run);
    pid_t found = 0;
    kv::proc::each_process([&](pid_t p) {
        kv::proc::Stat st, run_st;
        if (p == run || !kv::proc::read_stat(p, st) || !kv::proc::read_stat(run, run_st)) return;
        if (st.session != run_st.session && cmdline(p) == mine) found = p;
    });
    return found;
}

TEST(SharedEngine, ARunKilledAfterItsWatcherLeavesNoEngineOnceTheNextRunStarts) {
    const int port = free_ports(1), other = free_ports(1);
    const fs::path gates = fs::temp_directory_path() / ("kv-shared-w-" + std::to_string(::getpid()));
    fs::create_directories(gates);
    Voice killed(port, "");
    write_script(killed.d.ep / "voicetake", recorder(port, killed.takes, gates / "never", std::nullopt));
    kv::proc::Child run = killed.start();
    ASSERT_TRUE(kv_test::eventually([&] { return lines_of(killed.takes).size() == 1; }));
    const std::vector<pid_t> engine = engine_processes(port);
    ASSERT_FALSE(engine.empty());
    const pid_t watcher = watcher_of(run.pid());
    ASSERT_GT(watcher, 0) << "the run has a watcher";
    ::kill(watcher, SIGKILL);
    ASSERT_TRUE(kv_test::eventually([&] { return !kv::proc::runs(watcher); }));
    const std::string mark =
        std::to_string(run.pid()) + "." + std::to_string(kv::proc::start_time(run.pid()));
    ::kill(-run.pid(), SIGKILL);
    run.wait_for(kv::proc::after(kv_test::WAIT_CEILING));
    // Nobody was left to end it.
    EXPECT_TRUE(listening(port));

    // The next run, of another episode on another engine, sweeps it away as it starts.
    Voice next(other, "exit 0\n");
    kv::proc::Child after = next.start();
    EXPECT_TRUE(kv_test::eventually([&] { return !listening(port); })) << "the killed run's engine is gone";
    for (pid_t p : engine) EXPECT_FALSE(kv::proc::runs(p)) << "engine process " << p;
    EXPECT_TRUE(after.wait_for(kv::proc::after(kv_test::WAIT_CEILING)).has_value());
    EXPECT_TRUE(kv_test::eventually([&] { return !listening(other); }));
    // Its recorder, which nobody could end either.
    for (pid_t p : kv::owned::marked(mark)) ::kill(p, SIGKILL);
    fs::remove_all(gates);
}

}  // namespace
