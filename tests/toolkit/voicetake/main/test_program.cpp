// The recorder itself in a temporary episode folder: it starts the stand-in engine through launch_tts.sh and
// closes it, the stand-in transcriber hears, the real ffmpeg trims and joins.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>

#include "common/fs.h"
#include "common/owned.h"
#include "common/proc.h"
#include "common/re.h"
#include "common/text.h"
#include "support/temp_dir.h"
#include "toolkit/support/engine_fixture.h"
#include "support/wait.h"

using namespace toolkit_test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Three chunks, so that the tests can damage some takes and check that a sound neighbour is left
// alone.
const char* SCRIPT =
    "CHUNK 1\nThe whale sings in the deep blue sea.\n\n"
    "CHUNK 2\nIt calls to the others across the cold water.\n\n"
    "CHUNK 3\nThey answer from far away, one after another.\n";

// Runs the recorder as a separate process in its own episode folder and judges it by its exit
// code, its console text and the files it leaves. The tests steer it through env_, the fault files
// and the script, which have to be written before run(). The members depend on one another: ep_ is
// built from dir_ and out_ from ep_, so their order of declaration must stay.
class Program : public ::testing::Test {
  protected:
    TempDir dir_{"voicetake"};
    fs::path ep_ = dir_.path / "ep";
    fs::path out_ = ep_ / "output";
    fs::path faults_ = dir_.path / "faults.json";
    fs::path requests_ = dir_.path / "requests.jsonl";
    // One port for the whole test, so a later run can meet the engine of an earlier one; run()
    // waits for it to be closed.
    int port_ = free_port();
    // An entry without a value takes the variable out of the child's environment.
    std::map<std::string, std::optional<std::string>> env_;

    void SetUp() override {
        fs::create_directories(ep_);
        // The program is copied because the test runs it from inside the episode folder, as its
        // own files lie there.
        fs::copy_file(KV_RECORDER, ep_ / "voicetake");
        write_file(ep_ / "narrator.wav", "RIFF");
        write_file(ep_ / "script.txt", SCRIPT);
        // An empty object means that no take is spoiled until a test calls faults().
        write_file(faults_, "{}");
        env_ = {{"EPISODE_VOICE_REF", (ep_ / "narrator.wav").string()},
                {"EPISODE_TTS_SERVER", "http://127.0.0.1:" + std::to_string(port_)},
                {"EPISODE_WHISPER", program("transcriber/transcriber")},
                {"EPISODE_LAUNCHER", program("speech-engine/launch_tts.sh")},
                {"EPISODE_FFMPEG", "ffmpeg"},
                {"KV_STANDIN_REGISTRY", (dir_.path / "registry").string()},
                {"KV_SPEECH_FAULTS", faults_.string()},
                {"KV_SPEECH_REQUESTS", requests_.string()},
                {"KV_TRANSCRIBER_FAULTS", (dir_.path / "heard.json").string()},
                {"EPISODE_STEP_ASIDE", "0"}};
        // These are cleared so that settings in the shell that started the tests cannot change a
        // result.
        for (const char* n : {"EPISODE_CONFIG", "EPISODE_LANG", "KV_TOOLKIT_WITHOUT", "EPISODE_MAX_ROUNDS",
                              "EPISODE_EDGE_SOUNDS", "EPISODE_GPU_GATE", "KV_SPEECH_LOG", "EPISODE_VOICE_PARAMS"})
            env_[n] = std::nullopt;
    }
    void TearDown() override {
        // An engine a failed run left behind goes with the test.
        kv::http::post_json("http://127.0.0.1:" + std::to_string(port_) + "/shutdown", "{}", quick(2));
    }
    // Replaces the whole fault file, so a second call drops the faults of the first. An entry with
    // "times" stops after that many takes; one without it applies to each take of its file.
    void faults(const Json& takes) { write_file(faults_, Json{{"takes", takes}}.dump()); }

    // Runs the recorder to its end and returns its exit code and output. `extra` holds for this
    // one call, since it is laid over a copy of env_.
    kv::proc::Completed run(std::map<std::string, std::optional<std::string>> extra = {}) {
        // The engine an earlier run closed leaves its port first.
        EXPECT_TRUE(eventually([&] { return !listening(port_); }));
        kv::proc::Options o;
        o.cwd = ep_;
        o.env_changes = env_;
        // Applied after env_, so the values of the call win over those of the fixture.
        for (auto& [k, v] : extra) o.env_changes[k] = v;
        return kv::proc::run({(ep_ / "voicetake").string()}, o, kv::proc::after(300));
    }
    std::string report() const { return kv_test::slurp(out_ / "verify_report.txt"); }
    // The console and the report with this folder, the port and the seconds of each take masked, and no line
    // of waiting for the engine.
    std::string masked(std::string text) const {
        // The folder is masked before the port: if the path happened to contain the port's digits,
        // masking the port first would alter the path and this replacement would no longer find
        // it.
        text = kv::text::replace(text, ep_.string(), "<EP>");
        text = kv::text::replace(text, program("transcriber/transcriber"), "<WHISPER>");
        text = kv::text::replace(text, std::to_string(port_), "<PORT>");
        // The text around the number is part of the pattern, so "] generated (3s)" becomes "]
        // generated (Ns)" and other numbers stay to be compared.
        static const kv::re::Pattern secs{R"(\] generated \(\d+s\))"};
        // Whether the engine it started answers before the first look depends on the machine's load.
        static const kv::re::Pattern waiting{R"(  Waiting for the speech engine at [^\n]*\n)"};
        return waiting.sub("", secs.sub("] generated (Ns)", text));
    }
};

// Three runs in one folder: the first records and joins, the second finds the takes correct and
// leaves the master as it is, the third does without submend.
TEST_F(Program, RecordsPassesJoinsThenKeepsTheMaster) {
    const auto first = run();
    ASSERT_EQ(first.code, 0) << first.output;
    EXPECT_THAT(first.output, HasSubstr("  generation: 3 made, 0 already correct (skipped).\n"));
    EXPECT_THAT(first.output, HasSubstr("      passed 3/3, repaired by cutting: 0, still weak: 0\n"));
    EXPECT_THAT(first.output, HasSubstr("  DONE. -> " + (out_ / "episode_final.wav").string() + "\n"));
    EXPECT_EQ(report().substr(0, report().find('\n')),
              "Chunks: 3   Passed: 3   Needs review: 0   Accepted on their best take: 0");
    // The list of takes written for the join is gone once the master is made.
    EXPECT_FALSE(fs::exists(out_ / "_concat.txt"));
    EXPECT_TRUE(eventually([&] { return !listening(port_); })) << "the engine it started is closed";
    const std::string master = kv_test::slurp(out_ / "episode_final.wav");
    // Guards the comparison further down: two empty files would be equal as well.
    ASSERT_GT(master.size(), 20000u);
    // Removed so that the report read after the second run must have been written by it.
    fs::remove(out_ / "verify_report.txt");

    const auto second = run();
    ASSERT_EQ(second.code, 0) << second.output;
    EXPECT_THAT(second.output, HasSubstr("  generation: 0 made, 3 already correct (skipped). nothing needed "
                                         "generating.\n"));
    EXPECT_THAT(second.output, HasSubstr("  Nothing changed and episode_final.wav already exists - keeping the "
                                         "current master.\n"));
    // With no take to make, the engine is not even contacted.
    EXPECT_THAT(second.output, Not(HasSubstr("Connecting to the speech engine")));
    EXPECT_EQ(kv_test::slurp(out_ / "episode_final.wav"), master);
    EXPECT_THAT(report(), HasSubstr("(this run: generated 0, skipped 3 already-correct)\n"));

    // Without the repair branch: the three warnings and the OFF block.
    const auto off = run({{"KV_TOOLKIT_WITHOUT", "submend"}});
    ASSERT_EQ(off.code, 0) << off.output;
    EXPECT_THAT(off.output, HasSubstr("  *** WARNING: submend could not be imported (submend was left out by "
                                      "KV_TOOLKIT_WITHOUT).\n"
                                      "  *** THE REPAIR BRANCH IS OFF. Every fault will be regenerated instead of "
                                      "cut.\n  *** Copy submend back into this episode folder and run again.\n"));
    EXPECT_THAT(report(), HasSubstr("THE REPAIR BRANCH\n  *** OFF - submend could not be imported. Every fault was\n"
                                    "  *** regenerated instead of cut. Restore the file and run again.\n\nPASS    "));
}

// Spoils the first takes of five chunks in different ways and compares the complete console text
// and report with stored files. A change to the wording or order of the recorder's lines therefore
// needs those two files changed as well.
TEST_F(Program, FaultsAreFoundAndRecordedAgain) {
    write_file(ep_ / "script.txt",
               std::string(SCRIPT) + "\nCHUNK 4\nThe ice creaks under the long grey light.\n\n"
                                     "CHUNK 5\nAnd then the sea is quiet again.\n");
    // Four of the faults spoil one take. The last makes three requests for chunk 5 fail, and the
    // run still has to end with exit code 0.
    faults(Json::array({{{"file", "01.wav"}, {"times", 1}, {"fault", "double"}, {"phrase", "in the deep blue sea"}},
                        {{"file", "02.wav"}, {"times", 1}, {"fault", "gibberish"}},
                        {{"file", "03.wav"}, {"times", 1}, {"fault", "error"}},
                        {{"file", "04.wav"}, {"times", 1}, {"fault", "tiny"}},
                        {{"file", "05.wav"}, {"times", 3}, {"fault", "error"}, {"message", "out of memory"}}}));
    const auto r = run();
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(masked(r.output), kv_test::slurp(fs::path(KV_TEST_DIR) / "fixtures" / "fault_run.console.txt"));
    EXPECT_EQ(masked(report()), kv_test::slurp(fs::path(KV_TEST_DIR) / "fixtures" / "fault_run.report.txt"));
}

// A take is kept or recorded again by its size and by the text in the .wav.txt beside it. After a
// good run each of the three takes is changed in a different way: one has no text file, one has a
// text that differs, one is too short.
TEST_F(Program, AdoptionStaleSidecarsAndShortTakes) {
    ASSERT_EQ(run().code, 0);
    fs::remove(out_ / "01.wav.txt");                        // adopted as it is
    // It lacks just the full stop of the script's sentence, and that is enough for the take to
    // count as made from another text.
    write_file(out_ / "02.wav.txt", "It calls to the others across the cold water");  // stale
    // Its text file still matches, so the size alone is the reason to record it again.
    fs::resize_file(out_ / "03.wav", 19999);                // too short
    const auto r = run();
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_THAT(r.output, Not(HasSubstr("[001/3] generated")));
    EXPECT_THAT(r.output, HasSubstr("[002/3] generated"));
    EXPECT_THAT(r.output, HasSubstr("[003/3] generated"));
    EXPECT_THAT(r.output, HasSubstr("  generation: 2 made, 1 already correct (skipped).\n"));
    // The missing text file was written anew from the script, and the take itself was not touched.
    EXPECT_EQ(kv_test::slurp(out_ / "01.wav.txt"), "The whale sings in the deep blue sea.");
    EXPECT_THAT(r.output, HasSubstr("  Joining into episode_final.wav...\n"));
}

// The phrase is doubled on each take, so no re-recording can help. The re-recordings are one fewer
// than the rounds: 2 rounds give 1, 1 gives 0, and 9 is held to 6 rounds and gives 5.
TEST_F(Program, AFaultOnEveryTakeIsAcceptedAndRoundsAreCapped) {
    write_file(ep_ / "script.txt", "CHUNK 1\nThe whale sings in the deep blue sea.\n");
    faults(Json::array({{{"file", "01.wav"}, {"fault", "double"}, {"phrase", "the whale"}}}));
    const auto two = run({{"EPISODE_MAX_ROUNDS", "2"}});
    ASSERT_EQ(two.code, 0) << two.output;
    EXPECT_THAT(two.output, HasSubstr("    chunk 001 ACCEPTED on its best take after 1 regenerations (sim="));
    EXPECT_THAT(two.output, HasSubstr("  1 chunk(s) carry their best take after 1 regenerations, not a pass: 001 - "
                                      "the report names the words in doubt.\n"));
    EXPECT_THAT(report(), HasSubstr("Chunks: 1   Passed: 0   Needs review: 0   Accepted on their best take: 1\n"));
    EXPECT_THAT(report(), HasSubstr("ACCEPT  chunk 001  sim="));
    EXPECT_THAT(report(), HasSubstr("    kept : its best take after 1 regenerations (sim="));
    EXPECT_THAT(report(), HasSubstr("    diff : [added 'the whale']\n"));

    const auto one = run({{"EPISODE_MAX_ROUNDS", "1"}});
    ASSERT_EQ(one.code, 0) << one.output;
    // With a single round the take is judged and accepted; there is no later round to record for.
    EXPECT_THAT(one.output, Not(HasSubstr("regenerating chunk")));
    EXPECT_THAT(one.output, HasSubstr("ACCEPTED on its best take after 0 regenerations"));

    const auto nine = run({{"EPISODE_MAX_ROUNDS", "9"}});
    ASSERT_EQ(nine.code, 0) << nine.output;
    EXPECT_THAT(nine.output, HasSubstr("--- verify pass 6: checking 1 clip(s) with Whisper ---"));
    // Together with the check for pass 6 this pins the cap from both sides.
    EXPECT_THAT(nine.output, Not(HasSubstr("--- verify pass 7")));
    EXPECT_THAT(nine.output, HasSubstr("    regenerating chunk 001 (was sim=0.889, temp=0.65)"));
    EXPECT_THAT(nine.output, HasSubstr("ACCEPTED on its best take after 5 regenerations"));
}

// The transcriber refuses chunk 2 at each hearing. The take then counts as heard with no words,
// which fails it, and a new recording ends the same way, so it is accepted with sim=0.0. The other
// two chunks must still be judged on what was heard of them.
TEST_F(Program, ATakeTheTranscriberCannotReadIsRecordedAgainAndTheOthersPass) {
    write_file(dir_.path / "heard.json", R"({"wavs": [{"file": "02.wav", "fault": "refuse"}]})");
    const auto r = run({{"EPISODE_MAX_ROUNDS", "2"}});
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_THAT(r.output,
                HasSubstr("  the transcriber exited with status 1 on 02.wav alone - it is judged on an "
                          "empty transcript\n"));
    EXPECT_THAT(r.output, HasSubstr("    regenerating chunk 002"));
    EXPECT_THAT(r.output, Not(HasSubstr("regenerating chunk 001")));
    EXPECT_THAT(r.output, Not(HasSubstr("regenerating chunk 003")));
    EXPECT_THAT(report(), HasSubstr("PASS    chunk 001"));
    EXPECT_THAT(report(), HasSubstr("PASS    chunk 003"));
    EXPECT_THAT(report(), HasSubstr("ACCEPT  chunk 002  sim=0.0 len=0.0   [regenerated 1x]\n"));
}

// The first take is spoiled once, so there are two hearings with a recording between them. The
// engine has to step aside, come back for the recording, and step aside again.
TEST_F(Program, StepsAsideForEveryHearing) {
    write_file(ep_ / "script.txt", "CHUNK 1\nThe whale sings in the deep blue sea.\n");
    faults(Json::array({{{"file", "01.wav"}, {"times", 1}, {"fault", "double"}}}));
    const auto r = run({{"EPISODE_STEP_ASIDE", "1"}});
    ASSERT_EQ(r.code, 0) << r.output;
    const std::string o = r.output;
    EXPECT_THAT(o, HasSubstr("  EPISODE_STEP_ASIDE is on: the speech engine steps aside while the transcriber "
                             "listens\n"));
    // Each search starts where the one before it matched, so the lines must appear in this order.
    // If the regenerating line were missing, `regen` would be npos and the comparison below would
    // still hold, but the search from there finds nothing and the check on `again` fails.
    const auto first = o.find("    the speech engine stepped aside for the check\n");
    const auto regen = o.find("    regenerating chunk 001");
    const auto again = o.find("  Connecting to the speech engine...", regen);
    const auto second = o.find("    the speech engine stepped aside for the check\n", again);
    ASSERT_NE(first, std::string::npos) << o;
    EXPECT_LT(first, regen);
    ASSERT_NE(again, std::string::npos) << o;
    ASSERT_NE(second, std::string::npos) << o;
    EXPECT_THAT(o, Not(HasSubstr("stepped aside for the subtitles")));  // it was already down
    EXPECT_TRUE(eventually([&] { return !listening(port_); }));
}

// The language set for the episode must reach the engine as well as the transcriber. When linguist
// is left out, the same setting falls back to English.
TEST_F(Program, Languages) {
    write_file(ep_ / "script.txt", "CHUNK 1\nLa ballena canta en el mar azul.\n\nCHUNK 2\nLlama a las otras.\n");
    const fs::path args = dir_.path / "whisper-args.txt";
    const fs::path wrapper = dir_.path / "whisper";
    // The wrapper writes down its arguments and then becomes the real transcriber through exec, so
    // the exit status the recorder sees is the transcriber's own.
    write_file(wrapper, "#!/bin/sh\necho \"$@\" >> '" + args.string() + "'\nexec '" +
                            program("transcriber/transcriber") + "' \"$@\"\n");
    // A newly written file is not executable, and the recorder has to start this one.
    fs::permissions(wrapper, fs::perms::owner_all);
    const auto es = run({{"EPISODE_LANG", "es"}, {"EPISODE_WHISPER", wrapper.string()}});
    ASSERT_EQ(es.code, 0) << es.output;
    EXPECT_THAT(es.output, HasSubstr("      passed 2/2, repaired by cutting: 0, still weak: 0\n"));
    EXPECT_THAT(kv_test::slurp(requests_), HasSubstr("\"lang\": \"ES\""));
    EXPECT_THAT(kv_test::slurp(args), HasSubstr("--language es"));

    // Without this the second run would find takes and could skip them, and the request log would
    // still hold the "ES" lines of the first run.
    fs::remove_all(out_);
    fs::remove(requests_);
    const auto en = run({{"EPISODE_LANG", "es"}, {"KV_TOOLKIT_WITHOUT", "linguist"}});
    ASSERT_EQ(en.code, 0) << en.output;
    EXPECT_THAT(kv_test::slurp(requests_), HasSubstr("\"lang\": \"EN\""));
    EXPECT_THAT(kv_test::slurp(requests_), Not(HasSubstr("\"ES\"")));
}

// Stops the recorder in the middle of a take with three signals in turn. It must exit with 128
// plus the signal's number (SIGTERM 15 gives 143, SIGHUP 1 gives 129, SIGINT 2 gives 130) and
// close the engine it started.
TEST_F(Program, SignalsRunTheCleanUp) {
    faults(Json::array({{{"file", "01.wav"}, {"fault", "hang"}}}));
    for (const auto& [sig, code] : {std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}, std::pair{SIGINT, 130}}) {
        EXPECT_TRUE(eventually([&] { return !listening(port_); }));
        kv::proc::Options o;
        o.cwd = ep_;
        o.env_changes = env_;
        // Both output streams are joined, so a complaint on either would be found in `said`.
        o.output = kv::proc::Output::Merged;
        auto child = kv::proc::Child::start({(ep_ / "voicetake").string()}, o);
        // Once the engine it started answers, the first take hangs there.
        ASSERT_TRUE(eventually([&] { return kv::fs::exists(requests_) && !kv_test::slurp(requests_).empty(); }));
        child.send_signal(sig);
        std::string said;
        // Reads until the output ends. The time limit is set anew for each line, so a program that
        // keeps printing is not cut short, while a silent one ends the loop.
        for (auto line = child.read_line(kv::proc::after(kv_test::WAIT_CEILING)); line.status == kv::proc::ReadStatus::Line;
             line = child.read_line(kv::proc::after(kv_test::WAIT_CEILING)))
            said += line.text + "\n";
        const auto rc = child.wait_for(kv::proc::after(kv_test::WAIT_CEILING));
        ASSERT_TRUE(rc.has_value());
        EXPECT_EQ(*rc, code);
        // The take the closed engine could not finish is no failed attempt.
        EXPECT_THAT(said, Not(HasSubstr("attempt"))) << sig;
        EXPECT_TRUE(eventually([&] { return !listening(port_); })) << "the engine it started is closed";
        // The loop takes a filled request log as the sign that the take has begun. Left in place,
        // it would let the next signal go out before the engine was even up.
        fs::remove(requests_);
    }
}

TEST_F(Program, AScriptThatIsNotUtf8IsRefusedByEveryProgramThatReadsIt) {
    // A Latin-1 e after the byte-order mark, "CHUNK 1\n" and "Caf": the file's byte 14.
    write_file(ep_ / "script.txt",
               "\xEF\xBB\xBF"
               "CHUNK 1\nCaf\xe9 au lait.\n");
    fs::copy_file(KV_SPLITVOICE, ep_ / "splitvoice");
    fs::copy_file(KV_RECHECK, ep_ / "recheck");
    const std::vector<std::vector<std::string>> programs = {
        {(ep_ / "voicetake").string()},
        {(ep_ / "splitvoice").string(), "--port", std::to_string(port_), "--start", "1", "--end", "1"},
        {(ep_ / "recheck").string()},
    };
    for (const auto& argv : programs) {
        kv::proc::Options o;
        o.cwd = ep_;
        o.env_changes = env_;
        // Set for all three programs; recheck needs them to know which chunks it is asked to
        // check.
        o.env_changes["EPISODE_RECHECK_MODE"] = "range";
        o.env_changes["EPISODE_RECHECK_RANGE"] = "1-1";
        const auto r = kv::proc::run(argv, o, kv::proc::after(kv_test::WAIT_CEILING));
        EXPECT_EQ(r.code, 1) << argv[0] << "\n" << r.output;
        EXPECT_THAT(r.output,
                    HasSubstr("ERROR: " + (ep_ / "script.txt").string() +
                              " is not UTF-8 text\n  why : the script is read as UTF-8, and the byte at "
                              "offset 14 is not\n  next: "))
            << argv[0];
        // The refusal has to come before any work: no take, no request to the engine and no
        // recheck report may exist.
        EXPECT_FALSE(fs::exists(out_ / "01.wav")) << argv[0];
        EXPECT_FALSE(fs::exists(requests_)) << argv[0];
        EXPECT_FALSE(fs::exists(out_ / "recheck_report.txt")) << argv[0];
    }
}

// A program ended by SIGKILL cannot clean up, so the engine or transcriber it started runs on. The
// record it left under .korvane/owned names those processes, and the next program started in the
// folder must end them and remove the record, even when that program then stops with an error of
// its own.
TEST_F(Program, WhatARecorderKilledOutrightLeftIsEndedByTheNextProgram) {
    fs::copy_file(KV_SPLITVOICE, ep_ / "splitvoice");
    fs::copy_file(KV_RECHECK, ep_ / "recheck");
    fs::create_directories(out_);
    // Gives recheck a take of chunk 1 to hand to its transcriber.
    write_file(out_ / "01.wav", "RIFF");
    using Env = std::map<std::string, std::optional<std::string>>;
    struct Case {
        std::string killed;  // killed outright once its record names this kind
        Env env;
        std::vector<std::string> next;  // run by hand next; it stops at once, after the sweep
        Env next_env;
    };
    const Case cases[] = {
        // The engine it starts takes a while to load: the recorder is killed while it waits for it.
        {"engine",
         {{"KV_SPEECH_FAULTS", (dir_.path / "slow.json").string()}},
         {"splitvoice", "--port", std::to_string(port_), "--start", "9", "--end", "9"},
         {}},
        // recheck killed while its transcriber hangs.
        {"transcriber",
         {{"KV_TRANSCRIBER_FAULTS", (dir_.path / "hang.json").string()},
          {"EPISODE_RECHECK_MODE", "range"},
          {"EPISODE_RECHECK_RANGE", "1-1"}},
         {"voicetake"},
         {{"EPISODE_VOICE_REF", (ep_ / "gone.wav").string()}}},
    };
    // The long loading time leaves room to kill the recorder while it is still waiting.
    write_file(dir_.path / "slow.json", R"({"load_seconds": 30})");
    write_file(dir_.path / "hang.json", R"({"hang": true})");
    const fs::path owned = ep_ / ".korvane" / "owned";
    for (const Case& c : cases) {
        kv::proc::Options o;
        o.cwd = ep_;
        o.env_changes = env_;
        for (const auto& [k, v] : c.env) o.env_changes[k] = v;
        o.output = kv::proc::Output::Null;
        const std::string program = c.killed == "engine" ? "voicetake" : "recheck";
        auto child = kv::proc::Child::start({(ep_ / program).string()}, o);
        fs::path record;
        // Waits for three things: a record that names the kind, running processes that carry its
        // mark, and for the engine also an open port. A kill before that could leave nothing
        // behind to sweep.
        ASSERT_TRUE(eventually(
            [&] {
                std::error_code ec;
                // The folder may not exist yet and its files can disappear while they are listed.
                // With the error code such a pass simply finds nothing and is tried again, where
                // the throwing form would end the test.
                for (fs::directory_iterator it(owned, ec), end; !ec && it != end; it.increment(ec))
                    if (kv_test::slurp(it->path()).find("\"" + c.killed + "\"") != std::string::npos)
                        record = it->path();
                return !record.empty() && !kv::owned::marked(record.stem().string()).empty() &&
                       (c.killed != "engine" || listening(port_));
            },
            30))
            << c.killed;
        child.send_signal(SIGKILL);
        ASSERT_TRUE(child.wait_for(kv::proc::after(kv_test::WAIT_CEILING)).has_value());
        // What it started runs on, carrying the dead program's mark.
        const std::string mark = record.stem().string();
        ASSERT_FALSE(kv::owned::marked(mark).empty()) << c.killed;

        kv::proc::Options by_hand;
        by_hand.cwd = ep_;
        // Starts from env_ again, so the slow or hanging fault of the killed run is not passed on.
        by_hand.env_changes = env_;
        for (const auto& [k, v] : c.next_env) by_hand.env_changes[k] = v;
        std::vector<std::string> argv = c.next;
        // The first word is the program's bare name and becomes a path in the episode folder; the
        // remaining arguments stay as they are.
        argv[0] = (ep_ / argv[0]).string();
        const auto r = kv::proc::run(argv, by_hand, kv::proc::after(kv_test::WAIT_CEILING));
        // An error is expected here: chunk 9 is not in a script of three chunks, and the voice
        // file gone.wav does not exist.
        EXPECT_EQ(r.code, 1) << r.output;
        EXPECT_THAT(r.output, HasSubstr("  ended what an earlier run left running: ")) << c.killed;
        EXPECT_TRUE(kv::owned::marked(mark).empty()) << c.killed;
        EXPECT_FALSE(fs::exists(record)) << c.killed;
        EXPECT_TRUE(eventually([&] { return !listening(port_); }));
    }
}

// Goes through the errors that end a run: first those found before anything is recorded, then
// those that come after the takes are made. Each must give exit code 1 and its own message, and
// must not print DONE.
TEST_F(Program, Stops) {
    const auto no_voice = run({{"EPISODE_VOICE_REF", (ep_ / "gone.wav").string()}});
    EXPECT_EQ(no_voice.code, 1);
    EXPECT_THAT(no_voice.output, HasSubstr("ERROR: voice not found: " + (ep_ / "gone.wav").string() + "\n"));
    fs::rename(ep_ / "script.txt", ep_ / "script.bak");
    const auto no_script = run();
    EXPECT_EQ(no_script.code, 1);
    EXPECT_THAT(no_script.output, HasSubstr("ERROR: script not found: " + (ep_ / "script.txt").string() + "\n"));
    fs::rename(ep_ / "script.bak", ep_ / "script.txt");
    // PATH is narrowed as well, because the recorder looks there when the configured path does not
    // exist.
    const auto no_whisper = run({{"EPISODE_WHISPER", (dir_.path / "nowhere").string()}, {"PATH", "/usr/bin:/bin"}});
    EXPECT_EQ(no_whisper.code, 1);
    EXPECT_THAT(no_whisper.output,
                HasSubstr("ERROR: could not find faster-whisper-xxl, so nothing can be checked.\n  why : it is not at " +
                          (dir_.path / "nowhere").string() + " and not on PATH.\n  next: set transcribe.exe in config.json"));
    for (const auto* r : {&no_voice, &no_script, &no_whisper}) EXPECT_THAT(r->output, Not(HasSubstr("DONE.")));

    // Recorded once; each stop below comes after the rounds.
    ASSERT_EQ(run().code, 0);
    // Runs the recorder once with `extra` and checks what the later stops have in common, along
    // with the line that belongs to this one.
    const auto stops = [&](const std::map<std::string, std::optional<std::string>>& extra, const std::string& line) {
        const auto r = run(extra);
        EXPECT_EQ(r.code, 1) << r.output;
        EXPECT_THAT(r.output, HasSubstr(line));
        EXPECT_THAT(r.output, Not(HasSubstr("DONE.")));
        return r;
    };
    write_file(dir_.path / "heard.json", R"({"crash": true})");
    stops({}, "ERROR: ");
    write_file(dir_.path / "heard.json", "{}");

    const std::string old_master = kv_test::slurp(out_ / "episode_final.wav");
    const fs::path ffmpeg = dir_.path / "ffmpeg";
    // Refuses a call that has "concat" among its arguments, with status 3, and hands other calls
    // to the real ffmpeg. So trimming works and the join alone fails.
    write_file(ffmpeg, "#!/bin/sh\nfor a in \"$@\"; do [ \"$a\" = concat ] && { echo 'concat: the list broke'; exit 3; }; "
                       "done\nexec ffmpeg \"$@\"\n");
    fs::permissions(ffmpeg, fs::perms::owner_all);
    fs::resize_file(out_ / "02.wav", 100);  // recorded again, so the master is joined again
    stops({{"EPISODE_FFMPEG", ffmpeg.string()}},
          "ERROR: the takes could not be joined into episode_final.wav.\n  why : ffmpeg exited with status 3: "
          "concat: the list broke\n");
    // The old master survives a failed join byte for byte, and neither the half-made file nor the
    // list of takes is left behind.
    EXPECT_EQ(kv_test::slurp(out_ / "episode_final.wav"), old_master);
    EXPECT_FALSE(fs::exists(out_ / "episode_final.joining.wav"));
    EXPECT_FALSE(fs::exists(out_ / "_concat.txt"));

    // With the master gone it has to be joined again, although the takes are unchanged, and the
    // run gets as far as hearing the joined file.
    fs::remove(out_ / "episode_final.wav");
    write_file(dir_.path / "heard.json", R"({"wavs": [{"file": "episode_final.wav", "fault": "missing"}]})");
    stops({}, "ERROR: the transcriber wrote no episode_final.srt for the joined master.\n");
    write_file(dir_.path / "heard.json", "{}");
    // The good run above had written a report. A run that stops must not leave it there to be
    // taken for its own.
    EXPECT_FALSE(fs::exists(out_ / "verify_report.txt"));

    fs::remove(out_ / "verify_report.txt");
    // A folder with something in it stands where the report belongs, so a file can neither be
    // opened under that name nor the folder be removed by a plain remove.
    fs::create_directories(out_ / "verify_report.txt" / "in the way");
    stops({}, "ERROR: verify_report.txt could not be written.\n");
}

}  // namespace

namespace {

TEST_F(Program, EdgeSoundsCutANoiseAfterTheLastWord) {
    // A knock in the pause after the take's last word: no word is heard in it, so the take passes, and the
    // edge listening finds it, hears a copy without it and cuts it out.
    faults(Json::array({{{"file", "02.wav"}, {"fault", "noise"}, {"at", 8}, {"seconds", 0.3}}}));
    const auto r = run({{"EPISODE_EDGE_SOUNDS", "1"}});
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("  listening to 1 take(s) without the short sound at their start or end\n"));
    // A pattern, because the length of the cut is measured from the sound and its decimals are not
    // fixed here.
    EXPECT_THAT(r.output, ::testing::ContainsRegex("\n      chunk 002 REPAIRED: cut 0\\.[0-9]{2}s - a sound at the end "
                                                   "that is no word of the script\n"));
    // The take as it was before the cut is kept here, with a manifest that lists the repairs under
    // the chunk's number.
    EXPECT_TRUE(fs::exists(out_ / "_pre_submend" / "02.wav"));
    const auto manifest = kv::json::load(out_ / "_pre_submend" / "submend_manifest.json");
    ASSERT_TRUE(manifest.contains("02"));
    // The third entry of a cut is its kind: the knock counts as a sound that is not in the text,
    // not as a pause.
    EXPECT_EQ(manifest["02"]["repairs"][0]["cuts"][0][2], "EXTRA");
    EXPECT_LT(fs::file_size(out_ / "02.wav"), fs::file_size(out_ / "_pre_submend" / "02.wav"));
    EXPECT_THAT(report(), HasSubstr("PASS    chunk 002  sim=1.0 len=1.0   [cut "));
}

}  // namespace
