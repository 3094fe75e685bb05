// The owner of what a run starts: start times from /proc, the mark its children carry, the clean-up that
// ends what is left (a child's own children too), and a later run ending the orphans of a run that died.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/fs.h"
#include "common/interrupt.h"
#include "common/json.h"
#include "common/owned.h"
#include "common/proc.h"
#include "support/wait.h"

namespace {

namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        std::string templ = (fs::temp_directory_path() / "kvowned-XXXXXX").string();
        path = ::mkdtemp(templ.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

bool wait_until_gone(pid_t pid, long long start, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (kv::proc::runs(pid, start)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The pid a shell child wrote to `file` once it is there.
pid_t read_pid(const fs::path& file) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kv_test::WAIT_CEILING);
    while (std::chrono::steady_clock::now() < end) {
        if (auto text = kv::fs::read_text(file); text && !text->empty() && text->back() == '\n')
            return static_cast<pid_t>(std::atol(text->c_str()));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

TEST(Owned, StartTimesTellAProcessFromAReusedNumber) {
    const long long mine = kv::proc::start_time(::getpid());
    EXPECT_GT(mine, 0);
    EXPECT_TRUE(kv::proc::runs(::getpid(), mine));
    EXPECT_FALSE(kv::proc::runs(::getpid(), mine + 1));
    EXPECT_EQ(kv::proc::start_time(0), -1);
    // An ended child not yet collected (a zombie) no longer counts as alive.
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    siginfo_t ended{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT), 0);  // ended, not collected
    EXPECT_EQ(kv::proc::start_time(child), -1);
    ::waitpid(child, nullptr, 0);
}

TEST(Owned, TheCleanUpEndsWhatTheRunLeftAndItsChildrenAndRemovesTheRecord) {
    TempDir tmp;
    kv::owned::set_folder(tmp.path);
    // A working child that leaves a child of its own behind, in a session of its own, as a server's
    // launcher does: only the mark finds that one.
    kv::proc::Options o;
    o.output = kv::proc::Output::Null;
    const fs::path pid_file = tmp.path / "grandchild.pid";
    auto [child, id] = kv::owned::start(
        {"/bin/sh", "-c", "setsid sleep 30 & echo $! > '" + pid_file.string() + "'; exec sleep 30"}, o,
        "toolkit", 0, "worker");
    const pid_t grandchild = read_pid(pid_file);
    ASSERT_GT(grandchild, 0);
    const long long grandchild_start = kv::proc::start_time(grandchild);
    const fs::path record = tmp.path / (kv::owned::token() + ".json");
    auto doc = kv::json::load(record);
    EXPECT_EQ(doc["owner"]["pid"], ::getpid());
    ASSERT_EQ(doc["processes"].size(), 1u);
    EXPECT_EQ(doc["processes"][0]["pid"], child.pid());
    EXPECT_EQ(doc["processes"][0]["kind"], "toolkit");
    // Its number is written while it may still be starting, when its environment (the mark) cannot always be
    // read.
    EXPECT_TRUE(kv_test::eventually([&] {
        const std::vector<pid_t> m = kv::owned::marked(kv::owned::token());
        return std::find(m.begin(), m.end(), grandchild) != m.end();
    }));

    const pid_t watcher = kv::owned::watcher();
    ASSERT_GT(watcher, 0);
    const long long watcher_start = kv::proc::start_time(watcher);

    // A signal during the clean-up does not cut it short.
    kv::simulate_interrupt();
    EXPECT_EQ(kv::owned::close_all(0.5), 2);
    // Told the run is closed, its watcher leaves.
    EXPECT_EQ(kv::owned::watcher(), 0);
    EXPECT_TRUE(wait_until_gone(watcher, watcher_start, kv_test::WAIT_CEILING));
    EXPECT_TRUE(wait_until_gone(grandchild, grandchild_start, kv_test::WAIT_CEILING));
    EXPECT_TRUE(child.wait_for(kv::proc::after(kv_test::WAIT_CEILING)).has_value());
    EXPECT_FALSE(fs::exists(record));
    EXPECT_TRUE(kv::interrupt_pending());
    kv::acknowledge_interrupts();
    kv::owned::set_folder({});
}

TEST(Owned, ALaterRunEndsTheOrphansOfARunThatDiedAndOnlyThose) {
    TempDir tmp;
    const fs::path pid_file = tmp.path / "orphan.pid";
    const fs::path watcher_file = tmp.path / "watcher.pid";
    // A run that starts a server and is killed before it can close it, its watcher too.
    pid_t run = ::fork();
    if (run == 0) {
        kv::owned::set_folder(tmp.path);
        kv::proc::Options o;
        o.detached = true;
        o.output = kv::proc::Output::Null;
        auto started =
            kv::owned::start({"/bin/sh", "-c", "echo $$ > '" + pid_file.string() + "'; exec sleep 30"}, o,
                             "speech engine", 7861, "launch_tts");
        started.first.release();
        kv::fs::atomic_write(watcher_file, std::to_string(kv::owned::watcher()) + "\n");
        ::pause();
        ::_exit(0);
    }
    const pid_t orphan = read_pid(pid_file);
    const pid_t watcher = read_pid(watcher_file);
    ASSERT_GT(watcher, 0);
    ASSERT_GT(orphan, 0);
    const long long orphan_start = kv::proc::start_time(orphan);
    // The run is killed only once its record names the server: the server starts before it is recorded.
    const fs::path run_record =
        tmp.path / (std::to_string(run) + "." + std::to_string(kv::proc::start_time(run)) + ".json");
    ASSERT_TRUE(kv_test::eventually([&] {
        const auto doc = kv::json::try_load(run_record);
        return doc.ok() && doc.value.dump().find("launch_tts") != std::string::npos;
    }));
    // While the run lives, its processes are its own.
    EXPECT_TRUE(kv::owned::end_orphans(tmp.path, 0.5).empty());
    EXPECT_TRUE(kv::proc::runs(orphan, orphan_start));

    // A record of a dead run whose process number now belongs to another process is left alone.
    kv::json::Json stale = kv::json::Json::object();
    stale["owner"] = {{"pid", 1}, {"start", 1}};
    stale["processes"] = kv::json::Json::array({{{"pid", ::getpid()},
                                                 {"start", kv::proc::start_time(::getpid()) + 5},
                                                 {"pgid", 0},
                                                 {"port", 0},
                                                 {"kind", "toolkit"},
                                                 {"label", ""}}});
    kv::fs::atomic_write(tmp.path / "1.1.json", stale.dump());

    ::kill(watcher, SIGKILL);
    ::kill(run, SIGKILL);
    ::waitpid(run, nullptr, 0);
    const std::vector<std::string> said = kv::owned::end_orphans(tmp.path, 0.5);
    EXPECT_THAT(said, ::testing::ElementsAre("launch_tts on port 7861 (pid " + std::to_string(orphan) + ")"));
    EXPECT_TRUE(wait_until_gone(orphan, orphan_start, kv_test::WAIT_CEILING));
    fs::remove(watcher_file);
    EXPECT_TRUE(kv::fs::list_dir(tmp.path).size() == 1 && kv::fs::list_dir(tmp.path)[0] == "orphan.pid");
}

// A run killed outright: its watcher ends what it started (a server its launcher handed on to a session of
// its own, found by the mark; one that shed the mark, found in the launcher's recorded group; a working child,
// and what that child started under a mark of its own, as a toolkit program does) and then itself. A process
// started by hand beside it runs on.
TEST(Owned, ARunKilledOutrightHasWhatItStartedEndedByItsWatcherAndNothingElse) {
    TempDir tmp;
    kv::proc::Options alone;
    alone.detached = true;
    alone.output = kv::proc::Output::Null;
    kv::proc::Child hand = kv::proc::Child::start({"/bin/sleep", "30"}, alone);
    const long long hand_start = kv::proc::start_time(hand.pid());
    const auto file = [&](const char* name) { return (tmp.path / name).string(); };
    pid_t run = ::fork();
    if (run == 0) {
        kv::owned::set_folder(tmp.path / "owned");
        kv::owned::start(
            {"/bin/sh", "-c",
             "setsid sleep 30 & echo $! > '" + file("handed.pid") + "'; env -i sleep 30 & echo $! > '" +
                 file("unmarked.pid") + "'; echo $$ > '" + file("launcher.pid") + "'; exec sleep 30"},
            alone, "speech engine", 7861, "launch_tts")
            .first.release();
        kv::proc::Options work;
        work.output = kv::proc::Output::Null;
        // A working child that marks what it starts with its own mark ("<pid>.<start time>").
        kv::owned::start({"/bin/sh", "-c",
                          "KV_RUN_OWNER=$$.$(cut -d' ' -f22 /proc/$$/stat) setsid sleep 30 & echo $! > '" +
                              file("nested.pid") + "'; echo $$ > '" + file("worker.pid") + "'; exec sleep 30"},
                         work, "toolkit")
            .first.release();
        kv::fs::atomic_write(file("watcher.pid"), std::to_string(kv::owned::watcher()) + "\n");
        ::pause();
        ::_exit(0);
    }
    std::vector<std::pair<pid_t, long long>> started;
    for (const char* name :
         {"handed.pid", "unmarked.pid", "launcher.pid", "worker.pid", "nested.pid", "watcher.pid"}) {
        const pid_t pid = read_pid(file(name));
        ASSERT_GT(pid, 0) << name;
        started.emplace_back(pid, kv::proc::start_time(pid));
    }
    const std::string mark = std::to_string(run) + "." + std::to_string(kv::proc::start_time(run));
    // Each of them runs by now: the mark is readable, and the unmarked one has shed it.
    ASSERT_TRUE(kv_test::eventually([&] { return kv::owned::marked(mark).size() >= 3; }));

    ::kill(run, SIGKILL);
    ::waitpid(run, nullptr, 0);
    for (const auto& [pid, start] : started)
        EXPECT_TRUE(wait_until_gone(pid, start, kv_test::WAIT_CEILING)) << pid;
    EXPECT_TRUE(kv::proc::runs(hand.pid(), hand_start));
    hand.kill();
}

// A watcher ended by somebody is replaced by the next start, which hands the new one what the run recorded.
TEST(Owned, AWatcherThatWasEndedIsStartedAgainByTheNextStart) {
    kv::proc::Options o;
    o.output = kv::proc::Output::Null;
    auto first = kv::owned::start({"/bin/sleep", "30"}, o, "toolkit");
    const pid_t ended = kv::owned::watcher();
    ASSERT_GT(ended, 0);
    const long long ended_start = kv::proc::start_time(ended);
    ::kill(ended, SIGKILL);
    ASSERT_TRUE(wait_until_gone(ended, ended_start, kv_test::WAIT_CEILING));
    auto second = kv::owned::start({"/bin/sleep", "30"}, o, "toolkit");
    const pid_t again = kv::owned::watcher();
    EXPECT_GT(again, 0);
    EXPECT_NE(again, ended);
    EXPECT_GE(kv::proc::start_time(again), 0);
    EXPECT_EQ(kv::owned::close_all(0.5), 2);
}

// A stopping signal that reaches only this process reaches a working child's group at once.
TEST(Owned, AStopSignalIsForwardedToTheChildsGroup) {
    kv::install_stop_handlers();
    kv::proc::Options o;
    o.output = kv::proc::Output::Null;
    o.interruptible = false;
    auto [child, id] = kv::owned::start({"/bin/sh", "-c", "sleep 30 & wait"}, o, "toolkit");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(::getpid(), SIGTERM);
    auto code = child.wait_for(kv::proc::after(kv_test::WAIT_CEILING));
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, -SIGTERM);
    EXPECT_EQ(kv::stop_signal(), SIGTERM);
    EXPECT_EQ(kv::stop_exit_status(0), 143);
    kv::owned::done(id);
    kv::owned::close_all(0.5);
    kv::acknowledge_interrupts();
}

}  // namespace
