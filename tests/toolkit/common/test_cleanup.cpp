#include "toolkit/common/cleanup.h"

#include <signal.h>

#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "common/proc.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace fs = std::filesystem;

namespace {

// Running, not merely waiting to be reaped.
bool alive(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

}  // namespace

// Every way out runs the clean-up once, last-registered first, ends the child group, and gives the exit
// code of the signal; a second signal does not cut the clean-up short.
TEST(Cleanup, EveryWayOut) {
    kv_test::TempDir dir("kv-cleanup");
    const std::pair<int, int> ways[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
    for (const auto& [sig, code] : ways) {
        const fs::path mark = dir.path / ("mark-" + std::to_string(sig));
        kv::proc::Options o;
        o.new_process_group = true;
        o.interruptible = false;
        auto probe = kv::proc::Child::start({KV_CLEANUP_PROBE, mark.string()}, o);
        const auto ready = probe.read_line(kv::proc::after(kv_test::WAIT_CEILING));
        ASSERT_EQ(ready.status, kv::proc::ReadStatus::Line);
        const pid_t group = std::stoi(ready.text.substr(6));
        probe.send_signal(sig);
        // The later action has run, so the first one is under way: a second signal while it runs.
        ASSERT_TRUE(kv_test::eventually([&] { return kv_test::slurp(mark) == "second\n"; })) << sig;
        probe.send_signal(sig);
        const auto status = probe.wait_for(kv::proc::after(kv_test::WAIT_CEILING));
        ASSERT_TRUE(status) << sig;
        EXPECT_EQ(*status, code) << sig;
        EXPECT_EQ(kv_test::slurp(mark), "second\nfirst\n") << sig;
        EXPECT_TRUE(kv_test::eventually([&] { return !alive(group); })) << sig;
    }
}

TEST(Cleanup, RunsOnceAndAStopCarriesItsLines) {
    toolkit::cleanup::_reset();
    int runs = 0;
    toolkit::cleanup::at_exit("count", [&] { ++runs; });
    toolkit::cleanup::at_exit("fails", [] { throw std::runtime_error("no"); });
    toolkit::cleanup::run();
    toolkit::cleanup::run();
    EXPECT_EQ(runs, 1);
    toolkit::cleanup::_reset();
    const toolkit::cleanup::Stop s("it broke", "a reason", "do this.");
    EXPECT_EQ(s.lines, "ERROR: it broke\n  why : a reason\n  next: do this.\n");
    EXPECT_EQ(s.exit_code, 1);
}
