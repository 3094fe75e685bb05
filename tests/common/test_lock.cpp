// The kernel-held lock: a second taker is refused at once and told who holds it; a holder that is killed
// frees it; a holder that removes the file leaves no lock a later taker could share.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "common/lock.h"

namespace {

namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        std::string templ = (fs::temp_directory_path() / "kvlock-XXXXXX").string();
        path = ::mkdtemp(templ.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

TEST(Lock, ASecondTakerIsRefusedAndToldWhoHoldsIt) {
    TempDir tmp;
    const fs::path file = tmp.path / ".korvane" / "lock";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t holder = ::fork();
    if (holder == 0) {
        auto held = kv::lock::try_acquire(file, "episode build 3");
        char c = held ? 1 : 0;
        (void)!::write(ready[1], &c, 1);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 1);
    kv::lock::Holder who;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(kv::lock::try_acquire(file, "episode voice 3", &who));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    EXPECT_EQ(who.pid, holder);
    EXPECT_EQ(who.command, "episode build 3");

    // Killed, the holder frees it: no stale lock to clear by hand.
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    auto mine = kv::lock::try_acquire(file, "episode voice 3");
    ASSERT_TRUE(mine);
    EXPECT_EQ(kv::lock::holder_of(file).command, "episode voice 3");
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(Lock, ARemovedLockFileIsTakenAnew) {
    TempDir tmp;
    const fs::path file = tmp.path / "lock";
    auto first = kv::lock::try_acquire(file, "one");
    ASSERT_TRUE(first);
    first->remove_and_release();
    EXPECT_FALSE(fs::exists(file));
    auto second = kv::lock::try_acquire(file, "two");
    ASSERT_TRUE(second);
    EXPECT_FALSE(kv::lock::try_acquire(file, "three"));
}

}  // namespace
