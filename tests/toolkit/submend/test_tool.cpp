// The repair tool as a person runs it: the built program in an episode folder whose takes the stand-in
// engine spoke (trimmed as the recorder trims them) and whose subtitles the stand-in transcriber wrote.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/text.h"
#include "support/temp_dir.h"
#include "synth.h"
#include "toolkit/submend/chunk.h"
#include "toolkit/support/engine_fixture.h"
#include "support/wait.h"

namespace {

using namespace toolkit_test;
using ::testing::HasSubstr;
using ::testing::Not;

// The negative stop_periods makes the filter shorten silences inside the take too, not just at its
// end. The 0.45 s and -50 dB are the pause cap and floor that the tool prints, so a trimmed take
// has no pause over the cap to be cut. The padding then adds 0.4 s of silence at the end.
const char* TRIM_FILTER =
    "silenceremove=stop_periods=-1:stop_duration=0.45:stop_threshold=-50dB:detection=peak,apad=pad_dur=0.4";

class RepairTool : public EngineTest {
  protected:
    // Each path is built from the one before, so the order of these members matters.
    fs::path ep = dir_.path / "ep";
    fs::path out = ep / "output";
    fs::path srt_dir = out / "_srt";
    fs::path report = out / "submend_report.txt";

    // The program is copied into the episode folder and started from there. No argument names the
    // folder, yet its takes, subtitles and report are all expected under this path.
    void SetUp() override {
        fs::create_directories(out);
        fs::copy_file(KV_SUBMEND, ep / "submend");
        std::string script;
        for (std::size_t k = 0; k < RIVER_CHUNKS.size(); ++k)
            script += "CHUNK " + std::to_string(k + 1) + "\n" + RIVER_CHUNKS[k] + "\n\n";
        write_file(ep / "script.txt", script);
    }

    // A failed check leaves only this helper, not the test that called it; the printed output then
    // shows which command failed.
    void run_ok(const std::vector<std::string>& argv) {
        const auto done = kv::proc::run(argv, {}, kv::proc::after(kv_test::WAIT_CEILING));
        ASSERT_EQ(done.code, 0) << done.output;
    }

    // Every chunk spoken by the engine and trimmed as the recorder trims a take, its sidecar beside it.
    void record() {
        for (std::size_t k = 0; k < RIVER_CHUNKS.size(); ++k) {
            // Takes are numbered from 1 with two digits, matching the CHUNK headers in the script.
            const std::string name = fmt::format("{:02d}.wav", k + 1);
            Json ask = {{"text", RIVER_CHUNKS[k]},
                        {"voice_reference", "narrator.wav"},
                        {"out_path", (out / ("raw_" + name)).string()},
                        {"lang", "EN"},
                        {"use_random", false},
                        {"temperature", 0.8}};
            // Needs server_ to be running already, so a test starts the engine before it calls
            // record. The engine writes to the raw_ name, which is also the name a test uses to
            // pick the take that gets a fault.
            const auto r = kv::http::post_json(server_->url("/synthesize"), ask.dump(), quick());
            ASSERT_EQ(r.status, 200) << r.body;
            run_ok({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i",
                    (out / ("raw_" + name)).string(), "-af", TRIM_FILTER, (out / name).string()});
            // Only the trimmed take may stay: the raw file is a wav in the output folder as well.
            fs::remove(out / ("raw_" + name));
            write_file(out / (name + ".txt"), RIVER_CHUNKS[k]);
        }
    }
    // Transcribes every take anew and writes the subtitles into the folder the tool reads. Calling
    // it again after a cut makes the subtitles newer than the takes once more.
    void hear() {
        std::vector<std::string> argv{program("transcriber/transcriber")};
        for (std::size_t k = 0; k < RIVER_CHUNKS.size(); ++k)
            argv.push_back((out / fmt::format("{:02d}.wav", k + 1)).string());
        for (const char* a : {"--model", "large-v3-turbo", "--language", "en", "--output_format", "srt",
                              "--beep_off", "--output_dir"})
            argv.push_back(a);
        argv.push_back(srt_dir.string());
        kv::proc::Options o;
        // The registry lies in this test's own temporary folder, so separate tests do not share
        // one.
        o.env_changes = {{"KV_STANDIN_REGISTRY", (dir_.path / "registry").string()}};
        const auto done = kv::proc::run(argv, o, kv::proc::after(kv_test::WAIT_CEILING));
        ASSERT_EQ(done.code, 0) << done.output;
    }
    // Returns the exit code and output unchecked, because some tests expect the run to fail.
    kv::proc::Completed tool(std::vector<std::string> args = {}) {
        args.insert(args.begin(), (ep / "submend").string());
        return kv::proc::run(args, {}, kv::proc::after(kv_test::WAIT_CEILING));
    }
    std::unique_ptr<Server> server_;
};

std::size_t occurrences(const std::string& s, const std::string& part) {
    std::size_t n = 0;
    // The search goes on one character after each hit, so overlapping hits count too: "aa" is
    // found twice in "aaa".
    for (auto at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
    return n;
}

// The report: every line as printed, joined and ended by line ends.
std::string report_of(const std::string& console) {
    // The console closes with a line naming the report, which the report itself does not hold. The
    // last match is the one cut at; if there is none, the whole text is returned.
    const std::string tail = "\n  report -> ";
    return console.substr(0, console.rfind(tail));
}

TEST_F(RepairTool, ReportThenApplyThenHeardAgain) {
    // The last sentence said twice: the repeat stands as a cue of its own with silence on both sides.
    server_ = engine({{"takes", Json::array({{{"file", "raw_02.wav"},
                                              {"fault", "double"},
                                              {"phrase", "Nobody travels until March."}}})}});
    record();
    hear();
    // The bytes and length before any run; the later checks measure both the untouched take and
    // the finished cut against them.
    const std::string take2 = kv_test::slurp(out / "02.wav");
    const double dur2 = submend::Chunk(out / "02.wav").dur;

    const auto looked = tool();
    ASSERT_EQ(looked.code, 0) << looked.output;
    const std::string rule(78, '=');
    // Compared exactly up to the first chunk line. That line is for 002, because chunk 001 is
    // clean and prints nothing.
    EXPECT_EQ(looked.output.substr(0, looked.output.find("\n  002")),
              rule +
                  "\n  THE REPAIR BRANCH - report   3 chunks   pause cap 0.45s   floor -50 dB RMS\n"
                  "  MODE: REPORT ONLY - nothing will be written (add --apply to repair)\n"
                  "  This is the same engine voicetake runs automatically inside its\n"
                  "  verify loop. Running it here only shows you what that loop would decide.\n" +
                  rule);
    // The figures fit 14 script words with 4 repeated: the length is 18 / 14 = 1.286 and the
    // likeness 2 * 14 / (14 + 18) = 0.875. Some digits of the times are left open. The cut is over
    // 2 s but holds under 2 s of speech, since it takes silence along with the words.
    EXPECT_THAT(looked.output,
                ::testing::ContainsRegex(
                    "\n  002  sim=0\\.875 len=1\\.286    9\\.[0-9]s  cues=4  faults=EXTRA   >>> CUT "
                    "2\\.[0-9]{2}s in 1 span\\(s\\)\n            cut   6\\.[0-9]{2}-  8\\.[0-9]{2}s   "
                    "2\\.[0-9]{2}s  EXTRA  removes 1\\.[0-9]{2}s of speech  \\|  not in the script "
                    "here: 'Nobody travels until March\\.'\n-{78}\n"));
    // 2.2 s is 0.037 min, shown as 0.04.
    EXPECT_THAT(looked.output, HasSubstr("\n  WOULD CUT 1 chunk(s), removing 2.2s (0.04 min)\n     002\n"));
    EXPECT_THAT(looked.output, HasSubstr("\n     speech projected       : "));
    EXPECT_THAT(looked.output,
                HasSubstr("\n     unexplained            : +0.00s (20 ms frame quantisation at the cut "
                          "edges)\n  0 chunk(s) need REGENERATION (cutting cannot invent speech):\n"
                          "  2 chunk(s) passed clean, 0 skipped.\n\n  REPORT ONLY - no audio was "
                          "touched. Add --apply to make these cuts.\n" +
                          rule + "\n\n  report -> " + report.string() + "\n"));
    EXPECT_EQ(kv_test::slurp(report), report_of(looked.output));
    // Without --apply the take keeps its bytes and no folder for originals appears; the report is
    // the only thing written.
    EXPECT_EQ(kv_test::slurp(out / "02.wav"), take2);
    EXPECT_FALSE(fs::exists(out / "_pre_submend"));

    write_file(out / "episode_final.wav", "joined");
    write_file(out / "episode_final.srt", "subtitles");
    const auto cut = tool({"--apply"});
    ASSERT_EQ(cut.code, 0) << cut.output;
    EXPECT_THAT(cut.output, HasSubstr("\n  MODE: APPLY - chunk wavs will be rewritten\n"));
    EXPECT_THAT(cut.output, ::testing::ContainsRegex("\n         9\\.[0-9]{2}s -> 7\\.[0-9]{2}s   speech "
                                                     "[0-9.]+s -> [0-9.]+s \\(-1\\.[0-9]{2}s\\)\n"));
    EXPECT_THAT(cut.output, HasSubstr("\n  CUT 1 chunk(s), removing 2.2s (0.04 min)\n"));
    EXPECT_THAT(cut.output, HasSubstr("\n     speech after           : "));
    EXPECT_THAT(cut.output, HasSubstr("(20 ms frame quantisation at the cut edges)\n"));
    EXPECT_THAT(cut.output,
                HasSubstr("\n\n  originals -> " + (out / "_pre_submend").string() +
                          "\n  deleted episode_final.wav (will be rebuilt from the repaired chunks)\n"
                          "  deleted episode_final.srt (will be rebuilt from the repaired chunks)\n\n"
                          "  *** THE PER-CHUNK SRTs FOR THE CUT CHUNKS ARE NOW STALE. RE-RUN VERIFICATION:\n"
                          "  ***     episode verify N\n"
                          "  *** (voicetake does this automatically when it cuts inside its\n"
                          "  ***  own loop - it re-transcribes and re-checks every cut chunk in the same\n"
                          "  ***  round. Running this tool by hand is only for inspection.)\n" +
                          rule + "\n"));
    // No such file was made here, and the tool names only the joined files it really deleted.
    EXPECT_THAT(cut.output, Not(HasSubstr("episode_final_master")));
    EXPECT_THAT(cut.output, Not(HasSubstr("REPORT ONLY")));
    EXPECT_FALSE(fs::exists(out / "episode_final.wav"));
    EXPECT_FALSE(fs::exists(out / "episode_final.srt"));
    // The take as it was before the cut is kept byte for byte.
    EXPECT_EQ(kv_test::slurp(out / "_pre_submend" / "02.wav"), take2);
    const double cut_dur = submend::Chunk(out / "02.wav").dur;
    EXPECT_NEAR(dur2 - cut_dur, 2.2, 0.01);
    // The manifest is keyed by the two-digit take name. It lists the repairs made and the size of
    // the take after the cut, so it has to be written once the new take is in place.
    const Json manifest = kv::json::load(out / "_pre_submend" / "submend_manifest.json");
    ASSERT_EQ(manifest.size(), 1u);
    EXPECT_EQ(manifest["02"]["repairs"].size(), 1u);
    EXPECT_EQ(manifest["02"]["post_bytes"], kv::fs::file_size(out / "02.wav"));
    EXPECT_EQ(kv_test::slurp(report), report_of(cut.output));

    // The subtitles now describe the uncut take: a second cut would land on stale times.
    const std::string cut_take = kv_test::slurp(out / "02.wav");
    // Both the take and the manifest are read again, since a skipped chunk may change neither.
    const std::string stored = kv_test::slurp(out / "_pre_submend" / "submend_manifest.json");
    const auto again = tool({"--apply"});
    ASSERT_EQ(again.code, 0) << again.output;
    EXPECT_THAT(again.output,
                HasSubstr("\n  002  SRT older than the take - run voicetake first (skipped)\n"));
    EXPECT_THAT(again.output, HasSubstr("\n  CUT 0 chunk(s), removing 0.0s (0.00 min)\n"));
    // A skip is not a failure: the run still ends with code 0, and the other two chunks are judged
    // as usual.
    EXPECT_THAT(again.output, HasSubstr("\n  2 chunk(s) passed clean, 1 skipped.\n" + rule + "\n"));
    EXPECT_EQ(kv_test::slurp(out / "02.wav"), cut_take);
    EXPECT_EQ(kv_test::slurp(out / "_pre_submend" / "submend_manifest.json"), stored);

    // Fresh subtitles lift the skip. The repeat is gone from the audio, so chunk 002 now passes
    // with the others.
    hear();
    const auto heard = tool();
    ASSERT_EQ(heard.code, 0) << heard.output;
    EXPECT_THAT(heard.output, HasSubstr("\n  WOULD CUT 0 chunk(s), removing 0.0s (0.00 min)\n"));
    EXPECT_THAT(heard.output, HasSubstr("\n  3 chunk(s) passed clean, 0 skipped.\n"));
}

// Small takes of our own for the command line: each chunk says one sentence, heard as it is.
class RepairToolOptions : public RepairTool {
  protected:
    const std::string sentence = "Herons wait at the edge.";
    void SetUp() override {
        // The base set-up comes first because it creates the output folder that the takes go into.
        RepairTool::SetUp();
        // Number 6 is left out to make a gap. Six takes mean that numbers 1 to 6 are looked at, so
        // 06 has no take and 07 lies past the end.
        for (const int i : {1, 2, 3, 4, 5, 7}) {
            const std::string n = fmt::format("{:02d}", i);
            // The tone lasts from 0.3 to 2.0 s, exactly the cue's times below, so the words and
            // the sound agree and the chunk is clean.
            submend_test::write_take(out / (n + ".wav"), {submend_test::quiet(0.3), submend_test::tone(1.7),
                                                          submend_test::quiet(0.6)});
            write_file(out / (n + ".wav.txt"), sentence);
            // Written after the take on purpose: subtitles older than their take would have the
            // chunk skipped.
            submend_test::write_srt(srt_dir / (n + ".srt"), {{0.3, 2.0, sentence}});
        }
    }
};

TEST_F(RepairToolOptions, WhatIsExaminedAndSkipped) {
    auto r = tool();
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("  THE REPAIR BRANCH - report   6 chunks   pause cap 0.45s"));
    EXPECT_THAT(r.output,
                HasSubstr("\n  5 chunk(s) passed clean, 0 skipped.\n"));  // 06 is passed over, 07 unseen
    EXPECT_EQ(occurrences(r.output, "\n  00"), 0u);                       // a clean PASS prints no line

    for (const int i : {1, 2, 3}) fs::remove(srt_dir / fmt::format("{:02d}.srt", i));
    fs::remove(out / "05.wav.txt");
    // The take is now newer than its subtitles, so those are written again just below. Otherwise
    // the chunk would be skipped as stale and its odd sample width would not be reached.
    submend_test::write_header_take(out / "04.wav", 8, 1);
    submend_test::write_srt(srt_dir / "04.srt", {{0.0, 0.1, sentence}});  // heard after the take was made
    // Blanks, empty items and repeats in the list are accepted: this one comes down to chunks 1, 2
    // and 3, once each and in order. The second --chunks adds nothing.
    r = tool({"--chunks", "3, 1-2 ,3,,", "--chunks", "9"});
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("report   3 chunks"));
    EXPECT_THAT(r.output, HasSubstr("\n  001  NO SRT - run voicetake first (skipped)\n"
                                    "  002  NO SRT - run voicetake first (skipped)\n"
                                    "  003  NO SRT - run voicetake first (skipped)\n-"));
    // The form with an equals sign selects nothing, so all six numbers are looked at. Of two
    // --max-pause values the first counts, giving 0.30 and not 9.
    r = tool({"--chunks=4", "--max-pause", "0.3", "--max-pause", "9"});
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("report   6 chunks   pause cap 0.30s"));
    EXPECT_THAT(r.output, HasSubstr("\n  004  cannot be judged (missing/odd wav) - skipped\n"
                                    "  005  no script text for this chunk (skipped)\n-"));
    // Three chunks without subtitles, one odd wav and one without script text make the five.
    EXPECT_THAT(r.output, HasSubstr("\n  0 chunk(s) passed clean, 5 skipped.\n"));

    // A range that runs backwards is empty, not an error: the run ends with code 0, prints zero
    // totals and still writes its report.
    r = tool({"--chunks", "5-3"});
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("report   0 chunks"));
    EXPECT_THAT(r.output, HasSubstr("\n     speech before          : 0.00s\n"));
    EXPECT_THAT(r.output,
                HasSubstr("\n     unexplained            : +0.00s (20 ms frame quantisation at the cut "
                          "edges)\n  0 chunk(s) need REGENERATION (cutting cannot invent speech):\n"
                          "  0 chunk(s) passed clean, 0 skipped.\n"));
    EXPECT_EQ(kv_test::slurp(report), report_of(r.output));
}

TEST_F(RepairToolOptions, BadInputStopsBeforeTheReport) {
    // A report from an earlier run; input that is refused must leave it alone, so arguments have
    // to be checked before the report is opened.
    write_file(report, "the last report");
    // The pause has to be a finite number above zero. A chunk list takes plain numbers and ranges
    // with both ends, so a sign, an open range or a second dash is refused, as is an option
    // without its value.
    const std::vector<std::vector<std::string>> cases = {
        {"--max-pause"},        {"--max-pause", "0"},   {"--max-pause", "-0.2"}, {"--max-pause", "nan"},
        {"--max-pause", "inf"}, {"--max-pause", "abc"}, {"--apply", "--chunks"}, {"--chunks", "3,x"},
        {"--chunks", "3-5-7"},  {"--chunks", "-3"},     {"--chunks", "+3"},      {"--chunks", "2-"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(kv::text::join(" ", args));
        const auto r = tool(args);
        EXPECT_EQ(r.code, 1);
        // Finding the text at position 0 means that the output begins with it. With the single
        // line end checked next, the error is the whole output and no banner comes before it.
        EXPECT_EQ(r.output.rfind("ERROR: ", 0), 0u) << r.output;
        EXPECT_EQ(occurrences(r.output, "\n"), 1u) << r.output;
        EXPECT_EQ(kv_test::slurp(report), "the last report");
    }
    // Both takes were written from the same pieces, so their sizes still have to match after the
    // refused runs, one of which had --apply.
    EXPECT_EQ(kv_test::slurp(out / "01.wav").size(), fs::file_size(out / "02.wav"));
}

TEST_F(RepairToolOptions, StopsOfTheRun) {
    fs::remove(report);
    // A folder in the report's place makes writing fail. The findings are still printed in full,
    // but the run ends with code 1 and without the closing line that names the report.
    fs::create_directories(report);
    auto r = tool();
    EXPECT_EQ(r.code, 1);
    EXPECT_THAT(r.output,
                HasSubstr("\n  5 chunk(s) passed clean, 0 skipped.\n"));  // every line is on the console
    EXPECT_THAT(r.output, HasSubstr("ERROR: the report could not be written to " + report.string() +
                                    " (Is a directory)\n"));
    EXPECT_THAT(r.output, Not(HasSubstr("report ->")));
    // Removes the empty folder, so that the later checks for a missing report mean something.
    fs::remove(report);

    fs::remove(srt_dir / "01.srt");
    // Subtitles that exist but cannot be read stop the whole run, unlike missing ones, which only
    // skip their chunk. The error names the chunk, and no report is written.
    fs::create_directories(srt_dir / "01.srt");
    r = tool();
    EXPECT_EQ(r.code, 1);
    EXPECT_THAT(r.output,
                ::testing::ContainsRegex("\nERROR: chunk 001 could not be judged: .*\n  why : .*\n  next: "));
    EXPECT_FALSE(fs::exists(report));

    for (const auto& name : kv::fs::list_dir(out))
        if (kv::text::endswith(name, ".wav")) fs::remove(out / name);
    // This is now the only wav in the folder. It is the joined episode and not a numbered take, so
    // it must not count as a chunk.
    submend_test::write_take(out / "episode_final.wav", {submend_test::tone(1.0)});
    r = tool();
    EXPECT_EQ(r.code, 1);
    // Compared whole: without takes the tool prints this one line and no banner.
    EXPECT_EQ(r.output, "No chunk wavs in " + out.string() + "\n");
    EXPECT_FALSE(fs::exists(report));
}

}  // namespace
