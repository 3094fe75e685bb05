// The status board: built on its own thread, held for six seconds, one unreadable episode alone unreadable.
#include "ui/core_fixture.h"
#include "ui/webapp_fixture.h"

namespace {

using namespace ui_test;
using ui::webapp::Board;

// Rows are shared pointers, so comparing two lists directly would compare addresses; copying out
// the pointed-to values lets a test compare the contents with plain JSON.
Json as_json(const Board::Rows& rows) {
    Json out = Json::array();
    for (const auto& r : rows) out.push_back(*r);
    return out;
}

// The board gets its world, its running steps and its summaries from functions of this fixture,
// and its time from a clock moved by hand. Each summary passes the gate, which counts the call on
// entry and can hold the build there. The machine has two episodes, so one whole build adds two
// calls: the tests wait for 2, 4 and 6 to mean one, two and three builds.
struct BoardTest : ::testing::Test {
    Machine m;
    ManualClock clock;
    Gate gate;
    // Atomic because the test sets it while the board's own thread may be reading it.
    std::atomic<bool> fail_world{false};
    std::shared_ptr<Board> board;
    void SetUp() override {
        m.write_settings();
        for (int n : {1, 2}) kv_test::spit(m.ep(n) / "brief.json", "{}");
        gate.open = true;
        board = std::make_shared<Board>(
            [this] {
                if (fail_world) throw std::runtime_error("the workspace is gone");
                return m.world();
            },
            [](int n) { return n == 2 ? std::string("voice") : std::string(); },
            [this](const ui::core::World&, int n, const std::string& step) {
                gate.pass();
                return Json{{"number", n}, {"running", step}};
            },
            clock.fn());
    }
    // The board's end waits for a running build, so a build still held at the gate has to be let
    // go before the members are destroyed.
    void TearDown() override { gate.release(); }
    // (Until its rows are out too: a build that has made them may not have said so yet, and an
    // invalidation meanwhile is that build's.)
    void built(int calls) {
        ASSERT_TRUE(
            eventually([&] { return gate.calls == calls && gate.waiting == 0 && !board->read().second; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Reads stale rows until the build they start has run: a read while the last build still says it runs
    // starts none.
    void rebuilt(int calls) {
        ASSERT_TRUE(eventually([&] {
            board->read();
            return gate.calls == calls && gate.waiting == 0;
        }));
    }
};

// Rows go stale only when they are more than six seconds old, and a stale list is still served
// while its replacement is made.
TEST_F(BoardTest, FirstReadLoadsAndHoldsSixSeconds) {
    // Closed before the first read, so the build cannot finish before the empty, loading answer
    // has been looked at.
    gate.close();
    auto [rows, loading] = board->read();
    EXPECT_TRUE(rows.empty());
    EXPECT_TRUE(loading);
    ASSERT_TRUE(eventually([&] { return gate.waiting == 1; }));
    // A read while the first build is held must not begin another; a second build would carry the
    // count past the 2 waited for below.
    board->read();
    gate.release();
    built(2);
    std::tie(rows, loading) = board->read();
    EXPECT_FALSE(loading);
    EXPECT_EQ(as_json(rows),
              Json::parse(R"([{"number": 1, "running": ""}, {"number": 2, "running": "voice"}])"));
    clock.advance(6.0);
    board->read();
    // Nothing can be waited for when nothing should happen, so a wrongly started build gets a
    // moment to reach the gate and be counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(gate.calls.load(), 2) << "exactly six seconds old is not stale";
    // The age is now 6.001 seconds, just over the limit, so this read starts the second build.
    clock.advance(0.001);
    std::tie(rows, loading) = board->read();
    EXPECT_EQ(rows.size(), 2u) << "stale rows are served while the new ones are built";
    rebuilt(4);

    // Adding to a read list leaves the board.
    rows.push_back(std::make_shared<const Json>(Json{{"number", 9}}));
    // The local list has three rows now, but the board still gives two: a caller gets a list of
    // its own, though the rows in it are shared and const.
    EXPECT_EQ(board->read().first.size(), 2u);
}

TEST_F(BoardTest, FailuresOfOneEpisodeAndOfTheListing) {
    Machine real;
    real.write_settings();
    kv_test::spit(real.ep(1) / "brief.json", "{}");
    spit(real.ep(2) / "brief.json", R"({"topic": "Owls"})");
    kv_test::spit(real.ep(3) / "brief.json", "{}");
    fs::create_directories(real.ep(3) / ".korvane" / "state.json");
    auto summaries =
        std::make_shared<Board>([&] { return real.world(); }, [](int) { return std::string(); },
                                [](const ui::core::World& w, int n, const std::string& step) {
                                    // Thrown here for number 3, so the exact message is known and
                                    // the row's "unreadable" text can be compared word for word.
                                    if (n == 3) throw kvbase::errors::KVError("the state file is a folder");
                                    return ui::core::episode_summary(w, n, step);
                                });
    summaries->read();
    // Both conditions are needed: the loading flag must be down and the row of the failing episode
    // must be there with the others.
    ASSERT_TRUE(eventually([&] { return !summaries->read().second && summaries->read().first.size() == 3; }));
    const Json rows = as_json(summaries->read().first);
    EXPECT_EQ(rows[1]["topic"], "Owls");
    EXPECT_EQ(rows[1]["stages"].size(), 6u);
    // The exception becomes a row with the usual keys at their empty values plus the reason, so a
    // page can list the episode beside the readable ones.
    EXPECT_EQ(rows[2],
              Json::parse(R"({"number": 3, "topic": "", "stages": [], "done": 0, "total": 6, "next": "",
        "unreadable": "this episode could not be read: the state file is a folder"})"));

    board->read();
    built(2);
    // From here on the world function throws, which happens before any episode is summed up: a
    // failed build adds nothing to the gate's count.
    fail_world = true;
    clock.advance(7);
    board->read();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(board->read().first.size(), 2u) << "the previous rows stay";
    // The rows are now 12 seconds old but the failed build only 5, which is under the limit when
    // the age is taken from the last build, failed or not.
    clock.advance(5);
    board->read();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(gate.calls.load(), 2) << "the failed build's time counts as the board's";
}

TEST_F(BoardTest, InvalidationDuringABuildStartsNothing) {
    board->read();
    built(2);
    gate.close();
    // Invalidating starts a build by itself, with no read needed; the closed gate then holds it at
    // its first episode.
    board->invalidate();
    ASSERT_TRUE(eventually([&] { return gate.waiting == 1; }));
    board->invalidate();
    board->read();
    gate.release();
    // Two calls from the first build and two from the held one make 4. A further build for the
    // second invalidation would bring the count to 6.
    built(4);
    board->read();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(gate.calls.load(), 4) << "the build that ran stands for the invalidation";
    // Once the rows age past six seconds a read builds again, so the invalidation taken in by the
    // running build has not left the board stuck.
    clock.advance(6.5);
    rebuilt(6);
}

// With its own summaries the board reads an episode again only when its files have changed or it works (the
// benchmark shows what that saves); every kind of change is seen at the next build.
TEST_F(BoardTest, ItsOwnRowsSeeEveryChangeOfTheirFiles) {
    Machine real;
    real.write_settings();
    spit(real.ep(1) / "brief.json", R"({"topic": "Owls"})");
    spit(real.ep(2) / "brief.json", R"({"topic": "Bats"})");
    std::atomic<int> builds{0};
    std::atomic<bool> working{false};
    // The empty summary function makes the board use its own summaries. Its clock stands still, so
    // rows never age and builds come from invalidation; the clock also counts how often it is
    // asked, which tells rebuilt() that a build has come along.
    auto own = std::make_shared<Board>(
        [&] { return real.world(); }, [&](int n) { return n == 2 && working ? "voice" : ""; },
        Board::SummaryFn{}, [&] {
            ++builds;
            return 1.8e9;
        });
    const auto rebuilt = [&] {
        const int before = builds.load();
        own->invalidate();
        EXPECT_TRUE(eventually([&] { return builds.load() > before; }));
        return as_json(own->read().first);
    };
    Json now = rebuilt();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0]["topic"], "Owls");
    // With no file changed, a second build must give equal rows; otherwise the differences checked
    // below would prove nothing.
    EXPECT_EQ(rebuilt(), now);

    const fs::path transcriber = real.root.path / "faster-whisper-xxl";
    // Made before the changes begin, so the settings step alters the settings alone and not the
    // program they point to.
    spit(transcriber, "#!/bin/sh\n");
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"the brief rewritten in place, its size kept", [&] { spit(real.ep(1) / "brief.json", R"({"topic": "Elks"})"); }},
        {"a script added to the plan folder", [&] { spit(real.ep(1) / "plan" / "script.txt", "CHUNK 1\nOwls.\n"); }},
        {"the script rewritten in place", [&] { spit(real.ep(1) / "plan" / "script.txt", "CHUNK 1\nOwls hunt.\n"); }},
        {"the settings changed", [&] { real.write_settings(Json{{"transcribe", {{"exe", transcriber.string()}}}}); }},
    };
    for (const auto& [what, make] : changes) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a modification time of its own
        make();
        const Json after = rebuilt();
        EXPECT_NE(after[0], now[0]) << what;
        // The settings are every episode's; a file of one is its own.
        if (std::string(what) != "the settings changed") EXPECT_EQ(after[1], now[1]) << what;
        // Each step is compared with the rows just before it, so an earlier change cannot pass for
        // a later one.
        now = after;
    }
    EXPECT_EQ(now[0]["topic"], "Elks");
    // No file changes here: only the running step does, and the row must still be made again, both
    // when the work begins and when it ends.
    working = true;
    EXPECT_EQ(row(rebuilt()[1]["stages"], "voice")["status"], "running");
    working = false;
    EXPECT_NE(row(rebuilt()[1]["stages"], "voice")["status"], "running");
    // The board's functions refer to locals of this test, so it is stopped while those still
    // exist.
    own->stop();
}

// A build never outlives its board: it reads the workspace, and this fixture, which go next.
TEST_F(BoardTest, ItsEndWaitsForTheRunningBuild) {
    gate.close();
    board->start();
    ASSERT_TRUE(eventually([&] { return gate.waiting == 1; }));
    // The reset below blocks until the build ends, so the gate has to be opened from another
    // thread; the delay lets the reset begin its wait first.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.release();
    });
    board.reset();
    // Taken before the join, right as the board is gone. One call was already counted at the
    // closed gate, so a board that did not wait could leave 1 here instead of 2.
    const int calls_at_end = gate.calls;
    opener.join();
    EXPECT_EQ(calls_at_end, 2) << "both episodes were summed up when the board ended";
}

}  // namespace
