// The picture judge as the downloader sees it: its address, the health asked once a run, closing it and
// starting it again around the card, and the pause points without a card gate.
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <sstream>

#include "toolkit/stockreel/judge_standin.h"
#include "toolkit/stockreel/pool_fixture.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/stockreel/judging/describe.h"
#include "toolkit/stockreel/transport/transport.h"

namespace {

using namespace stockreel;
using namespace judge_test;
using pool_test::Pool;
using pool_test::said;
using kv::json::Json;

// The environment comes first, then "providers.vision.server" in the configuration. Blanks around
// the address and slashes at its end are removed, and a variable that is empty or blank counts as
// unset. _judge_address tells only what the environment holds, so it stays empty in the row where
// the address comes from the configuration. A configuration of the wrong shape, such as a list for
// "providers", gives no address and no error.
TEST(JudgeAddress, FromTheEnvironmentElseTheConfiguration) {
    Pool p;
    const fs::path config = p.tmp.path / "config.json";
    Env cfg("EPISODE_CONFIG", config.string());
    struct Case {
        // Without a value the variable is removed, which is not the same as setting it to an empty
        // text.
        std::optional<std::string> server;
        const char* config;
        const char* url;
        const char* address;
    };
    const Case cases[] = {
        {"  http://127.0.0.1:7870//  ", "{}", "http://127.0.0.1:7870", "http://127.0.0.1:7870"},
        {std::nullopt, R"({"providers": {"vision": {"server": " http://127.0.0.1:7871/ "}}})", "http://127.0.0.1:7871", ""},
        {"", R"({"providers": ["vision"]})", "", ""},
        {" ", R"({"providers": {"vision": {"server": null}}})", "", ""},
    };
    for (const auto& c : cases) {
        Env server("EPISODE_VISION_SERVER", c.server);
        // The file is rewritten for each row, so an address remembered from the row before would
        // be noticed.
        kv_test::spit(config, c.config);
        EXPECT_EQ(_judge_url(), c.url) << c.config;
        EXPECT_EQ(_judge_address(), c.address) << c.config;
    }
    // No address at all: no request, the "not set up" line.
    Env server("EPISODE_VISION_SERVER", std::nullopt);
    // A number in place of the providers object must be read as "no address" too.
    kv_test::spit(config, R"({"providers": 7})");
    bool on = true;
    EXPECT_EQ(said([&] { on = _judge_on(); }),
              "  picture judge: not set up on this machine - footage is judged by its page words only\n");
    EXPECT_FALSE(on);
}

TEST(JudgeHealth, AskedOnceARunWithOneLine) {
    StandinJudge cpu;
    StandinJudge llama(Json{{"llama", true}});
    StandinJudge loading(Json{{"load_seconds", 600}});
    // This judge answers with status 200 but says it is not loaded, so a good status alone must
    // not switch it on.
    StandinJudge unloaded(Json{{"health", {{"status", 200}, {"loaded", false}, {"device", nullptr}}}});
    const std::string dead = "http://127.0.0.1:" + std::to_string(free_port());
    struct Case {
        std::string url;
        bool on;
        // Three states: no value for the judge still loading and for the dead port, while the
        // unloaded judge, whose health could be read, gives false.
        std::optional<bool> llama;
        std::string line;
    };
    const Case cases[] = {
        {cpu.url(), true, false,
         "  picture judge: ON (" + cpu.url() +
             ") - one frame of every candidate is described before it is downloaded, and the reject rules judge "
             "the words\n"},
        {llama.url(), true, true, ""},
        {loading.url(), false, std::nullopt,
         "  picture judge: nothing answers at " + loading.url() + " - footage is judged by its page words only\n"},
        {unloaded.url(), false, false,
         "  picture judge: nothing answers at " + unloaded.url() + " - footage is judged by its page words only\n"},
        {dead, false, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        // A new Pool starts the run's state over. Without it the answer remembered from the row
        // before would stand and no request would be made.
        Pool p;
        Env server("EPISODE_VISION_SERVER", c.url);
        bool first = false, second = false;
        const std::string out = said([&] {
            first = _judge_on();
            // The second call has to give the remembered answer, with no new request and no second
            // line, and that holds for "off" as well as "on".
            second = _judge_on();
        });
        EXPECT_EQ(first, c.on) << c.url;
        EXPECT_EQ(second, c.on) << c.url;
        EXPECT_EQ(state().JUDGE.llama, c.llama) << c.url;
        EXPECT_EQ(state().JUDGE.url, c.url);
        // Counted in every row, so the rows that leave their text open still prove that one line
        // was printed.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        for (const StandinJudge* j : {&cpu, &llama, &loading, &unloaded}) {
            if (j->url() == c.url) {
                EXPECT_EQ(j->requests("/health", 1).size(), 1u) << c.url;
            }
        }
        if (!c.line.empty()) {
            EXPECT_EQ(out, c.line);
        }
    }
}

// judge_away() returns whether the card is free of the judge, while JUDGE_LEAVE.away records that
// this run closed one and so has to start it again. With nothing on the port the first is true and
// the second stays false; after a refused shutdown both are false.
TEST(JudgeCard, ClosingTheJudge) {
    QuickWaits quick;
    {
        // Nothing on the port: nothing to close, nothing said.
        Pool p;
        Env server("EPISODE_VISION_SERVER", "http://127.0.0.1:" + std::to_string(free_port()));
        bool away = false;
        EXPECT_EQ(said([&] { away = judge_away(); }), "");
        EXPECT_TRUE(away);
        EXPECT_FALSE(state().JUDGE_LEAVE.away);
    }
    {
        // A shutdown refused: the judge would not close, the card is kept.
        Pool p;
        StandinJudge judge(Json{{"shutdown_status", 500}});
        Env server("EPISODE_VISION_SERVER", judge.url());
        EXPECT_EQ(said([] { EXPECT_FALSE(judge_away()); }), "");
        EXPECT_FALSE(state().JUDGE_LEAVE.away);
        EXPECT_TRUE(listening(judge.port()));
        judge.plan(Json::object());
    }
    {
        // A judge that goes on answering past the wait has still accepted its shutdown.
        Pool p;
        StandinJudge judge(Json{{"shutdown_linger", 2.0}});
        Env server("EPISODE_VISION_SERVER", judge.url());
        judge_waits().port_wait = 0.3;
        bool away = false;
        EXPECT_EQ(said([&] { away = judge_away(); }), "  the picture judge closed - the card is given up\n");
        EXPECT_TRUE(away);
        EXPECT_TRUE(state().JUDGE_LEAVE.away);
        // The wait is made long again, because the next block expects the port to be closed by the
        // time judge_away() returns.
        judge_waits().port_wait = 3.0;
        judge.plan(Json::object());
    }
    {
        // A clean shutdown: the port is free and the card given up.
        Pool p;
        StandinJudge judge;
        // The extra slash must not end up doubled in the shutdown request's path.
        Env server("EPISODE_VISION_SERVER", judge.url() + "/");
        bool away = false;
        EXPECT_EQ(said([&] { away = judge_away(); }), "  the picture judge closed - the card is given up\n");
        EXPECT_TRUE(away);
        EXPECT_TRUE(state().JUDGE_LEAVE.away);
        EXPECT_FALSE(listening(judge.port()));
    }
}

// Follows judge_back() from "never closed" through a judge that already answers to launchers that
// bring nothing back.
TEST(JudgeCard, StartingTheJudgeAgain) {
    QuickWaits quick;
    {
        // Never closed: nothing asked.
        Pool p;
        Env server("EPISODE_VISION_SERVER", "http://127.0.0.1:1");
        // True means there is nothing to wait for. Nobody has to listen at this address, since the
        // judge was never closed.
        EXPECT_TRUE(judge_back());
    }
    // A text that is no plain decimal number falls back to five minutes. "0x10" is among them,
    // although C's own number reader would take it for 16; blanks around a number do no harm.
    for (const auto& [text, minutes] : std::vector<std::pair<std::optional<std::string>, double>>{
             {std::nullopt, 5.0}, {"", 5.0}, {"abc", 5.0}, {"0x10", 5.0}, {"0.5", 0.5}, {" 2 ", 2.0}}) {
        Env wait("EPISODE_VISION_WAIT", text);
        EXPECT_EQ(_judge_wait_minutes(), minutes) << text.value_or("unset");
    }
    {
        // Already answering on "/": nothing started, its health ends the wait.
        Pool p;
        StandinJudge judge;
        Env server("EPISODE_VISION_SERVER", judge.url());
        // This launcher can start nothing, so a true result can only come from the judge that is
        // already running.
        state().JUDGE_LAUNCHER = {"/bin/false"};
        state().JUDGE_LEAVE.away = true;
        bool back = false;
        EXPECT_EQ(said([&] { back = judge_back(); }), "");
        EXPECT_TRUE(back);
        // Cleared once the judge is back, or the next question would try to bring it back again.
        EXPECT_FALSE(state().JUDGE_LEAVE.away);
    }
    {
        // A launcher that starts nothing: two tries, the give-up line once, then false without a word.
        Pool p;
        Env server("EPISODE_VISION_SERVER", "http://127.0.0.1:" + std::to_string(free_port()));
        // 0.002 minutes is 0.12 seconds, enough to let both tries run out quickly; the line below
        // shows it as "0 min".
        Env wait("EPISODE_VISION_WAIT", "0.002");
        const fs::path launcher = p.tmp.path / "launch_vision.sh";
        // It exits with success but leaves no judge behind, so the launcher's exit code must not
        // be taken for a judge that loaded.
        kv_test::spit(launcher, "#!/bin/sh\nexit 0\n");
        fs::permissions(launcher, fs::perms::owner_all);
        state().JUDGE_LAUNCHER = {launcher.string(), "7870"};
        // The launcher's log goes under the episode folder, which is checked at the end of this
        // step.
        state().EP_DIR = p.ep;
        state().JUDGE_LEAVE.away = true;
        const std::string start = "  starting the picture judge again - it loads in a few seconds\n";
        const std::string late = "  the picture judge did not load in 0 min after the card came back\n";
        const std::string gone =
            "  *** the picture judge is not back - the script goes on by its own rule for a judge that does not "
            "answer\n";
        bool back = true;
        EXPECT_EQ(said([&] { back = judge_back(); }), start + late + start + late + gone);
        EXPECT_FALSE(back);
        // The tries are spent, so later questions get false at once instead of waiting and
        // printing the same lines again.
        EXPECT_EQ(said([&] { back = judge_back(); }), "");
        EXPECT_FALSE(back);
        EXPECT_FALSE(fs::is_empty(p.ep / ".korvane" / "logs"));

        // A launcher that cannot be run says so on each try.
        kv_test::spit(launcher, "not a program");
        // No execute bit is left for anyone, so the start is refused even when the tests run as
        // root.
        fs::permissions(launcher, fs::perms::owner_read | fs::perms::owner_write);
        // The second field is set back to zero along with the flag; otherwise the call would
        // return false without a try, as the one above did.
        state().JUDGE_LEAVE = {true, 0};
        const std::string out = said([&] { back = judge_back(); });
        EXPECT_EQ(out.rfind("  the picture judge's launcher could not be run (", 0), 0u) << out;
        EXPECT_NE(out.find(gone), std::string::npos) << out;
        EXPECT_FALSE(back);
    }
}

// Without the gate the pause points neither close the judge nor sleep, and a wait is one plain
// sleep of its full length, on the main thread and on a worker alike.
TEST(JudgePausePoints, WithoutTheCardGateOnlyTheWaitSleeps) {
    Pool p;
    Env gate("EPISODE_GPU_GATE", std::nullopt);
    toolkit::card::_reset();
    StandinJudge judge;
    Env server("EPISODE_VISION_SERVER", judge.url());
    std::vector<double> slept;
    // The hook takes the place of the real sleep, so the five seconds are noted and not waited
    // for.
    set_sleep_hook([&](double s) { slept.push_back(s); });
    state().JUDGE_LAUNCHER = {"/bin/true"};
    // A launcher is set, so the missing gate alone keeps the steps off.
    EXPECT_FALSE(_judge_steps());
    judge_pause("footage");
    judge_question("footage");
    judge_wait(5.0, "footage");
    std::thread worker([] { judge_wait(0.05, "footage"); });
    // Joined before the list is read, since the worker adds to it without a lock.
    worker.join();
    // The hook refers to a local list, so it has to be gone before the test returns.
    set_sleep_hook(nullptr);
    EXPECT_EQ(slept, (std::vector<double>{5.0, 0.05}));
    EXPECT_TRUE(listening(judge.port()));

    // judge_result passes the value on, lets the task's exception through unchanged and accepts a
    // shared future as well as a plain one.
    auto done = std::async(std::launch::async, [] { return 7; });
    EXPECT_EQ(judge_result(done, "footage"), 7);
    auto failing = std::async(std::launch::async, []() -> int { throw std::runtime_error("no answer"); });
    EXPECT_THROW(judge_result(failing, "footage"), std::runtime_error);
    std::shared_future<int> shared = std::async(std::launch::async, [] { return 3; }).share();
    EXPECT_EQ(judge_result(shared, "footage"), 3);
}

#if defined(KV_TEST_GATE_SO) && defined(KV_LAUNCH_VISION)
// The whole round: a pause point closes the judge for a higher pipeline, the next question starts it again
// through the handed launcher, and the describe request reaches the new judge.
TEST(JudgePausePoints, TheJudgeLeavesTheCardAndComesBack) {
    QuickWaits quick;
    Pool p;
    StandinJudge judge;
    const fs::path plan = p.tmp.path / "gate.json";
    // The gate asks for the card once only. If it went on asking, the judge would have to leave
    // again as soon as it was back.
    kv_test::spit(plan, R"({"yield": "pipeline", "yield_times": 1, "config": {"look_s": 0, "poll_s": 0.05}})");
    Env gate("EPISODE_GPU_GATE", KV_TEST_GATE_SO);
    Env gate_plan("KV_TEST_GATE_PLAN", plan.string());
    Env gate_log("KV_TEST_GATE_LOG", (p.tmp.path / "gate.jsonl").string());
    Env server("EPISODE_VISION_SERVER", judge.url());
    toolkit::card::_reset();
    toolkit::cleanup::_reset();
    // The launcher gets the port of the first judge, so the new one answers at the address the
    // environment already names.
    state().JUDGE_LAUNCHER = {KV_LAUNCH_VISION, std::to_string(judge.port())};
    // Needs both gate and launcher; without them the rest of the round would prove nothing.
    ASSERT_TRUE(_judge_steps());

    const std::string paused = said([] { judge_pause("footage"); });
    EXPECT_NE(paused.find("  the picture judge closed - the card is given up\n"), std::string::npos) << paused;
    EXPECT_TRUE(state().JUDGE_LEAVE.away);
    // The port must be closed before the describe request, so an answer to it can only come from
    // the judge started anew.
    EXPECT_FALSE(listening(judge.port()));

    int filed = 0;
    // No call to judge_back() is made here: asking for a description is enough to bring the judge
    // back first.
    const std::string asked = said([&] {
        filed = _describe({{"pexels:1", "image", "/9j/2Q=="}});
    });
    EXPECT_NE(asked.find("  starting the picture judge again - it loads in a few seconds\n"), std::string::npos) << asked;
    EXPECT_FALSE(state().JUDGE_LEAVE.away);
    EXPECT_EQ(filed, 1);
    EXPECT_TRUE(state().CAPTIONS.contains("pexels:1"));

    // The card is released while the gate is still at hand; the resets come after it.
    if (auto g = toolkit::card::gpu_gate()) g->release("korvane", std::nullopt);
    toolkit::card::_reset();
    toolkit::cleanup::_reset();
    // The judge started again stops with the stand-in's own shutdown.
}

// On the main thread a wait also asks the gate whether to give way, and that time counts as part
// of the wait. The plan names no one to yield to, so the judge stays.
TEST(JudgePausePoints, AShortWaitWithTheGateOn) {
    Pool p;
    const fs::path plan = p.tmp.path / "gate.json";
    kv_test::spit(plan, R"({"config": {"look_s": 0, "poll_s": 0.05}})");
    Env gate("EPISODE_GPU_GATE", KV_TEST_GATE_SO);
    Env gate_plan("KV_TEST_GATE_PLAN", plan.string());
    Env gate_log("KV_TEST_GATE_LOG", (p.tmp.path / "gate.jsonl").string());
    toolkit::card::_reset();
    toolkit::cleanup::_reset();
    state().JUDGE_LAUNCHER = {"/bin/true"};
    std::vector<double> slept;
    std::mutex lock;
    // This hook notes the length and then really sleeps, because the wait goes by the clock. The
    // lock covers the list only, not the sleep.
    set_sleep_hook([&](double s) {
        {
            std::lock_guard hold(lock);
            slept.push_back(s);
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(s));
    });
    judge_wait(0.05, "footage");
    // Must hold before slept[0] is read.
    ASSERT_EQ(slept.size(), 1u);
    // At most the full 0.05 and more than zero: the sleep covers what is left of the wait.
    EXPECT_LE(slept[0], 0.05);
    EXPECT_GT(slept[0], 0.0);
    // Counts the questions in the gate's log; a log that does not exist yet counts as none.
    const auto asked = [&] {
        int n = 0;
        std::istringstream in(kv::fs::read_text(p.tmp.path / "gate.jsonl").value_or(""));
        for (std::string line; std::getline(in, line);) n += line.find("should_yield") != std::string::npos;
        return n;
    };
    // Two questions to the gate for a single sleep.
    EXPECT_EQ(asked(), 2);
    // On a worker thread the wait only sleeps.
    std::thread worker([] { judge_wait(0.05, "footage"); });
    worker.join();
    // The worker sleeps the full 0.05, with nothing taken off, and the count of questions stays at
    // two.
    EXPECT_EQ(slept.back(), 0.05);
    EXPECT_EQ(asked(), 2);
    set_sleep_hook(nullptr);
    if (auto g = toolkit::card::gpu_gate()) g->release("korvane", std::nullopt);
    toolkit::card::_reset();
    toolkit::cleanup::_reset();
}
#endif

}  // namespace
