// The Updates card's routes and the end of the interface over HTTP through the test server.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/json.h"
#include "support/temp_dir.h"
#include "ui/server_fixture.h"
#include "ui/wait_util.h"

namespace {

using Json = kv::json::Json;
using kv_test::slurp;

// One answer with its body already parsed. The body is a JSON null when the server sent none.
struct Reply {
    int status = 0;
    Json body;
};

// Sends the header that the page itself sends; the server refuses a POST that lacks it before any
// route runs.
Reply post(ui_test::TestServer& s, const std::string& target, const Json& body = Json::object()) {
    const auto a = s.ask("POST", target, "X-KV-Page: 1\r\nContent-Type: application/json\r\n", body.dump());
    return {a.status, a.body.empty() ? Json(nullptr) : Json::parse(a.body)};
}

void expect_problem(const Reply& r, const std::string& what, const std::string& why, const std::string& fix) {
    EXPECT_EQ(r.status, 400) << r.body.dump();
    // A body without "error" is treated as an empty object, so the three comparisons fail and
    // print the body instead of throwing.
    const Json e = r.body.is_object() && r.body.contains("error") ? r.body["error"] : Json::object();
    EXPECT_EQ(e.value("what", ""), what) << r.body.dump();
    EXPECT_EQ(e.value("why", ""), why) << r.body.dump();
    EXPECT_EQ(e.value("fix", ""), fix) << r.body.dump();
}

const std::string SESSION_OFF = "the check is switched off for this session (EPISODE_NO_UPDATE_CHECK)";

TEST(AppRoutes, the_update_and_check_now_follow_the_update_card) {
    struct Case {
        std::string name;
        // The server runs as a child process, so each case hands it these variables when it is
        // started.
        std::map<std::string, std::optional<std::string>> env;
        std::string reason;
    };
    for (const Case& c : std::vector<Case>{
             {"no update address", {{"EPISODE_UPDATE_URL", std::nullopt}, {"EPISODE_NO_UPDATE_CHECK", std::nullopt}},
              "this copy has no update address, so it cannot look for a newer version"},
             // The session switch stops even a forced check.
             {"the session switch", {{"EPISODE_UPDATE_URL", "http://127.0.0.1:9/feed.json"}, {"EPISODE_NO_UPDATE_CHECK", "1"}},
              SESSION_OFF}}) {
        SCOPED_TRACE(c.name);
        ui_test::TestServer s({}, "", c.env);
        ASSERT_NE(s.port, 0);
        // The same reason is expected twice: here as a problem with status 400, because an update
        // was asked for and cannot be done, and below as a plain field of a 200 answer.
        expect_problem(post(s, "/api/setup/update"), "this copy cannot check for updates", c.reason,
                       "download the newest zip from your receipt link and copy it over the folder (docs/SETUP.md, "
                       "section 9)");
        // Check now is never a problem: the card shows the reason.
        const Reply check = post(s, "/api/setup/update/check");
        ASSERT_EQ(check.status, 200) << check.body.dump();
        EXPECT_EQ(check.body["enabled"], false);
        EXPECT_EQ(check.body["newer"], false);
        EXPECT_EQ(check.body["reason"], c.reason);
    }
}

TEST(AppRoutes, the_daily_switch_takes_only_true_or_false) {
    ui_test::TestServer s;
    ASSERT_NE(s.port, 0);
    const auto settings = s.dir.path / "episode.config.json";
    const std::string before = slurp(settings);
    // Only a real JSON true or false counts. The text "on", the number 1, a missing key and a null
    // are all refused, and none of them may touch the settings file.
    for (const Json& body : {Json{{"on", "on"}}, Json{{"on", 1}}, Json::object(), Json{{"on", nullptr}}}) {
        SCOPED_TRACE(body.dump());
        expect_problem(post(s, "/api/setup/update/auto", body), "the switch was not understood",
                       "say on or off (true or false), nothing else", "press the button on the card");
    }
    EXPECT_EQ(slurp(settings), before);
    const Reply off = post(s, "/api/setup/update/auto", Json{{"on", false}});
    ASSERT_EQ(off.status, 200) << off.body.dump();
    EXPECT_EQ(off.body["auto"], false);
    // The answer names the file it changed, and that file is then read to see that the switch was
    // really stored under "updates".
    EXPECT_EQ(off.body["config"], settings.string());
    EXPECT_EQ(Json::parse(slurp(settings))["updates"]["check"], false);
}

TEST(AppRoutes, quit_and_restart_answer_and_end_the_server) {
    {
        ui_test::TestServer s;
        ASSERT_NE(s.port, 0);
        const Reply r = post(s, "/api/setup/quit");
        EXPECT_EQ(r.body, (Json{{"closing", true}}));
        // Nothing here stops the server: it must answer first and then end by itself within ten
        // seconds, with exit code 0.
        const auto code = s.child.wait_for(kv::proc::after(10));
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(*code, 0);
    }
    {
        // A new server is needed, since the first one has ended. Here only the end of the process
        // is checked, not its exit code.
        ui_test::TestServer s;
        ASSERT_NE(s.port, 0);
        const Reply r = post(s, "/api/setup/restart");
        EXPECT_EQ(r.body["restarting"], true);
        // The version on disk now: the build's own front end in the product folder.
        EXPECT_TRUE(r.body["version"].is_string());
        EXPECT_NE(r.body["version"], "");
        const auto code = s.child.wait_for(kv::proc::after(10));
        ASSERT_TRUE(code.has_value());
    }
}

}  // namespace
