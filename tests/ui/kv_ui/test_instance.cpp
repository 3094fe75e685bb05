// One interface per port and the replacement of an older page of this copy: the probes over stand-in
// pages, the replacement's timings with injected collaborators, the ending of page processes, and the real
// front end's second start and --replace.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include <httplib.h>

#include "common/http_server.h"
#include "common/proc.h"
#include "support/env_var.h"
#include "support/ports.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "ui/front_fixture.h"
#include "ui/kv_ui/instance.h"
#include "ui/wait_util.h"

namespace {

namespace fs = std::filesystem;
using kv::json::Json;
using ui_test::eventually;

// Each row fixes one difference between the two probes. `already_open` wants status 200 and finds
// the version within the start of the body, even in a list. `page_state` reads the whole body as
// an object, up to its size limit, and lets a 203 pass.
TEST(KvUiInstance, ProbesOverPages) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool open;
        bool state;
    };
    // The pad alone is 4100 characters, so the version key begins past byte 4000: `already_open`
    // misses it, while `page_state` still reads it.
    const std::string late = "{\"pad\": \"" + std::string(4100, 'x') + "\", \"version\": \"1\"}";
    // The reverse of the row above: the version comes first and is seen at once, but the body runs
    // past 200000 bytes and `page_state` answers nothing.
    const std::string huge = "{\"version\": \"1\", \"pad\": \"" + std::string(200100, 'x') + "\"}";
    const Case cases[] = {
        {"a page", 200, "{\"version\": \"1.2\", \"can_restart\": true}", true, true},
        {"no version", 200, "{\"name\": \"other\"}", false, false},
        {"version past 4000 bytes", 200, late, false, true},
        {"a list", 200, "[\"version\"]", true, false},
        {"past 200000 bytes", 200, huge, true, false},
        {"an error status", 500, "{\"version\": \"1\"}", false, false},
        {"not 200 but no error", 203, "{\"version\": \"1\"}", false, true},
    };
    // A new server for each row gives each probe a fresh port. The handler holds `c` by reference,
    // which is sound because the server ends inside the same turn of the loop.
    for (const Case& c : cases) {
        kv::http::LoopbackServer page;
        page.server().Get("/api/state", [&](const httplib::Request&, httplib::Response& res) {
            res.status = c.status;
            res.set_content(c.body, "application/json");
        });
        page.start();
        EXPECT_EQ(kv_ui::already_open(page.port()), c.open) << c.name;
        EXPECT_EQ(kv_ui::page_state(page.port()).has_value(), c.state) << c.name;
    }
    // A claimed port has no listener, so both probes must answer "no page" when the connection is
    // refused.
    const int nothing = kv_test::claim_ports(1);
    EXPECT_FALSE(kv_ui::already_open(nothing));
    EXPECT_FALSE(kv_ui::page_state(nothing).has_value());
}

// Time here is the variable `now`, which moves only when the code under test sleeps. Waits of many
// seconds therefore pass at once, and each look, sleep and port test can be counted exactly.
TEST(KvUiInstance, ReplacementTimings) {
    const Json plain = {{"version", "1"}};
    const Json restarts = {{"version", "1"}, {"can_restart", true}};
    const Json busy = {{"version", "1"}, {"active_job", "ep1"}};
    using Look = std::optional<Json>;
    struct Case {
        const char* name;
        std::function<Look(double)> state;  // by the clock
        int ended;
        std::function<bool(double)> free;  // by the seconds since the ending
        std::string word;
        int count;
        std::vector<double> sleeps;  // the first few
        int looks;
    };
    // Take the job ending after 30 s: ten busy looks from 0 to 27 s are each followed by a sleep
    // of 3, and the eleventh look, at 30 s, finds the page idle. After a sleep of 8 the twelfth
    // look, at 38 s, still finds it, so it is ended. A page gone at that last look counts as
    // "itself" with 0 ended, although `end` would have answered 1.
    const Case cases[] = {
        {"no page", [](double) { return Look(); }, 1, [](double) { return true; }, "none", 0, {}, 1},
        {"restarts itself", [&](double) { return Look(restarts); }, 1, [](double) { return true; }, "itself", 0,
         {}, 1},
        {"restarts itself while busy", [&](double) { return Look(Json{{"version", "1"}, {"can_restart", 1},
                                                                      {"active_job", "e"}}); },
         1, [](double) { return true; }, "itself", 0, {}, 1},
        {"a job ending after 30 s", [&](double t) { return Look(t < 30 ? busy : plain); }, 2,
         [](double) { return true; }, "replaced", 2, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 8}, 12},
        {"gone at the second look", [&](double t) { return t < 5 ? Look(plain) : Look(); }, 1,
         [](double) { return true; }, "itself", 0, {8}, 2},
        {"ended 2, free about 1 s later", [&](double) { return Look(plain); }, 2,
         [](double since) { return since >= 1.0; }, "replaced", 2, {8, 0.5, 0.5}, 2},
        {"ended 1, never free", [&](double) { return Look(plain); }, 1, [](double) { return false; }, "held", 1,
         {8, 0.5}, 2},
        {"nothing ended", [&](double) { return Look(plain); }, 0, [](double) { return true; }, "held", 0, {8},
         2},
    };
    for (const Case& c : cases) {
        double now = 1000.0;
        double ended_at = -1;
        std::vector<double> sleeps;
        int looks = 0;
        kv_ui::ReplaceTools tools;
        tools.clock = [&] { return now; };
        // Sleeping is what moves the clock; without this step a loop that waits for a deadline
        // would never finish.
        tools.sleep = [&](double s) {
            sleeps.push_back(s);
            now += s;
        };
        tools.state = [&](int port) {
            EXPECT_EQ(port, 9000);
            ++looks;
            // The clock starts at 1000, so the rows can give their times as seconds from 0.
            return c.state(now - 1000.0);
        };
        tools.end = [&](const std::string& dir) {
            EXPECT_EQ(dir, "/pf");
            // Noted so that `free` can answer by the seconds since the ending, whatever was slept
            // before it.
            ended_at = now;
            return c.ended;
        };
        int tests = 0;
        tools.free = [&](int) {
            ++tests;
            return c.free(now - ended_at);
        };
        const auto [word, count] = kv_ui::replace_stale_page(9000, "/pf", tools);
        EXPECT_EQ(word, c.word) << c.name;
        EXPECT_EQ(count, c.count) << c.name;
        EXPECT_EQ(looks, c.looks) << c.name;
        // This must stop the test when too few sleeps were made, since the next line takes that
        // many elements from the front. Only the first sleeps are compared, so the row whose port
        // never comes free need not list every half second.
        ASSERT_GE(sleeps.size(), c.sleeps.size()) << c.name;
        EXPECT_EQ(std::vector<double>(sleeps.begin(), sleeps.begin() + c.sleeps.size()), c.sleeps) << c.name;
        // The port is tested at 0, 0.5 and 1.0 s after the ending, and the third test finds it
        // free.
        if (std::string(c.name) == "ended 2, free about 1 s later") {
            EXPECT_EQ(tests, 3);
        }
        // "held" may be answered only after the whole wait for the port has been used up.
        if (std::string(c.name) == "ended 1, never free") {
            EXPECT_GT(now - ended_at, kv_ui::PORT_WAIT);
        }
    }
    // A job that never ends: the replacement goes on once REPLACE_WAIT has passed.
    double now = 0;
    kv_ui::ReplaceTools tools;
    tools.clock = [&] { return now; };
    tools.sleep = [&](double s) { now += s; };
    // The page reads as busy at every look, so only the time limit can let the replacement go on.
    tools.state = [&](int) { return Look(busy); };
    tools.end = [](const std::string&) { return 1; };
    tools.free = [](int) { return true; };
    EXPECT_EQ(kv_ui::replace_stale_page(1, "/pf", tools), std::make_pair(std::string("replaced"), 1));
    // Both waits have to be served in full: the one for the job and then the grace given to the
    // page.
    EXPECT_GE(now, kv_ui::REPLACE_WAIT + kv_ui::REPLACE_GRACE);
}

// A program folder of its own under a temporary root, with the page program copied in as
// `episode`. Two of these hold the same program at different paths, which is how the tests tell
// this copy from another. `d` stays declared before `pf`, which is built from its path.
struct ProgramFolder {
    kv_test::TempDir d{"kv-ui-pf"};
    fs::path pf = d.path / "program";
    ProgramFolder() {
        fs::create_directories(pf);
        fs::copy_file(KV_FAKE_PAGE, pf / "episode");
    }
    // `first` is the program's first argument, and it decides whether the process counts as a
    // page: "ui" does, "status" does not. The caller owns the Child and must keep it for as long
    // as it looks at the process.
    kv::proc::Child page(const fs::path& program, const std::string& first, int port = 0) {
        kv::proc::Options o;
        o.output = kv::proc::Output::Null;
        o.interruptible = false;
        return kv::proc::Child::start({program.string(), first, std::to_string(port)}, o);
    }
};

// Asks without waiting: no exit status yet means that it still runs.
bool running(kv::proc::Child& child) {
    return !child.poll().has_value();
}

// Five processes run the same program, and just two may be ended. `kept` is spared by its pid,
// `status` by its first argument and `elsewhere` by its folder.
TEST(KvUiInstance, EndsThePagesOfThisCopyOnly) {
    ProgramFolder f;
    ProgramFolder other;
    kv::proc::Child a = f.page(f.pf / "episode", "ui");
    kv::proc::Child b = f.page(f.pf / "episode", "ui");
    kv::proc::Child kept = f.page(f.pf / "episode", "ui");
    kv::proc::Child status = f.page(f.pf / "episode", "status");
    kv::proc::Child elsewhere = other.page(other.pf / "episode", "ui");
    // An update replaces the program file: the running pages then show it as deleted.
    fs::copy_file(KV_FAKE_PAGE, f.pf / "episode.new");
    // The rename puts a new file under the name, while the running pages keep the old one open.
    // Writing over the file in place would not give that state.
    fs::rename(f.pf / "episode.new", f.pf / "episode");
    EXPECT_EQ(kv_ui::this_copy(f.pf.string()), fs::canonical(f.pf / "episode").string());
    EXPECT_EQ(kv_ui::end_pages_of_copy(f.pf.string(), {kept.pid()}), 2);
    // A child ended by a signal answers the negative signal number, so this tells a kill from an
    // ordinary exit.
    EXPECT_EQ(a.wait(), -SIGKILL);
    EXPECT_EQ(b.wait(), -SIGKILL);
    EXPECT_TRUE(running(kept));
    EXPECT_TRUE(running(status));
    EXPECT_TRUE(running(elsewhere));
    // A second pass finds nothing more to end: the one page left of this copy is the excluded one.
    EXPECT_EQ(kv_ui::end_pages_of_copy(f.pf.string(), {kept.pid()}), 0);
}

TEST(KvUiInstance, PortFree) {
    kv::http::LoopbackServer listening;
    listening.server().Get("/x", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
    listening.start();
    // A port that is being listened on is not free; the claimed one below has no listener and is.
    EXPECT_FALSE(kv_ui::port_free(listening.port()));
    const int free = kv_test::claim_ports(1);
    EXPECT_TRUE(kv_ui::port_free(free));
    // A server killed with a connection open leaves it in TIME_WAIT: the port still reads as free.
    ProgramFolder f;
    const int port = kv_test::claim_ports(1);
    kv::proc::Child page = f.page(f.pf / "episode", "ui", port);
    ASSERT_TRUE(eventually([&] { return kv_ui::page_state(port).has_value(); }));
    httplib::Client client("127.0.0.1", port);
    // Keeping the connection alive after the answer is what leaves it open when the page is
    // killed; a connection closed by then would not test this case.
    client.set_keep_alive(true);
    ASSERT_TRUE(client.Get("/api/state"));
    page.kill();
    // The client closes its end only after the server has gone, so it is the server's side that
    // lingers on the port.
    client.stop();
    EXPECT_TRUE(kv_ui::port_free(port));
}

using ui_test::Front;

TEST(KvUiInstance, SecondStartAndReplaceNothing) {
    Front f;
    // Two ports, because a second copy that finds the first taken serves on the one after it.
    const int port = kv_test::claim_ports(2);
    kv::proc::Child first = f.start(KV_EPISODE, {"--no-browser", "--port", std::to_string(port)});
    ASSERT_TRUE(eventually([&] { return kv_ui::already_open(port); })) << f.log();
    // The probe gives the first page 2 s to answer; a page slower than that (a loaded machine) is rightly
    // taken for none, and the second copy serves on the next port. Such a start is ended and tried again,
    // and only the log of the start that counted is read.
    const std::string served_beside = "page at http://127.0.0.1:" + std::to_string(port + 1);
    std::optional<int> second_exit;
    std::size_t from = 0;
    for (int attempt = 0; attempt < 5 && !second_exit; ++attempt) {
        // The log is shared by all the starts, so each attempt searches only from the length it
        // had before that attempt.
        from = f.log().size();
        kv::proc::Child second = f.start(KV_EPISODE, {"--browser", "--port", std::to_string(port)});
        const auto served = [&] { return f.log().find(served_beside, from) != std::string::npos; };
        // The assignment keeps the exit status for the checks below. An optional is true when it
        // holds a value, so an exit code of 0 also ends the wait.
        const bool settled = eventually([&] { return (second_exit = second.poll()) || served(); });
        if (second_exit) break;
        ASSERT_TRUE(settled) << "the second copy neither ended nor served\n" << f.log();
        second.kill();
        (void)second.wait();
    }
    // An empty optional does not equal 0, so this also fails if all five attempts ended up
    // serving.
    EXPECT_EQ(second_exit, 0);
    EXPECT_NE(f.log().find("Korvane is already open on port " + std::to_string(port) +
                           " - this second copy opened nothing", from),
              std::string::npos)
        << f.log();
    EXPECT_EQ(f.log().find(served_beside, from), std::string::npos) << "no server";
    from = f.log().size();
    // With the first page still open, `--uninstall` does not give way to it as the second copy
    // did, but serves its own page on the next port.
    kv::proc::Child uninstall = f.start(KV_EPISODE, {"--uninstall", "--browser", "--port", std::to_string(port)});
    EXPECT_TRUE(eventually([&] {
        return f.log().find(served_beside + "/", from) != std::string::npos;
    })) << f.log();
    // Signalled as soon as it has announced its page, before it may have begun to serve: the stop holds.
    uninstall.send_signal(SIGTERM);
    // 143 is 128 + 15, the usual exit code for SIGTERM; SIGINT to the first page below ends it
    // with 0.
    EXPECT_EQ(uninstall.wait_for(kv::proc::after(kv_test::WAIT_CEILING)), 143) << "waited for it to stop";
    first.send_signal(SIGINT);
    EXPECT_EQ(first.wait_for(kv::proc::after(kv_test::WAIT_CEILING)), 0) << "waited for it to stop";

    const int none = kv_test::claim_ports(1);
    kv::proc::Child replace = f.start(KV_EPISODE, {"--replace", "--no-browser", "--port", std::to_string(none)});
    (void)replace.read_rest(kv::proc::after(kv_test::WAIT_CEILING));
    // Having nothing to replace is no error: the program says so, exits with 0 and serves nothing.
    EXPECT_EQ(replace.wait(), 0);
    EXPECT_NE(f.log().find("--replace: no page on port " + std::to_string(none) + " - nothing to reopen"),
              std::string::npos)
        << f.log();
    EXPECT_TRUE(kv_ui::port_free(none)) << "no server";
}

TEST(KvUiInstance, UpdateReplacesTheOldPage) {
    Front f;
    ProgramFolder pf;
    const int port = kv_test::claim_ports(1);
    kv::proc::Child old = pf.page(pf.pf / "episode", "ui", port);
    ASSERT_TRUE(eventually([&] { return kv_ui::page_state(port).has_value(); }));
    // The same steps as a real update: the new program is copied beside the old one, its static
    // files are put in place, and the rename comes last, while the old page still runs.
    fs::copy_file(KV_EPISODE, pf.pf / "episode.new");
    fs::copy(fs::path(KV_EPISODE).parent_path() / "static", pf.pf / "static", fs::copy_options::recursive);
    fs::rename(pf.pf / "episode.new", pf.pf / "episode");
    kv::proc::Child fresh = f.start(pf.pf / "episode", {"--replace", "--no-browser", "--port", std::to_string(port)});
    // Waits for the page's end and shows that it was killed, not that it closed by itself.
    EXPECT_EQ(old.wait(), -SIGKILL);
    ASSERT_TRUE(eventually([&] {
        return f.log().find("--replace: 1 process(es) of the old page ended; opening at the new version") !=
               std::string::npos;
    })) << f.log();
    // It serves on the old page's port (the state route it answers there is the server's).
    EXPECT_TRUE(eventually([&] {
        return f.log().find("page at http://127.0.0.1:" + std::to_string(port) + "/") != std::string::npos;
    })) << f.log();
    EXPECT_FALSE(kv_ui::port_free(port));
    // Its restart after the next update comes back without "--replace", which would find no page and end.
    ASSERT_EQ(ui_test::post_as_page(port, "/api/setup/restart").status, 200);
    EXPECT_EQ(fresh.wait_for(kv::proc::after(kv_test::WAIT_CEILING)), 0);
    std::vector<pid_t> next;
    // Waits for exactly one front end on the port, so that a moment with none, or with two, is not
    // taken for the restarted page.
    ASSERT_TRUE(eventually([&] { return (next = ui_test::fronts_on(port)).size() == 1; })) << f.log();
    // The whole command line is compared: `--replace` has gone, while the port, `--no-browser` and
    // the settings file are carried over.
    EXPECT_EQ(ui_test::cmdline(next[0]), (std::vector<std::string>{(pf.pf / "episode").string(), "ui",
                                                                    "--no-browser", "--port", std::to_string(port),
                                                                    "--config", f.settings.string()}));
    EXPECT_TRUE(eventually([&] { return ui_test::serves(port); })) << f.log();
    EXPECT_EQ(ui_test::post_as_page(port, "/api/setup/quit").status, 200);
    // The test holds no Child for the restarted page, so its end is watched by pid.
    EXPECT_TRUE(eventually([&] { return ui_test::gone(next[0]); }));
}

}  // namespace
