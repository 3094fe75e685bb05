// The montage's pause points: the film's turn, the shots' count, the judge's close and the end point.

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "support/capture.h"
#include "toolkit/montager/cardturn_fixture.h"

namespace {

using namespace montager;
using namespace montager_test;

std::string printed(const std::function<void()>& f) {
    kv_test::CapturedStdout captured;
    f();
    return captured.take();
}

TEST_F(CardTurn, WithTheGateOffNothingIsAskedOrCounted) {
    Env off("EPISODE_GPU_GATE", "off");
    toolkit::card::_reset();
    start_judge();
    mod().FILM_JUDGE = true;
    Env server("EPISODE_VISION_SERVER", judge->url());
    EXPECT_FALSE(film_turn());
    shot_begins();
    EXPECT_EQ(mod().SHOTS.running, 0);
    shot_ends();
    EXPECT_EQ(mod().SHOTS.running, 0);
    EXPECT_FALSE(film_done());
    EXPECT_TRUE(gate_calls().empty());
    EXPECT_TRUE(judge_routes().empty());
    EXPECT_TRUE(standin_test::listening(judge->port()));
}

TEST_F(CardTurn, TheEndPointClosesOnlyThisRunsJudge) {
    const struct {
        const char* name;
        bool film_judge;
        Json faults;        // null: no judge at all
        std::string address;  // "{}" is the judge's address
        bool done;
        std::vector<std::string> routes;
        bool said_closed;
    } cases[] = {
        {"not this run's judge", false, Json::object(), "{}", true, {}, false},
        {"an empty address", true, Json::object(), "  ///  ", true, {}, false},
        {"a judge elsewhere", true, Json::object(), "http://192.0.2.1:9", true, {}, false},
        {"a judge gone", true, nullptr, "{}", true, {}, false},
        {"the judge closes", true, Json::object(), " {}// ", true, {"/", "/shutdown"}, true},
        {"the judge refuses", true, Json{{"shutdown_status", 500}}, "{}", false, {"/", "/shutdown"}, false},
        {"a close slower than the limit", true, Json{{"shutdown_delay", 1.5}}, "{}", false, {"/", "/shutdown"}, false},
        {"a judge that lingers", true, Json{{"shutdown_linger", 3.0}}, "{}", true, {"/", "/shutdown", "/"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        toolkit::card::_reset();
        judge.reset();  // the last case's judge is asked to close before its log goes
        std::error_code ec;
        fs::remove(gate_log, ec);
        fs::remove(dir.path / "judge.jsonl", ec);
        std::string address = c.address;
        if (!c.faults.is_null()) start_judge(c.faults);
        const std::string url = judge ? judge->url() : "http://127.0.0.1:" + std::to_string(standin_test::free_port());
        if (auto at = address.find("{}"); at != std::string::npos) address.replace(at, 2, url);
        Env server("EPISODE_VISION_SERVER", address);
        mod().FILM_JUDGE = c.film_judge;

        const std::string turned = printed([] { EXPECT_FALSE(film_turn()); });
        EXPECT_EQ(count(gate_calls(), "acquire"), 1) << turned;
        bool done = false;
        const auto began = std::chrono::steady_clock::now();
        const std::string out = printed([&] { done = film_done(); });
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        EXPECT_EQ(done, c.done);
        // The judge logs a request once answered: the slow close shows up after the montage gave up on it.
        standin_test::eventually([&] { return judge_routes().size() >= c.routes.size(); });
        // Logged as answered, so in any order; the lingering judge answers probes until it leaves.
        const std::vector<std::string> routes = judge_routes();
        EXPECT_EQ(count(routes, "/shutdown"), count(c.routes, "/shutdown"));
        EXPECT_GE(count(routes, "/"), count(c.routes, "/"));
        if (c.routes.empty()) {
            EXPECT_TRUE(routes.empty());
        }
        EXPECT_EQ(out.find("the picture judge closed - the card is given up") != std::string::npos, c.said_closed)
            << out;
        // The card is given back when the end point succeeds, and kept when the judge would not close.
        EXPECT_EQ(count(gate_calls(), "release") > 0, c.done);
        if (std::string(c.name) == "a close slower than the limit") {
            EXPECT_TRUE(standin_test::eventually([&] { return !standin_test::listening(judge->port()); }));
        }
        if (std::string(c.name) == "a judge that lingers") {
            EXPECT_GE(took, 0.6);
        }
        // A second end point: nothing sent, nothing asked.
        const auto calls = gate_calls().size();
        EXPECT_FALSE(film_done());
        shot_begins();
        shot_ends();
        EXPECT_EQ(gate_calls().size(), calls);
        EXPECT_EQ(judge_routes().size() >= c.routes.size(), true);
        if (judge && c.faults.contains("shutdown_status")) {
            EXPECT_EQ(count(judge_routes(), "/shutdown"), 1);
        }
    }
}

TEST_F(CardTurn, AJudgeThatWillNotCloseKeepsTheCardForThatTurn) {
    start_judge({{"shutdown_status", 500}});
    Env server("EPISODE_VISION_SERVER", judge->url());
    mod().FILM_JUDGE = true;
    plan_gate(R"({"config": {"look_s": 0.3, "poll_s": 0.05}, "yield_sequence": [false, "voice", false]})");
    film_turn();
    std::this_thread::sleep_for(std::chrono::milliseconds(350));  // the film's own look is look_s old
    const std::string out = printed([] {
        shot_begins();
        shot_ends();
    });
    EXPECT_NE(out.find("gpu gate: voice wants the card - the engine cannot be closed here, so the card is kept until "
                       "this work ends"),
              std::string::npos)
        << out;
    EXPECT_EQ(count(gate_calls(), "release"), 0);
    // Within look_s the next pause point does not ask; after it, it asks and tries the close again.
    shot_begins();
    shot_ends();
    EXPECT_EQ(count(gate_calls(), "should_yield"), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    plan_gate(R"({"config": {"look_s": 0.3, "poll_s": 0.05}, "yield_sequence": ["voice", false]})");
    printed([] {
        shot_begins();
        shot_ends();
    });
    EXPECT_EQ(count(gate_calls(), "should_yield"), 3);
    EXPECT_TRUE(standin_test::eventually([&] { return count(judge_routes(), "/shutdown") == 2; }));
}

TEST_F(CardTurn, OneOfSixWaitingShotsStepsAsideAfterTheRunningOnesEnd) {
    // The film's turn and the two shots already running are asked first; the next asker is told to go.
    plan_gate(R"({"config": {"look_s": 0, "poll_s": 0.05}, "yield_sequence": [false, false, false, "voice", false]})");
    film_turn();
    shot_begins();
    shot_begins();
    ASSERT_EQ(mod().SHOTS.running, 2);
    std::mutex lock;
    std::vector<std::pair<long, long>> seen;  // per passing shot: releases and acquires the gate had logged
    std::atomic<int> passed{0};
    kv_test::CapturedStdout captured;
    std::vector<std::thread> shots;
    for (int i = 0; i < 6; ++i)
        shots.emplace_back([&] {
            shot_begins();
            {
                std::lock_guard hold(lock);
                const auto calls = gate_calls();
                seen.push_back({count(calls, "release"), count(calls, "acquire")});
            }
            ++passed;
            shot_ends();
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(passed.load(), 0);  // the one stepping aside waits for the running shots; the rest wait for it
    EXPECT_EQ(count(gate_calls(), "release"), 0);
    shot_ends();
    shot_ends();
    for (auto& t : shots) t.join();
    const std::string out = captured.take();
    EXPECT_EQ(passed.load(), 6);
    EXPECT_EQ(mod().SHOTS.running, 0);
    std::size_t steps = 0;
    for (auto at = out.find("gpu gate: stepping aside - voice wants the card"); at != std::string::npos;
         at = out.find("gpu gate: stepping aside", at + 1))
        ++steps;
    EXPECT_EQ(steps, 1u) << out;
    for (const auto& [releases, acquires] : seen) {
        EXPECT_GE(releases, 1);
        EXPECT_EQ(acquires, 2);  // the film's first claim and the claim after the card came back
    }
}

TEST_F(CardTurn, AShotWhoseEncodeThrowsStillComesOffTheCount) {
    film_turn();
    try {
        shot_begins();
        struct End {
            ~End() { shot_ends(); }
        } end;
        EXPECT_EQ(mod().SHOTS.running, 1);
        throw std::runtime_error("the encoder fell over");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(mod().SHOTS.running, 0);
}

}  // namespace
