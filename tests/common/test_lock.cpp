// The kernel-held lock: a second taker is refused at once and told who holds it; a holder that is killed
// frees it; a holder that removes the file leaves no lock a later taker could share.
#include <signal.h>
#include <sys/prctl.h>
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

TEST(Lock, AFreeLockNamesNobody) {
    TempDir tmp;
    const fs::path file = tmp.path / "lock";
    const auto read = [&] {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    auto held = kv::lock::try_acquire(file, "episode voice 1");
    ASSERT_TRUE(held);
    const std::string mine = std::to_string(::getpid()) + "\nepisode voice 1\n";
    EXPECT_EQ(read(), mine);
    // Held, its name stays whoever asks to clear it.
    kv::lock::clear_gone(file, ::getpid());
    EXPECT_EQ(read(), mine);
    held->release();
    EXPECT_EQ(read(), "") << "the holder took its name out as it let go";
    // A name a killed holder left: cleared for that pid only.
    const std::string left = "12345\nepisode voice 1\n";
    std::ofstream(file) << left;
    kv::lock::clear_gone(file, 54321);
    EXPECT_EQ(read(), left);
    kv::lock::clear_gone(file, 12345);
    EXPECT_EQ(read(), "");
    EXPECT_TRUE(kv::lock::try_acquire(file, "episode build 1"));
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

// A share of the lock taken in a child process that then waits to be killed. The child tries once `go` is
// readable (-1: at once); answers its pid and whether the share was granted.
struct Sharer {
    pid_t pid = -1;
    int ready = -1;
};
Sharer start_sharer(const fs::path& file, const std::string& command, long long first, long long last,
                    int go = -1) {
    int ready[2];
    if (::pipe(ready) != 0) return {};
    const pid_t p = ::fork();
    if (p == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a test that stopped half-way
        char g = 0;
        if (go >= 0) (void)!::read(go, &g, 1);
        auto held = kv::lock::try_acquire_shared(file, command, first, last);
        char c = held ? 1 : 0;
        (void)!::write(ready[1], &c, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    return {p, ready[0]};
}
bool granted(const Sharer& s) {
    char c = 0;
    const bool read = ::read(s.ready, &c, 1) == 1;
    ::close(s.ready);
    return read && c == 1;
}
std::pair<pid_t, bool> share_in_child(const fs::path& file, const std::string& command, long long first,
                                      long long last) {
    const Sharer s = start_sharer(file, command, first, last);
    return {s.pid, granted(s)};
}

void end(pid_t p) {
    ::kill(p, SIGKILL);
    ::waitpid(p, nullptr, 0);
}

TEST(Lock, SharersOnDisjointStretchesHoldItTogetherAndShutOutTheWhole) {
    TempDir tmp;
    const fs::path file = tmp.path / ".korvane" / "lock";
    const auto [first, first_ok] = share_in_child(file, "shard 1-4", 1, 4);
    const auto [second, second_ok] = share_in_child(file, "shard 5-8", 5, 8);
    ASSERT_TRUE(first_ok && second_ok);
    EXPECT_TRUE(kv::lock::held_by(file, first));
    EXPECT_TRUE(kv::lock::held_by(file, second));

    // A stretch that meets a running one is refused naming that one; an empty stretch meets none.
    struct Case {
        long long a, b;
        pid_t refused_by;  // 0: granted
    };
    for (const Case& c :
         {Case{4, 4, first}, Case{0, 100, first}, Case{8, 9, second}, Case{6, 5, 0}, Case{9, 12, 0}}) {
        SCOPED_TRACE(std::to_string(c.a) + ".." + std::to_string(c.b));
        kv::lock::Holder who;
        auto got = kv::lock::try_acquire_shared(file, "shard x", c.a, c.b, &who);
        EXPECT_EQ(got.has_value(), c.refused_by == 0);
        if (c.refused_by != 0) {
            EXPECT_EQ(who.pid, c.refused_by);
            EXPECT_EQ(who.command, c.refused_by == first ? "shard 1-4" : "shard 5-8");
        }
    }
    // Released, a share is free again at once, its line gone.
    {
        auto mine = kv::lock::try_acquire_shared(file, "shard 9-9", 9, 9);
        ASSERT_TRUE(mine);
        EXPECT_FALSE(kv::lock::try_acquire_shared(file, "again", 9, 9));
    }
    EXPECT_TRUE(kv::lock::try_acquire_shared(file, "again", 9, 9));

    // The whole is refused while any sharer runs, naming a running one; and the inherited-hold test never
    // takes a sharer for the holder of the whole.
    kv::lock::Holder who;
    EXPECT_FALSE(kv::lock::try_acquire(file, "voicetake", &who));
    EXPECT_EQ(who.pid, first);
    EXPECT_EQ(who.command, "shard 1-4");
    end(first);
    EXPECT_FALSE(kv::lock::try_acquire(file, "voicetake", &who));
    EXPECT_EQ(who.pid, second) << "a killed sharer is not named";
    // The killed sharer's stretch is free again, though its line was never taken out.
    EXPECT_TRUE(kv::lock::try_acquire_shared(file, "shard 1-4 again", 1, 4));
    end(second);

    // Once they have all ended the whole is free, and while it is held no share is granted.
    auto whole = kv::lock::try_acquire(file, "episode voice 3");
    ASSERT_TRUE(whole);
    EXPECT_FALSE(kv::lock::try_acquire_shared(file, "shard 1-4", 1, 4, &who));
    EXPECT_EQ(who.pid, ::getpid());
    EXPECT_EQ(who.command, "episode voice 3");
}

TEST(Lock, SharersComingAtOnceNeverBothGetStretchesThatMeet) {
    TempDir tmp;
    const fs::path file = tmp.path / "lock";
    // Rounds of four sharers let go together, two pairs of meeting stretches: exactly one of each pair wins.
    for (int round = 0; round < 10; ++round) {
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        std::vector<Sharer> sharers;
        for (const auto& [a, b] : {std::pair{1, 3}, std::pair{3, 5}, std::pair{10, 12}, std::pair{12, 12}})
            sharers.push_back(start_sharer(file, "shard", a, b, go[0]));
        ASSERT_EQ(::write(go[1], "gogo", 4), 4);  // one byte each, all at once
        ::close(go[0]);
        ::close(go[1]);
        int won = 0;
        for (const Sharer& s : sharers) won += granted(s);
        for (const Sharer& s : sharers) end(s.pid);
        EXPECT_EQ(won, 2) << round;
    }
}

}  // namespace
