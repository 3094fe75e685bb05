/*
 * Tests how work on a shared graphics card takes turns, using a scheduler plug-in that obeys a
 * plan file and logs its calls. A test writes the plan, moves the clock by hand, calls `turn`,
 * then checks the printed lines and the calls from the log. The card code keeps its state between
 * turns, so the fixture resets it before and after each test, and a test that wants a fresh start
 * midway resets it again. Reading the log also empties it, so some tests call `calls()` just to
 * discard earlier entries.
 */
#include "toolkit/common/card.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include "common/clock.h"
#include "support/capture.h"
#include "support/temp_dir.h"
#include "toolkit/common/cleanup.h"

namespace card = toolkit::card;
namespace fs = std::filesystem;
using kv::json::Json;

namespace {

// The test scheduler with a plan and a call log of the test's own, the card state fresh, a clock that
// moves only when the test says.
class Card : public ::testing::Test {
  protected:
    // A folder for each test, so plans and call logs never mix between tests.
    kv_test::TempDir dir_{"kv-card"};
    fs::path plan_ = dir_.path / "plan.json", log_ = dir_.path / "calls.jsonl";
    double now_ = 1000000.0;
    double tick_ = 0.0;  // seconds the clock moves at every reading

    // The environment is set before a test makes its first card call, because that call picks the
    // plug-in by it.
    void SetUp() override {
        card::_reset();
        toolkit::cleanup::_reset();
        // The source captures this fixture, so `TearDown` has to restore the real clock before the
        // fixture is gone.
        kv::clock::set_source([this] {
            now_ += tick_;
            return kv::clock::from_seconds(now_);
        });
        ::setenv("KV_TEST_GATE_PLAN", plan_.c_str(), 1);
        ::setenv("KV_TEST_GATE_LOG", log_.c_str(), 1);
        ::setenv("EPISODE_GPU_GATE", KV_TEST_GATE_SO, 1);
        ::setenv("EPISODE_GPU_NAME", "korvane", 1);
        plan(Json::object());
    }
    // The release comes first, while the environment still names the plug-in; the resets come
    // last. The check on `gate` covers tests that end with the gate switched off.
    void TearDown() override {
        // Whatever the plug-in still holds for this name goes, so the next test starts clean.
        if (auto gate = card::gpu_gate()) gate->release("korvane", std::nullopt);
        kv::clock::restore();
        for (const char* n : {"KV_TEST_GATE_PLAN", "KV_TEST_GATE_LOG", "EPISODE_GPU_GATE", "EPISODE_GPU_NAME"})
            ::unsetenv(n);
        card::_reset();
        toolkit::cleanup::_reset();
    }
    // The plug-in sees a rewritten plan at its next call, so a test can change the scheduler's
    // answers between two turns.
    void plan(const Json& p) const { kv_test::spit(plan_, p.dump()); }
    // The calls since the last look, as "call" or "call:detail"; the log starts again.
    std::vector<std::string> calls() {
        // Without a log file the loop does not run and the list is empty, which is how a test sees
        // that the scheduler was not called.
        std::vector<std::string> out;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);) {
            const Json c = Json::parse(line);
            std::string s = c["call"];
            // The comma keeps both additions under the one `if`, giving for example
            // "acquire:hard:voice".
            if (s == "acquire") s += c["hard"] == true ? ":hard" : ":plain", s += ":" + c["stage"].get<std::string>();
            // A release without a claim gives up all that is held under the name, not just one
            // claim.
            if (s == "release") s += c["claim"].is_null() ? ":all" : ":claim";
            if (s == "init" || s == "config") continue;
            out.push_back(s);
        }
        fs::remove(log_);
        return out;
    }
    // `closes` is the engine's answer when asked to stop: true, false for "cannot be closed here",
    // or nothing. The result is true when the work stepped aside. `stops`, if given, counts how
    // often the engine was asked.
    bool turn(const std::string& stage, std::optional<bool> closes = true, int* stops = nullptr) {
        return card::card_turn(stage, [closes, stops] {
            if (stops) ++*stops;
            return closes;
        });
    }
};

std::string said(const std::function<void()>& f) {
    kv_test::CapturedStdout captured;
    f();
    return captured.take();
}

}  // namespace

TEST_F(Card, NoGateNoWork) {
    // Case and surrounding spaces do not matter for "off". The reset in the loop makes each value
    // be read afresh.
    for (const char* off : {"", "OFF", " off ", "0"}) {
        card::_reset();
        ::setenv("EPISODE_GPU_GATE", off, 1);
        int stops = 0;
        EXPECT_EQ(said([&] { EXPECT_FALSE(turn("voice", true, &stops)); }), "") << off;
        EXPECT_EQ(stops, 0);
    }
    card::_reset();
    ::setenv("EPISODE_GPU_GATE", (dir_.path / "gantrel.so").c_str(), 1);
    // A plug-in that cannot be loaded is reported once; the second turn stays silent.
    EXPECT_EQ(said([&] { EXPECT_FALSE(turn("voice")); }),
              "  gpu gate: " + (dir_.path / "gantrel.so").string() +
                  " cannot be used (OSError: the file is not there) - working without asking for the card\n");
    EXPECT_EQ(said([&] { EXPECT_FALSE(turn("voice")); }), "");
}

TEST_F(Card, HoldingTheCardLooksOnlyEveryLookSeconds) {
    EXPECT_EQ(said([&] { EXPECT_FALSE(turn("voice")); }), "");
    EXPECT_EQ(calls(), (std::vector<std::string>{"should_yield", "acquire:hard:voice"}));
    // The default spacing between looks is 10 seconds. At 5 the scheduler is left alone; at 11 it
    // is asked again, and no new claim is made because the first still stands.
    now_ += 5;
    EXPECT_FALSE(turn("voice"));
    EXPECT_TRUE(calls().empty());
    now_ += 6;
    EXPECT_FALSE(turn("voice"));
    EXPECT_EQ(calls(), std::vector<std::string>{"should_yield"});
    // At exit, with the claim held: one plain claim for the last stage, registered once.
    toolkit::cleanup::run();
    EXPECT_EQ(calls(), std::vector<std::string>{"acquire:plain:voice"});
}

std::string stuck_line(const std::string& who) {
    return "  gpu gate: " + who +
           " wants the card - the engine cannot be closed here, so the card is kept until this work ends\n";
}

TEST_F(Card, AnEngineThatCannotBeClosedKeepsTheCard) {
    // The scheduler asks to yield but the engine answers false, so the turn returns false and
    // nothing is released: the final log shows two questions and no release.
    plan({{"yield", "films"}});
    EXPECT_EQ(said([&] { EXPECT_FALSE(turn("voice", false)); }), stuck_line("films"));
    calls();
    now_ += 11;
    EXPECT_EQ(said([&] { EXPECT_FALSE(turn("voice", false)); }), "");  // said once for films already
    // Another name is waiting now, so the line is printed again; the silence applied to "films".
    plan({{"yield", "render"}});
    now_ += 11;
    EXPECT_EQ(said([&] { EXPECT_FALSE(turn("voice", false)); }), stuck_line("render"));
    EXPECT_EQ(calls(), (std::vector<std::string>{"should_yield", "should_yield"}));
}

TEST_F(Card, SteppingAsideWhenTheRestOfTheAppHasLeft) {
    EXPECT_FALSE(turn("voice"));
    calls();
    now_ += 11;
    plan({{"yield", "films"}});
    int stops = 0;
    // An engine that gives no answer is not a refusal: the work steps aside just as it does for
    // true.
    EXPECT_EQ(said([&] { EXPECT_TRUE(turn("voice", std::nullopt, &stops)); }),
              "  gpu gate: stepping aside - films wants the card\n");
    EXPECT_EQ(stops, 1);
    // The order matters: its own claim goes first, then `status` shows whether the rest of the app
    // still holds the card, and `release:all` comes before the new hard claim.
    EXPECT_EQ(calls(), (std::vector<std::string>{"should_yield", "release:claim", "should_yield", "status",
                                                 "release:all", "acquire:hard:voice"}));
}

TEST_F(Card, TheRestOfTheAppStaysOnTheCard) {
    EXPECT_FALSE(turn("voice"));
    calls();
    now_ += 11;
    // The holder bears the same name as EPISODE_GPU_NAME, which marks it as the rest of this app
    // and not as a stranger.
    plan({{"yield", "films"},
          {"config", {{"poll_s", 0}}},
          {"status", {{"holding", {{{"pipeline", "korvane"}, {"hard", true}}}}}}});
    // The default wait is 1200 seconds, so a few readings of the clock use it up without a real
    // wait of 20 minutes.
    tick_ = 300;  // every look at the clock is five minutes on
    const std::string out = said([&] { EXPECT_TRUE(turn("voice")); });
    tick_ = 0;
    EXPECT_EQ(out,
              "  gpu gate: stepping aside - films wants the card\n"
              "  gpu gate: the rest of this app is still on the card - it lets go at its own next pause point\n"
              "  gpu gate: the rest of this app did not leave the card in 20 min - this work goes on and keeps the card "
              "until it ends\n");
    EXPECT_TRUE(card::_CARD().kept);
    EXPECT_EQ(calls().back(), "acquire:hard:voice");
    // Once the card is kept the looks stop altogether: even an hour later no call is made.
    now_ += 3600;
    EXPECT_FALSE(turn("voice"));
    EXPECT_TRUE(calls().empty());
    // A wait of 0 keeps the card at the first look.
    card::_reset();
    plan({{"yield", "films"},
          {"config", {{"app_wait_s", 0}}},
          {"status", {{"holding", {{{"pipeline", "korvane"}, {"hard", true}}}}}}});
    EXPECT_NE(said([&] { EXPECT_TRUE(turn("voice")); })
                  .find("did not leave the card in 0 min"),
              std::string::npos);
}

TEST_F(Card, FailuresRestTheGateForTenMinutes) {
    plan({{"fail", {{"should_yield", "ConnectionError: the scheduler is away"}}}});
    EXPECT_EQ(said([&] { EXPECT_FALSE(turn("voice")); }),
              "  gpu gate: the card could not be asked for (ConnectionError: the scheduler is away) - carrying on "
              "without asking\n");
    plan(Json::object());
    calls();
    // 599 seconds after the failure the gate still rests, though the plan is good again. Two
    // seconds later the rest of 600 is over and the full first round of calls takes place.
    now_ += 599;
    EXPECT_FALSE(turn("voice"));
    EXPECT_TRUE(calls().empty());
    now_ += 2;
    EXPECT_FALSE(turn("voice"));
    EXPECT_EQ(calls(), (std::vector<std::string>{"should_yield", "acquire:hard:voice"}));
    // A failure after the stepping-aside line: the answer is true all the same.
    now_ += 11;
    plan({{"yield", "films"}, {"fail", {{"release", "RuntimeError: no"}}}});
    const std::string out = said([&] { EXPECT_TRUE(turn("voice")); });
    EXPECT_NE(out.find("stepping aside"), std::string::npos);
    EXPECT_NE(out.find("(RuntimeError: no)"), std::string::npos);
    // Done: false at once.
    card::_CARD().done = true;
    // Well past both the look spacing and the ten-minute rest, so `done` alone explains the
    // silence.
    now_ += 1000;
    plan(Json::object());
    calls();
    EXPECT_FALSE(turn("voice"));
    EXPECT_TRUE(calls().empty());
}

TEST_F(Card, TimingsAndTheExitClaim) {
    const auto gate = card::gpu_gate();
    ASSERT_TRUE(gate);
    // The text "4" is read as a number, a poll of 0 is raised to 0.05 and a negative wait becomes
    // 0.
    plan({{"config", {{"look_s", "4"}, {"poll_s", 0}, {"app_wait_s", -5}}}});
    const auto t = card::_card_times(*gate);
    EXPECT_EQ(t.look_s, 4.0);
    EXPECT_EQ(t.poll_s, 0.05);
    EXPECT_EQ(t.wait_s, 0.0);
    // One unreadable value drops the whole configuration: the poll of 1 would be in range, yet the
    // default of 3 is used.
    plan({{"config", {{"look_s", "soon"}, {"poll_s", 1}}}});
    const auto d = card::_card_times(*gate);
    EXPECT_EQ(d.look_s, 10.0);
    EXPECT_EQ(d.poll_s, 3.0);
    EXPECT_EQ(d.wait_s, 1200.0);
    // No claim held at exit: no call.
    plan(Json::object());
    calls();
    card::_card_exit();
    EXPECT_TRUE(calls().empty());
}
