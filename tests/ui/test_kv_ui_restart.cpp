// The restart watcher over the real server: restart and quit asked through the application object, the
// fresh copy's words and its detached start, and the windows closed.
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
#include "ui/kv_ui.h"
#include "ui/kv_ui_instance.h"
#include "ui/kv_ui_restart.h"
#include "ui/wait_util.h"
#include "ui/webapp.h"
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;
using kv_test::EnvVar;
using ui_test::eventually;

// The second argument decides about --setup. With false the word stays where it was; with true
// each occurrence goes, so "--setup --no-browser --setup" leaves one word. --replace goes even
// with false, and the other words keep their order.
TEST(KvUiRestart, FreshCopyWords) {
    using W = std::vector<std::string>;
    EXPECT_EQ(kv_ui::relaunch_words({"--no-browser", "--setup", "--port", "9000"}, false),
              (W{"--no-browser", "--setup", "--port", "9000"}));
    EXPECT_EQ(kv_ui::relaunch_words({"--setup", "--no-browser", "--setup"}, true), (W{"--no-browser"}));
    EXPECT_EQ(kv_ui::relaunch_words({"--replace", "--no-browser"}, false), (W{"--no-browser"}));
    EXPECT_EQ(kv_ui::relaunch_words({}, true), W{});
}

// Counts calls of destroy() through a pointer to a counter it does not own, so that counter must
// outlive the window. The other overrides do nothing, and the window reports no address.
struct CountingWindow : kv_ui::Window {
    std::atomic<int>* destroyed;
    explicit CountingWindow(std::atomic<int>* d) : destroyed(d) {}
    std::optional<std::string> get_current_url() override { return std::nullopt; }
    void load_url(const std::string&) override {}
    void events_minimized(std::function<void()>) override {}
    void events_restored(std::function<void()>) override {}
    void destroy() override { ++*destroyed; }
};

// windows() builds two new windows at each call, all sharing the one counter. A single walk over
// the list that destroys each window once therefore gives 2, and a second walk would give 4.
struct OneWindow : kv_ui::WindowLibrary {
    std::atomic<int> destroyed{0};
    std::shared_ptr<kv_ui::Window> create_window(const kv_ui::WindowSpec&) override { return nullptr; }
    void start(const std::optional<std::string>&) override {}
    std::vector<std::shared_ptr<kv_ui::Window>> windows() override {
        return {std::make_shared<CountingWindow>(&destroyed), std::make_shared<CountingWindow>(&destroyed)};
    }
};

TEST(KvUiRestart, WatcherClosesStartsAndDestroys) {
    kv_test::TempDir d;
    // The watcher's log is looked for under this folder, as Korvane/ui.log, so the variable has to
    // be set before the server is made.
    EnvVar local("LOCALAPPDATA", d.path.string());
    const std::string settings = (d.path / "settings.json").string();
    kv_test::spit(settings, "{\"workspace\": \"" + (d.path / "ws").string() + "\"}");
    // starts counts how often the start callback is entered, not how often it succeeds: the case
    // whose start throws still expects 1.
    struct Case {
        const char* name;
        bool restart, quit, start_fails;
        std::string line;
        int starts;
    };
    const Case cases[] = {
        {"restart", true, false, false, "restarting at the new version", 1},
        {"quit", false, true, false, "closing for the uninstall", 0},
        {"both: a quit", true, true, false, "closing for the uninstall", 0},
        {"a fresh copy that cannot start", true, false, true,
         "the fresh copy could not be started (no such program) - open Korvane from the desktop", 1},
    };
    for (const Case& c : cases) {
        const int port = kv_test::claim_ports(1);
        auto [server, bound] = ui::webapp::make_server(port, settings);
        ASSERT_EQ(bound, port);
        // The serving thread holds its own reference, so the server cannot be destroyed while
        // serve_forever() is still running.
        std::shared_ptr<ui::webapp::Server> shared = std::move(server);
        std::thread serving([shared] { shared->serve_forever(); });
        auto lib = std::make_shared<OneWindow>();
        kv_ui::RestartRecord record;
        int starts = 0;
        // Fulfilled only after restart_watch has returned, so a ready future means the watcher has
        // done all its work, the closing of the windows included.
        std::promise<void> done;
        std::shared_future<void> watcher = done.get_future().share();
        std::thread watch([&] {
            kv_ui::restart_watch(*shared, lib, false, record, [&] {
                ++starts;
                // The throw comes after the count. Its text is expected back in the log line,
                // inside the parentheses, which shows that the watcher catches the failure and
                // still closes the windows.
                if (c.start_fails) throw std::runtime_error("no such program");
                EXPECT_TRUE(kv_ui::port_free(port)) << "the server is closed before the fresh copy starts";
            });
            done.set_value();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(record.asked.load()) << c.name;
        // In the case with both, quit is set first and restart second, yet the expected outcome is
        // the quit with 0 starts: quit wins by rule and not by order.
        if (c.quit) shared->app()->set_quit();
        if (c.restart) shared->app()->set_restart();
        kv_ui::wait_for_restart(record, watcher);  // asked or not, it returns
        EXPECT_EQ(watcher.wait_for(std::chrono::seconds(5)), std::future_status::ready) << c.name;
        EXPECT_TRUE(record.asked.load());
        serving.join();  // the watcher ended the serving
        watch.join();
        EXPECT_TRUE(kv_ui::port_free(port)) << c.name;
        // starts is a plain int written on the watcher's thread; reading it here is sound only
        // because that thread has been joined.
        EXPECT_EQ(starts, c.starts) << c.name;
        EXPECT_EQ(lib->destroyed.load(), 2) << c.name;
        EXPECT_NE(kv_test::slurp(d.path / "Korvane" / "ui.log").find(c.line), std::string::npos) << c.name;
    }
    // Nothing asked: the end of the run does not wait.
    kv_ui::RestartRecord idle;
    // This promise is never fulfilled, so waiting on its future would not end by itself. The call
    // must see that nothing was asked and return without it.
    std::promise<void> never;
    const auto t0 = std::chrono::steady_clock::now();
    kv_ui::wait_for_restart(idle, never.get_future().share());
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
}

TEST(KvUiRestart, RelaunchStartsADetachedCopy) {
    kv_test::TempDir d;
    EnvVar local("LOCALAPPDATA", (d.path / "local").string());
    const fs::path pf = d.path / "program";
    fs::create_directories(pf);
    const fs::path seen = d.path / "seen.txt";
    // The script writes its arguments, working folder, session id and process id to a .part file
    // and then renames it. seen.txt thus appears only when all four lines are in it. The last echo
    // goes to the script's own output, which has to end up in the log.
    kv_test::spit(pf / "episode", "#!/bin/sh\n{ echo \"$*\"; pwd -P; ps -o sid= -p $$ | tr -d ' '; echo $$; } > " +
                                      seen.string() + ".part; mv " + seen.string() + ".part " + seen.string() +
                                      "\necho fresh copy speaking\n");
    ::chmod((pf / "episode").c_str(), 0755);
    kv::proc::Child child = kv_ui::relaunch((pf / "episode").string(),
                                            {"--replace", "--no-browser", "--setup", "--port", "9"}, true);
    ASSERT_TRUE(eventually([&] { return fs::exists(seen); }));
    const auto lines = kv::text::split(kv_test::slurp(seen), "\n");
    ASSERT_GE(lines.size(), 4u);
    // Both --replace and, because of the true, --setup are gone, and "ui" is put in front of the
    // words that remain.
    EXPECT_EQ(lines[0], "ui --no-browser --port 9");
    EXPECT_EQ(lines[1], fs::canonical(pf).string());
    // A session id equals the process id only in the process that leads the session, so equal
    // lines prove that the copy left the session of this test.
    EXPECT_EQ(lines[2], lines[3]) << "a session of its own";
    EXPECT_TRUE(eventually([&] {
        return kv_test::slurp(kv_ui::log_path()).find("fresh copy speaking") != std::string::npos;
    }));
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
        kv_ui::restart_watch(*server, nullptr, false, record, [&] {
            // The Child object ends with the callback while the process must go on running, so
            // only its id is kept for the end of the test.
            kv::proc::Child child = kv_ui::relaunch(
                KV_EPISODE, {"--replace", "--no-browser", "--port", std::to_string(port), "--config", settings},
                false);
            fresh = child.pid();
        });
    });
    server->app()->set_restart();
    serving.join();
    watch.join();
    // Needed before the signal below: kill with 0 as the process id would signal this test's whole
    // process group.
    ASSERT_GT(fresh, 0);
    const std::string line = "page at http://127.0.0.1:" + std::to_string(port) + "/ (no window asked for)";
    EXPECT_TRUE(eventually([&] { return kv_test::slurp(kv_ui::log_path()).find(line) != std::string::npos; }))
        << kv_test::slurp(kv_ui::log_path());
    EXPECT_EQ(kv_test::slurp(kv_ui::log_path()).find("--replace:"), std::string::npos) << "no replace reading";
    EXPECT_FALSE(kv_ui::port_free(port));
    ::kill(fresh, SIGINT);
    int status = 0;  // detached, yet still this process's child to collect
    // With WNOHANG waitpid returns 0 while the copy still runs, so the poll succeeds only once it
    // has ended and been collected.
    EXPECT_TRUE(eventually([&] { return ::waitpid(fresh, &status, WNOHANG) == fresh; }));
}

}  // namespace
