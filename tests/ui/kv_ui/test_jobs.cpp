// The jobs of `episode ui`, through the real programs: the voice test on the stand-in speech engine and a
// voice stage of the demo episode run on after every way the interface ends, a new start follows them again
// to their end, Stop lets them close the engine they started, and a step killed outright reads as not
// finished.
#include <signal.h>

#include <fstream>

#include "common/json.h"
#include "common/owned.h"
#include "common/proc.h"
#include "kvbase/demo_fixture.h"
#include "kvbase/state.h"
#include "kvbase/steps_servers.h"
#include "support/ports.h"
#include "ui/server_fixture.h"
#include "ui/wait_util.h"

namespace {

namespace fs = std::filesystem;
using Json = kv::json::Json;
using ui_test::eventually;

// The launcher is handed to the programs through the settings' `engine_launcher`, so they start
// this engine by the same route as a configured one.
const fs::path ENGINE_LAUNCHER = fs::path(KV_BINARY_DIR) / "standins" / "speech-engine" / "launch_tts.sh";
// Compared as one exact text, line breaks and indents included, so a change to the interface's
// closing words has to be made here too.
const std::string CLOSING =
    "\n  Closed. Anything that was running kept running - it is a separate\n"
    "  program and it writes its own record. Start this again to watch it.\n";

using Env = std::map<std::string, std::optional<std::string>>;

// True when nothing accepts a connection on the port. It is a single short probe, so a caller that
// expects a change wraps it in `eventually`.
bool quiet(int port) {
    return !kvbase::steps::listening("127.0.0.1", port, 0.2);
}

// One `episode ui --no-browser` on a port of its own.
struct Ui {
    kv::proc::Child child;
    int port = kv_test::claim_ports(1);
    // Returns once the page answers 200, so a test can send requests straight away. The port is
    // claimed before this body runs, and each new object therefore serves on a port of its own.
    Ui(const fs::path& config, const Env& env) {
        kv::proc::Options o;
        o.env_changes = env;
        o.interruptible = false;
        child = kv::proc::Child::start(
            {KV_EPISODE, "ui", "--no-browser", "--port", std::to_string(port), "--config", config.string()},
            o);
        EXPECT_TRUE(eventually([&] { return ask("GET", "/api/state").status == 200; }))
            << "the interface serves";
    }
    // Kills only an interface that still runs, so one already closed by `end` is left alone. The
    // jobs it started are not touched here; JobGuard sees to those.
    ~Ui() {
        if (child.valid() && !child.poll()) child.kill();
    }
    ui_test::Answer ask(const std::string& method, const std::string& target,
                        const Json& body = nullptr) const {
        // A null body sends no bytes and a Content-Length of 0, whereas an empty object sends "{}"
        // with a length of 2.
        const std::string text = body.is_null() ? "" : body.dump();
        return ui_test::raw_request(
            port, method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                      "\r\nX-KV-Page: 1\r\nContent-Length: " + std::to_string(text.size()) +
                      "\r\nConnection: close\r\n\r\n" + text);
    }
    // `since=0` asks for the job's lines from the beginning, so each call sees all of them again.
    // An answer other than 200 gives an empty object, which lets a polling caller read no state
    // and try again.
    Json job(const std::string& id) const {
        const auto a = ask("GET", "/api/job?id=" + id + "&since=0");
        return a.status == 200 ? Json::parse(a.body) : Json::object();
    }
    // Ends the interface as `how` says; answers what it printed.
    std::string end(const std::string& how) {
        if (how == "quit")
            EXPECT_EQ(ask("POST", "/api/setup/quit", Json::object()).status, 200);
        else
            child.send_signal(how == "SIGTERM" ? SIGTERM : how == "SIGINT" ? SIGINT : SIGKILL);
        // Reads to the end of the output before waiting, so that an interface with much to print
        // cannot stall on a full pipe.
        std::string out = child.read_rest(kv::proc::after(kv_test::WAIT_CEILING));
        EXPECT_TRUE(child.wait_for(kv::proc::after(kv_test::WAIT_CEILING))) << how;
        return out;
    }
};

// Looks for the text within single lines, so a text that spans two lines is never found. A record
// without lines simply answers false.
bool said(const Json& job, const std::string& text) {
    for (const Json& line : job.value("new_lines", Json::array()))
        if (line.get<std::string>().find(text) != std::string::npos) return true;
    return false;
}

// Whatever a job of the test left running goes with the test: its session, and what carries its mark.
struct JobGuard {
    // Each pid is kept with its start time, since the system may give the same number to another
    // process later.
    std::vector<std::pair<pid_t, long long>> jobs;
    void add(const Json& rec) {
        // A record without a pid is passed over, as there is nothing to end.
        if (rec.contains("pid")) jobs.emplace_back(rec["pid"].get<pid_t>(), rec.value("pid_start", -1LL));
    }
    ~JobGuard() {
        for (const auto& [pid, start] : jobs) {
            // A job that has ended is skipped; its pid must not be signalled, because it may
            // belong to another process by now.
            if (!kv::proc::runs(pid, start)) continue;
            ::kill(-pid, SIGKILL);
            // The negative pid above reaches the job's process group. What has left that group is
            // found by its mark, the pid and start time joined by a dot: pid 812 started at 5500
            // gives "812.5500".
            for (pid_t p : kv::owned::marked(std::to_string(pid) + "." + std::to_string(start)))
                ::kill(p, SIGKILL);
        }
    }
};

// The record must hold a pid. The start time makes this true only for the very process the record
// was written for.
bool running(const Json& rec) {
    return kv::proc::runs(rec["pid"].get<pid_t>(), rec.value("pid_start", -1LL));
}

// One job is followed through four ends of the interface to its own end, and then a second one is
// stopped. The settings and environment stay the same for each start, as the next interface has to
// find the job that the last one left.
TEST(UiJobs, TheVoiceTestRunsOnAfterEveryEndOfTheInterfaceAndAStopClosesItsEngine) {
    kv_test::TempDir tmp("kv-ui-jobs");
    const fs::path ws = tmp.path / "ws";
    const int engine = kv_test::claim_ports(1);
    const fs::path faults = tmp.path / "faults.json";
    // Takes slowed by 8 s keep the job busy while the interface is ended and started again four
    // times.
    const Json slow{{"takes", {{{"fault", "slow"}, {"seconds", 8}}}}};
    kv_test::spit(faults, slow.dump());
    kv_test::spit(tmp.path / "narrator.wav", "RIFF");
    fs::create_directories(ws);
    const fs::path config = tmp.path / "episode.config.json";
    kv_test::spit(config, Json{{"workspace", ws.string()},
                               {"voice",
                                {{"reference", (tmp.path / "narrator.wav").string()},
                                 {"server_url", "http://127.0.0.1:" + std::to_string(engine)},
                                 {"engine_launcher", ENGINE_LAUNCHER.string()}}}}
                              .dump(2));
    const Env env{{"LOCALAPPDATA", (tmp.path / "local").string()},
                  {"HOME", tmp.path.string()},
                  {"EPISODE_GPU_GATE", std::nullopt},
                  {"EPISODE_CONFIG", std::nullopt},
                  {"EPISODE_NO_UPDATE_CHECK", "1"},
                  {"KV_SPEECH_FAULTS", faults.string()},
                  {"KV_STANDIN_REGISTRY", (tmp.path / "registry").string()},
                  {"KV_STANDIN_OWNER", std::to_string(::getpid())}};
    // Declared before `ui`, so it is destroyed after it: the interface goes first, then any job
    // still running, and the temporary folder last.
    JobGuard guard;
    auto ui = std::make_unique<Ui>(config, env);
    const auto started = ui->ask("POST", "/api/voice/test", Json::object());
    ASSERT_EQ(started.status, 200) << started.raw;
    const std::string id = Json::parse(started.body)["job"];
    Json rec;
    // Waits for a line from the job itself. It shows that the engine is up, and it is the line
    // looked for again after each new start.
    ASSERT_TRUE(eventually([&] {
        rec = ui->job(id);
        return said(rec, "the engine is loaded");
    })) << rec.dump();
    guard.add(rec);

    // Every end of the interface leaves the job running; the next start follows it again with its lines.
    for (const std::string how : {"SIGTERM", "SIGINT", "quit", "SIGKILL"}) {
        SCOPED_TRACE(how);
        const std::string out = ui->end(how);
        // SIGKILL cannot be caught, so the closing words can be expected from the other three ways
        // only.
        if (how != "SIGKILL") {
            EXPECT_NE(out.find(CLOSING), std::string::npos) << out;
        }
        EXPECT_TRUE(running(rec)) << "the job outlives the interface";
        // The new interface is started before the old object is destroyed; the old process has
        // already ended by then, and the two use different ports.
        ui = std::make_unique<Ui>(config, env);
        Json again;
        // The line was printed before this interface started, so finding it shows that the job's
        // earlier output was taken up again and not just its state.
        EXPECT_TRUE(eventually([&] {
            again = ui->job(id);
            return again.value("state", "") == "running" && said(again, "the engine is loaded");
        })) << again.dump();
    }
    // It goes on to its end, watched by the last start.
    kv_test::spit(faults, "{}");
    Json done;
    EXPECT_TRUE(eventually([&] {
        done = ui->job(id);
        return done.value("state", "") == "done";
    })) << done.dump();
    // The code is that of the job, and it is known although the interface that started the job has
    // long gone.
    EXPECT_EQ(done["code"], 0);
    EXPECT_TRUE(said(done, "6 takes are in " + (ws / "_voice_test").string())) << done.dump();
    EXPECT_TRUE(eventually([&] { return quiet(engine); })) << "its engine closed with it";

    // Stop: the test closes the engine it started and the record says it was stopped.
    kv_test::spit(faults, slow.dump());
    // The faults are slow again, so this second test is still at work when Stop reaches it.
    const auto second = ui->ask("POST", "/api/voice/test", Json::object());
    ASSERT_EQ(second.status, 200) << second.raw;
    const std::string stopped_id = Json::parse(second.body)["job"];
    ASSERT_TRUE(eventually([&] {
        rec = ui->job(stopped_id);
        return said(rec, "the engine is loaded");
    })) << rec.dump();
    guard.add(rec);
    EXPECT_EQ(ui->ask("POST", "/api/job/stop", Json{{"id", stopped_id}}).status, 200);
    Json stopped;
    EXPECT_TRUE(eventually([&] {
        stopped = ui->job(stopped_id);
        return stopped.value("state", "") == "stopped";
    })) << stopped.dump();
    EXPECT_EQ(stopped["failure"]["why"], "nothing was left half written") << stopped.dump();
    // Checked once, without waiting: by the time the record reads "stopped", the engine must
    // already be closed.
    EXPECT_TRUE(quiet(engine)) << "no engine is left running";
    EXPECT_FALSE(running(rec));
    // Nothing may still carry the job's mark, which would also show a process that had left the
    // job's group.
    EXPECT_TRUE(kv::owned::marked(std::to_string(rec["pid"].get<long long>()) + "." +
                                  std::to_string(rec.value("pid_start", -1LL)))
                    .empty());
}

// The demo episode built, with the stand-in engine on a port of its own and a recorder that says one count
// and then works until it is stopped.
struct VoiceDemo : kvtest::Demo {
    int engine = kv_test::claim_ports(1);
    // Changes only the settings it needs in the file written by the demo, and keeps the rest as
    // they are.
    VoiceDemo() {
        Json settings = kv::json::load(config);
        settings["genre_dir"] = (fs::path(KV_SOURCE_DIR) / "genres").string();
        settings["voice"]["engine_launcher"] = ENGINE_LAUNCHER.string();
        settings["voice"]["server_url"] = "http://127.0.0.1:" + std::to_string(engine);
        kvtest::write_file(config, settings.dump(2));
        kvtest::write_file(ep / "brief.json", R"({"topic": "The Salt Marsh at Dusk"})");
        // The recorder prints its first count and then loops for ever, so the stage can end only
        // by being stopped or killed.
        kvtest::write_script(templates / "voicetake",
                             "echo '[1/3] generated (1s)'\nwhile :; do sleep 0.2; done\n");
    }
    // HOME and LOCALAPPDATA lie in the demo's own folder, and the credentials path names no
    // existing file, so nothing of the user's own is read there.
    Env env() const {
        return {{"LOCALAPPDATA", (tmp.path / "local").string()},
                {"HOME", tmp.path.string()},
                {"EPISODE_GPU_GATE", std::nullopt},
                {"EPISODE_CONFIG", std::nullopt},
                {"EPISODE_ENGINES", std::nullopt},
                {"EPISODE_CREDENTIALS", "/nonexistent/credentials.json"},
                {"EPISODE_NO_UPDATE_CHECK", "1"},
                {"KV_SPEECH_LOG", std::nullopt},
                {"KV_STANDIN_OWNER", std::to_string(::getpid())}};
    }
};

// The same course as the voice test above, but with a stage of an episode, whose result must also
// show in the episode's list of stages.
TEST(UiJobs, AVoiceStageRunsOnAfterTheInterfacesEndAndItsStopClosesTheEngine) {
    VoiceDemo d;
    ASSERT_EQ(d.episode({"build", "1"}).code, 0);
    JobGuard guard;
    auto ui = std::make_unique<Ui>(d.config, d.env());
    const auto run = ui->ask("POST", "/api/episode/1/run", Json{{"step", "voice"}});
    ASSERT_EQ(run.status, 200) << run.raw;
    const std::string id = Json::parse(run.body)["job"];
    Json rec;
    ASSERT_TRUE(eventually([&] {
        rec = ui->job(id);
        return said(rec, "[1/3] generated");
    })) << rec.dump();
    guard.add(rec);
    // The stage starts its engine beside the recorder, which may speak first on a busy machine.
    ASSERT_TRUE(eventually([&] { return !quiet(d.engine); })) << "the stage's engine is up";

    const std::string out = ui->end("SIGTERM");
    EXPECT_NE(out.find(CLOSING), std::string::npos) << out;
    EXPECT_TRUE(running(rec)) << "the stage runs on";
    ui = std::make_unique<Ui>(d.config, d.env());
    Json again;
    EXPECT_TRUE(eventually([&] {
        again = ui->job(id);
        return again.value("state", "") == "running" && said(again, "[1/3] generated");
    })) << again.dump();
    // The new start must find the engine still up, as ending the interface may not take it down
    // with it.
    EXPECT_TRUE(eventually([&] { return !quiet(d.engine); })) << "its engine still runs";

    // Stopped from the new start: the step closes its engine and records that it was stopped.
    EXPECT_EQ(ui->ask("POST", "/api/job/stop", Json{{"id", id}}).status, 200);
    Json stopped;
    EXPECT_TRUE(eventually([&] {
        stopped = ui->job(id);
        return stopped.value("state", "") == "stopped";
    })) << stopped.dump();
    EXPECT_EQ(stopped["failure"]["why"], "nothing was left half written") << stopped.dump();
    EXPECT_TRUE(quiet(d.engine)) << "no engine is left running";
    EXPECT_FALSE(running(rec));
    const Json view = Json::parse(ui->ask("GET", "/api/episode/1").body);
    // Without this flag a view that has no voice row would pass, since the check inside the loop
    // would never run.
    bool seen = false;
    for (const Json& row : view["stages"]) {
        if (row["name"] != "voice") continue;
        seen = true;
        EXPECT_EQ(row["status"], "stopped") << row.dump();
    }
    EXPECT_TRUE(seen) << view.dump();
}

// Runs the step directly, with no interface to record its end: the status has to tell from what is
// left behind that the step did not finish.
TEST(UiJobs, AStepKilledOutrightReadsAsNotFinished) {
    VoiceDemo d;
    ASSERT_EQ(d.episode({"build", "1"}).code, 0);
    kv::proc::Options o;
    for (const auto& [k, v] : d.env()) o.env_changes[k] = v;
    // A group of its own lets the kill below reach the step together with its recorder, without
    // touching the test program.
    o.new_process_group = true;
    kv::proc::Child step = kv::proc::Child::start(
        {kvtest::EPISODE_PROGRAM.string(), "voice", "1", "--config", d.config.string()}, o);
    // Read while the step still runs, because the mark searched for after the kill is made from
    // this time.
    const long long start = kv::proc::start_time(step.pid());
    std::string seen;
    // Ends at the recorder's first count, or when no line comes in time or the output closes; the
    // assertion after the loop then shows what was read. The time limit starts afresh for each
    // line.
    for (;;) {
        const auto r = step.read_line(kv::proc::after(kv_test::WAIT_CEILING));
        if (r.status != kv::proc::ReadStatus::Line) break;
        seen += r.text + "\n";
        if (r.text.find("[1/3] generated") != std::string::npos) break;
    }
    ASSERT_NE(seen.find("[1/3] generated"), std::string::npos) << seen;
    // The same step must read as running before the kill; only then does the later check that
    // "running now" is gone prove anything.
    EXPECT_NE(d.episode({"status", "1"}).output.find("               running now\n"), std::string::npos);
    step.kill(true);
    // The kill above reaches the step's group; what it started outside that group is found by its
    // mark and ended here.
    for (pid_t p : kv::owned::marked(std::to_string(step.pid()) + "." + std::to_string(start)))
        ::kill(p, SIGKILL);
    const std::string status = d.episode({"status", "1"}).output;
    EXPECT_NE(status.find("  voice  -     "), std::string::npos) << status;
    EXPECT_NE(status.find(std::string("               ") + kvbase::state::NOT_FINISHED + "\n"),
              std::string::npos)
        << status;
    EXPECT_EQ(status.find("running now"), std::string::npos) << status;
}

}  // namespace
