// The verify step: the report's review count, the evidence from the disk, the refusals, and the recorder
// run as a child with its outcome judged from what it left on disk.
#include <gtest/gtest.h>

#include <thread>

#include "common/fs.h"
#include "common/interrupt.h"
#include "kvbase/errors.h"
#include "kvbase/gpu_gate.h"
#include "kvbase/runner.h"
#include "kvbase/steps.h"
#include "kvbase/voice_fixture.h"
#include "support/wav_bytes.h"

namespace {

using namespace kvtest;
using namespace kvbase::steps;
using kvbase::errors::KVError;
using kvbase::errors::KVInterrupted;

// The recorded episode, with a transcriber and a recorder that writes the report it is told to.
struct Checked : VoiceEpisode {
    fs::path whisper = ws.path / "faster-whisper-xxl";
    fs::path joined = ws.path / "joined.wav";
    // Leaves the episode just short of a check: the narration is in place, but there is no report
    // and no joined audio. Each test adds those itself, either by writing the files or by having
    // the recorder produce them.
    Checked() {
        write_script(whisper, "exit 0\n");
        write_file(joined, kv_test::wav_bytes::short_pcm());
        // Names are padded to two digits, 01.wav and so on. 20000 bytes is the smallest size the
        // voice step's tests count as a finished take, so a shorter filler would make the
        // narration look missing.
        for (int i = 1; i <= CHUNKS; ++i)
            write_file(out / (std::string(i < 10 ? "0" : "") + std::to_string(i) + ".wav"),
                       std::string(20000, 'x'));
        // The log line comes first, so a test can see that the recorder has begun even when it
        // then sleeps. An unset KV_REPORT or KV_JOIN leaves the file on disk as it was. The paths
        // are relative, so the script relies on being run in the episode folder. With exec, sleep
        // takes the shell's place and no second process is left behind by a signal.
        write_script(ep / "voicetake",
                     "echo verify >> \"$KV_REC_LOG\"\n"
                     "[ -n \"$KV_REPORT\" ] && printf '%s\\n' \"$KV_REPORT\" > output/verify_report.txt\n"
                     "[ -n \"$KV_JOIN\" ] && cp \"$KV_JOIN\" output/episode_final.wav\n"
                     "i=1; while [ $i -le ${KV_REC_LINES:-0} ]; do echo \"line $i\"; i=$((i+1)); done\n"
                     "[ -n \"$KV_REC_SLEEP\" ] && exec sleep \"$KV_REC_SLEEP\"\n"
                     "exit ${KV_REC_CODE:-0}\n");
    }
    kvbase::steps::Context vctx() { return ctx(Json{{"transcribe.exe", whisper.string()}}); }
    void report(const std::string& text) { write_file(out / "verify_report.txt", text); }
};

TEST(VerifyEvidence, FromTheReportAndTheJoinedNarration) {
    Checked e;
    auto ctx = e.vctx();
    VerifyStep step;
    EXPECT_EQ(step.evidence(ctx), std::make_pair(false, std::string("not checked yet")));
    // This report has no "Needs review" count. It is treated like a missing report, so six passed
    // out of six is not enough to call the episode checked.
    e.report("Chunks: 6   Passed: 6\n");
    EXPECT_EQ(step.evidence(ctx), std::make_pair(false, std::string("not checked yet")));
    e.report("Chunks: 6   Passed: 3   Needs review: 3   Accepted on their best take: 0\n");
    EXPECT_EQ(step.evidence(ctx), std::make_pair(false, std::string("3 chunk(s) still need review")));
    // The report may hold bytes that are not valid text, and a line break may fall between the
    // label and its number. The count must still be read as 0 and not as absent.
    e.report("Chunks: 6\xff\xfe   Passed: 4   Needs review:\n 0   Accepted on their best take: 2\n");
    EXPECT_EQ(VerifyStep::review_count(ctx), 0);
    EXPECT_EQ(
        step.evidence(ctx),
        std::make_pair(false, std::string("every chunk passed, but the episode audio has not been joined")));
    write_file(e.out / "episode_final.wav", kv_test::wav_bytes::short_pcm());
    // Pins the slack in the age check. With the joined audio at 0, a chunk at 1.5 still counts as
    // joined, while the same chunk at 3 makes the audio stale. The other chunks sit at -10, so
    // chunk 2 alone decides.
    for (int i = 1; i <= CHUNKS; ++i) set_mtime(ctx.chunk_wav(i), -10);
    set_mtime(ctx.chunk_wav(2), 1.5);
    set_mtime(e.out / "episode_final.wav", 0);
    EXPECT_EQ(step.evidence(ctx),
              std::make_pair(true, std::string("every chunk passed; episode audio joined")));
    set_mtime(ctx.chunk_wav(2), 3);
    EXPECT_EQ(step.evidence(ctx),
              std::make_pair(false, std::string("stale - a chunk is newer than the joined audio")));
    // No take of full size: nothing is newer.
    for (int i = 1; i <= CHUNKS; ++i) write_file(ctx.chunk_wav(i), "small");
    EXPECT_TRUE(step.evidence(ctx).first);
}

TEST(VerifyPreconditions, RefusesBeforeAnythingRuns) {
    Checked e;
    // A setting made of spaces is not an empty string, yet it has to fail the check as if no
    // transcriber were set. The narration checks still pass, so only the last of the three
    // refuses.
    auto blank = e.ctx(Json{{"transcribe.exe", "   "}});
    auto checks = VerifyStep().preconditions(blank);
    ASSERT_EQ(checks.size(), 3u);
    EXPECT_EQ(checks[0].text, "there is narration to check (6/6 chunks)");
    EXPECT_TRUE(checks[1].ok);
    EXPECT_FALSE(checks[2].ok);
    EXPECT_THROW(VerifyStep().execute(blank), KVError);
    // The empty log shows that the refusal came before the recorder was started, not from its exit
    // status.
    EXPECT_EQ(e.recorded(), "");

    auto actions = VerifyStep().actions(blank);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(*actions[0].argv, std::vector<std::string>{(e.ep / "voicetake").string()});
    EXPECT_EQ(actions[0].produces,
              (std::vector<std::string>{"output/verify_report.txt", "output/_srt/NN.srt",
                                        "output/episode_final.wav", "output/episode_final.srt"}));
}

TEST(VerifyRun, PassesWhenTheDiskSaysSo) {
    Checked e;
    auto ctx = e.vctx();
    // The recorder inherits these variables and writes both files itself. The episode starts
    // without them, so the passing evidence can come only from what this run left on disk.
    EnvVar report("KV_REPORT", "Chunks: 6   Passed: 6   Needs review: 0   Accepted on their best take: 0");
    EnvVar join("KV_JOIN", e.joined.string());
    EXPECT_EQ(VerifyStep().execute(ctx), "every chunk passed; episode audio joined");
    EXPECT_EQ(e.recorded(), "verify\n");
}

TEST(VerifyRun, FailuresAreWordedFromTheReport) {
    Checked e;
    auto ctx = e.vctx();
    {
        // Exit 0, chunks still failing: the evidence is the why.
        EnvVar report("KV_REPORT",
                      "Chunks: 6   Passed: 2   Needs review: 4   Accepted on their best take: 0");
        // The joined audio is supplied too, which leaves the review count as the one thing that
        // can fail the check.
        EnvVar join("KV_JOIN", e.joined.string());
        try {
            VerifyStep().execute(ctx);
            FAIL();
        } catch (const KVError& err) {
            EXPECT_STREQ(err.what(), "episode 7 did not pass verification");
            EXPECT_EQ(err.why(), "4 chunk(s) still need review");
            // A recorder that exits 0 has no failure of its own to show, so no output is quoted.
            EXPECT_TRUE(err.detail().empty());
        }
        // Exit 1 with failing chunks counted.
        EnvVar code("KV_REC_CODE", "1");
        EnvVar lines("KV_REC_LINES", "3");
        try {
            VerifyStep().execute(ctx);
            FAIL();
        } catch (const KVError& err) {
            EXPECT_EQ(err.why(), "4 chunk(s) still fail after every repair round");
            ASSERT_EQ(err.detail().size(), 6u);
            EXPECT_EQ(err.detail()[0], "the 4 failing chunk(s) are named in output/verify_report.txt");
            EXPECT_EQ(err.detail()[1], "last lines of its output:");
            EXPECT_EQ(err.detail()[4], "  line 3");
        }
    }
    // Exit 2 counts as a failure here, and without a report the status is the why.
    fs::remove(e.out / "verify_report.txt");
    // KV_REPORT and KV_REC_LINES ended with the block above, so this run writes no new report and
    // prints nothing. The old report had to be removed by hand, or its count of 4 would still be
    // the reason given.
    EnvVar code("KV_REC_CODE", "2");
    try {
        VerifyStep().execute(ctx);
        FAIL();
    } catch (const KVError& err) {
        EXPECT_EQ(err.why(), "voicetake exited with code 2");
        ASSERT_EQ(err.detail().size(), 1u);
        // With no report and no output to quote, the place of the log is all that is left to tell.
        EXPECT_EQ(err.detail()[0].rfind("full log: ", 0), 0u);
    }
}

TEST(VerifyRun, CardAskedWithoutHoldAndCtrlC) {
    kv::install_sigint_handler();
    // The waits are shared by the whole process. They are kept here and put back after the run, or
    // later tests would go on with the values set below.
    auto saved = kvbase::runner::waits();
    kvbase::runner::set_waits({0.2, 1.0, 0.1});
    Checked e;
    const fs::path gate_log = e.ws.path / "gate.log";
    EnvVar gate("EPISODE_GPU_GATE", KV_TEST_GATE_SO);
    EnvVar glog("KV_TEST_GATE_LOG", gate_log.string());
    // Keeps the recorder alive long enough for the interrupt to arrive while it is running.
    EnvVar slow("KV_REC_SLEEP", "30");
    auto ctx = e.vctx();
    // Pressed once the check is running (the recorder notes itself in the log first).
    std::thread press([&] {
        eventually([&] { return e.recorded().find("verify") != std::string::npos; });
        kv::simulate_interrupt();
    });
    try {
        VerifyStep().execute(ctx);
        // ADD_FAILURE lets the test go on, where FAIL would return at once. Returning here would
        // destroy a thread that has not been joined, which ends the whole program, and would skip
        // putting the waits back.
        ADD_FAILURE();
    } catch (const KVInterrupted& err) {
        EXPECT_STREQ(err.what(), "the check of episode 7 was interrupted");
        EXPECT_EQ(err.fix(), "episode verify 7   - chunks that already pass are skipped");
    }
    // The thread uses the episode by reference, so it must finish before the episode goes out of
    // scope.
    press.join();
    kvbase::runner::set_waits(saved);
    const std::string calls = *kv::fs::read_text(gate_log);
    // The check asks for the card with "hard" false, unlike the voice step, which first asks with
    // it true. The release is then searched for from this point on, so one logged earlier would
    // not count.
    const auto asked = calls.find(R"("stage":"verify","hard":false)");
    ASSERT_NE(asked, std::string::npos) << calls;
    EXPECT_NE(calls.find(R"("call":"release")", asked), std::string::npos) << "the card is given back first";
    EXPECT_FALSE(kvbase::gpu_gate::holding());
}

}  // namespace
