// The card gate against the test scheduler plug-in: the switch, the loader, the settings and status, the
// claim records, asking, pause points, the polite wait, ended threads, handing on and whole jobs.
#include "kvbase/gpu_gate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "common/clock.h"
#include "common/interrupt.h"
#include "kvbase/step_fixture.h"

namespace {

using namespace kvtest;
namespace gate = kvbase::gpu_gate;
using ::testing::HasSubstr;

// The gate on with the test scheduler, a plan and a call log of its own, a fixed clock that the gate's
// sleeps move on, and every line said collected.
class Gate : public ::testing::Test {
  protected:
    // Declared first because the paths and environment values below are built from it. Members are
    // destroyed in reverse order, so the directory also outlives everything that names a path
    // inside it.
    TempDir dir;
    fs::path plan_file = dir.path / "plan.json";
    fs::path log_file = dir.path / "calls.jsonl";
    EnvVar gate_var{"EPISODE_GPU_GATE", KV_TEST_GATE_SO};
    EnvVar name_var{"EPISODE_GPU_NAME", std::nullopt};
    EnvVar plan_var{"KV_TEST_GATE_PLAN", plan_file.string()};
    EnvVar log_var{"KV_TEST_GATE_LOG", log_file.string()};
    // Seconds as the gate sees them. The value stays put until pass() moves it, so a test decides
    // exactly when a limit such as look_s is reached.
    double now = 1'700'000'000.0;
    std::vector<double> sleeps;
    std::vector<std::string> said;
    gate::Say say = [this](const std::string& line) { said.push_back(line); };

    void SetUp() override {
        kv::clock::set_fixed(kv::clock::from_seconds(now));
        // Nothing really sleeps: the length is noted and the fixed clock jumps by it. A wait of 20
        // minutes therefore runs at once and still sees its time limit pass.
        gate::set_sleep_for_tests([this](double s) {
            sleeps.push_back(s);
            pass(s);
        });
        plan(Json::object());
    }
    // The plan is emptied first so that a planned failure or a long answer cannot spoil the
    // release. That release matters because the gate's records live outside the fixture, and a
    // record left on this thread would turn the next test's first ask into a repeated one.
    void TearDown() override {
        plan(Json::object());
        gate::release();
        gate::set_sleep_for_tests(nullptr);
        kv::clock::restore();
    }
    void pass(double seconds) {
        now += seconds;
        kv::clock::set_fixed(kv::clock::from_seconds(now));
    }
    // Replaces the whole plan and also starts a new call log. Calls made earlier vanish from
    // calls(), which is why tests write a plan, often an empty one, just before the step they want
    // to count. The temporary stream is closed at the end of its statement, so the plan is
    // complete on disk before anything reads it.
    void plan(const Json& p) {
        std::ofstream(plan_file, std::ios::trunc) << p.dump();
        fs::remove(log_file);
    }
    // One JSON value per line, in call order. With no log file the stream does not open, the loop
    // ends at once and the result is empty, which is how tests show that nothing was called.
    std::vector<Json> calls() const {
        std::vector<Json> out;
        std::ifstream in(log_file);
        for (std::string line; std::getline(in, line);) out.push_back(Json::parse(line));
        return out;
    }
    // The names of the calls in order ("acquire", "release", ...), config and status left out.
    std::vector<std::string> asks() const {
        std::vector<std::string> out;
        for (const Json& c : calls())
            if (c["call"] != "config" && c["call"] != "status") out.push_back(c["call"]);
        return out;
    }
    std::vector<Json> calls_of(const std::string& call) const {
        std::vector<Json> out;
        for (const Json& c : calls())
            if (c["call"] == call) out.push_back(c);
        return out;
    }
    // Throws on a failed load, so callers can take a reference without a null check of their own.
    const gate::Scheduler& scheduler() {
        const gate::Scheduler* s = gate::_gantrel();
        if (!s) throw std::runtime_error("the test scheduler did not load");
        return *s;
    }
};

// A status with one engine under the name the gate uses when EPISODE_GPU_NAME is unset, as it is
// in the fixture. The gate reads it as this app still working on the card.
const Json ON_CARD = {{"engines", Json::array({{{"pipeline", "korvane"}}})}};

// ---- switch and questions -------------------------------------------------------------------------------

TEST(GateSwitch, TheEnvironmentFirstThenTheSettingsFile) {
    TempDir dir;
    const fs::path named = dir.path / "named.json";
    // The value carries outer blanks and a pair of quotes inside the JSON string. Both must be
    // gone from the answer.
    write_file(named, R"({"gpu_gate": "  \"/opt/gantrel/gpu_gantrel.so\" "})");
    const fs::path bom = dir.path / "bom.json";
    // The file starts with a UTF-8 byte order mark, which the reader has to skip before parsing.
    // The last hex escape ends at the brace, since a brace is no hex digit.
    write_file(bom, "\xEF\xBB\xBF{\"gpu_gate\": \"/opt/with bom.so\"}");
    // Writes a file and returns its path, so that a broken settings file can stand right inside
    // the table of cases.
    auto file = [&](const std::string& leaf, const std::string& text) {
        write_file(dir.path / leaf, text);
        return (dir.path / leaf).string();
    };
    // A directory where a settings file is expected: it exists but cannot be read as one, and must
    // count as no setting.
    fs::create_directories(dir.path / "folder");
    struct Case {
        std::optional<std::string> env;
        std::string config;
        std::string answer;
        std::optional<std::string> env_after;  // nullopt: unset
    };
    // An off word in the environment wins over the file, in either letter case, and stays there as
    // written. A value that is empty once blanks and quotes are removed counts as not set: three
    // blanks lead to the path in named.json, which is then written to the environment. A settings
    // file that is missing, broken or of the wrong type leaves the gate off and the variable
    // unset.
    const std::vector<Case> cases = {
        {"  \"/opt/g ate/gpu_gantrel.so\"  ", named.string(), "/opt/g ate/gpu_gantrel.so",
         "/opt/g ate/gpu_gantrel.so"},
        {"OFF", named.string(), "", "OFF"},
        {"No", named.string(), "", "No"},
        {"0", named.string(), "", "0"},
        {"\"\"", named.string(), "/opt/gantrel/gpu_gantrel.so", "/opt/gantrel/gpu_gantrel.so"},
        {"   ", named.string(), "/opt/gantrel/gpu_gantrel.so", "/opt/gantrel/gpu_gantrel.so"},
        {std::nullopt, bom.string(), "/opt/with bom.so", "/opt/with bom.so"},
        {std::nullopt, "", "", std::nullopt},
        {std::nullopt, (dir.path / "missing.json").string(), "", std::nullopt},
        {std::nullopt, (dir.path / "folder").string(), "", std::nullopt},
        {std::nullopt, file("bad.json", "{not json"), "", std::nullopt},
        {std::nullopt, file("list.json", R"(["gpu_gate"])"), "", std::nullopt},
        {std::nullopt, file("number.json", R"({"gpu_gate": 5})"), "", std::nullopt},
        {std::nullopt, file("true.json", R"({"gpu_gate": true})"), "", std::nullopt},
        {std::nullopt, file("false.json", R"({"gpu_gate": "false"})"), "", std::nullopt},
        // The switch does not test the path: the loader does, at every ask.
        {"/no/such/gpu_gantrel.so", "", "/no/such/gpu_gantrel.so", "/no/such/gpu_gantrel.so"},
    };
    for (const Case& c : cases) {
        EnvVar env("EPISODE_GPU_GATE", c.env);
        // Unset before the call, so a name found afterwards can only have come from switch_on.
        EnvVar name("EPISODE_GPU_NAME", std::nullopt);
        SCOPED_TRACE((c.env ? "env [" + *c.env + "] " : "no env ") + c.config);
        EXPECT_EQ(gate::switch_on(c.config, "korvane-ui"), c.answer);
        const char* after = std::getenv("EPISODE_GPU_GATE");
        // Read through an optional because unset and empty are different results here: cases
        // without a usable setting must leave the variable unset, not set it to an empty text.
        EXPECT_EQ(after ? std::optional<std::string>(after) : std::nullopt, c.env_after);
        const char* handed = std::getenv("EPISODE_GPU_NAME");
        EXPECT_EQ(handed ? std::string(handed) : "", c.answer.empty() ? "" : "korvane-ui");
        // path() and on() work from the environment that switch_on left behind. With OFF the
        // variable keeps its text, yet path() answers with an empty string.
        EXPECT_EQ(gate::path(), c.answer);
        EXPECT_EQ(gate::on(), !c.answer.empty());
    }
}

TEST(GateSwitch, PathAndName) {
    {
        EnvVar env("EPISODE_GPU_GATE", "False");
        EXPECT_EQ(gate::path(), "");
        EXPECT_FALSE(gate::on());
    }
    {
        // The outer blanks and quotes go, the blank inside the path stays.
        EnvVar env("EPISODE_GPU_GATE", " \"/opt/a b.so\" ");
        EXPECT_EQ(gate::path(), "/opt/a b.so");
    }
    // Unset, empty and blank all lead to the default name.
    for (const std::optional<std::string>& v :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("  \t")}) {
        EnvVar name("EPISODE_GPU_NAME", v);
        EXPECT_EQ(gate::name(), "korvane");
    }
    // Unlike a path, a name loses its outer blanks but keeps its quotes.
    EnvVar name("EPISODE_GPU_NAME", "  \"night shift\" ");
    EXPECT_EQ(gate::name(), "\"night shift\"");
}

// ---- loader ---------------------------------------------------------------------------------------------

TEST_F(Gate, TheLoaderSaysWhyAFileCannotBeUsedAndTriesAgainNextTime) {
    {
        // With the gate off a null result is no failure, so no line may be said.
        EnvVar off("EPISODE_GPU_GATE", std::nullopt);
        EXPECT_EQ(gate::_gantrel(say), nullptr);
        EXPECT_TRUE(said.empty());
    }
    const std::string text_file = (dir.path / "gpu_gantrel.so").string();
    std::string lines;
    // One line has 33 bytes, less than the 64 of an ELF header on 64-bit Linux, and the system
    // loader would then complain of a file that is too short. Twenty lines make 660 bytes, enough
    // for it to read a header and find it invalid, which is the message expected below.
    for (int i = 0; i < 20; ++i) lines += "a text file, not a shared object\n";
    write_file(text_file, lines);
    const std::string missing = (dir.path / "gone.so").string();
    struct Case {
        std::string path;
        std::string reason;
    };
    // Three stages of failure: no file, a file the system loader refuses, and a library that loads
    // but lacks a function the gate needs. In each case acquire answers false and leaves no
    // record, so the work starts without a claim.
    for (const Case& c : std::vector<Case>{
             {missing, "the file is not there"},
             {text_file, "OSError: " + text_file + ": invalid ELF header"},
             {KV_TEST_GATE_NOSTATUS_SO, "ImportError: kv_gate_status is missing"},
         }) {
        EnvVar path("EPISODE_GPU_GATE", c.path);
        said.clear();
        EXPECT_FALSE(gate::acquire("voice", say, true));
        EXPECT_FALSE(gate::acquire("voice", say, true));  // not remembered: said again
        const std::string line = "gpu gate: " + c.path + " cannot be used (" + c.reason +
                                 ") - starting without asking for the card";
        EXPECT_EQ(said, (std::vector<std::string>{line, line}));
        EXPECT_FALSE(gate::holding());
    }

    // A scheduler that fails while it starts, then is mended. A path text of its own is a load of its own.
    const fs::path link = dir.path / "link_gantrel.so";
    // The link leads to the same plug-in under a path text that has not been asked for before, so
    // the loader has to start it afresh and the planned init failure is met.
    fs::create_symlink(KV_TEST_GATE_SO, link);
    EnvVar path("EPISODE_GPU_GATE", link.string());
    plan({{"init_error", "PermissionError: the card is not ours"}});
    said.clear();
    EXPECT_EQ(gate::_gantrel(say), nullptr);
    EXPECT_EQ(said,
              std::vector<std::string>{"gpu gate: " + link.string() +
                                       " cannot be used (PermissionError: the card is not ours) - starting "
                                       "without asking for the card"});
    // This also clears the log, so the single init counted below is the successful one. The second
    // ask returns the same pointer without another init: a success is remembered, a failure is
    // not.
    plan(Json::object());
    said.clear();
    const gate::Scheduler* loaded = gate::_gantrel(say);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(gate::_gantrel(say), loaded);
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(calls_of("init").size(), 1u);
}

TEST_F(Gate, TwoThreadsAskingAtOnceLoadThePluginOnce) {
    // A new path text, so that both threads find nothing loaded yet and really compete for the
    // first load.
    const fs::path link = dir.path / "shared_gantrel.so";
    fs::create_symlink(KV_TEST_GATE_SO, link);
    EnvVar path("EPISODE_GPU_GATE", link.string());
    // Each thread writes its own slot and both are joined before the slots are read, so no lock is
    // needed.
    const gate::Scheduler* got[2] = {nullptr, nullptr};
    std::thread a([&] { got[0] = gate::_gantrel(); });
    std::thread b([&] { got[1] = gate::_gantrel(); });
    a.join();
    b.join();
    ASSERT_NE(got[0], nullptr);
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(calls_of("init").size(), 1u);
}

// ---- settings and status --------------------------------------------------------------------------------

TEST_F(Gate, TimingSettingsWithTheirFloorsAndOneBadValueResettingAll) {
    struct Case {
        Json config;
        double look, poll, wait;
    };
    // Numbers may come as text with blanks around them. Values below the floor are raised to it: 0
    // for look_s and app_wait_s, 0.05 for poll_s, so a wait can't look again without any pause.
    // One unusable value drops the good ones too: look_s "soon" with poll_s 1 gives 3 for poll_s,
    // not 1. A null or a "nan" counts as unusable, while a missing key simply takes its default.
    const std::vector<Case> cases = {
        {Json::object(), 10.0, 3.0, 1200.0},
        {{{"look_s", "2.5"}, {"poll_s", 1}, {"app_wait_s", " 90 "}}, 2.5, 1.0, 90.0},
        {{{"poll_s", 0}}, 10.0, 0.05, 1200.0},
        {{{"look_s", -5}}, 0.0, 3.0, 1200.0},
        {{{"app_wait_s", -1}}, 10.0, 3.0, 0.0},
        {{{"look_s", "soon"}, {"poll_s", 1}}, 10.0, 3.0, 1200.0},
        {{{"look_s", 1}, {"poll_s", nullptr}}, 10.0, 3.0, 1200.0},
        {{{"look_s", 1}, {"app_wait_s", "nan"}}, 10.0, 3.0, 1200.0},
        {Json::array({1, 2}), 10.0, 3.0, 1200.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config.dump());
        // The scheduler stays loaded and just the plan changes, so the differing results also show
        // that the settings are asked for again on each call.
        plan({{"config", c.config}});
        const gate::Times t = gate::_times(scheduler());
        EXPECT_DOUBLE_EQ(t.look_s, c.look);
        EXPECT_DOUBLE_EQ(t.poll_s, c.poll);
        EXPECT_DOUBLE_EQ(t.app_wait_s, c.wait);
    }
    // The plan holds a usable look_s of 1, but the call itself fails. The defaults apply and the
    // error does not reach the caller.
    plan({{"config", {{"look_s", 1}}}, {"fail", {{"config", "OSError: gantrel.json cannot be read"}}}});
    EXPECT_DOUBLE_EQ(gate::_times(scheduler()).look_s, 10.0);
}

TEST_F(Gate, AwayOnlyWhenNothingOfThisAppWorksOnTheCard) {
    struct Case {
        Json status;
        bool away;
    };
    // An engine under this app's name counts as work on the card, and so does a claim marked hard.
    // A claim with hard false or without the key does not, nor does anything under another
    // pipeline's name. Missing or null lists are read as empty.
    const std::vector<Case> cases = {
        {ON_CARD, false},
        {{{"holding", Json::array({{{"pipeline", "korvane"}, {"hard", false}}})}}, true},
        {{{"holding", Json::array({{{"pipeline", "korvane"}}})}}, true},
        {{{"holding", Json::array({{{"pipeline", "korvane"}, {"hard", true}}})}}, false},
        {{{"engines", Json::array({{{"pipeline", "other"}}})},
          {"holding", Json::array({{{"pipeline", "other"}, {"hard", true}}})}},
         true},
        {Json::object(), true},
        {{{"engines", Json::array()}, {"holding", nullptr}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status.dump());
        plan({{"status", c.status}});
        EXPECT_EQ(gate::_away(scheduler()), c.away);
    }
    // Errors of the scheduler pass to the caller, with its own kind.
    plan({{"fail", {{"status", "ConnectionError: gantrel is gone"}}}});
    try {
        gate::_away(scheduler());
        FAIL();
    } catch (const gate::SchedulerError& e) {
        // The planned text is split at the colon: what stands before it becomes the kind, the rest
        // the message.
        EXPECT_EQ(e.kind, "ConnectionError");
        EXPECT_STREQ(e.what(), "gantrel is gone");
    }
}

// ---- claims ---------------------------------------------------------------------------------------------

TEST_F(Gate, ClaimRecords) {
    const gate::Scheduler& s = scheduler();
    EXPECT_FALSE(gate::_drop_mine(s));
    // A record without a claim still counts as holding. Dropping it answers true, because a record
    // was there, but makes no call to the scheduler.
    gate::_hold(nullptr);
    EXPECT_TRUE(gate::holding());
    EXPECT_TRUE(gate::_drop_mine(s));  // an empty claim is never handed back
    EXPECT_FALSE(gate::holding());
    EXPECT_TRUE(calls().empty());

    gate::_hold(Json{{"claim", 101}});
    // A thread has one record, so the second hold replaces the first. Claim 102 alone is handed
    // back, and a second drop finds nothing.
    gate::_hold(Json{{"claim", 102}});
    EXPECT_TRUE(gate::_drop_mine(s));
    EXPECT_FALSE(gate::_drop_mine(s));
    const auto released = calls_of("release");
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0]["claim"], Json({{"claim", 102}}));

    // Another thread never sees this thread's record.
    gate::_hold(Json{{"claim", 103}});
    // Starts as true so that the check below passes only if the thread really ran and got false.
    bool theirs = true;
    std::thread([&] { theirs = gate::holding(); }).join();
    EXPECT_FALSE(theirs);
}

// ---- asking ---------------------------------------------------------------------------------------------

TEST_F(Gate, AnAskWithHoldWhileNobodyHigherWaits) {
    plan({{"acquire_say", "gantrel: the card is yours"}});
    // The last argument asks to hold: the claim is hard and a record is kept for this thread. The
    // question whether someone higher waits comes before the ask, and the null timeout sets no
    // limit on the wait for the card.
    EXPECT_TRUE(gate::acquire("voice", say, true));
    EXPECT_TRUE(gate::holding());
    EXPECT_EQ(asks(), (std::vector<std::string>{"should_yield", "acquire"}));
    const Json asked = calls_of("acquire")[0];
    EXPECT_EQ(asked["name"], "korvane");
    EXPECT_EQ(asked["hard"], true);
    EXPECT_TRUE(asked["timeout"].is_null());
    EXPECT_EQ(said, std::vector<std::string>{"gantrel: the card is yours"});  // the scheduler's own line

    // The record holds what the scheduler answered: that very claim goes back.
    gate::_drop_mine(scheduler());
    const Json back = calls_of("release").at(0)["claim"];
    EXPECT_EQ(back["stage"], "voice");
    EXPECT_EQ(back["hard"], true);

    plan(Json::object());
    // Without the hold argument the claim is not hard and no record is made, so this thread has
    // nothing to step aside with later.
    EXPECT_TRUE(gate::acquire("verify", say));
    EXPECT_FALSE(gate::holding());
    EXPECT_EQ(calls_of("acquire").at(0)["hard"], false);
}

TEST_F(Gate, AnAskWaitsPolitelyForTheRestOfThisAppToLeave) {
    // A higher pipeline waits; this app's judge is measured on the card for two looks, then leaves.
    plan({{"yield", "night-render"},
          {"config", {{"poll_s", 2}}},
          {"status_sequence", Json::array({ON_CARD, ON_CARD, Json::object()})}});
    EXPECT_TRUE(gate::acquire("voice", say, true));
    EXPECT_EQ(said, std::vector<std::string>{"gpu gate: the rest of this app is still on the card - it lets "
                                             "go at its own next pause point"});
    // Two looks find the app on the card and are each followed by one poll_s of 2 seconds. The
    // third finds it gone and ends the wait without a sleep.
    EXPECT_EQ(sleeps, (std::vector<double>{2.0, 2.0}));
    // What is left of this app's claims goes (nobody else holds), then the ask joins the queue.
    const auto order = asks();
    // Stops the test before two is subtracted from the end of a list that might be shorter. Just
    // the tail is compared, since the number of should_yield questions during the wait is not the
    // point here.
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(order.end() - 2, order.end()),
              (std::vector<std::string>{"release", "acquire"}));
    // A null claim means the release went out with the app's name alone, not for one particular
    // claim.
    EXPECT_TRUE(calls_of("release").at(0)["claim"].is_null());
    // Without this the thread would still hold, and the next acquire would take the path for a
    // repeated ask instead of a first one.
    gate::release();

    // It never leaves: after app_wait_s the kept line, and the ask follows all the same.
    plan({{"yield", "night-render"}, {"status", ON_CARD}});
    said.clear();
    sleeps.clear();
    EXPECT_TRUE(gate::acquire("voice", say, true));
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[1],
              "gpu gate: the rest of this app did not leave the card in 20 min - this work goes on and "
              "keeps the card until it ends");
    EXPECT_EQ(sleeps.size(), 400u);  // 1200 s at 3 s a look
    EXPECT_EQ(asks().back(), "acquire");
}

TEST_F(Gate, AThreadThatHoldsAndAsksAgainIsBetweenTwoEnginesOfItsOwn) {
    ASSERT_TRUE(gate::acquire("voice", say, true));
    // Within look_s of its hold: true at once, the scheduler not called.
    plan({{"yield", "night-render"}});
    EXPECT_TRUE(gate::acquire("the picture judge", say, true));
    EXPECT_TRUE(calls().empty());

    // Nobody higher waits when look_s has passed: still true, nothing asked, the record unchanged.
    plan(Json::object());
    // Exactly look_s later is late enough. The look then made starts a new interval, which is why
    // the clock has to move by another 10 seconds below.
    pass(10.0);
    EXPECT_TRUE(gate::acquire("the picture judge", say, true));
    EXPECT_EQ(asks(), std::vector<std::string>{"should_yield"});

    // A higher pipeline waits and look_s has passed: it steps aside and asks again under the new stage.
    plan({{"yield_sequence", Json::array({"night-render", false})}});
    pass(10.0);
    EXPECT_TRUE(gate::acquire("the picture judge", say, true));
    EXPECT_EQ(said, std::vector<std::string>{"gpu gate: stepping aside - night-render wants the card"});
    EXPECT_EQ(asks(), (std::vector<std::string>{"should_yield", "release", "should_yield", "acquire"}));
    // What goes back is the claim of the first ask: the call in between under another stage name
    // left the record as it was.
    EXPECT_EQ(calls_of("release").at(0)["claim"]["stage"], "voice");
    const Json again = calls_of("acquire").at(0);
    EXPECT_EQ(again["stage"], "the picture judge");
    EXPECT_EQ(again["hard"], true);
    EXPECT_TRUE(gate::holding());
}

TEST_F(Gate, AFailingSchedulerIsSaidAndTheStageStartsWithoutAsking) {
    plan({{"fail", {{"should_yield", "ConnectionError: gantrel is gone"}}}});
    EXPECT_FALSE(gate::acquire("voice", say, true));
    EXPECT_EQ(said, std::vector<std::string>{"gpu gate: the card could not be asked for (ConnectionError: "
                                             "gantrel is gone) - starting without asking"});
    EXPECT_FALSE(gate::holding());
    // An error text without a kind before a colon is reported as a RuntimeError. This failure
    // comes from the ask itself, after should_yield was answered, and ends the same way.
    plan({{"fail", {{"acquire", "oops"}}}});
    said.clear();
    EXPECT_FALSE(gate::acquire("voice", say, true));
    EXPECT_EQ(
        said,
        std::vector<std::string>{
            "gpu gate: the card could not be asked for (RuntimeError: oops) - starting without asking"});
}

// ---- pause points ---------------------------------------------------------------------------------------

TEST_F(Gate, APausePointStepsAsideOnlyWhenStopClosedTheEngine) {
    int stops = 0;
    EXPECT_FALSE(gate::step_aside(
        "voice", [&] { return ++stops > 0; }, say));  // no record
    // Without a record there is nothing to give up, so stop must not run and close an engine for
    // no reason.
    EXPECT_EQ(stops, 0);

    struct Case {
        gate::Stop stop;
        bool closed;
    };
    // A missing stop counts as an engine that is already closed. A stop that answers false means
    // the engine still uses the card, so the claim must not be released.
    const std::vector<Case> cases = {
        {nullptr, true}, {[] { return true; }, true}, {[] { return false; }, false}};
    for (const Case& c : cases) {
        plan(Json::object());
        // Acquired under an empty plan, so that the hold itself needs no polite wait. The waiting
        // pipeline appears afterwards.
        ASSERT_TRUE(gate::acquire("voice", nullptr, true));
        plan({{"yield_sequence", Json::array({"night-render", false})}});
        pass(10.0);
        EXPECT_EQ(gate::step_aside("voice", c.stop, say), c.closed);
        // True on both paths: either the old record was kept, or a new one came from the ask that
        // followed the release.
        EXPECT_TRUE(gate::holding());
        if (!c.closed) {
            // Kept with its card; looked at again only look_s later.
            EXPECT_EQ(asks(), std::vector<std::string>{"should_yield"});
            // The refused stop restarted the interval. After 9 of its 10 seconds the gate answers
            // without asking, so the log still has its one entry.
            pass(9.0);
            EXPECT_FALSE(gate::step_aside("voice", c.stop, say));
            EXPECT_EQ(asks().size(), 1u);
        } else {
            EXPECT_EQ(asks(),
                      (std::vector<std::string>{"should_yield", "release", "should_yield", "acquire"}));
        }
        gate::release();
    }
}

TEST_F(Gate, AWaitThatEndsKeptMarksTheNewRecord) {
    ASSERT_TRUE(gate::acquire("the picture judge", nullptr, true));
    // The app never leaves the card and may be waited for 0 seconds, so the wait inside step_aside
    // ends as kept at its first look.
    plan({{"yield", "night-render"}, {"status", ON_CARD}, {"config", {{"app_wait_s", 0}}}});
    pass(10.0);
    EXPECT_TRUE(gate::step_aside(
        "the picture judge", [] { return true; }, say));
    // app_wait_s 0: kept at the first look that finds the app on the card, without the waiting line.
    EXPECT_EQ(said,
              (std::vector<std::string>{"gpu gate: stepping aside - night-render wants the card",
                                        "gpu gate: the rest of this app did not leave the card in 0 min - "
                                        "this work goes on and keeps the card until it ends"}));
    EXPECT_TRUE(gate::holding());
    plan({{"yield", "night-render"}});
    // Far beyond look_s, and a higher pipeline still waits. The kept mark on the new record makes
    // the pause point answer false without a single call, so the work really does keep the card
    // until its end.
    pass(3600.0);
    EXPECT_FALSE(gate::step_aside(
        "the picture judge", [] { return true; }, say));
    EXPECT_TRUE(calls().empty());
}

TEST_F(Gate, ASchedulerFailingWhileTheThreadStandsAsideLeavesItWithoutARecord) {
    ASSERT_TRUE(gate::acquire("voice", nullptr, true));
    // The status call is first needed in the wait, after stop has closed the engine and the claim
    // has gone back. The answer is therefore still true, as the caller has to start its engine
    // again, but no record is left.
    plan({{"yield", "night-render"}, {"fail", {{"status", "TimeoutError: no answer"}}}});
    pass(10.0);
    EXPECT_TRUE(gate::step_aside(
        "voice", [] { return true; }, say));
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[1], "gpu gate: could not step aside (TimeoutError: no answer) - carrying on");
    EXPECT_FALSE(gate::holding());

    // Failing before stop: the thread keeps its record, and "looked" stays, so the next point tries again.
    plan(Json::object());
    ASSERT_TRUE(gate::acquire("voice", nullptr, true));
    plan({{"fail", {{"should_yield", "TimeoutError: no answer"}}}});
    pass(10.0);
    said.clear();
    // Both calls come at the same clock time and both say a line. Had the failed look counted, the
    // second would have fallen within look_s and stayed silent.
    EXPECT_FALSE(gate::step_aside(
        "voice", [] { return true; }, say));
    EXPECT_FALSE(gate::step_aside(
        "voice", [] { return true; }, say));
    EXPECT_EQ(said.size(), 2u);
    EXPECT_TRUE(gate::holding());
}

// ---- waiting --------------------------------------------------------------------------------------------

TEST_F(Gate, TheWaitsThreeEnds) {
    plan(Json::object());
    // The answer when no higher pipeline waits; the status then plays no part.
    EXPECT_EQ(gate::_wait_out(scheduler(), say), "nobody");
    plan({{"yield", "night-render"}});
    // The empty status shows the app gone at the first look, so no sleep is added. The release
    // clears what the app may still have claimed by name.
    EXPECT_EQ(gate::_wait_out(scheduler(), say), "left");
    EXPECT_EQ(asks().back(), "release");
    plan({{"yield", "night-render"}, {"status", ON_CARD}, {"config", {{"app_wait_s", 90}, {"poll_s", 30}}}});
    EXPECT_EQ(gate::_wait_out(scheduler(), say), "kept");
    // 90 seconds at 30 a look make three sleeps, and the two waits above added none. The line
    // speaks of whole minutes, so 90 seconds appear as 1 min.
    EXPECT_EQ(sleeps, (std::vector<double>{30.0, 30.0, 30.0}));
    EXPECT_THAT(said.back(), HasSubstr("did not leave the card in 1 min"));
    EXPECT_TRUE(calls_of("release").empty());
}

// ---- ended threads and giving back ----------------------------------------------------------------------

TEST_F(Gate, AThreadThatEndedHoldingHasItsClaimGivenBackByTheNextRelease) {
    // The thread ends without a release. Its record outlives it and is found by whichever thread
    // next has the gate look through the holders.
    std::thread([] { gate::acquire("footage", nullptr, true); }).join();
    ASSERT_EQ(calls_of("acquire").size(), 1u);
    plan(Json::object());
    EXPECT_TRUE(gate::release());
    const auto back = calls_of("release");
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0]["claim"]["stage"], "footage");  // the ended thread's own claim
    EXPECT_TRUE(back[1]["claim"].is_null());          // then every claim of this app

    // An ended thread's empty claim: the record goes, nothing is called.
    std::thread([] { gate::_hold(nullptr); }).join();
    plan(Json::object());
    // Looking for other holders also clears the records of ended threads. This one had no claim,
    // so there is nothing to hand back and nobody left who holds.
    EXPECT_FALSE(gate::_others_hold(scheduler()));
    EXPECT_TRUE(calls().empty());
}

TEST_F(Gate, ReleaseLeavesTheOtherLiveHoldersClaims) {
    std::mutex m;
    std::condition_variable cv;
    bool held = false, done = false;
    std::thread other([&] {
        gate::acquire("footage", nullptr, true);
        // Taken after the ask has returned, so held becomes true when the claim really exists. The
        // wait below lets go of the mutex while it sleeps, which allows the main thread to lock it
        // and set done.
        std::unique_lock<std::mutex> lock(m);
        held = true;
        cv.notify_all();
        cv.wait(lock, [&] { return done; });
        gate::release();
    });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return held; });
    }
    ASSERT_TRUE(gate::acquire("voice", nullptr, true));
    plan(Json::object());
    EXPECT_TRUE(gate::release());
    const auto back = calls_of("release");
    // Just this thread's own claim goes. A release by name alone would also take the claim of the
    // other thread, which is alive and still holding.
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]["claim"]["stage"], "voice");
    {
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    cv.notify_all();
    other.join();

    // From a thread without a record, nobody else holding: one release, with the name alone.
    plan(Json::object());
    // The other thread has been joined and gave its claim back itself, so the release by name can
    // no longer hurt another holder.
    EXPECT_TRUE(gate::release());
    EXPECT_EQ(asks(), std::vector<std::string>{"release"});
    EXPECT_TRUE(calls_of("release")[0]["claim"].is_null());
}

// ---- handing on -----------------------------------------------------------------------------------------

TEST_F(Gate, HandingOnAsksForTheStartCoverBeforeTheHardClaimGoes) {
    EXPECT_FALSE(gate::hand_on("voice"));
    EXPECT_TRUE(calls().empty());

    ASSERT_TRUE(gate::acquire("voice", nullptr, true));
    plan(Json::object());
    // The soft claim is asked for while the hard one is still held, so the app has a claim
    // throughout. The timeout of 0 keeps the ask from waiting: it is answered now or not at all.
    EXPECT_TRUE(gate::hand_on("voice"));
    EXPECT_FALSE(gate::holding());
    EXPECT_EQ(asks(), (std::vector<std::string>{"acquire", "release"}));
    const Json cover = calls_of("acquire")[0];
    EXPECT_EQ(cover["timeout"], 0.0);
    EXPECT_EQ(cover["hard"], false);
    EXPECT_EQ(calls_of("release")[0]["claim"]["hard"], true);

    ASSERT_TRUE(gate::acquire("film", nullptr, true));
    plan({{"fail", {{"acquire", "BusyError: no covers now"}}}});
    // A refused cover makes the answer false, but the hard claim and its record still go. The
    // caller no longer holds the card in either case.
    EXPECT_FALSE(gate::hand_on("film"));
    EXPECT_FALSE(gate::holding());
    EXPECT_EQ(calls_of("release").at(0)["claim"]["stage"], "film");
}

// ---- whole jobs -----------------------------------------------------------------------------------------

TEST_F(Gate, AWholeJobGivesTheCardBackOnEveryWayOut) {
    // The wrapper passes the arguments and the result through and releases when the job ends. The
    // job itself never releases, so the checks below depend on the wrapper alone.
    auto job = gate::given_back([](const std::string& stage, int n) {
        gate::acquire(stage, nullptr, true);
        if (n < 0) throw std::invalid_argument("no such episode");
        return n * 2;
    });
    EXPECT_EQ(job("voice", 21), 42);
    EXPECT_FALSE(gate::holding());
    EXPECT_EQ(asks().back(), "release");

    plan(Json::object());
    try {
        job("voice", -1);
        FAIL();
    } catch (const std::invalid_argument& e) {
        // The exception arrives with its own type and text, after the card has been given back.
        EXPECT_STREQ(e.what(), "no such episode");
    }
    EXPECT_FALSE(gate::holding());
    EXPECT_EQ(asks().back(), "release");
}

// ---- gate off -------------------------------------------------------------------------------------------

TEST_F(Gate, OffEveryCallAnswersAtOnceAndCallsNothing) {
    // Overrides the fixture's value for this test body. It is undone before TearDown, whose
    // release then runs with the gate on.
    EnvVar off("EPISODE_GPU_GATE", "off");
    EXPECT_FALSE(gate::acquire("voice", say, true));
    EXPECT_FALSE(gate::holding());
    EXPECT_FALSE(gate::step_aside(
        "voice", [] { return true; }, say));
    EXPECT_FALSE(gate::hand_on("voice"));
    // Puts a record in place directly, since acquire makes none while the gate is off. Release has
    // to clear it without calling the scheduler, and answers false as nothing was given back
    // there.
    gate::_hold(Json{{"claim", 7}});
    EXPECT_FALSE(gate::release());
    EXPECT_FALSE(gate::holding());  // the record went all the same
    EXPECT_TRUE(said.empty());
    EXPECT_TRUE(calls().empty());
}

// ---- Ctrl+C ---------------------------------------------------------------------------------------------

TEST_F(Gate, CtrlCEndsALongAskAndTheLateClaimGoesStraightBack) {
    kv::install_sigint_handler();
    // Clears an interrupt that may still be pending, which would otherwise end the first ask
    // below.
    kv::acknowledge_interrupts();
    // A long ask that is answered.
    plan({{"acquire_wait_s", 0.3}});
    EXPECT_TRUE(gate::acquire("voice", say, true));
    EXPECT_TRUE(gate::holding());
    gate::release();

    // The answer comes long after the Ctrl+C, however late a busy machine lets the press run.
    plan({{"acquire_wait_s", 5.0}, {"acquire_say", "gantrel: your turn"}});
    said.clear();
    std::thread press([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kv::simulate_interrupt();
    });
    // The interrupt comes after about 0.1 seconds, the scheduler's answer after 5. The ask throws
    // without waiting for that answer and leaves no record.
    EXPECT_THROW(gate::acquire("voice", say, true), kv::Interrupted);
    press.join();
    EXPECT_FALSE(gate::holding());
    // The abandoned ask goes on in the background, and its claim is handed back once the answer
    // arrives. This happens on no thread the test could join, so the log is read repeatedly until
    // the release shows up.
    EXPECT_TRUE(eventually([&] { return calls_of("release").size() == 1; }));
    EXPECT_EQ(calls_of("release")[0]["claim"]["stage"], "voice");
    EXPECT_TRUE(said.empty());  // the abandoned ask's line was dropped

    // The polite wait's sleeps end with the Ctrl+C too.
    gate::set_sleep_for_tests(nullptr);
    // The clock is still fixed and real sleeps no longer move it, so app_wait_s is never reached.
    // The app never leaves either, which makes the interrupt the one way out of this wait.
    plan({{"yield", "night-render"}, {"status", ON_CARD}, {"config", {{"poll_s", 0.05}}}});
    std::thread again([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kv::simulate_interrupt();
    });
    EXPECT_THROW(gate::acquire("voice", say, true), kv::Interrupted);
    again.join();
}

}  // namespace
