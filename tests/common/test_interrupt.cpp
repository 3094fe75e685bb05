#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "common/interrupt.h"
#include "support/wait.h"

namespace {

using steady = std::chrono::steady_clock;

class InterruptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        kv::install_sigint_handler();  // gtest runs the tests on the main thread
        kv::acknowledge_interrupts();
    }
    void TearDown() override { kv::acknowledge_interrupts(); }
};

bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

TEST_F(InterruptTest, RealSigintIsCountedWakesThePipeAndThrowsOnce) {
    ASSERT_TRUE(kv::is_main_thread());
    const int before = kv::interrupt_count();
    ASSERT_EQ(std::raise(SIGINT), 0);  // the process survives: the handler only counts
    EXPECT_EQ(kv::interrupt_count(), before + 1);
    EXPECT_TRUE(kv::interrupt_pending());
    EXPECT_TRUE(readable(kv::interrupt_fd()));
    EXPECT_THROW(kv::check_interrupt(), kv::Interrupted);
    EXPECT_FALSE(readable(kv::interrupt_fd()));
    EXPECT_FALSE(kv::interrupt_pending());
    EXPECT_NO_THROW(kv::check_interrupt());  // acknowledged: no second throw for the same press
}

TEST_F(InterruptTest, OtherThreadsNeverThrow) {
    kv::simulate_interrupt();
    bool threw = false, main_there = true;
    std::thread worker([&] {
        main_there = kv::is_main_thread();
        try {
            kv::check_interrupt();
            kv::interruptible_sleep(0.01);
        } catch (const kv::Interrupted&) {
            threw = true;
        }
    });
    worker.join();
    EXPECT_FALSE(threw);
    EXPECT_FALSE(main_there);
    EXPECT_TRUE(kv::interrupt_pending());  // still there for the main thread
    EXPECT_THROW(kv::check_interrupt(), kv::Interrupted);
}

TEST_F(InterruptTest, SleepEndsAtCtrlCAndASecondPressEndsTheNextWait) {
    auto press_soon = [] {
        return std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ::kill(::getpid(), SIGINT);
        });
    };
    auto start = steady::now();
    std::thread first = press_soon();
    EXPECT_THROW(kv::interruptible_sleep(kv_test::SLOW_SECONDS), kv::Interrupted);
    first.join();
    EXPECT_LT(steady::now() - start, kv_test::SOON);

    // The caller caught the first; a second press during its next wait ends that wait too.
    std::thread second = press_soon();
    EXPECT_THROW(kv::interruptible_sleep(kv_test::SLOW_SECONDS), kv::Interrupted);
    second.join();
    EXPECT_EQ(kv::acknowledged_interrupts(), kv::interrupt_count());

    // Without a new press, a sleep runs its course.
    start = steady::now();
    EXPECT_NO_THROW(kv::interruptible_sleep(0.05));
    EXPECT_GE(steady::now() - start, std::chrono::milliseconds(50));
}

TEST_F(InterruptTest, AcknowledgingWithoutThrowing) {
    kv::simulate_interrupt();
    kv::simulate_interrupt();
    const int mark = kv::acknowledge_interrupts();
    EXPECT_EQ(mark, kv::interrupt_count());
    EXPECT_NO_THROW(kv::check_interrupt());
    EXPECT_NO_THROW(kv::interruptible_sleep(0.0));
    kv::simulate_interrupt();
    EXPECT_GT(kv::interrupt_count(), mark);
    EXPECT_THROW(kv::interruptible_sleep(0.0), kv::Interrupted);
}

}  // namespace

namespace {

// Clean-up holds the interrupts: a signal meanwhile neither throws nor shortens a sleep, and it is honoured
// at the first check once the hold ends. SIGHUP and SIGTERM count as stops, the first one decides the status.
TEST(StopSignals, AHoldKeepsTheSignalPendingUntilTheCleanUpIsDone) {
    kv::install_stop_handlers();
    kv::acknowledge_interrupts();
    {
        kv::HoldInterrupts hold;
        EXPECT_TRUE(kv::interrupts_held());
        ASSERT_EQ(::kill(::getpid(), SIGHUP), 0);
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_NO_THROW(kv::interruptible_sleep(0.1));
        EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(95));
        EXPECT_NO_THROW(kv::check_interrupt());
        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);  // a second one during the clean-up
    }
    EXPECT_FALSE(kv::interrupts_held());
    EXPECT_THROW(kv::check_interrupt(), kv::Interrupted);
    EXPECT_EQ(kv::stop_signal(), SIGHUP);
    EXPECT_EQ(kv::stop_exit_status(1), 129);
}

}  // namespace
