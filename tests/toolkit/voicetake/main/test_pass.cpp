// The recording and verify pass in the process, with test doubles in the repair branch: the stand-in engine
// records, the stand-in transcriber hears, ffmpeg trims and joins, and the doubles decide what is cut.
#include "toolkit/voicetake/main/pass.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "common/text.h"
#include "common/wav.h"
#include "support/temp_dir.h"
#include "toolkit/common/card.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/common/language.h"
#include "toolkit/submend/chunk.h"
#include "toolkit/submend/settings.h"
#include "toolkit/support/engine_fixture.h"
#include "toolkit/voicetake/settings.h"
#include "toolkit/voicetake/whisper.h"

using namespace toolkit_test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Two chunks, so that a test can fault one and watch the other pass. The figures expected below
// follow from their lengths: chunk 1 has 8 words and chunk 2 has 9, so a take of chunk 2 heard
// with one word dropped gives len = 8/9 = 0.889.
const char* SCRIPT =
    "CHUNK 1\nThe whale sings in the deep blue sea.\n\n"
    "CHUNK 2\nIt calls to the others across the cold water.\n";

// Builds a small episode folder and runs voicetake::Pass on it inside the test process. A test
// starts the engine, fills the functions it needs in branch_, then calls run(settings()), and
// checks the console text that run() returns and the report it leaves in last_report_. The order
// matters: settings() reads the engine's address, and run() copies branch_ when it starts. The
// language and the settings of submend and voicetake belong to the whole process, which is why
// SetUp and TearDown set them.
class PassTest : public EngineTest {
  protected:
    fs::path ep_ = dir_.path / "ep";
    // Null until start_engine() is called; settings() tests for that.
    std::unique_ptr<Server> server_;
    // Copied into the pass by run(), so a function set after run() has started has no effect on
    // that pass.
    voicetake::RepairBranch branch_;

    void SetUp() override {
        fs::create_directories(ep_);
        write_file(ep_ / "script.txt", SCRIPT);
        // Four bytes are no playable recording. The voice file has to exist for these tests, but
        // nothing in them may depend on decoding it.
        write_file(ep_ / "narrator.wav", "RIFF");
        ::setenv("KV_STANDIN_REGISTRY", (dir_.path / "registry").c_str(), 1);
        voicetake::batch_times() = {0.05, 1800};
        toolkit::set_language({});
        // Loaded for the new folder, so that the thresholds submend uses do not come from the test
        // that ran before.
        submend::set_settings(submend::load(ep_.string()));
    }
    void TearDown() override {
        ::unsetenv("KV_STANDIN_REGISTRY");
        toolkit::cleanup::_reset();
        // The settings of this test name paths in its temporary folder, so they are replaced by
        // default ones before the next test runs.
        voicetake::set_settings({});
    }
    // Call this before settings(), which copies the engine's address as it is at that moment. The
    // plan tells the engine which takes to spoil; an empty object spoils none.
    void start_engine(const Json& plan = Json::object()) { server_ = engine(plan); }

    // Fills a fresh Settings for the episode folder. `rounds` counts the judgements, not the
    // re-recordings: with 3 a chunk that keeps failing is recorded again twice, and with 2 once,
    // because the last round has no recording after it.
    voicetake::Settings settings(int rounds = 6) {
        voicetake::Settings s;
        s.EP_DIR = ep_;
        s.SCRIPT_TXT = ep_ / "script.txt";
        s.OUTPUT_DIR = ep_ / "output";
        s.SRT_DIR = s.OUTPUT_DIR / "_srt";
        s.EDGE_DIR = s.OUTPUT_DIR / "_edge";
        s.BEST_DIR = s.OUTPUT_DIR / "_best";
        s.VOICE_REF = (ep_ / "narrator.wav").string();
        // Without an engine the address is a fixed local port that no test here starts an engine
        // on.
        s.SERVER = s.TTS_SERVER = server_ ? server_->url() : "http://127.0.0.1:9";
        s.FFMPEG = "ffmpeg";
        s.WHISPER_XXL_PATH = program("transcriber/transcriber");
        s.MAX_ROUNDS = rounds;
        return s;
    }

    // Runs the pass with the repair branch as the test set it up; the console lines it printed.
    std::string run(const voicetake::Settings& s, int* code = nullptr) {
        // The settings are installed first because the pass is built from voicetake::settings(),
        // not from `s` itself.
        voicetake::set_settings(s);
        voicetake::RepairLoad load;
        load.branch = branch_;
        voicetake::Pass pass(voicetake::settings(), std::move(load), {1.0, 0.05});
        ::testing::internal::CaptureStdout();
        int rc = -1;
        try {
            rc = pass.run();
        } catch (...) {
            // The capture has to end before the exception leaves: GoogleTest allows one stdout
            // capture at a time, so one left open would break the next run() in this process. What
            // was printed up to then goes into the failure message.
            const std::string out = ::testing::internal::GetCapturedStdout();
            ADD_FAILURE() << out;
            throw;
        }
        if (code) *code = rc;
        // The pass is a local of this function, so its report is copied out before it is
        // destroyed.
        last_report_ = pass.report_text();
        return ::testing::internal::GetCapturedStdout();
    }
    std::string last_report_;
};

// A cut of the take's last 50 ms (its padded silence), as the cutting repair would make it.
submend::RepairResult cut_tail(const fs::path& wav) {
    const submend::Chunk c(wav);
    submend::RepairResult r;
    r.dur_before = c.dur;
    // Cuts the span from dur - 0.05 to dur out of the file itself and gives back the new length,
    // so what is heard next is really a shorter take.
    r.dur_after = c.write_cut({{c.dur - 0.05, c.dur}});
    // These two figures are made up, not measured. They come back in the report as "1.00s -> 1.00s
    // (+0.00s)", which shows that the pass adds up what the repair told it.
    r.speech_before = r.speech_after = 1.0;
    r.gap_s = 0.05;
    r.n_cuts = 1;
    return r;
}

// Makes a diagnosis with the given verdict. One other than PASS carries a single GAP fault with a
// cut 0.05 s long starting at `at`, so verdict("CUT") asks for 0.0 to 0.05. cut_tail() ignores
// that span and cuts the end of the take.
submend::Diagnosis verdict(const std::string& v, double at = 0.0) {
    submend::Diagnosis d;
    d.verdict = v;
    if (v != "PASS") {
        d.faults.insert("GAP");
        d.reasons.push_back("0.05s of GAP");
        d.cuts.emplace_back(at, at + 0.05, "GAP", "pause");
    }
    return d;
}

// A chunk whose cut succeeds goes back to the transcriber and is judged again in the same round,
// without a new recording.
TEST_F(PassTest, CutThenHeardAgainPasses) {
    start_engine();
    int calls = 0;
    branch_.diagnose = [&](const std::string&, const fs::path&, const fs::path& wav, int done) {
        ++calls;
        // Chunk 1's first judgement asks for a cut; everything else passes.
        if (wav.filename() == "01.wav" && done == 0) return std::optional(verdict("CUT"));
        return std::optional(verdict("PASS"));
    };
    branch_.apply_repair = [](const fs::path& wav, const submend::Diagnosis& d, const fs::path&) {
        EXPECT_EQ(d.verdict, "CUT");
        return std::optional(cut_tail(wav));
    };
    const std::string out = run(settings());
    EXPECT_THAT(out, HasSubstr("    chunk 001 REPAIRED (not regenerated): cut 1 span(s), 0.00s EXTRA + 0.05s GAP, "));
    EXPECT_THAT(out, HasSubstr("    re-transcribing 1 repaired chunk(s) - their SRTs describe the audio as it was "
                               "BEFORE the cut"));
    EXPECT_THAT(out, HasSubstr("    chunk 001 PASSES after the cut - no regeneration needed"));
    EXPECT_THAT(out, HasSubstr("    passed 2/2, repaired by cutting: 1, still weak: 0"));
    // The passing line says "no regeneration needed", which does not contain this word, so the
    // check fails only on a real re-recording.
    EXPECT_THAT(out, Not(HasSubstr("regenerating")));
    EXPECT_THAT(out, HasSubstr("  Repair branch: 1 chunk(s) fixed by CUTTING (0.00s EXTRA + 0.05s GAP) instead of "
                               "re-rolling them."));
    EXPECT_THAT(last_report_, HasSubstr("  repaired by CUTTING   : 1 chunk(s)  -> 001\n"
                                        "     an empty pause, cut                  : 0.05s\n"
                                        "     speech in those chunks: 1.00s -> 1.00s (+0.00s)\n"));
    EXPECT_THAT(last_report_, HasSubstr("PASS    chunk 001  sim=1.0 len=1.0   [cut 0.05s of GAP, 1 repair(s)]\n"));
    // One judgement for each of the two chunks, and one more for chunk 1 after its cut.
    EXPECT_EQ(calls, 3);
}

// Chunk 1 is judged CUT on every hearing although its words are right (sim=1.0), so the diagnosis
// alone makes it fail. With two rounds there is room for one re-recording, and the chunk is then
// accepted on its best take.
TEST_F(PassTest, CutStillFailingOrUnwritableIsRecordedAgainInTheSameRound) {
    start_engine();
    branch_.diagnose = [&](const std::string&, const fs::path&, const fs::path& wav, int) {
        return std::optional(verdict(fs::file_size(wav) > 0 && wav.filename() == "01.wav" ? "CUT" : "PASS"));
    };
    // Counts the cuts asked for on chunk 1: the first is written, and the next one throws as a
    // full or locked folder might.
    int cuts = 0;
    branch_.apply_repair = [&](const fs::path& wav, const submend::Diagnosis&, const fs::path&) {
        if (wav.filename() == "01.wav" && ++cuts == 1) return std::optional(cut_tail(wav));
        throw std::runtime_error("Permission denied: " + wav.string() + ".submend.tmp, with more words to cut "
                                 "at ninety characters");
    };
    const std::string out = run(settings(2));
    // Round 1: cut, heard again, still CUT (so failing), recorded again. Round 2: the cut cannot be written.
    EXPECT_THAT(out, HasSubstr("    chunk 001 still fails after the cut (0.05s of GAP) -> falling back to "
                               "regeneration"));
    EXPECT_THAT(out, HasSubstr("    regenerating chunk 001 (was sim=1.0, temp=0.8)"));
    EXPECT_THAT(out, HasSubstr("    chunk 001 repair failed to write (Permission denied: "));
    EXPECT_THAT(out, HasSubstr("    chunk 001 ACCEPTED on its best take after 1 regenerations (sim=1.0; the cut "
                               "branch could not run on it (Permission denied: "));
    // The repair of round 1 still counts in the chunk's history, although the take it was made on
    // has since been recorded over.
    EXPECT_THAT(last_report_, HasSubstr("ACCEPT  chunk 001  sim=1.0 len=1.0  faults=GAP   [cut 0.05s of GAP, "
                                        "1 repair(s), regenerated 1x]\n"
                                        "    kept : its best take after 1 regenerations (sim=1.0; the cut branch "));
}

TEST_F(PassTest, BestTakeKeptAndPutBackAndTheLastCut) {
    // No "times" is given, so each take of chunk 2 is spoiled alike. Counted from 0, word 3 of "It
    // calls to the others" is the first "the", the word the report later names as dropped.
    start_engine({{"takes", Json::array({{{"file", "02.wav"}, {"fault", "drop"}, {"at", 3}}})}});
    std::vector<std::string> calls;
    // The index counts from 0, so the 1 in the recorded calls is chunk 002. The double answers
    // true when it stored a take and false when it already had one for that chunk.
    branch_.remember_best = [&](const fs::path& dir, int i, std::optional<double> score, const fs::path& wav,
                                const fs::path&, submend::BestTakes& best) {
        calls.push_back(fmt::format("remember {} {}", i, score ? kv::text::float_str(*score) : "None"));
        fs::create_directories(dir);
        // The same file name is copied on both calls; without overwrite_existing the second copy
        // would throw.
        fs::copy_file(wav, dir / wav.filename(), fs::copy_options::overwrite_existing);
        if (best.count(i)) return false;
        best[i] = {0.5, (dir / wav.filename()).string()};
        return true;
    };
    branch_.restore_best = [&](const fs::path&, int i, std::optional<double> now, const fs::path&, const fs::path&,
                               submend::BestTakes& best) -> std::optional<double> {
        calls.push_back(fmt::format("restore {} {}", i, now ? kv::text::float_str(*now) : "None"));
        if (!best.count(i)) return std::nullopt;
        // Differs on purpose from the 0.957 of the takes and from the 0.5 stored above, so the
        // expected lines show which number the pass prints: the one returned here is the best
        // score, the chunk's own is the last.
        return 0.995;
    };
    branch_.diagnose = [&](const std::string&, const fs::path&, const fs::path& wav, int) {
        return std::optional(verdict(wav.filename() == "02.wav" ? "REGENERATE" : "PASS", 0.0));
    };
    branch_.apply_repair = [&](const fs::path& wav, const submend::Diagnosis& d, const fs::path&) {
        calls.push_back("cut " + d.verdict);
        auto r = cut_tail(wav);
        // The cut is booked as 0.5 s of extra sound and no gap, so it must turn up in the report's
        // row for sounds that are not in the text, whatever length was really taken off.
        r.extra_s = 0.5;
        r.gap_s = 0.0;
        return std::optional(r);
    };
    const std::string out = run(settings(3));
    // Kept before each of the two re-recordings (the second time the double keeps nothing), put back after
    // the rounds, then the last cut on a REGENERATE verdict.
    EXPECT_EQ(calls, (std::vector<std::string>{"remember 1 0.957", "remember 1 0.957", "restore 1 0.957",
                                               "cut REGENERATE"}));
    EXPECT_THAT(out, HasSubstr("    chunk 002: kept its best take (sim=0.995) over the last one (sim=0.957)"));
    EXPECT_THAT(out, HasSubstr("    chunk 002 ACCEPTED on its best take after 2 regenerations (sim=0.957; cut 1 "
                               "span(s): 0.50s extra, 0.00s gap) - the check heard: sim=0.957 len=0.889; 0.05s of "
                               "GAP\n"));
    EXPECT_THAT(last_report_, HasSubstr("  best take kept       : 1 chunk(s) - the loop gave up on them, and\n"
                                        "  the take in place is the highest-scoring one they had, not the last "
                                        "roll:\n     chunk 002  best sim=0.995  last sim=0.957\n"));
    // The last cut counts in the totals but not in the speech sums.
    EXPECT_THAT(last_report_, HasSubstr("     a sound or word not in the text, cut : 0.50s\n"
                                        "     speech in those chunks: 0.00s -> 0.00s (+0.00s)\n"));
    EXPECT_THAT(last_report_,
                HasSubstr("ACCEPT  chunk 002  sim=0.957 len=0.889  faults=GAP   [cut 0.50s of EXTRA, 1 repair(s), "
                          "regenerated 2x]\n"
                          "    kept : its best take after 2 regenerations (sim=0.957; cut 1 span(s): 0.50s extra, "
                          "0.00s gap) - listen to it once; the words in doubt are below\n"
                          "    why  : sim=0.957 len=0.889; 0.05s of GAP\n"
                          "    diff : [dropped 'the']\n"
                          "    src  : It calls to the others across the cold water.\n"
                          "    heard: It calls to others across the cold water.\n"));
}

// Each take is offered two edge sounds. The copy without the first is heard as well as the take,
// so that sound is cut; the copy without the second is heard as nothing, so that one stays. No
// diagnose function is set here.
TEST_F(PassTest, EdgeSoundsCutWhenTheTakeIsHeardAsWellWithout) {
    start_engine();
    auto s = settings();
    s.EDGE_SOUNDS = true;
    std::vector<std::string> measured;
    branch_.edge_sounds = [&](const fs::path& wav, const std::string&, const std::string& lang) {
        measured.push_back(wav.filename().string() + " " + lang);
        // The second span is empty, and its end of 0.0 is what write_without below tells it by.
        return std::vector<submend::EdgeSound>{{0.0, 0.02, "at the start"}, {0.0, 0.0, "at the end"}};
    };
    branch_.write_without = [](const fs::path& wav, std::pair<double, double> span, const fs::path& out) {
        fs::create_directories(out.parent_path());
        fs::copy_file(wav, out, fs::copy_options::overwrite_existing);
        // A span of 10 s covers the whole copy, so no speech is left in it for the transcriber to
        // hear.
        if (span.second == 0.0) submend::Chunk(out).write_cut({{0.0, 10.0}});  // this copy is heard as nothing
        return out;
    };
    branch_.apply_repair = [](const fs::path& wav, const submend::Diagnosis& d, const fs::path&) {
        // One cut and not two: the sound at the end was turned down by the listening.
        EXPECT_EQ(d.cuts.size(), 1u);
        auto r = cut_tail(wav);
        r.extra_s = std::get<1>(d.cuts[0]) - std::get<0>(d.cuts[0]);
        return std::optional(r);
    };
    const std::string out = run(s);
    EXPECT_EQ(measured, (std::vector<std::string>{"01.wav en", "02.wav en"}));  // once: the takes did not change
    // The copies are named after the chunk and the place of the sound in the list: 01_0 is chunk 1
    // without its first sound, 02_1 is chunk 2 without its second.
    EXPECT_TRUE(fs::exists(s.EDGE_DIR / "01_0.wav"));
    EXPECT_TRUE(fs::exists(s.EDGE_DIR / "02_1.wav"));
    EXPECT_THAT(out, HasSubstr("    listening to 2 take(s) without the short sound at their start or end"));
    EXPECT_THAT(out, HasSubstr("    chunk 001 REPAIRED: cut 0.02s - a sound at the start that is no word of the "
                               "script"));
    EXPECT_THAT(out, HasSubstr("    chunk 002 PASSES after the cut - no regeneration needed"));
    EXPECT_THAT(out, HasSubstr("    passed 2/2, repaired by cutting: 2, still weak: 0"));
}

// An exception from diagnose does not end the pass. The first take of chunk 1 repeats three words,
// so 11 are heard for 8 (len = 11/8 = 1.375) and it is recorded again on that ground; the fault
// applies once, so the next take passes.
TEST_F(PassTest, ClassifierErrorLeavesTheLegacyChecksToDecide) {
    start_engine({{"takes", Json::array({{{"file", "01.wav"}, {"fault", "double"}, {"times", 1}}})}});
    // The return type is written out because the body only throws: it would otherwise be deduced
    // as void.
    branch_.diagnose = [](const std::string&, const fs::path&, const fs::path&, int) -> std::optional<submend::Diagnosis> {
        throw std::runtime_error(std::string(120, 'x'));
    };
    const std::string out = run(settings());
    // The message has 120 characters and the line shows 90 of them. The closing bracket right
    // after them pins the length exactly.
    EXPECT_THAT(out, HasSubstr("    chunk 001 repair-branch classifier errored (" + std::string(90, 'x') +
                               ") - treating it as regenerate-or-pass for this round"));
    EXPECT_THAT(out, HasSubstr("    chunk 001 [?] sim=0.842 len=1.375; DUPLICATE phrase 'the whale sings' -> regenerating"));
    EXPECT_THAT(out, HasSubstr("    passed 2/2, repaired by cutting: 0, still weak: 0"));
}

// No engine listens on the free port and these settings name no launcher. ensure_client() reports
// that by throwing a Stop that carries the exit code and the lines to print, so the test can read
// both without the process ending.
TEST_F(PassTest, NoEngineAnswersStopsInTwoLines) {
    auto s = settings();
    s.SERVER = "http://127.0.0.1:" + std::to_string(free_port());
    voicetake::set_settings(s);
    voicetake::Pass pass(voicetake::settings(), {}, {0.02, 0.05});
    try {
        pass.ensure_client();
        FAIL() << "no stop";
    } catch (const voicetake::Stop& stop) {
        EXPECT_EQ(stop.code, 1);
        EXPECT_EQ(stop.lines, (std::vector<std::string>{
                                  "ERROR: the speech engine is not responding at " + s.SERVER,
                                  "  Start it (launch_tts.sh " + s.SERVER.substr(s.SERVER.rfind(':') + 1) +
                                      " in the install folder; episode verify N starts it for you), then run this "
                                      "again."}));
    }
}

#ifdef KV_TEST_GATE_SO
TEST_F(PassTest, TheCardAskedForClosesTheEngineAndTheNextTakeStartsIt) {
    write_file(ep_ / "script.txt", "CHUNK 1\nThe whale sings in the deep blue sea.\n");
    start_engine();
    const fs::path plan = dir_.path / "gate.json", calls = dir_.path / "gate.jsonl";
    write_file(plan, Json{{"yield", "films"}, {"config", {{"look_s", 0}, {"poll_s", 0}}}}.dump());
    ::setenv("KV_TEST_GATE_PLAN", plan.c_str(), 1);
    ::setenv("KV_TEST_GATE_LOG", calls.c_str(), 1);
    ::setenv("EPISODE_GPU_GATE", KV_TEST_GATE_SO, 1);
    // Reset once the variables are in place, and again after they are removed, so that the gate of
    // this test is neither hidden by an earlier answer nor left for a later test.
    toolkit::card::_reset();
    auto s = settings();
    s.LAUNCHER = {program("speech-engine/launch_tts.sh"), "{port}"};
    const std::string out = run(s);
    // The card is given back while the gate is still configured, before the variables go and the
    // state is reset.
    if (auto gate = toolkit::card::gpu_gate()) gate->release("korvane", std::nullopt);
    for (const char* n : {"KV_TEST_GATE_PLAN", "KV_TEST_GATE_LOG", "EPISODE_GPU_GATE"}) ::unsetenv(n);
    toolkit::card::_reset();

    EXPECT_THAT(out, HasSubstr("  gpu gate: stepping aside - films wants the card\n"));
    // The engine the test started was closed at the pause point; the launcher started it again.
    EXPECT_THAT(out, HasSubstr("  starting a speech engine on port " + std::to_string(server_->port())));
    EXPECT_THAT(out, HasSubstr("  [001/1] generated ("));
    EXPECT_THAT(out, HasSubstr("    passed 1/1, repaired by cutting: 0, still weak: 0\n"));
}
#endif

// The recorder's thresholds are compared with the ones submend holds. Equal values give no
// warning; then SIM_THRESHOLD differs through the argument (0.95 against 0.93) and MAX_PAUSE
// through submend's setting (0.45 against 0.5), and the two unchanged arguments stay silent.
TEST(RepairBranchLoad, ThresholdsComparedWithTheRecorders) {
    const submend::Settings keep = submend::settings();
    EXPECT_TRUE(voicetake::threshold_warnings(0.93, 0.92, 0.45, 0.4).empty());
    submend::Settings s = keep;
    s.MAX_PAUSE = 0.5;
    submend::set_settings(s);
    EXPECT_EQ(voicetake::threshold_warnings(0.95, 0.92, 0.45, 0.4),
              (std::vector<std::string>{
                  "  *** WARNING: SIM_THRESHOLD is 0.95 here but 0.93 in submend - put them back in step.",
                  "  *** WARNING: MAX_PAUSE is 0.45 here but 0.5 in submend - put them back in step."}));
    // The settings are shared by the process, so the saved copy goes back before the second half
    // and the tests after it.
    submend::set_settings(keep);

    ::setenv("KV_TOOLKIT_WITHOUT", "submend", 1);
    // The list of what is left out has to be read again after each change of the variable, here
    // and after it is unset.
    toolkit::_reread_without();
    const auto off = voicetake::load_repair_branch();
    EXPECT_FALSE(off.branch.has_value());
    EXPECT_EQ(off.error, "submend was left out by KV_TOOLKIT_WITHOUT");
    ::unsetenv("KV_TOOLKIT_WITHOUT");
    toolkit::_reread_without();
    const auto on = voicetake::load_repair_branch();
    ASSERT_TRUE(on.branch.has_value());
    // A loaded branch must have all eight functions filled.
    EXPECT_TRUE(on.branch->clean_srt_file && on.branch->script_srt_file && on.branch->diagnose &&
                on.branch->apply_repair && on.branch->remember_best && on.branch->restore_best &&
                on.branch->edge_sounds && on.branch->write_without);
}

// The functions take an index from 0 and give the chunk's number from 1. The width is a minimum: 6
// becomes "007", while 999 becomes "1000" and is not shortened.
TEST(PassNumbers, ChunkNumbersAndTakes) {
    EXPECT_EQ(voicetake::num3(6), "007");
    EXPECT_EQ(voicetake::num2(6), "07");
    EXPECT_EQ(voicetake::num3(999), "1000");
    EXPECT_EQ(voicetake::num2(99), "100");
}

}  // namespace
