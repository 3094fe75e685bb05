// The episode and job routes over HTTP through the test server. Its product folder holds the stand-in front
// end, which hands new, write, build and status to the real one and plays its plan for the long stages.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "common/json.h"
#include "support/temp_dir.h"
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

class EpisodeRoutes : public ::testing::Test {
  protected:
    kv_test::TempDir tmp{"kv-episode-routes"};
    std::unique_ptr<ui_test::TestServer> server;

    fs::path product() const { return tmp.path / "product"; }
    fs::path ws() const { return tmp.path / "ws"; }
    fs::path ep(int n) const { return ws() / ("Episode" + std::to_string(n)); }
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
    void start(bool workspace = true, bool real = true) {
        server.reset();
        Json settings{{"genre_dir", std::string(KV_SOURCE_DIR) + "/genres"}};
        if (workspace) settings["workspace"] = ws().string();
        std::map<std::string, std::optional<std::string>> env{{"KV_FAKE_EPISODE_PLAN", plan_file().string()}};
        env["KV_FAKE_EPISODE_REAL"] = real ? std::optional<std::string>(KV_EPISODE) : std::nullopt;
        server = std::make_unique<ui_test::TestServer>(
            std::vector<std::string>{"--product-dir", product().string()}, settings.dump(), env);
        ASSERT_NE(server->port, 0);
    }
    void plan(const Json& p) const { spit(plan_file(), p.dump()); }
    Reply ask(const std::string& method, const std::string& target, const Json& body = Json::object()) const {
        const ui_test::Answer a =
            method == "GET" ? server->ask("GET", target)
                            : server->ask("POST", target, "X-KV-Page: 1\r\nContent-Type: application/json\r\n",
                                          body.dump());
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
    Json ended(const std::string& id, double seconds = 30) const {
        Json snap;
        ui_test::eventually([&] {
            snap = ask("GET", "/api/job?id=" + id).body;
            return snap.is_object() && snap.value("state", "") != "running";
        }, seconds);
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

}  // namespace
