// `episode` stopped at random moments (kill -9, SIGINT, SIGTERM, SIGHUP sent to the episode process alone)
// during write, build, voice and run on a copy of the demo episode with the stand-in speech engine, and two
// commands at once on one episode. After each stop, and after a second run that resumes: nothing of the run
// is left running (by its mark, by the recorded processes and by the engine's port), every JSON file
// parses, no temporary file is left, the exit status says which signal stopped it, and the second run ends as
// a clean run does.
//
// KV_STOP_ROUNDS sets how many stops of each signal are tried (10 by default); a larger number makes a longer
// run by hand.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/owned.h"
#include "common/proc.h"
#include "kvbase/demo_fixture.h"
#include "kvbase/steps.h"
#include "kvbase/steps_servers.h"
#include "support/wait.h"

namespace {

using namespace kvtest;
using ::testing::HasSubstr;

const fs::path ENGINE_LAUNCHER = fs::path(KV_BINARY_DIR) / "standins" / "speech-engine" / "launch_tts.sh";
constexpr int DEFAULT_ROUNDS = 10;
constexpr int WORKERS = 4;

int rounds() {
    if (const char* v = std::getenv("KV_STOP_ROUNDS")) {
        const int n = std::atoi(v);
        if (n > 0) return n;
    }
    return DEFAULT_ROUNDS;
}

// The demo episode set up for the voice step: the stand-in engine on a port of its own, and a recorder
// placeholder that leaves a child of its own running a little while before it stops with its error.
struct StopDemo : Demo {
    int port = free_ports(1);
    StopDemo() {
        Json settings = kv::json::load(config);
        settings["genre_dir"] = (fs::path(KV_SOURCE_DIR) / "genres").string();
        settings["voice"]["engine_launcher"] = ENGINE_LAUNCHER.string();
        settings["voice"]["server_url"] = "http://127.0.0.1:" + std::to_string(port);
        write_file(config, settings.dump(2));
        write_file(ep / "brief.json", R"({"topic": "The Salt Marsh at Dusk"})");
        write_script(
            templates / "voicetake",
            "sleep 0.4 &\nsleep 0.3\necho \"ERROR: voicetake is not part of this build yet\"\nexit 1\n");
    }

    int number = 1;
    std::vector<std::string> argv(const std::string& command) const {
        return {EPISODE_PROGRAM.string(), command, std::to_string(number), "--config", config.string()};
    }
};

const fs::path REPLIES = fs::path(KV_SOURCE_DIR) / "samples" / "demo";

kv::proc::Options episode_options() {
    kv::proc::Options o;
    o.env_changes["EPISODE_ENGINES"] = std::nullopt;
    o.env_changes["EPISODE_CONFIG"] = std::nullopt;
    o.env_changes["EPISODE_CREDENTIALS"] = "/nonexistent/credentials.json";
    o.env_changes["KV_SPEECH_LOG"] = std::nullopt;
    // The episode leads a group of its own, so the test's signals reach it alone.
    o.new_process_group = true;
    return o;
}

// The live processes that carry the mark of the run whose episode process was `pid`.
std::vector<pid_t> marked_by(pid_t pid) {
    std::vector<pid_t> out;
    const std::string needle = std::string(kv::owned::OWNER_ENV) + "=" + std::to_string(pid) + ".";
    for (const std::string& name : kv::fs::list_dir("/proc")) {
        if (name.empty() || name[0] < '0' || name[0] > '9') continue;
        const pid_t p = static_cast<pid_t>(std::atol(name.c_str()));
        if (kv::proc::start_time(p) < 0) continue;
        auto env = kv::fs::read_bytes("/proc/" + name + "/environ");
        if (!env) continue;
        for (std::size_t at = env->find(needle); at != std::string::npos; at = env->find(needle, at + 1)) {
            if (at == 0 || (*env)[at - 1] == '\0') {
                out.push_back(p);
                break;
            }
        }
    }
    return out;
}

void end_all(const std::vector<pid_t>& pids) {
    for (pid_t p : pids) ::kill(p, SIGKILL);
}

struct Outcome {
    pid_t pid = 0;
    int code = 0;
    bool signalled = false;  // the signal went out while the command still ran
    std::string output;
};

// Runs the command; after its first line and `delay` seconds more, `sig` goes to the episode process alone
// (0: no signal).
Outcome run_episode(const StopDemo& d, const std::string& command, int sig, double delay) {
    Outcome o;
    kv::proc::Child child = kv::proc::Child::start(d.argv(command), episode_options());
    o.pid = child.pid();
    const auto deadline = kv::proc::after(kv_test::WAIT_CEILING);
    auto first = child.read_line(deadline);
    if (first.status == kv::proc::ReadStatus::Line) o.output += first.text + "\n";
    if (sig != 0) {
        const kv::proc::Deadline at = kv::proc::after(delay);
        while (std::chrono::steady_clock::now() < at) {
            auto r = child.read_line(std::min(at, deadline));
            if (r.status == kv::proc::ReadStatus::Line) o.output += r.text + "\n";
            if (r.status == kv::proc::ReadStatus::Eof) break;
        }
        if (!child.poll()) o.signalled = child.send_signal(sig);
    }
    o.output += child.read_rest(deadline);
    auto code = child.wait_for(deadline);
    if (!code) {
        child.kill(true);
        o.code = -1000;
    } else {
        o.code = *code;
    }
    return o;
}

// What is wrong with the episode folder and the machine after a run: one line per fault.
std::vector<std::string> faults_after(const StopDemo& d, pid_t pid, bool temporaries_allowed) {
    std::vector<std::string> faults;
    for (pid_t p : marked_by(pid))
        faults.push_back("process " + std::to_string(p) + " of the run still runs");
    const fs::path owned = d.ep / ".korvane" / "owned";
    if (!temporaries_allowed) {
        for (const std::string& name : kv::fs::list_dir(owned))
            faults.push_back("a process record is left: " + name);
    }
    if (kvbase::steps::listening("127.0.0.1", d.port, 0.5))
        faults.push_back("something still listens on the engine's port " + std::to_string(d.port));
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(d.ep, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (it->is_regular_file() && it->path().extension() == ".json") {
            if (!kv::json::try_load(it->path()).ok())
                faults.push_back(it->path().string() + " does not parse");
        }
        if (!temporaries_allowed && kv::fs::is_temp_name(name))
            faults.push_back("a temporary file is left: " + it->path().string());
    }
    if (!temporaries_allowed) {
        for (const std::string& name : kv::fs::list_dir(d.ep / ".korvane" / "scratch"))
            faults.push_back("a scratch folder is left: " + name);
    }
    return faults;
}

// The line a run ends on that says how it ended ("FAILED  ..." or "  done: ..."), or "".
std::string ending(const std::string& output) {
    std::string last;
    std::size_t at = 0;
    while (at < output.size()) {
        std::size_t nl = output.find('\n', at);
        std::string line = output.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        if (line.rfind("FAILED  ", 0) == 0 || line.rfind("  done: ", 0) == 0 ||
            line.rfind("YOUR TURN", 0) == 0)
            last = line;
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    return last;
}

// A fresh copy ready for the command: the voice step works on a built episode; the write step on a second
// episode written by copy and paste up to its last reply, which is pasted, so that the step finishes the
// package: every gate, the build factory's own, and the package written.
void prepare(StopDemo& d, const std::string& command) {
    if (command == "voice") {
        ASSERT_EQ(run_episode(d, "build", 0, 0).code, 0);
    }
    if (command == "write") {
        auto made = kv::proc::run({EPISODE_PROGRAM.string(), "new", "The Beech Wood at Dusk", "--genre",
                                   "demo_short", "--number", "2", "--config", d.config.string()},
                                  episode_options(), kv::proc::after(kv_test::WAIT_CEILING));
        ASSERT_EQ(made.code, 0) << made.output;
        d.number = 2;
        d.ep = d.ws / "Episode2";
        ASSERT_TRUE(kv::fs::is_dir(d.ep)) << made.output;
        const fs::path reply = d.ep / "NEXT STEP - PASTE THE REPLY HERE.txt";
        for (const char* stage : {"plan", "part1", "part2", "spans", "tables"}) {
            write_file(reply, *kv::fs::read_bytes(reply) +
                                  *kv::fs::read_bytes(REPLIES / (std::string(stage) + ".txt")));
            if (std::string(stage) == "tables") break;
            ASSERT_EQ(run_episode(d, "write", 0, 0).code, 0) << stage;
        }
    }
}

struct Reference {
    int code = 0;
    std::string end;
    double seconds = 0;
    // How a second clean run after it ends (where a stop came after the work was done).
    int again_code = 0;
    std::string again_end;
};

int expected_status(int sig) {
    return sig == SIGKILL ? -SIGKILL : 128 + sig;
}

TEST(Stops, SignalsAtRandomMomentsLeaveNothingRunningAndLoseNothing) {
    const std::vector<std::string> commands = {"write", "build", "voice", "run"};
    // How each command ends on a fresh copy when nothing stops it, and how long it takes.
    std::map<std::string, Reference> reference;
    for (const std::string& command : commands) {
        StopDemo d;
        prepare(d, command);
        const auto t0 = std::chrono::steady_clock::now();
        Outcome o = run_episode(d, command, 0, 0);
        Reference r;
        r.code = o.code;
        r.end = ending(o.output);
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ASSERT_FALSE(r.end.empty()) << command << "\n" << o.output;
        EXPECT_THAT(faults_after(d, o.pid, false), ::testing::IsEmpty()) << command;
        Outcome again = run_episode(d, command, 0, 0);
        r.again_code = again.code;
        r.again_end = ending(again.output);
        reference[command] = r;
        std::printf("a clean %s takes %.2f s and ends: %s (again: %s)\n", command.c_str(), r.seconds,
                    r.end.c_str(), r.again_end.c_str());
    }
    EXPECT_EQ(reference["build"].code, 0) << reference["build"].end;
    EXPECT_THAT(reference["voice"].end, HasSubstr("the narration for episode 1 is not finished"));

    struct Trial {
        std::string command;
        int sig;
        double delay;
    };
    std::vector<Trial> trials;
    std::mt19937 random(std::random_device{}());
    const int n = rounds();
    int k = 0;
    for (int sig : {SIGKILL, SIGINT, SIGTERM, SIGHUP}) {
        for (int i = 0; i < n; ++i, ++k) {
            const std::string& command = commands[static_cast<std::size_t>(k) % commands.size()];
            std::uniform_real_distribution<double> when(0.0, reference[command].seconds);
            trials.push_back({command, sig, when(random)});
        }
    }

    std::mutex report_mutex;
    std::vector<std::string> report;
    std::atomic<int> hits{0};
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i = next++; i < trials.size(); i = next++) {
            const Trial& t = trials[i];
            const std::string name =
                fmt::format("{} stopped by signal {} after {:.2f} s", t.command, t.sig, t.delay);
            std::vector<std::string> faults;
            StopDemo d;
            prepare(d, t.command);
            Outcome stopped = run_episode(d, t.command, t.sig, t.delay);
            const Reference& ref = reference[t.command];
            const bool stopped_early = stopped.signalled && stopped.code == expected_status(t.sig);
            if (stopped_early) ++hits;
            if (!stopped_early && !(stopped.code == ref.code && ending(stopped.output) == ref.end))
                faults.push_back(fmt::format("ended with {} (expected {} or the clean ending)\n{}",
                                             stopped.code, expected_status(t.sig), stopped.output));
            const bool killed = t.sig == SIGKILL;
            if (!killed) {
                for (const std::string& f : faults_after(d, stopped.pid, false))
                    faults.push_back("stopped: " + f);
                const Json state = kv::json::try_load(d.ep / ".korvane" / "state.json").value;
                if (state.is_object() && state.contains("steps"))
                    for (auto it = state["steps"].begin(); it != state["steps"].end(); ++it)
                        if (it.value().value("status", "") == "running")
                            faults.push_back("stopped: the " + it.key() + " step still says running");
            } else {
                for (const std::string& f : faults_after(d, stopped.pid, true)) {
                    // An orphan of a killed run is the next run's to end; anything else is a fault now.
                    if (f.find("still runs") == std::string::npos && f.find("listens") == std::string::npos)
                        faults.push_back("killed: " + f);
                }
            }
            Outcome resumed = run_episode(d, t.command, 0, 0);
            const bool as_clean = (resumed.code == ref.code && ending(resumed.output) == ref.end) ||
                                  (resumed.code == ref.again_code && ending(resumed.output) == ref.again_end);
            if (!as_clean)
                faults.push_back(
                    fmt::format("the second run ended with {} \"{}\" (a clean run: {} \"{}\")\n{}",
                                resumed.code, ending(resumed.output), ref.code, ref.end, resumed.output));
            for (const std::string& f : faults_after(d, resumed.pid, false))
                faults.push_back("resumed: " + f);
            for (const std::string& f : faults_after(d, stopped.pid, false))
                if (f.find("still runs") != std::string::npos) faults.push_back("after the resume: " + f);
            // Whatever happened, nothing of either run stays behind this test.
            end_all(marked_by(stopped.pid));
            end_all(marked_by(resumed.pid));
            if (!faults.empty()) {
                std::lock_guard<std::mutex> lock(report_mutex);
                for (const std::string& f : faults) report.push_back(name + ": " + f);
            }
        }
    };
    std::vector<std::thread> pool;
    for (int i = 0; i < WORKERS; ++i) pool.emplace_back(worker);
    for (auto& t : pool) t.join();
    EXPECT_THAT(report, ::testing::IsEmpty());
    // A good share of the stops land while the command works (the others find it done and must leave it as a
    // clean run); how many depends on the machine's load, so only a share that shows the stops were tried.
    EXPECT_GE(hits.load(), static_cast<int>(trials.size()) / 4) << hits.load() << " of " << trials.size();
}

// Two changing commands at once on one episode: the second refuses at once, naming the first, and the
// episode ends installed; commands on two episodes both run.
TEST(Stops, ASecondCommandOnTheSameEpisodeRefusesAsBusy) {
    StopDemo d;
    ASSERT_EQ(run_episode(d, "build", 0, 0).code, 0);
    // A recorder that keeps the voice step busy until the build has been tried.
    const fs::path tried = d.ep / "build-tried";
    write_script(d.ep / "voicetake", "while [ ! -e '" + tried.string() + "' ]; do sleep 0.05; done\nexit 1\n");
    kv::proc::Child first = kv::proc::Child::start(d.argv("voice"), episode_options());
    ASSERT_EQ(first.read_line(kv::proc::after(kv_test::WAIT_CEILING)).status, kv::proc::ReadStatus::Line);
    const auto t0 = std::chrono::steady_clock::now();
    auto second = kv::proc::run(d.argv("build"), episode_options(), kv::proc::after(kv_test::WAIT_CEILING));
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_FALSE(first.poll()) << "the voice step ended before the build was tried";
    std::ofstream(tried.string()) << "";
    const std::string rest = first.read_rest(kv::proc::after(kv_test::WAIT_CEILING));
    EXPECT_EQ(first.wait_for(kv::proc::after(kv_test::WAIT_CEILING)).value_or(-1), 1) << rest;
    EXPECT_EQ(second.code, 1) << second.output;
    EXPECT_LT(waited, kv_test::SOON_SECONDS);  // at once, not after the voice step
    EXPECT_THAT(second.output, HasSubstr("FAILED  episode 1 is busy"));
    EXPECT_THAT(second.output, HasSubstr("why  : episode voice 1 (pid " + std::to_string(first.pid()) +
                                         ") is working on it now"));
    EXPECT_THAT(second.output, HasSubstr("next : wait for that command to finish"));
    auto status = kv::proc::run({EPISODE_PROGRAM.string(), "status", "1", "--config", d.config.string()},
                                episode_options(), kv::proc::after(kv_test::WAIT_CEILING));
    EXPECT_THAT(status.output, HasSubstr("  build  done  ")) << status.output;
    for (const auto& name : kvbase::steps::BuildStep::INSTALLED())
        EXPECT_TRUE(fs::exists(d.ep / name)) << name;
    EXPECT_THAT(faults_after(d, first.pid(), false), ::testing::IsEmpty());

    StopDemo other;
    kv::proc::Child a = kv::proc::Child::start(d.argv("build"), episode_options());
    kv::proc::Child b = kv::proc::Child::start(other.argv("build"), episode_options());
    const std::string out_a = a.read_rest(kv::proc::after(kv_test::WAIT_CEILING)), out_b = b.read_rest(kv::proc::after(kv_test::WAIT_CEILING));
    EXPECT_EQ(a.wait_for(kv::proc::after(kv_test::WAIT_CEILING)).value_or(-1), 0) << out_a;
    EXPECT_EQ(b.wait_for(kv::proc::after(kv_test::WAIT_CEILING)).value_or(-1), 0) << out_b;
}

}  // namespace
