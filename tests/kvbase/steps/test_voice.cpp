// The voice step: its evidence, plan, preconditions and plan view; engines started, used and closed on
// their ports; the shard recorders and the recorder run as children; the card asked for and given back.
#include <gtest/gtest.h>

#include <thread>

#include "common/fs.h"
#include "common/http_server.h"
#include "common/interrupt.h"
#include "kvbase/errors.h"
#include "kvbase/runner.h"
#include "kvbase/steps.h"
#include "kvbase/steps_servers.h"
#include "kvbase/voice_fixture.h"
#include "support/capture.h"

namespace {

using namespace kvtest;
using namespace kvbase::steps;
using kvbase::errors::KVError;
using kvbase::errors::KVInterrupted;

// A faked card for the whole test: `mib` of memory, found through the stand-in nvidia-smi.
struct FakeCard {
    // Members, so that the faked environment lasts as long as the card object a test declares at
    // its top.
    EnvVar path;
    EnvVar mib;
    // Clears any engine count set outside the test, which would otherwise override the card. A
    // test that wants a forced count sets the variable again after declaring the card.
    EnvVar engines{"EPISODE_ENGINES", std::nullopt};
    explicit FakeCard(const std::string& m)
        : path("PATH", std::string(KV_FAKE_SMI_DIR) + ":" + std::getenv("PATH")), mib("KV_FAKE_GPU_MIB", m) {}
};

// A server already answering on a port, as another process's engine would.
struct Running {
    kv::http::LoopbackServer server;
    // Answers a request to shut down with status 500 and keeps serving, so only the test decides
    // when this server ends. The handler is registered before the server starts, so no request can
    // come in ahead of it.
    explicit Running(int port) : server(port) {
        server.server().Post("/shutdown",
                             [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
        server.start();
    }
};

TEST(VoiceEvidence, CountsTakesBySize) {
    VoiceEpisode e;
    auto ctx = e.ctx();
    VoiceStep step;
    EXPECT_EQ(step.evidence(ctx), std::make_pair(false, std::string("0/6 chunks recorded")));
    for (int i = 1; i <= CHUNKS; ++i) write_file(ctx.chunk_wav(i), std::string(20000, 'x'));
    // One byte under the limit: 19999 bytes does not count as a recorded chunk and 20000 does, so
    // the count drops to 5 and returns to 6 below.
    write_file(ctx.chunk_wav(3), std::string(19999, 'x'));
    EXPECT_EQ(step.evidence(ctx), std::make_pair(false, std::string("5/6 chunks recorded")));
    write_file(ctx.chunk_wav(3), std::string(20000, 'x'));
    EXPECT_EQ(step.evidence(ctx), std::make_pair(true, std::string("6/6 chunks recorded")));
}

TEST(VoicePlan, EnginesFromTheCard) {
    FakeCard card("49140");  // 48 GB: three engines
    VoiceEpisode e;
    auto ctx = e.ctx();
    VoiceStep step;
    // With no count forced, the wish comes from the card, and the source "detected" records that.
    // The announcement is worded from this source.
    auto p = step.plan(ctx);
    EXPECT_EQ(std::tie(p.wanted, p.source), std::make_tuple(3, std::string("detected")));
    // Each entry is a port, a first chunk and a last chunk. Six chunks over three engines give
    // 1-2, 3-4 and 5-6 on consecutive ports from the base, with both ends included.
    EXPECT_EQ(p.plan, (kvbase::vram::ShardPlan{{e.base, 1, 2}, {e.base + 1, 3, 4}, {e.base + 2, 5, 6}}));
    auto actions = step.actions(ctx);
    // Five actions: the announcement, one command for each of the three engines, and the closing
    // pass with the recorder.
    ASSERT_EQ(actions.size(), 5u);
    EXPECT_EQ(actions[0].title,
              "48 GB card detected (NVIDIA GeForce RTX 4090): running 3 speech engines in parallel.");
    EXPECT_EQ(*actions[1].argv,
              (std::vector<std::string>{(e.ep / "splitvoice").string(), "--port", std::to_string(e.base),
                                        "--start", "1", "--end", "2"}));
    EXPECT_EQ(actions[1].note,
              "0 of 6 chunks already exist and were made from the same text; those are skipped; all 3 "
              "engines run at the same time");
    EXPECT_EQ(actions[4].title,
              "then record anything the engines missed and check every chunk with voicetake");

    // A folder built before it had a shard recorder runs one engine; the card's count stays the wish.
    fs::remove(e.ep / "splitvoice");
    p = step.plan(ctx);
    // The wish and the plan are kept apart. Three engines are still wanted by the card, but only
    // one can be used, and the announcement names the number that will really run.
    EXPECT_EQ(p.wanted, 3);
    EXPECT_EQ(p.plan.size(), 1u);
    // With a single engine there is no shard command, so only the announcement and the recorder
    // remain.
    ASSERT_EQ(step.actions(ctx).size(), 2u);
    EXPECT_EQ(step.actions(ctx)[0].title,
              "48 GB card detected (NVIDIA GeForce RTX 4090): running 1 speech engine, which runs the whole "
              "pipeline.");

    // Not built yet: the toolkit folder decides.
    fs::remove(e.ep / "voicetake");
    // The episode has no shard recorder of its own by now, so a plan of three engines can come
    // only from the one in the toolkit folder. A file with one byte is enough, as planning does
    // not run it.
    TempDir tmpl;
    write_file(tmpl.path / "splitvoice", "x");
    auto unbuilt = e.ctx(Json{{"tools.template_dir", tmpl.path.string()}});
    EXPECT_EQ(step.plan(unbuilt).plan.size(), 3u);
}

TEST(VoicePlan, ForcedCountSaysWhoChose) {
    FakeCard card("24564");
    // Declared after the card, because the card's own member clears this same variable.
    EnvVar engines("EPISODE_ENGINES", "2");
    VoiceEpisode e;
    auto ctx = e.ctx();
    VoiceStep step;
    auto p = step.plan(ctx);
    // The source and reason go from the plan into the announcement unchanged. A forced count
    // leaves out the card's size, since the card did not choose it.
    EXPECT_EQ(step.announce(ctx, p.probe, 2, p.source, p.why),
              "Engine count chosen by hand, not by the card: running 2 speech engines (the EPISODE_ENGINES "
              "environment variable).");
}

TEST(VoicePreconditions, AllThreeListed) {
    TempDir ws;
    // The folder holds no episode, and the reference is only spaces. All three checks are still
    // returned, so one failure does not hide the others from the user.
    auto ctx = context(ws.path, Json{{"voice.reference", "   "}, {"tools.ffmpeg", ""}});
    auto checks = VoiceStep().preconditions(ctx);
    ASSERT_EQ(checks.size(), 3u);
    EXPECT_EQ(std::tie(checks[0].ok, checks[0].text, checks[0].fix),
              std::make_tuple(false, std::string("episode 7 is built"), std::string("episode build 7")));
    EXPECT_FALSE(checks[1].ok);
    EXPECT_EQ(checks[2].text, "ffmpeg is available");

    VoiceEpisode e;
    auto ready = e.ctx();
    // A complete episode passes every check, which shows that the failures above come from the
    // bare folder and its settings.
    for (const auto& c : VoiceStep().preconditions(ready)) EXPECT_TRUE(c.ok) << c.text;
    try {
        // Execute applies the same preconditions and turns a failed one into an error.
        VoiceStep().execute(ctx);
        FAIL();
    } catch (const KVError& err) {
        EXPECT_STREQ(err.what(), "episode 7 is not ready to voice");
    }
}

TEST(VoiceEngines, StartedUsedAndClosedOnTheirPorts) {
    VoiceEpisode e;
    Running other(e.base + 1);  // another process's engine: used, never closed
    auto ctx = e.ctx(Json{{"install_root", e.engine_root().string()}});
    VoiceStep step;
    const kvbase::vram::ShardPlan plan = kvbase::vram::plan(CHUNKS, 3, e.base);
    // A port that already answers is usable as it is, and a silent one gets an engine started on
    // it. All three stay in the plan, so nothing is dropped.
    auto [usable, dropped] = step.engines_up(ctx, plan, true);
    EXPECT_EQ(usable, plan);
    EXPECT_TRUE(dropped.empty());
    // Only ports this step started are remembered. The middle one is missing because its engine
    // belongs to another process, and this list decides what may be closed later.
    EXPECT_EQ(step.started_ports, (std::vector<int>{e.base, e.base + 2}));
    // The ports are polled, since an engine that has been started need not be listening yet.
    ASSERT_TRUE(eventually(
        [&] { return listening("127.0.0.1", e.base, 0.2) && listening("127.0.0.1", e.base + 2, 0.2); }));

    kv_test::CapturedStdout captured;
    // Returns the ports it closed and empties the list of started ones. That makes a second call
    // harmless: it finds nothing to close and returns an empty list, as the last line of the test
    // checks.
    EXPECT_EQ(step.engines_down(ctx), (std::vector<int>{e.base, e.base + 2}));
    EXPECT_EQ(captured.take(), "  the speech engines on ports " + std::to_string(e.base) + ", " +
                                   std::to_string(e.base + 2) +
                                   " closed - the voice stage is done with them\n");
    EXPECT_TRUE(step.started_ports.empty());
    EXPECT_TRUE(eventually(
        [&] { return !listening("127.0.0.1", e.base, 0.2) && !listening("127.0.0.1", e.base + 2, 0.2); }));
    // The other process's engine still answers after the shutdown, which is the reason for keeping
    // track of ownership.
    EXPECT_TRUE(listening("127.0.0.1", e.base + 1));
    EXPECT_TRUE(step.engines_down(ctx).empty());
}

TEST(VoiceEngines, SilentPortsWithoutALauncher) {
    VoiceEpisode e;
    auto ctx = e.ctx();
    VoiceStep step;
    // Nothing listens on these ports and no launcher is set. The two later engines are dropped
    // with a reason each, while the first is kept so that the run always has a port to give the
    // recorder.
    auto [usable, dropped] = step.engines_up(ctx, kvbase::vram::plan(CHUNKS, 3, e.base), true);
    ASSERT_EQ(usable.size(), 1u);  // the first stays: the recorder waits for it
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_EQ(dropped[0],
              std::make_pair(e.base + 1, std::string("nothing is listening on it and voice.engine_launcher "
                                                     "is not set, so episode cannot start one")));

    // The program in this command does not exist, so starting it fails at once. This is a
    // different case from a launcher that runs and then exits with an error.
    auto broken =
        e.ctx(Json{{"voice.engine_launcher", (e.ws.path / "no such launcher").string() + " {port}"}});
    std::tie(usable, dropped) = step.engines_up(broken, kvbase::vram::plan(CHUNKS, 2, e.base), true);
    ASSERT_EQ(usable.size(), 1u);
    // Two planned engines give one usable and two dropped entries, because the first port appears
    // in both lists. It stays usable for the recorder, and its reason is still reported.
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_EQ(dropped[0].first, e.base);
    EXPECT_NE(dropped[0].second.find("; the recorder will wait for the engine"), std::string::npos);
    EXPECT_EQ(dropped[1].second.rfind("voice.engine_launcher could not be run (", 0), 0u);
}

TEST(VoiceRun, OneEngineWhenTheOthersCannotStart) {
    FakeCard card("24564");
    EnvVar engines("EPISODE_ENGINES", "3");
    VoiceEpisode e;
    auto ctx = e.ctx(Json::object(), false);
    kv_test::CapturedStdout captured;
    const std::string summary = VoiceStep().execute(ctx);
    const std::string said = captured.take();
    EXPECT_EQ(summary, "6/6 chunks recorded on 1 speech engine");
    // One log line and no shard lines: with a single engine left, the recorder does all the work
    // itself, pointed at the base port.
    EXPECT_EQ(e.recorded(), "voicetake http://127.0.0.1:" + std::to_string(e.base) + "/\n");
    // The announcement and the first dropped port are matched as one string, so their order is
    // pinned as well. Three engines were asked for, but the text says 1, the number left after the
    // silent ports were dropped.
    EXPECT_NE(
        said.find(
            "  Engine count chosen by hand, not by the card: running 1 speech engine (the EPISODE_ENGINES "
            "environment variable).\n  port " +
            std::to_string(e.base + 1) + ": nothing is listening"),
        std::string::npos)
        << said;
    // The lone recorder's chunks, each said with its engine: its own chunk number is the count.
    for (int done : {1, 6})
        EXPECT_NE(said.find("\n  [" + std::to_string(done) + "/6] narrated on the engine at port " +
                            std::to_string(e.base) + " - under a minute left\n"),
                  std::string::npos)
            << said;
}

TEST(VoiceRun, DroppedEngineLeavesItsShareToThePortsStillServing) {
    FakeCard card("24564");
    EnvVar engines("EPISODE_ENGINES", "3");
    VoiceEpisode e;
    // The first and third ports answer and the middle one is silent, so the gap falls inside the
    // planned range.
    Running first(e.base), third(e.base + 2);
    auto ctx = e.ctx();
    // Both files are leftovers. The joined audio would no longer match the new takes, and the
    // marker has the very name the new second stretch uses, so it could be mistaken for this run's
    // result.
    write_file(e.out / "episode_final.wav", "old");
    write_file(e.out / "SHARD_4-6.fail", "an earlier run");
    EXPECT_EQ(VoiceStep().execute(ctx), "6/6 chunks recorded on 2 speech engines");
    const std::string log = e.recorded();
    // The split is made again over the two engines left. Chunks 3 and 4, which a three-engine plan
    // gives to the middle port, go to its neighbours as 1-3 and 4-6, so no chunk is left without
    // an engine.
    EXPECT_NE(log.find("shard " + std::to_string(e.base) + " 1 3\n"), std::string::npos) << log;
    EXPECT_NE(log.find("shard " + std::to_string(e.base + 2) + " 4 6\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("shard " + std::to_string(e.base + 1)), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(e.out / "episode_final.wav"));  // joined again from the new takes
    EXPECT_FALSE(fs::exists(e.out / "SHARD_4-6.fail"));
    EXPECT_TRUE(fs::exists(e.out / "SHARD_1-3.done"));
}

TEST(VoiceRun, FailedShardIsReportedAndTheRecorderFillsIn) {
    FakeCard card("24564");
    EnvVar engines("EPISODE_ENGINES", "2");
    VoiceEpisode e;
    Running first(e.base), second(e.base + 1);
    // Makes only the shard on the second port fail, which leaves chunks 4-6 to the recorder's
    // closing pass.
    EnvVar fail("KV_SHARD_FAIL_PORT", std::to_string(e.base + 1));
    auto ctx = e.ctx(Json::object(), false);
    kv_test::CapturedStdout captured;
    // A failed shard does not fail the run. The summary still counts both engines, because both
    // were used, and the failure shows only in the printed line checked below.
    EXPECT_EQ(VoiceStep().execute(ctx), "6/6 chunks recorded on 2 speech engines");
    const std::string said = captured.take();
    EXPECT_NE(
        said.find("  the engine on port " + std::to_string(e.base + 1) + " stopped with code 1 - its log: "),
        std::string::npos)
        << said;
}

TEST(VoiceRun, TwoEnginesSayEveryRecordedChunkWithItsEngine) {
    FakeCard card("24564");
    EnvVar engines("EPISODE_ENGINES", "2");
    // A run that resumes after a stop counts on from the chunks kept: one in each engine's stretch here.
    for (const std::vector<int>& kept : {std::vector<int>{}, std::vector<int>{1, 4}}) {
        SCOPED_TRACE(kept.size());
        // A new episode for each pass, so the takes recorded in the first do not count as kept in
        // the second.
        VoiceEpisode e;
        Running first(e.base), second(e.base + 1);
        auto ctx = e.ctx(Json::object(), false);
        for (int i : kept) write_file(ctx.chunk_wav(i), std::string(20000, 'x'));
        kv_test::CapturedStdout captured;
        EXPECT_EQ(VoiceStep().execute(ctx), "6/6 chunks recorded on 2 speech engines");
        const std::string said = captured.take();
        const std::size_t first_said = said.find("/6] narrated on the engine");
        ASSERT_NE(first_said, std::string::npos) << said;
        // Cuts out the number between the bracket and "/6]" in the first progress line. It must be
        // one more than the chunks kept: 1 for an empty folder, and 3 when chunks 1 and 4 are
        // already there.
        EXPECT_EQ(said.substr(said.rfind('[', first_said) + 1, first_said - said.rfind('[', first_said) - 1),
                  std::to_string(kept.size() + 1))
            << said;
        // Counted over both engines, in the order they came, each with the engine that recorded it.
        std::size_t from = 0;
        // Runs from the first new chunk to 6, which is six lines with nothing kept and four with
        // two kept. Each search starts after the last match, so a line out of order is not found.
        for (int done = static_cast<int>(kept.size()) + 1; done <= 6; ++done) {
            const std::string head = "\n  [" + std::to_string(done) + "/6] narrated on the engine at port ";
            const std::size_t at = said.find(head, from);
            ASSERT_NE(at, std::string::npos) << done << "\n" << said;
            // The head begins with a line break itself, so the end of the line is looked for one
            // character further on. What remains is the port and the time left.
            const std::string rest =
                said.substr(at + head.size(), said.find('\n', at + 1) - at - head.size());
            // Either port is accepted, because the engines run side by side and the order in which
            // their chunks finish is not fixed.
            EXPECT_TRUE(rest == std::to_string(e.base) + " - under a minute left" ||
                        rest == std::to_string(e.base + 1) + " - under a minute left")
                << rest;
            from = at + 1;
        }
        // Each engine has at least two chunks left to record in both passes, so each must be named
        // at least once.
        for (int port : {e.base, e.base + 1})
            EXPECT_NE(said.find("narrated on the engine at port " + std::to_string(port)), std::string::npos)
                << said;
    }
}

TEST(VoiceRun, RecorderStatusesAndCleanUp) {
    VoiceEpisode e;
    const fs::path gate_log = e.ws.path / "gate.log";
    EnvVar gate("EPISODE_GPU_GATE", KV_TEST_GATE_SO);
    EnvVar glog("KV_TEST_GATE_LOG", gate_log.string());
    EnvVar engines("EPISODE_ENGINES", "1");
    auto ctx = e.ctx(Json{{"install_root", e.engine_root().string()}});
    {
        // Status 2 from the recorder is a success for this step as long as the chunks are there.
        // The verify step treats the same status as a failure.
        EnvVar code("KV_REC_CODE", "2");
        EXPECT_EQ(VoiceStep().execute(ctx), "6/6 chunks recorded on 1 speech engine");
    }
    // The engine this run started is closed again, and the card was held, handed on and given back.
    EXPECT_TRUE(eventually([&] { return !listening("127.0.0.1", e.base, 0.2); }));
    const std::string calls = *kv::fs::read_text(gate_log);
    // The card is first asked for with "hard" true, then with it false, and released last. The
    // positions in the log are compared, because giving the card back between the first two would
    // let another program take it.
    const auto hold = calls.find(R"("stage":"voice","hard":true)");
    const auto cover = calls.find(R"("stage":"voice","hard":false)");
    const auto back = calls.find(R"("call":"release")");
    ASSERT_NE(hold, std::string::npos) << calls;
    EXPECT_LT(hold, cover);
    EXPECT_LT(cover, back);
    EXPECT_FALSE(kvbase::gpu_gate::holding());

    EnvVar code("KV_REC_CODE", "1");
    // Of 20 lines only the last eight are quoted, 13 to 20. With the heading before them and the
    // place of the log after them, that makes ten entries.
    EnvVar lines("KV_REC_LINES", "20");
    try {
        VoiceStep().execute(ctx);
        FAIL();
    } catch (const KVError& err) {
        EXPECT_STREQ(err.what(), "the narration for episode 7 is not finished");
        EXPECT_EQ(err.why(), "voicetake exited with code 1");
        ASSERT_EQ(err.detail().size(), 10u);
        EXPECT_EQ(err.detail()[0], "last lines of its output:");
        EXPECT_EQ(err.detail()[1], "  line 13");
        EXPECT_EQ(err.detail()[9].rfind("full log: ", 0), 0u);
    }
    // The clean-up has to happen on the failing path too: the engine is closed and the card is
    // given back although execute threw.
    EXPECT_TRUE(eventually([&] { return !listening("127.0.0.1", e.base, 0.2); }));
    EXPECT_FALSE(kvbase::gpu_gate::holding());

    // An engine still loading when the run fails cannot answer its request to leave: it is ended.
    EnvVar quiet_fail("KV_REC_LINES", "0");
    EnvVar loading("KV_FAKE_ENGINE_DELAY_MS", "15000");  // still loading when the run fails, on any machine
    auto slow = e.ctx(Json{{"install_root", e.loading_engine_root().string()}});
    try {
        VoiceStep().execute(slow);
        FAIL();
    } catch (const KVError& err) {
        EXPECT_TRUE(err.detail().empty());
    }
    // Looks for the process itself, because a silent port cannot tell an engine that is still
    // loading from one that has ended.
    EXPECT_TRUE(eventually([&] { return !process_running(KV_FAKE_ENGINE, std::to_string(e.base)); }));
}

TEST(VoiceRun, CtrlCClosesTheEnginesThisRunStarted) {
    kv::install_sigint_handler();
    auto saved = kvbase::runner::waits();
    kvbase::runner::set_waits({0.2, 1.0, 0.1});
    VoiceEpisode e;
    EnvVar engines("EPISODE_ENGINES", "2");
    // Both shards sleep, so neither can finish its stretch before the interrupt comes.
    EnvVar slow("KV_SHARD_SLEEP", "30");
    auto ctx = e.ctx(Json{{"install_root", e.engine_root().string()}});
    write_file(e.out / "episode_final.wav", "joined before");
    // Pressed once both engines are up and both shards have begun (each notes itself in the log first).
    std::thread press([&] {
        eventually([&] {
            const std::string text = e.recorded();
            std::size_t shards = 0;
            // Counts the shard entries in the log, moving one character past each match. Waiting
            // for two makes sure the interrupt meets both shards at work, and not an engine that
            // is still starting.
            for (auto at = text.find("shard "); at != std::string::npos; at = text.find("shard ", at + 1)) ++shards;
            return shards >= 2;
        });
        kv::simulate_interrupt();
    });
    try {
        VoiceStep().execute(ctx);
        // Does not return, so the thread below is still joined and the waits are still put back.
        ADD_FAILURE();
    } catch (const KVInterrupted& err) {
        EXPECT_STREQ(err.what(), "recording episode 7 was interrupted");
        EXPECT_EQ(err.fix(), "episode voice 7   - every chunk that finished is kept and skipped next time");
    }
    press.join();
    EXPECT_TRUE(fs::exists(e.out / "episode_final.wav"));  // nothing new was recorded to join
    // Both engines were started by this run, so an interrupt must close both, not only the one
    // whose shard ended first.
    EXPECT_TRUE(eventually(
        [&] { return !listening("127.0.0.1", e.base, 0.2) && !listening("127.0.0.1", e.base + 1, 0.2); }));
    kvbase::runner::set_waits(saved);
}

}  // namespace

namespace {

// A launcher that ends before its port answers is judged by its status. Status 3 ends the run at
// once with the launcher's own words, while 0 means it may have handed the engine on, so the
// recorder is still run.
TEST(VoiceRun, ALauncherThatFailsEndsTheRunWithItsOwnLinesAndOneThatHandsOnKeepsTheWait) {
    EnvVar engines("EPISODE_ENGINES", "1");
    struct Case {
        const char* body;
        // Tells which outcome the case expects: true for a finished recording, false for an error
        // before the recorder starts.
        bool recorded;
    };
    for (const Case& c :
         {Case{"echo 'ERROR: the speech engine is not installed'\necho '  why : nothing at /x'\nexit 3\n",
               false},
          Case{"exit 0\n", true}}) {
        SCOPED_TRACE(c.body);
        VoiceEpisode e;
        EnvVar gate("EPISODE_GPU_GATE", KV_TEST_GATE_SO);
        EnvVar glog("KV_TEST_GATE_LOG", (e.ws.path / "gate.log").string());
        const fs::path launcher = e.ws.path / "launch_tts.sh";
        write_script(launcher, c.body);
        auto ctx = e.ctx(Json{{"voice.engine_launcher", launcher.string()}});
        if (c.recorded) {
            // The engine it handed on may still be loading: the recorder waits for it, as ever.
            EXPECT_EQ(VoiceStep().execute(ctx), "6/6 chunks recorded on 1 speech engine");
            EXPECT_NE(e.recorded(), "");
            continue;
        }
        try {
            VoiceStep().execute(ctx);
            FAIL();
        } catch (const KVError& err) {
            EXPECT_STREQ(err.what(), "the speech engine for episode 7 could not be started");
            EXPECT_EQ(err.why(), launcher.string() +
                                     " ended with status 3 before anything answered on port " +
                                     std::to_string(e.base));
            // A reference into the caught error, so it is valid only inside this handler.
            const std::vector<std::string>& detail = err.detail();
            // Only the first three entries are pinned, and more may follow. Each quoted line gets
            // two spaces in front, so the launcher's "  why" line, already indented by two, comes
            // out with four.
            ASSERT_GE(detail.size(), 3u);
            EXPECT_EQ(
                std::vector<std::string>(detail.begin(), detail.begin() + 3),
                (std::vector<std::string>{"its last lines:", "  ERROR: the speech engine is not installed",
                                          "    why : nothing at /x"}));
            EXPECT_EQ(err.fix(),
                      "mend what its lines name (or set voice.engine_launcher to your own engine's "
                      "command), then: episode voice 7");
        }
        EXPECT_EQ(e.recorded(), "");  // the recorder was not left to wait out the loading time
        EXPECT_FALSE(kvbase::gpu_gate::holding());
    }
}

TEST(VoiceRun, ATypoInTheLauncherSettingIsWordedAndTheCardGivenBack) {
    VoiceEpisode e;
    EnvVar gate("EPISODE_GPU_GATE", KV_TEST_GATE_SO);
    EnvVar glog("KV_TEST_GATE_LOG", (e.ws.path / "gate.log").string());
    EnvVar engines("EPISODE_ENGINES", "1");
    // The value opens with a quotation mark that is never closed, so it cannot be split into a
    // program and its arguments. The error names the setting, so the user knows what to correct.
    auto ctx = e.ctx(Json{{"voice.engine_launcher", "\"/opt/Korvane/launch_tts.sh {port}"}});
    try {
        VoiceStep().execute(ctx);
        FAIL();
    } catch (const KVError& err) {
        EXPECT_STREQ(err.what(), "the setting voice.engine_launcher cannot be read as a command");
    }
    EXPECT_FALSE(kvbase::gpu_gate::holding());
    // Not holding the card would also be true if it had never been asked for. The release in the
    // log shows that this error path went through giving it back.
    EXPECT_NE(kv::fs::read_text(e.ws.path / "gate.log")->find(R"("call":"release")"), std::string::npos);
    EXPECT_EQ(e.recorded(), "");  // nothing was recorded
}

}  // namespace
