// The kernel-held lock: a second taker is refused at once and told who holds it; a holder that is killed
// frees it; a holder that removes the file leaves no lock a later taker could share.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "common/lock.h"
#include "support/wait.h"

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
    EXPECT_LT(std::chrono::steady_clock::now() - t0, kv_test::SOON) << "a refusal, not a wait for the holder";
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

TEST(Lock, AProgramStartedByTheHolderWorksUnderItsHoldAndNoOtherToken) {
    TempDir tmp;
    const fs::path file = tmp.path / "lock";
    const fs::path other = tmp.path / "other" / "lock";
    auto held = kv::lock::try_acquire(file, "episode voice 3");
    auto elsewhere = kv::lock::try_acquire(other, "episode voice 4");
    ASSERT_TRUE(held && elsewhere);
    kv::lock::hand_to_children();
    EXPECT_TRUE(kv::lock::inherited(file));
    // The token names the holder of this lock only, and a live one.
    const std::string mine = std::getenv(kv::lock::HOLD_ENV);
    const std::string pid = mine.substr(0, mine.find('.'));
    for (const std::string& token : {std::string("garbage"), pid + ".1", "1." + mine.substr(mine.find('.') + 1), pid}) {
        ::setenv(kv::lock::HOLD_ENV, token.c_str(), 1);
        EXPECT_FALSE(kv::lock::inherited(file)) << token;
    }
    ::setenv(kv::lock::HOLD_ENV, mine.c_str(), 1);
    EXPECT_TRUE(kv::lock::inherited(other));  // the same holder holds both
    elsewhere->release();
    EXPECT_FALSE(kv::lock::inherited(other));
    held->release();
    EXPECT_FALSE(kv::lock::inherited(file));
    kv::lock::take_back();
    EXPECT_EQ(std::getenv(kv::lock::HOLD_ENV), nullptr);
}

TEST(Lock, ALockFileThatIsALinkIsNeverWrittenThrough) {
    TempDir tmp;
    const fs::path theirs = tmp.path / "theirs.txt";
    { std::ofstream(theirs) << "their words\n"; }
    const fs::path file = tmp.path / ".korvane" / "lock";
    fs::create_directories(file.parent_path());
    fs::create_symlink(theirs, file);
    EXPECT_THROW(kv::lock::try_acquire(file, "episode build 3"), std::system_error);
    std::ifstream in(theirs);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "their words\n");
}

TEST(Lock, ARefusedTakerIsAlwaysToldAWholeNameOfAHolder) {
    TempDir tmp;
    const fs::path file = tmp.path / "lock";
    // Two holders take turns as fast as they can, each under its own name; whoever is refused meanwhile must
    // read a whole name that belongs to its pid.
    std::vector<pid_t> holders;
    for (const char* name : {"first holder", "second holder"}) {
        const pid_t p = ::fork();
        if (p == 0) {
            for (;;) {
                auto held = kv::lock::try_acquire(file, name);
                if (held) ::usleep(200);
            }
        }
        holders.push_back(p);
    }
    int refused = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
        kv::lock::Holder who;
        if (kv::lock::try_acquire(file, "third", &who)) continue;
        ++refused;
        const bool first = who.pid == holders[0] && who.command == "first holder";
        const bool second = who.pid == holders[1] && who.command == "second holder";
        ASSERT_TRUE(first || second) << who.pid << " " << who.command;
    }
    for (pid_t p : holders) {
        ::kill(p, SIGKILL);
        ::waitpid(p, nullptr, 0);
    }
    EXPECT_GT(refused, 0);
}

}  // namespace
