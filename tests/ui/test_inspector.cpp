// The machine inspection thread: reads never wait, requests during a run collapse into one more run.
#include "ui/core_fixture.h"
#include "ui/webapp_fixture.h"

namespace {

using namespace ui_test;
using ui::webapp::Inspector;

// The inspector runs its check on a thread of its own, with the world, the check and the clock
// supplied here. A check passes the gate first, then notes the workspace it saw, and only then
// fails or answers. So the gate's count tells how many checks have begun, while runs() tells how
// many have ended, failed ones included.
struct Inspection : ::testing::Test {
    Machine m;
    ManualClock clock;
    Gate gate;
    std::atomic<bool> fail{false};
    std::vector<std::string> seen;  // the workspace each run saw
    // The list is filled on the inspector's thread and can be read from the test's, so both take
    // this lock where they may overlap.
    std::mutex seen_lock;
    std::shared_ptr<Inspector> inspector;
    void SetUp() override {
        m.write_settings();
        gate.open = true;
        inspector = std::make_shared<Inspector>([this] { return m.world(); },
                                                [this](const ui::core::World& w) {
                                                    gate.pass();
                                                    {
                                                        const std::lock_guard<std::mutex> hold(seen_lock);
                                                        seen.push_back(w.workspace());
                                                    }
                                                    if (fail)
                                                        throw std::runtime_error("the card did not answer");
                                                    return Json{{"ready", true}, {"run", gate.calls.load()}};
                                                },
                                                clock.fn());
    }
    void TearDown() override {
        gate.release();
        // Waits until no check is running, since a check uses the members about to go. A maximum
        // age of 0 accepts any held answer, so asking does not start another check. One test has
        // already dropped its inspector, hence the null test.
        if (inspector) eventually([&] { return !inspector->read(0)["checking"].get<bool>(); });
    }
    // Waits first for the run to be counted and then for it to stop reporting itself as running,
    // so that the caller's next start() begins a run of its own. The second wait also ends if a
    // later run has been counted meanwhile.
    void settle(int runs) {
        ASSERT_TRUE(eventually([&] { return inspector->runs() == runs && gate.waiting == 0; }));
        ASSERT_TRUE(eventually(
            [&] { return !inspector->read(0)["checking"].get<bool>() || inspector->runs() > runs; }));
    }
};

TEST_F(Inspection, FirstReadStartsOneCheckAndNeverWaits) {
    gate.close();
    const Json first = inspector->read(120);
    EXPECT_EQ(first, Json::parse(R"({"checking": true, "checked_at": "", "error": "", "setup": null})"));
    // The first check is still held at the gate, so this read must join it; the call count below
    // stays at 1.
    inspector->read(120);
    ASSERT_TRUE(eventually([&] { return gate.waiting == 1; }));
    EXPECT_EQ(gate.calls.load(), 1) << "two reads, one thread";
    EXPECT_EQ(inspector->read(120)["checking"], true) << "read answers while the run is held";
    gate.release();
    ASSERT_TRUE(eventually([&] { return inspector->runs() == 1; }));
    const Json done = inspector->read(0);
    EXPECT_FALSE(done["checking"].get<bool>());
    EXPECT_EQ(done["setup"]["ready"], true);
    EXPECT_EQ(done["checked_at"].get<std::string>().size(), 8u);
}

TEST_F(Inspection, StartsDuringARunGiveExactlyOneMore) {
    gate.close();
    inspector->start();
    ASSERT_TRUE(eventually([&] { return gate.waiting == 1; }));
    // Three requests during one run are remembered as a single one: the total becomes 2 runs, not
    // 4.
    for (int i = 0; i < 3; ++i) inspector->start();
    // Written while the first run is held, after that run has already taken its world, so only a
    // run that reads the settings again can see the new workspace.
    m.write_settings({{"workspace", (m.root.path / "later").string()}}, true);
    gate.release();
    ASSERT_TRUE(eventually([&] { return inspector->runs() == 2; }));
    // Gives a surplus third run time to show itself before the count is checked again.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(inspector->runs(), 2);
    EXPECT_EQ(seen.back(), (m.root.path / "later").string()) << "the follow-up run reads the settings afresh";
}

// A failed check changes only the error text: the last good setup stays, together with the time it
// was made, and the next successful check clears the error.
TEST_F(Inspection, FailuresKeepTheLastAnswer) {
    inspector->start();
    settle(1);
    const Json good = inspector->read(0);
    fail = true;
    inspector->start();
    settle(2);
    Json r = inspector->read(0);
    EXPECT_EQ(r["error"], "the machine could not be checked: RuntimeError: the card did not answer");
    EXPECT_EQ(r["setup"], good["setup"]);
    EXPECT_EQ(r["checked_at"], good["checked_at"]);
    fail = false;
    inspector->start();
    settle(3);
    EXPECT_EQ(inspector->read(0)["error"], "");
}

TEST_F(Inspection, AgeDecidesAFreshCheck) {
    inspector->start();
    settle(1);
    clock.advance(119);
    EXPECT_FALSE(inspector->read(120)["checking"].get<bool>());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(inspector->runs(), 1);
    clock.advance(1000);
    EXPECT_FALSE(inspector->read(0)["checking"].get<bool>()) << "max_age 0 accepts any age";
    EXPECT_EQ(inspector->runs(), 1);
    gate.close();
    // The clock stood at 119 + 1000 = 1119 seconds after the check; taking off 1000 and adding 1
    // gives 120. An answer exactly as old as the maximum is already due for a new check, while at
    // 119 it was not.
    clock.now->store(clock.now->load() - 1000 + 1);  // exactly 120 s old
    const Json r = inspector->read(120);
    // The closed gate keeps the new check from ending before this look, so "checking" is surely
    // still true.
    EXPECT_TRUE(r["checking"].get<bool>());
    EXPECT_EQ(r["setup"]["ready"], true) << "the held answer comes with it";
    gate.release();
    settle(2);
}

// A check never outlives its inspector: it reads the workspace, and this fixture, which go next.
TEST_F(Inspection, ItsEndWaitsForTheRunningCheck) {
    gate.close();
    inspector->start();
    ASSERT_TRUE(eventually([&] { return gate.waiting == 1; }));
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.release();
    });
    // Blocks until the held check has ended, which is why the gate is opened from the other
    // thread.
    inspector.reset();
    // Looked at before the join. The check notes its workspace only after the gate, so an
    // inspector that ended without waiting could leave the list empty here.
    const std::size_t seen_at_end = [&] {
        const std::lock_guard<std::mutex> hold(seen_lock);
        return seen.size();
    }();
    opener.join();
    EXPECT_EQ(seen_at_end, 1u) << "the check had ended when its inspector did";
}

}  // namespace
