// The restart watcher over the real server: restart and quit asked through the application object, the
// fresh copy's words and its detached start, and the windows closed; then the real front end restarted and
// quit through the page's routes, in the browser-less mode and in its own (headless) window.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "common/text.h"
#include "support/env_var.h"
#include "support/ports.h"
#include "support/temp_dir.h"
#include "ui/front_fixture.h"
#include "ui/kv_ui.h"
#include "ui/kv_ui/instance.h"
#include "ui/kv_ui/restart.h"
#include "ui/wait_util.h"
#include "ui/webapp.h"
#include "ui/window.h"
#include "support/wait.h"

namespace {

namespace fs = std::filesystem;
using kv_test::EnvVar;
using ui_test::eventually;

// Follows a restart or a quit from the request to its effects, in growing steps. The word filter
// is tested alone, then restart_watch runs in a thread beside an in-process server with counting
// windows and a callback in place of the real start, and finally the built program is asked
// through its HTTP routes. The watcher sees the flag set on the application object, logs its
// reason, closes the server, calls the starter for a restart but not for a quit, and destroys the
// windows. The tests with real programs find the successor by its port, since it is started by the
// old process.
TEST(KvUiRestart, FreshCopyWords) {
    using W = std::vector<std::string>;
    // With false the words pass unchanged, --setup included.
    EXPECT_EQ(kv_ui::relaunch_words({"--no-browser", "--setup", "--port", "9000"}, false),
              (W{"--no-browser", "--setup", "--port", "9000"}));
    // With true every --setup is dropped, the repeated one too, and the rest keep their order.
    EXPECT_EQ(kv_ui::relaunch_words({"--setup", "--no-browser", "--setup"}, true), (W{"--no-browser"}));
    // --replace goes even with false: it belongs to the first start and must not be handed on to
    // the fresh copy.
    EXPECT_EQ(kv_ui::relaunch_words({"--replace", "--no-browser"}, false), (W{"--no-browser"}));
    EXPECT_EQ(kv_ui::relaunch_words({}, true), W{});
}

// A window that does nothing but count its destruction. The counter belongs to the library that
// made it, which has to outlive it.
struct CountingWindow : kv_ui::Window {
    std::atomic<int>* destroyed;
    explicit CountingWindow(std::atomic<int>* d) : destroyed(d) {}
    std::optional<std::string> get_current_url() override { return std::nullopt; }
    void load_url(const std::string&) override {}
    void events_minimized(std::function<void()>) override {}
    void events_restored(std::function<void()>) override {}
    void destroy() override { ++*destroyed; }
};

struct OneWindow : kv_ui::WindowLibrary {
    // Atomic because the watcher's thread raises it while the test's thread reads it.
    std::atomic<int> destroyed{0};
    std::shared_ptr<kv_ui::Window> create_window(const kv_ui::WindowSpec&) override { return nullptr; }
    void start(const std::optional<std::string>&) override {}
    // Hands out two new windows at each call. A total of 2 therefore means that the list was taken
    // once and both were destroyed once; closing just the first would leave 1.
    std::vector<std::shared_ptr<kv_ui::Window>> windows() override {
        return {std::make_shared<CountingWindow>(&destroyed), std::make_shared<CountingWindow>(&destroyed)};
    }
};

TEST(KvUiRestart, WatcherClosesStartsAndDestroys) {
    kv_test::TempDir d;
    EnvVar local("LOCALAPPDATA", d.path.string());
    EnvVar home("HOME", d.path.string());
    const std::string settings = (d.path / "settings.json").string();
    kv_test::spit(settings, "{\"workspace\": \"" + (d.path / "ws").string() + "\"}");
    // One request and what has to follow from it: the line in the log, how often the starter is
    // called, and whether the running job survives.
    struct Case {
        const char* name;
        bool restart, quit, start_fails;
        std::string line;
        int starts;
        bool uninstall = false;  // the quit is the uninstall's: only it stops the running job
    };
    // When both are asked the quit wins, so nothing is started. A start that fails still counts as
    // one call, and its reason goes into the log line in parentheses.
    const Case cases[] = {
        {"restart", true, false, false, "restarting at the new version", 1},
        {"quit", false, true, false, "closing for the uninstall", 0},
        {"both: a quit", true, true, false, "closing for the uninstall", 0},
        {"a fresh copy that cannot start", true, false, true,
         "the fresh copy could not be started (no such program) - open Korvane from the desktop", 1},
        {"the uninstall's quit", false, true, false, "closing for the uninstall", 0, true},
    };
    for (const Case& c : cases) {
        const int port = kv_test::claim_ports(1);
        auto [server, bound] = ui::webapp::make_server(port, settings);
        ASSERT_EQ(bound, port);
        // Shared so that the serving thread holds the server for as long as it runs, whatever
        // happens to the test's own pointer.
        std::shared_ptr<ui::webapp::Server> shared = std::move(server);
        std::thread serving([shared] { shared->serve_forever(); });
        auto lib = std::make_shared<OneWindow>();
        kv_ui::RestartRecord record;
        int starts = 0;
        std::promise<void> done;
        // Becomes ready when restart_watch has returned. wait_for_restart gets it to wait on, and
        // the test uses it to check that the watcher ended.
        std::shared_future<void> watcher = done.get_future().share();
        std::thread watch([&] {
            kv_ui::restart_watch(*shared, lib, false, record, [&] {
                // Counted before the throw, so the failing case also expects 1.
                ++starts;
                if (c.start_fails) throw std::runtime_error("no such program");
                // Checked inside the callback because the order matters here: a fresh copy started
                // while the old server still held the port could not bind it.
                EXPECT_TRUE(kv_ui::port_free(port)) << "the server is closed before the fresh copy starts";
            });
            done.set_value();
        });
        // Gives the watcher time to go round with nothing asked; it must not mark the record by
        // itself.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(record.asked.load()) << c.name;
        // A real process that would run for ten minutes, so its end within the test can only come
        // from being stopped.
        auto [job, refusal] =
            shared->app()->runner->start("pipeline", {"/bin/sleep", "600"}, "", 0, "new", "a job", {}, false);
        ASSERT_TRUE(job) << refusal;
        // Set before the quit, so the watcher finds it in place when it acts on the request.
        shared->app()->stop_jobs_on_quit = c.uninstall;
        // The quit is set before the restart. The other way round, the watcher could see the
        // restart alone for a moment and start a copy in the case that asks for both.
        if (c.quit) shared->app()->set_quit();
        if (c.restart) shared->app()->set_restart();
        kv_ui::wait_for_restart(record, watcher);  // asked or not, it returns
        // Needed besides the call above: that one may return before the watcher has noticed the
        // request, while the checks below need its work finished.
        EXPECT_EQ(watcher.wait_for(kv_test::SOON), std::future_status::ready) << c.name;
        EXPECT_TRUE(record.asked.load());
        // serve_forever returns because the watcher closed the server. Were it left open, this
        // join would hang.
        serving.join();  // the watcher ended the serving
        watch.join();
        EXPECT_TRUE(kv_ui::port_free(port)) << c.name;
        EXPECT_EQ(starts, c.starts) << c.name;
        EXPECT_EQ(lib->destroyed.load(), 2) << c.name;
        EXPECT_NE(kv_test::slurp(d.path / "Korvane" / "ui.log").find(c.line), std::string::npos) << c.name;
        EXPECT_EQ(job->running(), !c.uninstall) << c.name << ": the job runs on, but for the uninstall";
        if (c.uninstall) {
            EXPECT_EQ(job->field("state"), "stopped");
        }
        // The negative pid signals the job's whole process group, so children of the job go too.
        // Jobs left running on purpose would otherwise sleep on after the test.
        if (job->running()) ::kill(-job->pid(), SIGKILL);
        EXPECT_TRUE(eventually([&] { return job->ended(); }));
    }
    // Nothing asked: the end of the run does not wait.
    kv_ui::RestartRecord idle;
    // Never fulfilled, so waiting on its future would not end by itself. The short time measured
    // shows that an unmarked record skips the wait.
    std::promise<void> never;
    const auto t0 = std::chrono::steady_clock::now();
    kv_ui::wait_for_restart(idle, never.get_future().share());
    EXPECT_LT(std::chrono::steady_clock::now() - t0, kv_test::SOON);
}

TEST(KvUiRestart, RelaunchStartsADetachedCopy) {
    kv_test::TempDir d;
    EnvVar local("LOCALAPPDATA", (d.path / "local").string());
    const fs::path pf = d.path / "program";
    fs::create_directories(pf);
    const fs::path seen = d.path / "seen.txt";
    // Stands in for the program and records four lines: its words, its directory, its session and
    // its pid. They are renamed into place in one step, so the reader sees all or nothing. The
    // echo after that goes to standard output, to show where the output of a fresh copy ends up.
    kv_test::spit(pf / "episode", "#!/bin/sh\n{ echo \"$*\"; pwd -P; ps -o sid= -p $$ | tr -d ' '; echo $$; } > " +
                                      seen.string() + ".part; mv " + seen.string() + ".part " + seen.string() +
                                      "\necho fresh copy speaking\n");
    ::chmod((pf / "episode").c_str(), 0755);
    kv::proc::Child child = kv_ui::relaunch((pf / "episode").string(),
                                            {"--replace", "--no-browser", "--setup", "--port", "9"}, true);
    ASSERT_TRUE(eventually([&] { return fs::exists(seen); }));
    const auto lines = kv::text::split(kv_test::slurp(seen), "\n");
    ASSERT_GE(lines.size(), 4u);
    // The words pass through the same filter as in FreshCopyWords: --replace and --setup are gone,
    // and "ui" is put in front.
    EXPECT_EQ(lines[0], "ui --no-browser --port 9");
    // The copy runs in the directory of its program, not in that of the caller. Both sides are
    // resolved, as pwd -P follows symbolic links.
    EXPECT_EQ(lines[1], fs::canonical(pf).string());
    // A session id equal to the pid marks a session leader, so signals from the old terminal don't
    // reach the copy.
    EXPECT_EQ(lines[2], lines[3]) << "a session of its own";
    EXPECT_TRUE(eventually([&] {
        return kv_test::slurp(kv_ui::log_path()).find("fresh copy speaking") != std::string::npos;
    }));
    // A failed start is thrown to the caller. This is what the watcher catches and turns into its
    // "could not be started" line.
    EXPECT_THROW(kv_ui::relaunch((d.path / "missing").string(), {}, false), kv::proc::StartError);
}

TEST(KvUiRestart, TheFreshFrontEndTakesThePort) {
    kv_test::TempDir d;
    EnvVar local("LOCALAPPDATA", d.path.string());
    const std::string settings = (d.path / "settings.json").string();
    kv_test::spit(settings, "{\"workspace\": \"" + (d.path / "ws").string() + "\"}");
    const int port = kv_test::claim_ports(1);
    auto made = ui::webapp::make_server(port, settings);
    std::shared_ptr<ui::webapp::Server> server = std::move(made.first);
    std::thread serving([server] { server->serve_forever(); });
    kv_ui::RestartRecord record;
    pid_t fresh = 0;
    std::thread watch([&] {
        // There is no window library in this run, so the watcher has to manage with a null one.
        kv_ui::restart_watch(*server, nullptr, false, record, [&] {
            kv::proc::Child child = kv_ui::relaunch(
                KV_EPISODE, {"--replace", "--no-browser", "--port", std::to_string(port), "--config", settings},
                false);
            // Just the pid is kept. The Child object ends with the callback, and the process it
            // started has to live on without it.
            fresh = child.pid();
        });
    });
    server->app()->set_restart();
    serving.join();
    // Joined before fresh is read: the watcher's thread writes it, and the join makes the value
    // visible here.
    watch.join();
    ASSERT_GT(fresh, 0);
    const std::string line = "page at http://127.0.0.1:" + std::to_string(port) + "/ (no window asked for)";
    EXPECT_TRUE(eventually([&] { return kv_test::slurp(kv_ui::log_path()).find(line) != std::string::npos; }))
        << kv_test::slurp(kv_ui::log_path());
    // The starter passed --replace, and relaunch must have taken it out. The port was free by
    // then, so there was nothing to replace.
    EXPECT_EQ(kv_test::slurp(kv_ui::log_path()).find("--replace:"), std::string::npos) << "no replace reading";
    // The old server has been closed, so a busy port means that the fresh copy holds it.
    EXPECT_FALSE(kv_ui::port_free(port));
    ::kill(fresh, SIGINT);
    int status = 0;  // detached, yet still this process's child to collect
    // Polled without blocking, so a copy that ignored the signal would fail the test instead of
    // hanging it. It also collects the ended process, which would otherwise stay as a zombie.
    EXPECT_TRUE(eventually([&] { return ::waitpid(fresh, &status, WNOHANG) == fresh; }));
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // Moves on by one character and not by the length of the part, so overlapping finds count:
    // "aa" is found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(KvUiRestart, ThePageRestartsAndQuitsTheRealFrontEnd) {
    ui_test::Front f;
    const int port = kv_test::claim_ports(1);
    const std::string P = std::to_string(port);
    kv::proc::Child first = f.start(KV_EPISODE, {"--no-browser", "--setup", "--port", P});
    ASSERT_TRUE(eventually([&] { return ui_test::serves(port); })) << f.log();
    // The answer has to come back although the server closes because of this very request.
    const ui_test::Posted restarting = ui_test::post_as_page(port, "/api/setup/restart");
    EXPECT_EQ(restarting.status, 200);
    EXPECT_EQ(restarting.body.value("restarting", false), true) << restarting.body.dump();
    EXPECT_EQ(first.wait_for(kv::proc::after(kv_test::WAIT_CEILING)), 0) << "the old process ends";
    EXPECT_NE(f.log().find("restarting at the new version"), std::string::npos);

    std::vector<pid_t> fresh;
    // Exactly one front end may be on the port, which also rules out the old one still running.
    // The list is kept from the round that succeeded.
    ASSERT_TRUE(eventually([&] { return (fresh = ui_test::fronts_on(port)).size() == 1; })) << f.log();
    const auto words = ui_test::cmdline(fresh[0]);
    // Program, ui, --no-browser, --setup, --port, the number, --config and the settings path make
    // 8. Asserted first, because the ranges below depend on it.
    ASSERT_EQ(words.size(), 8u);
    EXPECT_EQ(fs::canonical(words[0]), fs::canonical(KV_EPISODE));
    EXPECT_EQ(std::vector<std::string>(words.begin() + 1, words.end()),
              (std::vector<std::string>{"ui", "--no-browser", "--setup", "--port", P, "--config", f.settings.string()}));
    // Its printed lines go to the page log.
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(fresh[0]) + "/fd/1"), fs::canonical(f.log_file()));
    EXPECT_TRUE(eventually([&] { return ui_test::serves(port); })) << f.log();
    // One line from each process: the fresh copy adds to the log and does not start it anew.
    EXPECT_EQ(count_of(f.log(), "page at http://127.0.0.1:" + P + "/"), 2u) << f.log();

    const ui_test::Posted closing = ui_test::post_as_page(port, "/api/setup/quit");
    EXPECT_EQ(closing.status, 200);
    EXPECT_EQ(closing.body.value("closing", false), true) << closing.body.dump();
    // The fresh copy was started by the old process and not by this one, so it can't be waited for
    // as a child. Its disappearance is polled instead.
    EXPECT_TRUE(eventually([&] { return ui_test::gone(fresh[0]); })) << f.log();
    EXPECT_NE(f.log().find("closing for the uninstall"), std::string::npos);
    EXPECT_TRUE(ui_test::fronts_on(port).empty()) << "no successor";
    EXPECT_TRUE(kv_ui::port_free(port));
}

TEST(KvUiRestart, AFreshCopyThatCannotStart) {
    // A copy whose program file is gone by the time of the restart.
    ui_test::Front f;
    const fs::path pf = f.d.path / "program";
    fs::create_directories(pf);
    fs::copy_file(KV_EPISODE, pf / "episode");
    // The pages are copied along with the program, because the copy has to serve from its own
    // directory.
    fs::copy(fs::path(KV_EPISODE).parent_path() / "static", pf / "static", fs::copy_options::recursive);
    const int port = kv_test::claim_ports(1);
    kv::proc::Child page = f.start(pf / "episode", {"--no-browser", "--port", std::to_string(port)});
    ASSERT_TRUE(eventually([&] { return ui_test::serves(port); })) << f.log();
    // On Linux a running program survives the removal of its file, so the server goes on
    // answering. It is the start of the successor that finds nothing.
    fs::remove(pf / "episode");
    EXPECT_EQ(ui_test::post_as_page(port, "/api/setup/restart").status, 200);
    // The old process ends normally even though no successor came up. By then its server is
    // closed, and the log tells the user how to go on.
    EXPECT_EQ(page.wait_for(kv::proc::after(kv_test::WAIT_CEILING)), 0);
    const std::string log = f.log();
    EXPECT_NE(log.find("the fresh copy could not be started ("), std::string::npos) << log;
    EXPECT_NE(log.find(") - open Korvane from the desktop"), std::string::npos) << log;
    EXPECT_TRUE(ui_test::fronts_on(port).empty());
    EXPECT_TRUE(kv_ui::port_free(port));
}

TEST(KvUiRestart, TheWindowClosesWithTheRestart) {
    if (!kv::proc::which("chromium")) GTEST_SKIP() << "chromium is not installed";
    // Asked while the window's browser is still starting (a browser slow to start), and once it shows
    // the page.
    for (const bool settled : {false, true}) {
        ui_test::Front f;
        kv::proc::Options o = f.options();
        o.env_changes[kv_ui::HEADLESS_VAR] = "1";
        // Puts a wrapper first in the PATH that sleeps 2 s and then becomes the real chromium
        // under the same pid. The real one is looked up with the test's own PATH, so the wrapper
        // can't find itself.
        if (!settled) {
            const fs::path slow = f.d.path / "bin" / "chromium";
            fs::create_directories(slow.parent_path());
            kv_test::spit(slow, "#!/bin/sh\nsleep 2\nexec " + kv::proc::which("chromium")->string() + " \"$@\"\n");
            ::chmod(slow.c_str(), 0755);
            o.env_changes["PATH"] = slow.parent_path().string() + ":" + std::getenv("PATH");
        }
        const int port = kv_test::claim_ports(1);
        kv::proc::Child first = f.start(KV_EPISODE, {"--port", std::to_string(port)}, o);
        // The old process's browser: the one on its own profile, and the group it leads.
        const std::string profile =
            "--user-data-dir=" + (f.local / "Korvane" / "window" / std::to_string(first.pid())).string();
        // Matches the whole word with the old process's pid in it, so the window of the fresh
        // copy, which has another profile, is not counted.
        const auto browsers = [&] {
            return ui_test::processes([&](pid_t, const std::vector<std::string>& w) {
                return std::find(w.begin(), w.end(), profile) != w.end();
            });
        };
        ASSERT_TRUE(eventually([&] { return ui_test::serves(port); })) << f.log();
        // Collected before the restart, while the processes can still be read. The check by group
        // also catches helpers whose rewritten command line no longer has the profile as a word of
        // its own.
        std::vector<pid_t> groups;
        if (settled) {
            ASSERT_TRUE(eventually([&] { return !browsers().empty(); })) << f.log();
            std::this_thread::sleep_for(std::chrono::seconds(1));  // it has answered and shows the page by now
            for (pid_t pid : browsers())
                if (auto st = ui_test::proc_stat(pid)) groups.push_back(st->second);
        }
        // In the unsettled round this is sent as soon as the server answers, while the wrapper may
        // still be asleep: the restart has to end a browser that has not yet reported back.
        EXPECT_EQ(ui_test::post_as_page(port, "/api/setup/restart").status, 200);
        EXPECT_EQ(first.wait_for(kv::proc::after(kv_test::WAIT_CEILING)), 0) << f.log();
        EXPECT_TRUE(browsers().empty()) << "settled " << settled;
        for (pid_t group : groups)
            EXPECT_TRUE(ui_test::processes([&](pid_t pid, const std::vector<std::string>&) {
                            // A process may vanish between the listing and this read; it then has
                            // no stat and counts as gone.
                            const auto st = ui_test::proc_stat(pid);
                            return st && st->second == group;
                        }).empty())
                << "no browser process of the old page is left";
        // The fresh copy opens its own window; its quit closes it and ends it.
        std::vector<pid_t> fresh;
        ASSERT_TRUE(eventually([&] { return (fresh = ui_test::fronts_on(port)).size() == 1; })) << f.log();
        ASSERT_TRUE(eventually([&] { return ui_test::serves(port); })) << f.log();
        EXPECT_EQ(ui_test::post_as_page(port, "/api/setup/quit").status, 200);
        EXPECT_TRUE(eventually([&] { return ui_test::gone(fresh[0]); })) << f.log();
        // Searches inside the words for the directory of this round, under which the old and the
        // new profile both lie, so one pass covers the browsers of both pages.
        EXPECT_TRUE(ui_test::processes([&](pid_t, const std::vector<std::string>& w) {
                        for (const auto& word : w)
                            if (word.find(f.local.string()) != std::string::npos) return true;
                        return false;
                    }).empty())
            << "no browser of either page is left";
    }
}

}  // namespace
