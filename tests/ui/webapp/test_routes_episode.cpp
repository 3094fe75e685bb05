// The episode and job routes over HTTP through the test server. Its product folder holds the stand-in front
// end, which hands new, write, build and status to the real one and plays its plan for the long stages.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/clock.h"
#include "common/json.h"
#include "common/proc.h"
#include "common/text.h"
#include "kvbase/config.h"
#include "kvbase/write_gates.h"
#include "support/ports.h"
#include "support/temp_dir.h"
#include "ui/paste/plan_summary.h"
#include "ui/server_fixture.h"
#include "ui/wait_util.h"

namespace {

namespace fs = std::filesystem;
using Json = kv::json::Json;
using kv_test::slurp;
using kv_test::spit;

struct Reply {
    int status = 0;
    Json body;
    std::string raw;
};

// Every file under a folder with its bytes.
std::map<std::string, std::string> files_of(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out[fs::relative(e.path(), dir).string()] = slurp(e.path());
    return out;
}

class EpisodeRoutes : public ::testing::Test {
  protected:
    kv_test::TempDir tmp{"kv-episode-routes"};
    std::unique_ptr<ui_test::TestServer> server;

    fs::path product() const { return tmp.path / "product"; }
    fs::path ws() const { return tmp.path / "ws"; }
    fs::path ep(int n) const { return ws() / ("Episode" + std::to_string(n)); }
    // An episode's folder as `episode new` leaves it: it holds its brief.
    void episode_folder(int n) const { kv_test::spit(ep(n) / "brief.json", "{}"); }
    fs::path jobs() const { return ws() / ".korvane-ui" / "jobs"; }
    fs::path plan_file() const { return tmp.path / "episode-plan.json"; }

    void SetUp() override {
        fs::create_directories(product());
        fs::copy_file(KV_FAKE_EPISODE, product() / "episode");
        fs::create_directories(ws());
        plan(Json{{"steps", Json::array()}});
    }
    void TearDown() override { server.reset(); }
    // The server; `real` hands the quick steps to the real front end, else every step plays the plan.
    void start(bool workspace = true, bool real = true, const Json& more = Json::object()) {
        server.reset();
        server = make_server(workspace, real, {}, more);
        ASSERT_NE(server->port, 0);
    }
    // A server of its own on the same workspace and product folder, with `extra` arguments and `more`
    // settings.
    std::unique_ptr<ui_test::TestServer> make_server(bool workspace = true, bool real = true,
                                                     std::vector<std::string> extra = {},
                                                     const Json& more = Json::object()) {
        // The build factory of the build tree and a toolkit folder of small programs: enough for a build.
        Json settings{{"genre_dir", std::string(KV_SOURCE_DIR) + "/genres"},
                      {"tools", {{"factory_dir", std::string(KV_BINARY_DIR) + "/factory"},
                                 {"template_dir", (tmp.path / "toolkit").string()}}}};
        settings.update(more);
        for (const Json& name : kvbase::config::DEFAULTS()["tools"]["required_template_files"]) {
            const fs::path tool = tmp.path / "toolkit" / name.get<std::string>();
            fs::create_directories(tool.parent_path());
            spit(tool, "#!/bin/sh\necho " + name.get<std::string>() + "\n");
            fs::permissions(tool, fs::perms::owner_all);
        }
        if (workspace) settings["workspace"] = ws().string();
        std::map<std::string, std::optional<std::string>> env{{"KV_FAKE_EPISODE_PLAN", plan_file().string()}};
        env["KV_FAKE_EPISODE_REAL"] = real ? std::optional<std::string>(KV_EPISODE) : std::nullopt;
        extra.insert(extra.begin(), {"--product-dir", product().string()});
        return std::make_unique<ui_test::TestServer>(extra, settings.dump(), env);
    }
    void plan(const Json& p) const { spit(plan_file(), p.dump()); }
    Reply ask(const std::string& method, const std::string& target, const Json& body = Json::object()) const {
        return ask_of(*server, method, target, body);
    }
    static Reply ask_of(const ui_test::TestServer& to, const std::string& method, const std::string& target,
                        const Json& body = Json::object()) {
        const ui_test::Answer a =
            method == "GET"
                ? to.ask("GET", target)
                : to.ask("POST", target, "X-KV-Page: 1\r\nContent-Type: application/json\r\n", body.dump());
        Reply r{a.status, nullptr, a.body};
        try {
            r.body = Json::parse(a.body);
        } catch (const std::exception&) {
        }
        return r;
    }
    static Json problem(const Reply& r) {
        return r.body.is_object() && r.body.contains("error") ? r.body["error"] : Json();
    }
    // The job's state once it is no longer running.
    Json ended(const std::string& id, double seconds = kv_test::WAIT_CEILING) const {
        return ended_on(*server, id, seconds);
    }
    static Json ended_on(const ui_test::TestServer& to, const std::string& id,
                         double seconds = kv_test::WAIT_CEILING) {
        Json snap;
        ui_test::eventually(
            [&] {
                snap = ask_of(to, "GET", "/api/job?id=" + id).body;
                return snap.is_object() && snap.value("state", "") != "running";
            },
            seconds);
        return snap;
    }
};

TEST_F(EpisodeRoutes, a_job_is_read_from_memory_or_disk_and_only_by_a_plain_name) {
    start();
    // A job of an earlier interface, known only by its record and log.
    fs::create_directories(jobs());
    spit(jobs() / "20260101-120000-pipeline.json",
         Json{{"id", "20260101-120000-pipeline"}, {"state", "done"}, {"lines", 7}}.dump());
    spit(jobs() / "20260101-120000-pipeline.log", "# header\r\nline 1\r\nline 2\r\n");
    // Records outside the jobs folder that a path-like id would reach.
    spit(jobs().parent_path() / "x.json", Json{{"id", "x"}, {"state", "done"}}.dump());
    fs::create_directories(jobs() / "a");
    spit(jobs() / "a" / "b.json", Json{{"id", "a/b"}, {"state", "done"}}.dump());

    struct Case {
        std::string query;
        int status;
        std::string what_or_lines;  // the problem's what, or the new lines joined by "|"
        std::string why;
    };
    const std::string disk = "id=20260101-120000-pipeline";
    const Case cases[] = {
        {"", 400, "no job was named", ""},
        {"id=", 400, "no job was named", ""},
        {"id=%20%20", 400, "no job was named", ""},
        {"id=nope", 404, "that job is not on this machine", "no record of nope"},
        {"id=../x", 404, "that job is not on this machine", "no record of ../x"},
        {"id=a/b", 404, "that job is not on this machine", "no record of a/b"},
        {"id=..%2Fx", 404, "that job is not on this machine", "no record of ../x"},
        {disk + "&since=0", 200, "# header|line 1|line 2", ""},
        {disk, 200, "# header|line 1|line 2", ""},
        {disk + "&since=abc", 200, "# header|line 1|line 2", ""},
        {disk + "&since=-3", 200, "# header|line 1|line 2", ""},
        {disk + "&since=5", 200, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const Reply r = ask("GET", "/api/job?" + c.query);
        EXPECT_EQ(r.status, c.status) << r.raw;
        if (c.status != 200) {
            EXPECT_EQ(problem(r), (Json{{"what", c.what_or_lines}, {"why", c.why}, {"fix", "reload the page"}}));
            continue;
        }
        std::string lines;
        for (const Json& l : r.body["new_lines"]) lines += (lines.empty() ? "" : "|") + l.get<std::string>();
        EXPECT_EQ(lines, c.what_or_lines);
        EXPECT_EQ(r.body["cursor"], 7);
        EXPECT_EQ(r.body["state"], "done");
    }
}

TEST_F(EpisodeRoutes, run_starts_one_exclusive_stage_and_only_its_own_id_stops_it) {
    start();
    for (int n : {1, 2}) episode_folder(n);
    const std::string names = "choose one of: write, build, voice, verify, clips, render";
    struct Refused {
        Json step;
        std::string what, why, fix;
    };
    const Refused refused[] = {
        {"Voice", "there is no stage called 'Voice'", "", names},
        {nullptr, "there is no stage called ''", "", names},
        {"write", "the writing stage is not started from here",
         "nothing writes the narration for you: the script is attached on the episode's page, and the plan "
         "is "
         "made from it",
         "open the episode, attach the script, then press Run"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.step.dump());
        const Reply r = ask("POST", "/api/episode/1/run", Json{{"step", c.step}});
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(problem(r), (Json{{"what", c.what}, {"why", c.why}, {"fix", c.fix}}));
    }
    EXPECT_FALSE(fs::exists(jobs()) && !fs::is_empty(jobs())) << "a refusal starts nothing";

    // The whole chain keeps running (the stand-in's plan: lines with progress, then a long wait).
    plan(Json{{"steps", {{{"print", "step: voice"}}, {{"print", "[3/10] chunk 3"}}, {{"sleep", 30}}}}});
    const Reply run = ask("POST", "/api/episode/1/run", Json{{"step", " run "}});
    ASSERT_EQ(run.status, 200) << run.raw;
    const std::string id = run.body["job"];
    EXPECT_EQ(run.body, (Json{{"job", id}}));
    Json snap = ask("GET", "/api/job?id=" + id).body;
    EXPECT_EQ(snap["title"], "the whole chain, episode 1");
    EXPECT_EQ(snap["state"], "running");
    ASSERT_TRUE(ui_test::eventually([&] {
        snap = ask("GET", "/api/job?id=" + id + "&since=0").body;
        return snap["cursor"] == 2;
    }));
    EXPECT_EQ(snap["new_lines"], Json({"step: voice", "[3/10] chunk 3"}));
    EXPECT_EQ(ask("GET", "/api/job?id=" + id + "&since=2").body["new_lines"], Json::array());
    EXPECT_EQ(ask("GET", "/api/state").body["active_job"], id);

    // Another exclusive job is refused with the runner's sentence naming this one.
    const Reply second = ask("POST", "/api/episode/2/run", Json{{"step", "voice"}});
    EXPECT_EQ(second.status, 400);
    EXPECT_EQ(problem(second),
              (Json{{"what", "that could not be started"},
                    {"why", "the whole chain, episode 1 is still running. This machine runs one stage "
                            "at a time on purpose - each one wants the whole GPU."},
                    {"fix", "wait for the running stage to finish, or stop it"}}));

    // A creation beside it is not refused; "-x" is its topic, never an option of the front end.
    const Reply made = ask("POST", "/api/episodes/new", Json{{"topic", "-x"}});
    ASSERT_EQ(made.status, 200) << made.raw;
    EXPECT_EQ(made.body["number"], 3);
    EXPECT_EQ(made.body["topic"], "-x");
    EXPECT_EQ(ask("GET", "/api/episode/3").body["topic"], "-x");
    EXPECT_EQ(ended(made.body["job"])["state"], "done");

    // Only the running job, by its own id, is stopped; a job that has ended says so and keeps its ending.
    const Json has_ended{{"what", "that job has ended"},
                         {"why", "it ended before the stop reached it, so nothing was stopped"},
                         {"fix", "its record on the page says how it ended"}};
    for (const Json& other : {Json(nullptr), Json(""), made.body["job"], Json(id + "x")}) {
        SCOPED_TRACE(other.dump());
        const Reply r = ask("POST", "/api/job/stop", Json{{"id", other}});
        EXPECT_EQ(r.status, 400);
        const Json not_running{{"what", "that job is not running"},
                               {"why", "nothing was stopped"},
                               {"fix", "reload the page to see what is running now"}};
        EXPECT_EQ(problem(r), other == made.body["job"] ? has_ended : not_running);
    }
    EXPECT_EQ(ended(made.body["job"])["state"], "done");
    EXPECT_EQ(ask("GET", "/api/job?id=" + id).body["state"], "running");
    const Reply stop = ask("POST", "/api/job/stop", Json{{"id", " " + id + " "}});
    EXPECT_EQ(stop.status, 200) << stop.raw;
    EXPECT_EQ(stop.body, (Json{{"stopping", true}}));
    EXPECT_EQ(ended(id)["state"], "stopped");
    const Reply again = ask("POST", "/api/job/stop", Json{{"id", id}});
    EXPECT_EQ(again.status, 400) << "a finished job is not running";
    EXPECT_EQ(problem(again), has_ended);
    EXPECT_EQ(ended(id)["state"], "stopped");
}

// A jobs folder that cannot take a record (a file where the folder belongs: a mode does not stop root)
// refuses every start with where and what to do, and starts nothing.
TEST_F(EpisodeRoutes, a_jobs_folder_that_cannot_be_written_refuses_each_start) {
    start();
    episode_folder(1);
    fs::remove_all(jobs());
    spit(jobs(), "a file where the folder belongs");
    const fs::path ran = tmp.path / "ran.json";
    plan(Json{{"record", ran.string()}, {"steps", Json::array()}});
    const std::pair<const char*, Json> presses[] = {{"/api/episode/1/run", Json{{"step", "voice"}}},
                                                    {"/api/episodes/new", Json{{"topic", "Owls"}}}};
    for (const auto& [target, body] : presses) {
        SCOPED_TRACE(target);
        const Reply r = ask("POST", target, body);
        EXPECT_EQ(r.status, 400) << r.raw;
        const Json p = problem(r);
        EXPECT_EQ(p["what"], "that was not started: its record could not be written");
        EXPECT_EQ(p.value("why", "").rfind("the jobs folder " + jobs().string() + " cannot be written (", 0),
                  0u)
            << p;
        EXPECT_NE(p.value("why", "").find("Not a directory"), std::string::npos) << p;
        EXPECT_EQ(p["fix"], "make " + jobs().string() +
                                " a folder this user can write in (or choose another workspace on the Setup "
                                "screen), then press it again");
    }
    EXPECT_FALSE(fs::exists(ran)) << "nothing was started";
    EXPECT_FALSE(fs::exists(ep(2)));
    EXPECT_EQ(ask("GET", "/api/state").body["active_job"], "");
}

// Three interfaces on one workspace, their clocks in one second, each make an episode and then run a stage
// at the same moment: three ids, three records and three logs each time, and each answer names the episode
// its own job made.
TEST_F(EpisodeRoutes, three_interfaces_start_jobs_in_one_second) {
    const double now = kv::clock::now_seconds();
    const std::string second = kv::clock::stamp("%Y%m%d-%H%M%S", kv::clock::from_seconds(now));
    std::vector<std::unique_ptr<ui_test::TestServer>> uis;
    for (int i = 0; i < 3; ++i) {
        uis.push_back(make_server(true, true, {"--clock-at", std::to_string(now)}));
        ASSERT_NE(uis.back()->port, 0);
    }
    const auto at_once = [&](const std::function<Reply(int)>& press) {
        std::vector<std::future<Reply>> pressed;
        for (int i = 0; i < 3; ++i) pressed.push_back(std::async(std::launch::async, press, i));
        std::vector<Reply> out;
        for (auto& p : pressed) out.push_back(p.get());
        return out;
    };
    // The record and log of a job each interface answered, ended.
    const auto own_files = [&](int i, const Reply& r, std::set<std::string>& ids) {
        EXPECT_EQ(r.status, 200) << r.raw;
        const std::string id = r.body.value("job", "");
        EXPECT_EQ(id.rfind(second + "-", 0), 0u) << id;
        ids.insert(id);
        const Json snap = ended_on(*uis[i], id);
        const Json rec = Json::parse(slurp(jobs() / (id + ".json")));
        EXPECT_EQ(rec["id"], id);
        EXPECT_EQ(rec["state"], snap["state"]);
        return std::make_pair(rec, slurp(jobs() / (id + ".log")));
    };
    const std::string topics[] = {"Owls at dusk", "Beavers at the pond", "Frogs in spring"};
    const auto made = at_once([&](int i) {
        return ask_of(*uis[i], "POST", "/api/episodes/new", Json{{"topic", topics[i]}});
    });
    std::set<std::string> ids;
    std::set<int> numbers;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(topics[i]);
        const auto [rec, log] = own_files(i, made[i], ids);
        const int n = made[i].body.value("number", 0);
        numbers.insert(n);
        EXPECT_EQ(kv::json::load(ep(n) / "brief.json")["topic"], topics[i])
            << "the answer names its own episode";
        EXPECT_EQ(rec["state"], "done");
        EXPECT_NE(log.find("\nepisode " + std::to_string(n) + ": made "), std::string::npos) << log;
        EXPECT_EQ(log.find(": made "), log.rfind(": made ")) << "its own lines only: " << log;
    }
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(numbers, (std::set<int>{1, 2, 3}));

    const auto runs = at_once([&](int i) {
        return ask_of(*uis[i], "POST", "/api/episode/" + std::to_string(i + 1) + "/run",
                      Json{{"step", "build"}});
    });
    ids.clear();
    for (int i = 0; i < 3; ++i) {
        const auto [rec, log] = own_files(i, runs[i], ids);
        EXPECT_EQ(rec["episode"], i + 1);
        EXPECT_EQ(log.rfind("# build, episode " + std::to_string(i + 1) + "\n", 0), 0u) << log;
    }
    EXPECT_EQ(ids.size(), 3u);
}

// A process is gone: no such process, or one that has ended and waits to be collected.
bool gone(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return true;
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && (stat[close + 2] == 'Z' || stat[close + 2] == 'X');
}

TEST_F(EpisodeRoutes, a_stage_that_ends_at_once_is_a_job_and_stop_ends_what_outlives_its_interrupt) {
    start();
    episode_folder(1);
    // Only a child that could not be started is a failed start: one that ran and ended at once is a job,
    // and its record tells how it ended.
    plan(Json{{"steps", Json::array()}, {"exit", 3}});
    for (int i = 0; i < 8; ++i) {
        const Reply r = ask("POST", "/api/episode/1/run", Json{{"step", "voice"}});
        ASSERT_EQ(r.status, 200) << r.raw;
        EXPECT_EQ(ended(r.body["job"])["state"], "failed");
    }

    // Stop interrupts the stage first; a process of its that outlives the grace is ended outright, its whole
    // tree, and the record says so.
    const fs::path grand = tmp.path / "grandchild.pid";
    plan(Json{{"steps", {{{"grandchild", grand.string()}}, {{"print", "step: voice"}}, {{"sleep", 120}}}}});
    const Reply run = ask("POST", "/api/episode/1/run", Json{{"step", "voice"}});
    ASSERT_EQ(run.status, 200) << run.raw;
    const std::string id = run.body["job"];
    ASSERT_TRUE(ui_test::eventually([&] { return !slurp(grand).empty(); }));
    const pid_t child = ask("GET", "/api/job?id=" + id).body["pid"].get<pid_t>();
    const pid_t grandchild = std::stoi(slurp(grand));
    ASSERT_FALSE(gone(child));
    ASSERT_FALSE(gone(grandchild));
    EXPECT_EQ(ask("POST", "/api/job/stop", Json{{"id", id}}).status, 200);
    EXPECT_TRUE(ui_test::eventually([&] { return gone(child) && gone(grandchild); }));
    const Json rec = ended(id);
    EXPECT_EQ(rec["state"], "stopped");
    EXPECT_EQ(rec["failure"]["why"],
              "it was still running 10 s after the interrupt, so it was ended outright");
    EXPECT_FALSE(rec["finished"].get<std::string>().empty());
}

TEST_F(EpisodeRoutes, a_second_press_is_refused_while_the_first_still_creates) {
    start(true, false);
    plan(Json{{"steps", {{{"sleep", 2}}}}});  // a creation that makes no folder and takes its time
    episode_folder(1);
    spit(ep(1) / "NARRATION SCRIPT.txt", "CHUNK 1\nBats hunt at dusk over the water.\n");
    const auto episode_1 = files_of(ep(1));
    auto first = std::async(std::launch::async, [&] {
        return ask("POST", "/api/episodes/new",
                   Json{{"topic", "Owls"}, {"text", "CHUNK 1\nOwls hunt at night over the fields.\n"}});
    });
    ASSERT_TRUE(ui_test::eventually([&] { return fs::exists(jobs()) && !fs::is_empty(jobs()); }));
    const Reply second = ask("POST", "/api/episodes/new", Json{{"topic", "Bats"}});
    EXPECT_EQ(first.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "answered before the first";
    EXPECT_EQ(second.status, 400);
    EXPECT_EQ(problem(second),
              (Json{{"what", "an episode is being created now"},
                    {"why", "the last press is still making the plan from its script - about a minute for a long one"},
                    {"fix", "wait for it to appear in the library; press once"}}));
    // No new folder appeared: the answer names the highest episode, and nothing is attached to it.
    const Reply made = first.get();
    EXPECT_EQ(made.status, 200) << made.raw;
    EXPECT_EQ(made.body["topic"], "Owls");
    EXPECT_EQ(made.body["number"], 1);
    EXPECT_FALSE(made.body.contains("narration"));
    EXPECT_EQ(files_of(ep(1)), episode_1);
    EXPECT_EQ(std::distance(fs::directory_iterator(jobs()), fs::directory_iterator()), 2) << "one record, one log";
}

TEST_F(EpisodeRoutes, new_episodes_from_topics_and_scripts_through_the_real_front_end) {
    start();
    const std::string script = slurp(fs::path(KV_SOURCE_DIR) / "samples" / "demo" / "script.txt");

    // The demo script pasted with no topic: made, attached and planned at once.
    const Reply demo = ask("POST", "/api/episodes/new", Json{{"text", script}});
    ASSERT_EQ(demo.status, 200) << demo.raw;
    EXPECT_EQ(demo.body["number"], 1);
    EXPECT_EQ(demo.body["topic"], "The Salt Marsh at Dusk");
    EXPECT_EQ(demo.body["narration"]["chunks"], 11) << demo.raw;
    EXPECT_EQ(demo.body["plan"]["saved"], true) << demo.raw;
    EXPECT_EQ(demo.body["plan"]["source"], "made from the script");
    EXPECT_TRUE(fs::exists(ep(1) / "plan" / "script.txt"));

    // The same script again opens that episode and starts nothing.
    const auto records = [&] { return std::distance(fs::directory_iterator(jobs()), fs::directory_iterator()); };
    const auto before = records();
    const Reply again = ask("POST", "/api/episodes/new", Json{{"topic", "Other"}, {"text", script}});
    ASSERT_EQ(again.status, 200) << again.raw;
    EXPECT_EQ(again.body["number"], 1);
    EXPECT_EQ(again.body["existing"], true);
    EXPECT_EQ(again.body["next_number"], 2);
    EXPECT_EQ(records(), before);

    // A script or topic the attach or the front end would refuse is refused before anything is read into
    // an episode or written: no episode folder, no job, and no topic taken from the file.
    episode_folder(6);
    const fs::path secret = tmp.path / "shadow";
    spit(secret, "root:*:19000:0:99999:7:::\n");
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("/etc/shadow", tmp.path / "shadow.txt");
    const fs::path fifo = tmp.path / "pipe.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A Latin-1 byte on the third line, and the same script saved as UTF-16 (with and without its mark).
    spit(tmp.path / "latin1.txt", "CHUNK 1\nOwls hunt at night.\nThe fields lie caf\xe9-quiet.\n");
    std::string utf16 = "\xFF\xFE", utf16_bare;
    for (char c : std::string("CHUNK 1\nOwls hunt at night.\n"))
        utf16 += std::string{c, '\0'}, utf16_bare += std::string{c, '\0'};
    spit(tmp.path / "utf16.txt", utf16);
    spit(tmp.path / "utf16-bare.txt", utf16_bare);
    const std::string as_utf16 =
        "it is saved as UTF-16 text, which is not read here - save it again as UTF-8 text (in most editors: "
        "Save As, Encoding UTF-8) and choose it again";
    const auto workspace = files_of(ws());
    struct Refused {
        Json body;
        std::string what;
        std::string why;  // "" : any
    };
    const Refused refused[] = {
        {{{"path", secret.string()}},
         "no episode was made from that script",
         "that is not a plain text file - the script must be a .txt (or .md) file; save it as text from your "
         "editor and choose that"},
        {{{"path", "/etc/shadow"}}, "no episode was made from that script", ""},
        // A link named .txt is refused as what it leads to is.
        {{{"path", (tmp.path / "shadow.txt").string()}},
         "no episode was made from that script",
         "that is not a plain text file - the script must be a .txt (or .md) file; save it as text from your "
         "editor and choose that"},
        {{{"path", (tmp.path / "missing.txt").string()}}, "no episode was made from that script", ""},
        {{{"path", fifo.string()}}, "no episode was made from that script", ""},
        {{{"path", (tmp.path / "ok.txt").string() + std::string("\0x", 2)}},
         "no episode was made from that script",
         ""},
        {{{"text", std::string("CHUNK 1\nOwls hunt\0 at night over the fields.\n", 43)}},
         "no episode was made from that script",
         ""},
        {{{"topic", std::string("a\0b", 3)}},
         "that topic cannot be used",
         "it holds a control character (U+0000)"},
        {{{"topic", "two\nlines"}}, "that topic cannot be used", "it holds a control character (U+000A)"},
        {{{"topic", "a\tb"}}, "that topic cannot be used", "it holds a control character (U+0009)"},
        {{{"path", (tmp.path / "latin1.txt").string()}},
         "no episode was made from that script",
         "it is not UTF-8 text: line 3, column 19 - save it again as UTF-8 text (in most editors: Save As, "
         "Encoding UTF-8) and choose it again"},
        {{{"path", (tmp.path / "utf16.txt").string()}}, "no episode was made from that script", as_utf16},
        {{{"path", (tmp.path / "utf16-bare.txt").string()}},
         "no episode was made from that script",
         as_utf16},
        {{{"topic", "exe.\u202etxt"}},
         "that topic cannot be used",
         "it holds an invisible format character (U+202E)"},
        {{{"topic", "a\u2028b"}}, "that topic cannot be used", "it holds a line separator (U+2028)"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.body.dump());
        const Reply r = ask("POST", "/api/episodes/new", c.body);
        EXPECT_EQ(r.status, 400) << r.raw;
        EXPECT_EQ(problem(r)["what"], c.what);
        if (!c.why.empty()) {
            EXPECT_EQ(problem(r)["why"], c.why);
        }
    }
    // A chosen file whose name holds what no name the page takes may hold is refused in Browse's words on
    // both routes, though the file is there and holds a good script.
    const std::pair<std::string, std::string> names[] = {
        {"\t", "a control character (U+0009)"},
        {"\u2028", "a line separator (U+2028)"},
        {"\u202e", "an invisible format character (U+202E)"},
        {"\u2066", "an invisible format character (U+2066)"},
        {"\ufeff", "an invisible format character (U+FEFF)"},
        {"\u200b", "an invisible format character (U+200B)"},
    };
    for (const auto& [odd, named] : names) {
        const fs::path chosen = tmp.path / ("owls" + odd + ".txt");
        spit(chosen, "CHUNK 1\nOwls hunt at night over the quiet fields.\n");
        const std::string why = "the file's name holds " + named + ", which no file's name can hold";
        const Reply made = ask("POST", "/api/episodes/new", Json{{"path", chosen.string()}});
        EXPECT_EQ(made.status, 400) << made.raw;
        EXPECT_EQ(problem(made)["why"], why);
        const Reply attached = ask("POST", "/api/episode/6/narration", Json{{"path", chosen.string()}});
        EXPECT_EQ(attached.status, 400) << attached.raw;
        EXPECT_EQ(problem(attached)["why"], why);
        fs::remove(chosen);
    }

    EXPECT_EQ(files_of(ws()), workspace) << "nothing was written";
    EXPECT_EQ(ask("GET", "/api/state").body.dump().find("root:"), std::string::npos);

    struct Case {
        Json body;
        int status;
        std::string what_or_topic;
        std::string why;
    };
    const Case cases[] = {
        {{{"topic", std::string(200, 'b')}}, 200, std::string(200, 'b'), ""},
        {{{"topic", std::string(201, 'b')}}, 400, "that topic is too long", "it is 201 characters; keep it to a phrase"},
        // Code points are counted, not bytes.
        {{{"topic", std::string(66, 'b') + "\u00e9\u00e9\u00e9" + std::string(131, 'b')}}, 200,
         std::string(66, 'b') + "\u00e9\u00e9\u00e9" + std::string(131, 'b'), ""},
        {Json::object(), 400, "there is no script and no topic to make an episode from",
         "nothing was pasted or attached, and no topic was typed"},
        {{{"topic", "  "}, {"text", " \n "}, {"path", nullptr}}, 400,
         "there is no script and no topic to make an episode from",
         "nothing was pasted or attached, and no topic was typed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.dump().substr(0, 60));
        const Reply r = ask("POST", "/api/episodes/new", c.body);
        EXPECT_EQ(r.status, c.status) << r.raw;
        if (c.status == 200) {
            EXPECT_EQ(r.body["topic"], c.what_or_topic);
            EXPECT_FALSE(r.body.contains("narration")) << "a topic alone attaches nothing";
        } else {
            EXPECT_EQ(problem(r)["what"], c.what_or_topic);
            EXPECT_EQ(problem(r)["why"], c.why);
        }
    }
}

TEST_F(EpisodeRoutes, an_episode_made_from_the_demo_script_is_read_checked_saved_and_built) {
    start();
    const std::string script = slurp(fs::path(KV_SOURCE_DIR) / "samples" / "demo" / "script.txt");
    ASSERT_EQ(ask("POST", "/api/episodes/new", Json{{"text", script}}).status, 200);

    // The plan is made beside the request, which waits for it only a while: on a busy machine it ends later.
    Reply detail = ask("GET", "/api/episode/1");
    ASSERT_EQ(detail.status, 200) << detail.raw;
    EXPECT_TRUE(ui_test::eventually([&] {
        detail = ask("GET", "/api/episode/1");
        return detail.status == 200 && detail.body["planning"].is_null();
    })) << detail.raw;
    EXPECT_EQ(detail.body["job"], "");
    const Reply panel = ask("GET", "/api/episode/1/script");
    ASSERT_EQ(panel.status, 200) << panel.raw;
    EXPECT_EQ(panel.body["saved_from"], "package");
    EXPECT_EQ(panel.body["narration"]["chunks"], 11) << panel.raw;

    // A script the attach refuses leaves the episode's folder as it was.
    const auto before = files_of(ep(1));
    const Reply bad = ask("POST", "/api/episode/1/narration", Json{{"text", "CHUNK 2\nOne two.\n\nCHUNK 1\nThree.\n"}});
    EXPECT_EQ(bad.status, 400) << bad.raw;
    EXPECT_EQ(problem(bad)["what"], "that script was not attached");
    EXPECT_FALSE(problem(bad)["why"].get<std::string>().empty());
    EXPECT_EQ(problem(bad)["fix"], "fix that and press Use this script again");
    EXPECT_EQ(files_of(ep(1)), before);

    // The live check answers the gates' rows and keeps the box as a draft; a failing save is an answer.
    const Reply check = ask("POST", "/api/episode/1/check", Json{{"text", "CHUNK 1\nToo short.\n"}});
    ASSERT_EQ(check.status, 200) << check.raw;
    EXPECT_EQ(check.body["ok"], false);
    EXPECT_EQ(check.body["gates"].size(), 13u) << check.raw;
    ASSERT_TRUE(ui_test::eventually([&] { return fs::exists(ep(1) / ".korvane" / "ui-draft.txt"); }));
    EXPECT_EQ(slurp(ep(1) / ".korvane" / "ui-draft.txt"), "CHUNK 1\nToo short.\n");
    const Reply failing = ask("POST", "/api/episode/1/save", Json{{"text", "CHUNK 1\nToo short.\n"}});
    ASSERT_EQ(failing.status, 200) << failing.raw;
    EXPECT_EQ(failing.body["saved"], false);
    EXPECT_EQ(failing.body["report"]["ok"], false);
    EXPECT_FALSE(failing.body.contains("plan_dir"));
    // The saved package, pasted back, passes and is written again.
    const Reply saved = ask("POST", "/api/episode/1/save", Json{{"text", panel.body["saved"]}});
    ASSERT_EQ(saved.status, 200) << saved.raw;
    EXPECT_EQ(saved.body["saved"], true) << saved.raw;
    EXPECT_EQ(saved.body["plan_dir"], (ep(1) / "plan").string());

    // Build through the real front end, then the view shows it done.
    const Reply run = ask("POST", "/api/episode/1/run", Json{{"step", "build"}});
    ASSERT_EQ(run.status, 200) << run.raw;
    const Json done = ended(run.body["job"], 120);
    EXPECT_EQ(done["state"], "done") << done.dump();
    EXPECT_EQ(done["steps_done"], Json({"build"}));
    Json build;
    const Reply view = ask("GET", "/api/episode/1");
    for (const Json& row : view.body["stages"])
        if (row["name"] == "build") build = row;
    EXPECT_EQ(build["status"], "done") << build.dump();
}

// A script whose chunks run over 60 words, built on the command line in episodes it made with a genre of
// their own (the settings name none), and pasted whole into the page's live check: the check reads the
// chunks the build split, and holds the plan and kit the build made from them to the episode's own format.
// The two agree on a script that passes, and refuse one a gate refuses for the same reason.
TEST_F(EpisodeRoutes, the_live_check_reads_a_script_of_long_chunks_as_its_build_does) {
    start();
    const auto episode = [&](std::vector<std::string> args) {
        args.insert(args.begin(), KV_EPISODE);
        args.insert(args.end(), {"--config", (server->dir.path / "episode.config.json").string()});
        kv::proc::Options o;
        o.env_changes = {{"HOME", (tmp.path / "home").string()}, {"EPISODE_CONFIG", std::nullopt}};
        return kv::proc::run(args, o, kv::proc::after(300));
    };
    // The beaver pond's chunks joined two by two: five of its six run over 60 words.
    const auto pond = kvbase::write_gates::parse_chunks(
        slurp(fs::path(KV_SOURCE_DIR) / "tests" / "kvbase" / "fixtures" / "scripts" / "beaver_pond.txt"));
    std::string script;
    for (std::size_t i = 0; i < pond.bodies.size(); i += 2)
        script +=
            "CHUNK " + std::to_string(i / 2 + 1) + "\n" + pond.bodies[i] + " " + pond.bodies[i + 1] + "\n\n";
    const std::string doubled = kv::text::replace(script, "the spruce trees", "the the spruce trees");
    ASSERT_NE(doubled, script);
    const auto write = [&](int n, const std::string& text) {
        const auto made = episode(
            {"new", "The Beaver Pond at Nightfall", "--genre", "demo_short", "--number", std::to_string(n)});
        EXPECT_EQ(made.code, 0) << made.output;
        const fs::path narration = ep(n) / "NARRATION SCRIPT.txt";
        spit(narration, slurp(narration) + text);
        return episode({"write", std::to_string(n)});
    };
    const auto check = [&](int n, const std::string& text) {
        const Reply r = ask("POST", "/api/episode/" + std::to_string(n) + "/check", Json{{"text", text}});
        EXPECT_EQ(r.status, 200) << r.raw;
        return r.body;
    };

    const auto written = write(1, script);
    ASSERT_EQ(written.code, 0) << written.output;
    EXPECT_THAT(written.output, ::testing::HasSubstr("5 chunk(s) over 60 words were split at sentence ends"));
    const long long chunks = static_cast<long long>(
        kvbase::write_gates::parse_chunks(slurp(ep(1) / "plan" / "script.txt")).numbers.size());
    EXPECT_GT(chunks, 6);
    const Json passed = check(1, script);
    EXPECT_EQ(passed["ok"], true) << passed.dump(1);
    EXPECT_EQ(passed["chunks"], chunks);
    EXPECT_EQ(passed["notes"][0],
              "5 chunk(s) over 60 words are split at sentence ends, as the episode takes the "
              "script in: it has " +
                  std::to_string(chunks) + " chunks, numbered afresh.");
    const auto built = episode({"build", "1"});
    EXPECT_EQ(built.code, 0) << built.output;
    EXPECT_THAT(built.output, ::testing::ContainsRegex("gate spans +ok: [0-9]+ cards over " +
                                                       std::to_string(chunks) + " chunks"));

    // The same script attached on the page to a third such episode: planned there to the episode's format,
    // checked over the same chunks, and built from the page.
    ASSERT_EQ(episode({"new", "The Beaver Pond at Nightfall", "--genre", "demo_short", "--number", "3"}).code,
              0);
    const Reply attached = ask("POST", "/api/episode/3/narration", Json{{"text", script}});
    ASSERT_EQ(attached.status, 200) << attached.raw;
    EXPECT_EQ(attached.body["chunks"], chunks);
    EXPECT_EQ(attached.body["plan"]["saved"], true) << attached.raw;
    EXPECT_EQ(kv::json::load(ep(3) / "plan" / "kit.json")["titleAlts"].size(), 2u);  // demo_short's count
    const Json planned = check(3, script);
    EXPECT_EQ(planned["ok"], true) << planned.dump(1);
    EXPECT_EQ(planned["chunks"], chunks);
    const Reply run = ask("POST", "/api/episode/3/run", Json{{"step", "build"}});
    ASSERT_EQ(run.status, 200) << run.raw;
    EXPECT_EQ(ended(run.body["job"], 120)["state"], "done");

    const auto refused = write(2, doubled);
    EXPECT_NE(refused.code, 0) << refused.output;
    const Json failing = check(2, doubled);
    EXPECT_EQ(failing["ok"], false);
    EXPECT_EQ(failing["chunks"], chunks);
    std::vector<std::string> fails;
    for (const Json& row : failing["gates"])
        if (row["state"] == "fail") {
            fails.push_back(row["name"]);
            EXPECT_THAT(refused.output, ::testing::HasSubstr(row["message"].get<std::string>()));
        }
    EXPECT_EQ(fails, std::vector<std::string>{"doubled_words"}) << failing.dump(1);
}

// Bends of a few scripts, each through the page's check and through `episode write` on a fresh episode of a
// genre: the check passes exactly when the write step takes the script in, and a refusal is in the step's
// words. Episodes are made once a genre and put back fresh for every bend; a few bends run at once.
TEST_F(EpisodeRoutes, the_live_check_and_the_write_step_judge_every_bend_alike) {
    start();
    const fs::path config = server->dir.path / "episode.config.json";
    const auto episode = [&](std::vector<std::string> args) {
        args.insert(args.begin(), KV_EPISODE);
        args.insert(args.end(), {"--config", config.string()});
        kv::proc::Options o;
        o.env_changes = {{"HOME", (tmp.path / "home").string()}, {"EPISODE_CONFIG", std::nullopt}};
        return kv::proc::run(args, o, kv::proc::after(300));
    };
    namespace G = kvbase::write_gates;
    const fs::path scripts = fs::path(KV_SOURCE_DIR) / "tests" / "kvbase" / "fixtures" / "scripts";
    const auto chunks_of = [](const std::vector<std::string>& bodies) {
        std::string out;
        for (std::size_t i = 0; i < bodies.size(); ++i)
            out += "CHUNK " + std::to_string(i + 1) + "\n" + bodies[i] + "\n\n";
        return out;
    };
    const auto pond = G::parse_chunks(slurp(scripts / "beaver_pond.txt")).bodies;
    const auto village = G::parse_chunks(slurp(scripts / "mountain_village.txt")).bodies;
    std::vector<std::string> joined;  // the pond's chunks two by two: chunks over the word limit
    for (std::size_t i = 0; i + 1 < pond.size(); i += 2) joined.push_back(pond[i] + " " + pond[i + 1]);
    const std::vector<std::vector<std::string>> bases = {pond, village, joined};

    // Every bend of one script's chunks, named.
    using Bodies = std::vector<std::string>;
    const auto bends_of = [&](const Bodies& b) {
        std::vector<std::pair<std::string, std::string>> out;
        const std::size_t n = b.size();
        const auto numbered = [&](const std::vector<std::size_t>& order,
                                  const std::vector<std::string>& heads) {
            std::string t;
            for (std::size_t i = 0; i < order.size(); ++i) t += heads[i] + "\n" + b[order[i]] + "\n\n";
            return t;
        };
        const auto heads = [&](std::size_t count, const std::function<std::string(std::size_t)>& head) {
            std::vector<std::string> h;
            for (std::size_t i = 0; i < count; ++i) h.push_back(head(i));
            return h;
        };
        std::vector<std::size_t> straight(n);
        for (std::size_t i = 0; i < n; ++i) straight[i] = i;
        const auto plain = heads(n, [](std::size_t i) { return "CHUNK " + std::to_string(i + 1); });
        out.emplace_back("as written", chunks_of(b));
        // Order: chunks swapped with their numbers, first, last, across, and all reversed.
        for (auto [x, y] : std::vector<std::pair<std::size_t, std::size_t>>{
                 {0, 1}, {n - 2, n - 1}, {0, n - 1}, {1, n / 2}, {n / 2 - 1, n / 2}}) {
            std::vector<std::size_t> o = straight;
            std::vector<std::string> h = plain;
            std::swap(o[x], o[y]);
            std::swap(h[x], h[y]);
            out.emplace_back(fmt::format("chunks {} and {} swapped", x + 1, y + 1), numbered(o, h));
        }
        {
            std::vector<std::size_t> o(straight.rbegin(), straight.rend());
            std::vector<std::string> h(plain.rbegin(), plain.rend());
            out.emplace_back("reversed", numbered(o, h));
        }
        // Numbering.
        const std::vector<std::pair<std::string, std::function<std::string(std::size_t)>>> numberings = {
            {"from 0", [](std::size_t i) { return "CHUNK " + std::to_string(i); }},
            {"from 2", [](std::size_t i) { return "CHUNK " + std::to_string(i + 2); }},
            {"zero-padded", [](std::size_t i) { return fmt::format("CHUNK {:02}", i + 1); }},
            {"lower case", [](std::size_t i) { return "chunk " + std::to_string(i + 1); }},
            {"two blanks", [](std::size_t i) { return "CHUNK  " + std::to_string(i + 1); }},
            {"a tab", [](std::size_t i) { return "CHUNK\t" + std::to_string(i + 1); }},
            {"blanks around", [](std::size_t i) { return "  CHUNK " + std::to_string(i + 1) + "  "; }},
            {"a title after", [](std::size_t i) { return "CHUNK " + std::to_string(i + 1) + ": The Pond"; }},
            {"by twos", [](std::size_t i) { return "CHUNK " + std::to_string(2 * i + 1); }},
            {"one said twice", [](std::size_t i) { return "CHUNK " + std::to_string(i == 2 ? 2 : i + 1); }},
            {"one missing", [](std::size_t i) { return "CHUNK " + std::to_string(i < 3 ? i + 1 : i + 2); }},
            {"a header glued to words",
             [](std::size_t i) { return "CHUNK " + std::to_string(i + 1) + "The"; }},
        };
        for (const auto& [name, head] : numberings)
            out.emplace_back("numbered " + name, numbered(straight, heads(n, head)));
        // Whitespace of every kind, inside a sentence and around a header.
        const std::vector<std::pair<const char*, std::string>> spaces = {
            {"U+00A0", "\u00a0"}, {"U+2009", "\u2009"}, {"U+3000", "\u3000"}, {"U+2028", "\u2028"},
            {"U+2029", "\u2029"}, {"U+0085", "\u0085"}, {"VT", "\v"},         {"FF", "\f"},
            {"TAB", "\t"},        {"FS", "\x1c"},       {"GS", "\x1d"},       {"RS", "\x1e"},
            {"US", "\x1f"},       {"U+1680", "\u1680"}, {"U+2000", "\u2000"}, {"U+2003", "\u2003"},
            {"U+200A", "\u200a"}, {"U+202F", "\u202f"}, {"U+205F", "\u205f"}, {"CR", "\r"},
            {"CR LF", "\r\n"},    {"two blanks", "  "}, {"U+200B", "\u200b"}, {"U+FEFF", "\ufeff"},
            {"U+180E", "\u180e"},
        };
        for (const auto& [name, sp] : spaces) {
            Bodies c = b;
            const std::size_t at = c[1].find(' ');
            c[1].replace(at, 1, sp);
            out.emplace_back(fmt::format("{} in a sentence", name), chunks_of(c));
            std::string t = chunks_of(b);
            t = kv::text::replace(t, "CHUNK 2\n", std::string("CHUNK 2") + sp + "\n");
            out.emplace_back(fmt::format("{} after a header", name), t);
            out.emplace_back(fmt::format("{} between chunks", name),
                             kv::text::replace(chunks_of(b), "\n\nCHUNK 3", "\n" + sp + "\nCHUNK 3"));
        }
        // Characters.
        const std::vector<std::pair<const char*, std::string>> letters = {
            {"an accent", "caf\u00e9"},
            {"an em dash", "\u2014"},
            {"curly quotes", "\u201cso\u201d"},
            {"SOH", "\x01"},
            {"DEL", "\x7f"},
            {"U+0080", "\u0080"},
            {"U+202E", "\u202e"},
            {"a digit", "12"},
            {"a fish", "\U0001F41F"},
            {"an ellipsis", "\u2026"},
            {"a soft hyphen", "\u00ad"},
            {"ESC", "\x1b[31m"},
        };
        for (const auto& [name, w] : letters) {
            Bodies c = b;
            c[n - 1] += " " + w + " and so on.";
            out.emplace_back(fmt::format("{} in the last chunk", name), chunks_of(c));
        }
        // Lengths and the other gates.
        for (std::size_t keep : {std::size_t{1}, std::size_t{2}, n / 2, n - 1})
            out.emplace_back(fmt::format("only {} chunks", keep),
                             chunks_of(Bodies(b.begin(), b.begin() + keep)));
        {
            Bodies c = b;
            c.insert(c.end(), b.begin(), b.end());
            for (std::size_t i = n; i < c.size(); ++i) c[i] = "Later, " + c[i];
            out.emplace_back("twice as long", chunks_of(c));
            Bodies e = b;
            e[2] = "";
            out.emplace_back("an empty chunk", chunks_of(e));
            Bodies s = b;
            s[3] = "Night.";
            out.emplace_back("a chunk of one word", chunks_of(s));
            Bodies l = b;
            l[0] = l[0] + " " + b[1] + " " + b[2] + " " + b[3];
            out.emplace_back("a chunk of four", chunks_of(l));
            Bodies d = b;
            d[1] = kv::text::replace(d[1], " the ", " the the ");
            out.emplace_back("a doubled word", chunks_of(d));
            Bodies r = b;
            r[2] = r[1];
            out.emplace_back("a repeated chunk", chunks_of(r));
            out.emplace_back("a title above", "The Pond\n\n" + chunks_of(b));
            out.emplace_back("words below a row of equals",
                             "Draft\n" + std::string(30, '=') + "\n" + chunks_of(b));
        }
        return out;
    };

    struct Bend {
        std::string genre, name, text;
    };
    std::vector<Bend> bends;
    for (const char* genre : {"demo_short", "sleep_documentary"})
        for (std::size_t base = 0; base < bases.size(); ++base)
            for (auto& [name, text] : bends_of(bases[base]))
                bends.push_back({genre, fmt::format("{} / script {} / {}", genre, base + 1, name), text});
    ASSERT_GE(bends.size(), 300u);

    // One episode a worker and genre, kept fresh in a copy; a worker a core, for each bend is a whole write.
    const int WORKERS = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 6, 12);
    const std::vector<std::string> genres = {"demo_short", "sleep_documentary"};
    std::map<std::pair<int, std::string>, int> number_of;
    int next = 1;
    fs::create_directories(tmp.path / "fresh");
    for (int w = 0; w < WORKERS; ++w)
        for (const std::string& g : genres) {
            const int n = next++;
            number_of[{w, g}] = n;
            const auto made =
                episode({"new", "The Beaver Pond at Nightfall", "--genre", g, "--number", std::to_string(n)});
            ASSERT_EQ(made.code, 0) << made.output;
            fs::copy(ep(n), tmp.path / "fresh" / std::to_string(n), fs::copy_options::recursive);
        }
    struct Verdict {
        bool check_passes = false, write_passes = false, write_refused = false;
        std::string check_words, write_output;
    };
    std::vector<Verdict> verdicts(bends.size());
    std::vector<std::future<void>> running;
    for (int w = 0; w < WORKERS; ++w)
        running.push_back(std::async(std::launch::async, [&, w] {
            for (std::size_t i = static_cast<std::size_t>(w); i < bends.size(); i += WORKERS) {
                const Bend& bend = bends[i];
                const int n = number_of[{w, bend.genre}];
                // The box's draft of the bend before may still land in the folder while it is put back, and
                // a copy into a folder made meanwhile copies nothing: the copy is made aside and moved in
                // whole.
                const fs::path aside = tmp.path / "aside" / std::to_string(n);
                std::error_code ec;
                do {
                    fs::remove_all(aside, ec);
                    fs::create_directories(aside.parent_path(), ec);
                    fs::copy(tmp.path / "fresh" / std::to_string(n), aside, fs::copy_options::recursive, ec);
                    if (ec) continue;
                    fs::remove_all(ep(n), ec);
                    fs::rename(aside, ep(n), ec);
                } while (ec);
                const Reply r =
                    ask("POST", "/api/episode/" + std::to_string(n) + "/check", Json{{"text", bend.text}});
                Verdict& v = verdicts[i];
                v.check_passes = r.status == 200 && !r.body.contains("error");
                if (r.status != 200) v.check_words = r.raw;
                // A refusal of the script is its words; a problem with the request itself is an object.
                if (r.body.contains("error"))
                    v.check_words = r.body["error"].is_string() ? r.body["error"].get<std::string>()
                                                                : r.body["error"].dump();
                if (r.status == 200 && r.body.contains("gates"))
                    for (const Json& row : r.body["gates"])
                        if (row["state"] == "fail") {
                            v.check_passes = false;
                            if (v.check_words.empty()) v.check_words = row["message"];
                        }
                const fs::path narration = ep(n) / "NARRATION SCRIPT.txt";
                spit(narration, slurp(narration) + "\n" + bend.text);
                const auto written = episode({"write", std::to_string(n)});
                // Taken in: the package is written. A script the step does not see (no chunk line) leaves it
                // waiting for the chat's replies, which is no refusal: it has no words to match.
                v.write_passes = written.code == 0 && fs::exists(ep(n) / "plan" / "manifest.json");
                v.write_refused = written.code != 0;
                v.write_output = written.output;
            }
        }));
    for (auto& f : running) f.get();

    int alike = 0, taken = 0, refused = 0;
    for (std::size_t i = 0; i < bends.size(); ++i) {
        const Verdict& v = verdicts[i];
        taken += v.write_passes;
        refused += v.write_refused;
        EXPECT_EQ(v.check_passes, v.write_passes)
            << bends[i].name << "\ncheck: " << v.check_words << "\nwrite: " << v.write_output;
        if (!v.check_passes && v.write_refused) {
            EXPECT_THAT(v.write_output, ::testing::HasSubstr(v.check_words)) << bends[i].name;
        }
        alike += v.check_passes == v.write_passes;
    }
    std::cout << alike << " of " << bends.size() << " bends judged alike; the write step took " << taken
              << " and refused " << refused << "\n";
    // Both ways are tried: the bends are no row of refusals alone.
    EXPECT_GT(taken, 30);
    EXPECT_GT(refused, 100);
}

// A new episode whose plan needs the picture judge, which cannot be started: the answer, the episode and its
// row in the list say so with the next step, as the command line says it.
TEST_F(EpisodeRoutes, a_plan_whose_picture_judge_cannot_start_says_so_in_the_answer_and_the_row) {
    const fs::path launcher = tmp.path / "launch_vision.sh";
    spit(launcher, "#!/bin/sh\necho 'ERROR: the picture judge is not installed'\nexit 1\n");
    fs::permissions(launcher, fs::perms::owner_all);
    const int port = kv_test::claim_ports(1);
    start(true, true,
          Json{{"vision",
                {{"server_url", "http://127.0.0.1:" + std::to_string(port) + "/"},
                 {"launcher", launcher.string()}}}});
    const std::string script = slurp(fs::path(KV_SOURCE_DIR) / "samples" / "demo" / "script.txt");
    const Reply made = ask("POST", "/api/episodes/new", Json{{"text", script}});
    ASSERT_EQ(made.status, 200) << made.raw;
    const Json& plan = made.body["plan"];
    EXPECT_EQ(plan["saved"], true) << made.raw;
    const std::string next =
        "mend what its lines name (or set vision.launcher to your own judge's command), then attach the "
        "script "
        "again";
    // The launcher's own words and the next step; the page asks for the reading once more later, and says
    // the same then.
    const auto says_so = [&](const Json& about) {
        const std::string judge = about.value("judge", "");
        EXPECT_TRUE(judge.starts_with(std::string(ui::paste::JUDGE_NOT_STARTED) + ": " + launcher.string() +
                                      " ended with status 1 before anything answered on port " +
                                      std::to_string(port)))
            << about.dump();
        EXPECT_NE(judge.find("; its last lines: ERROR: the picture judge is not installed"),
                  std::string::npos)
            << about.dump();
        EXPECT_EQ(about.value("judge_next", ""), next) << about.dump();
    };
    says_so(plan);
    says_so(ask("GET", "/api/episode/1").body["plan_judge"]);
    Json row;
    EXPECT_TRUE(ui_test::eventually([&] {
        const Json state = ask("GET", "/api/state").body;
        for (const Json& ep : state.value("episodes", Json::array()))
            if (ep.value("number", 0) == 1) row = ep;
        return row.contains("plan_judge");
    })) << row.dump();
    says_so(row["plan_judge"]);
}

TEST_F(EpisodeRoutes, without_a_workspace_the_episode_routes_say_so) {
    start();
    const Reply here = ask("GET", "/api/episode/99");
    EXPECT_EQ(here.status, 404);
    EXPECT_EQ(problem(here), (Json{{"what", "there is no episode 99"},
                                   {"why", "no folder for it in " + ws().string()},
                                   {"fix", "create it from the episode list"}}));
    start(false);
    const Reply none = ask("GET", "/api/episode/99");
    EXPECT_EQ(none.status, 404);
    EXPECT_EQ(problem(none)["why"], "no folder for it in the workspace");
    const std::pair<const char*, Json> posts[] = {
        {"narration", Json{{"text", "CHUNK 1\nOwls.\n"}}},
        {"check", Json{{"text", "CHUNK 1\nOwls.\n"}}},
        {"save", Json{{"text", "CHUNK 1\nOwls.\n"}}},
        {"run", Json{{"step", "build"}}},
    };
    for (const auto& [tail, body] : posts) {
        SCOPED_TRACE(tail);
        const Reply r = ask("POST", std::string("/api/episode/1/") + tail, body);
        EXPECT_EQ(r.status, 400) << r.raw;
        EXPECT_EQ(problem(r)["what"], "no workspace is configured");
    }
    EXPECT_EQ(problem(ask("POST", "/api/episodes/new", Json{{"topic", "Owls"}}))["what"],
              "there is nowhere to put an episode");
}

// Only the new-episode route makes an episode: every write names one whose folder is there, by its number
// as the page writes it, and anything else is the view's own 404 with nothing written.
TEST_F(EpisodeRoutes, writes_go_only_into_episodes_that_have_their_folder) {
    start();
    episode_folder(1);
    const auto before = files_of(ws());
    const std::string script = "CHUNK 1\nOwls hunt at night over the fields.\n";
    const std::pair<const char*, Json> posts[] = {
        {"narration", Json{{"text", script}}},
        {"check", Json{{"text", script}}},
        {"save", Json{{"text", script}}},
        {"run", Json{{"step", "run"}}},
    };
    for (const char* number : {"99", "-3", "0", "007", "+1", "01", "4294967297", "99999999999999999999"}) {
        for (const auto& [tail, body] : posts) {
            SCOPED_TRACE(std::string(number) + "/" + tail);
            const Reply r = ask("POST", "/api/episode/" + std::string(number) + "/" + tail, body);
            EXPECT_EQ(r.status, 404) << r.raw;
            EXPECT_EQ(problem(r), (Json{{"what", "there is no episode " + std::string(number)},
                                        {"why", "no folder for it in " + ws().string()},
                                        {"fix", "create it from the episode list"}}));
        }
        SCOPED_TRACE(number);
        // Reads too: the view and its script panel answer the same 404, and make no plan for it.
        for (const std::string tail : {"", "/script"}) {
            const Reply r = ask("GET", "/api/episode/" + std::string(number) + tail);
            EXPECT_EQ(r.status, 404) << tail << r.raw;
            EXPECT_EQ(problem(r)["what"], "there is no episode " + std::string(number)) << tail;
        }
    }
    EXPECT_EQ(files_of(ws()), before) << "nothing was written";
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(ws()))
        if (e.path().filename().string().starts_with("Episode"))
            names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Episode1"});
    // The episode that is there still takes its writes.
    const Reply check = ask("POST", "/api/episode/1/check", Json{{"text", script}});
    EXPECT_EQ(check.status, 200) << check.raw;
}

// A workspace edited by hand to hold a control character names no folder the system could make: the state
// reports it and no route uses the folder before the character in its place.
TEST_F(EpisodeRoutes, a_workspace_holding_a_control_character_is_reported_not_used) {
    episode_folder(1);
    server = std::make_unique<ui_test::TestServer>(
        std::vector<std::string>{"--product-dir", product().string()},
        Json{{"workspace", ws().string() + std::string("\0/x", 3)}}.dump());
    ASSERT_NE(server->port, 0);
    const Json state = ask("GET", "/api/state").body;
    EXPECT_EQ(state["workspace"], "");
    EXPECT_EQ(state["workspace_ok"], false);
    bool said = false;
    for (const Json& p : state["problems"])
        said = said || p.get<std::string>().find("holds a control character (U+0000)") != std::string::npos;
    EXPECT_TRUE(said) << state["problems"].dump();
    EXPECT_EQ(state["episodes"], Json::array());
    const auto before = files_of(ws());
    const Reply r = ask("POST", "/api/episode/1/check", Json{{"text", "CHUNK 1\nOwls.\n"}});
    EXPECT_EQ(r.status, 400) << r.raw;
    EXPECT_EQ(problem(r)["what"], "the workspace cannot be used");
    EXPECT_EQ(files_of(ws()), before);
}

// The page's poll of the state: tagged, kept by the browser only to be asked again ("no-cache"), answered
// 304 without a body while the tag still names the answer, and in full again once something changed.
TEST_F(EpisodeRoutes, an_unchanged_state_is_answered_304_to_the_tag_the_poll_sends) {
    episode_folder(1);
    start();
    ui_test::Answer first;
    ASSERT_TRUE(ui_test::eventually(
        [&] {
            first = server->ask("GET", "/api/state", "X-KV-Page: 1\r\n");
            const Json s = Json::parse(first.body);
            return !s["episodes_loading"].get<bool>() && s["setup_checking"] == false;
        },
        60));
    ASSERT_EQ(first.status, 200);
    const std::string tag = first.headers["etag"];
    ASSERT_EQ(tag.size(), 42u) << first.raw;
    EXPECT_EQ(first.headers["cache-control"], "no-cache");
    // Other answers stay unkept.
    EXPECT_EQ(server->ask("GET", "/api/job?id=none").headers["cache-control"], "no-store");
    EXPECT_EQ(server->ask("GET", "/api/job?id=none").headers.count("etag"), 0u);

    struct Case {
        std::string if_none_match;
        int status;
    };
    for (const Case& c : {Case{tag, 304}, Case{"W/" + tag, 304}, Case{"\"other\", " + tag, 304},
                          Case{"*", 304}, Case{"\"other\"", 200}, Case{"", 200}}) {
        SCOPED_TRACE(c.if_none_match);
        ui_test::Answer a = server->ask(
            "GET", "/api/state", c.if_none_match.empty() ? "" : "If-None-Match: " + c.if_none_match + "\r\n");
        EXPECT_EQ(a.status, c.status);
        EXPECT_EQ(a.headers["etag"], tag);
        EXPECT_EQ(a.body, c.status == 304 ? "" : first.body);
    }

    // A new episode folder: the old tag no longer names the answer.
    episode_folder(2);
    ui_test::Answer changed = server->ask("GET", "/api/state", "If-None-Match: " + tag + "\r\n");
    EXPECT_EQ(changed.status, 200);
    EXPECT_NE(changed.headers["etag"], tag);
    EXPECT_EQ(Json::parse(changed.body)["episodes"].size(), 2u);
    // (The board may bring the new folder's row between two polls: then once more.)
    EXPECT_TRUE(ui_test::eventually(
        [&] {
            const std::string now = server->ask("GET", "/api/state").headers["etag"];
            return server->ask("GET", "/api/state", "If-None-Match: " + now + "\r\n").status == 304;
        },
        60));
}

}  // namespace
