// recheck as a person runs it: the built program in an episode folder whose takes the stand-in engine spoke
// (trimmed as the recorder trims them) and which the stand-in transcriber hears, started through a small
// wrapper that logs every start.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <fmt/format.h>

#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "toolkit/submend/synth.h"
#include "toolkit/support/engine_fixture.h"

namespace {

using namespace toolkit_test;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

// Namespace-scope strings of one file are set up in the order they stand, and BANNER and closing()
// are built from RULE, so RULE has to stay first.
const std::string RULE(60, '=');
const std::string BANNER = RULE + "\n  KORVANE - RECHECK (verify only)\n" + RULE + "\n";
const std::string AUTO = "auto: chunks newer than episode_final.wav (regenerated after the master)";
// "--model" and its value, the seven transcriber arguments, "--output_dir" and its value.
constexpr int FIXED_ARGS = 11;

// SetUp lays out the folder, the script and the logging wrapper. A test then makes its takes,
// either spoken through record(), which needs server_ set first, or with tones(), which needs no
// engine. Automatic mode also needs master() after that, because it stamps the times of the takes
// it finds. recheck() then runs the program, and groups() tells from the log how the takes were
// shared out among transcriber starts.
class Recheck : public EngineTest {
  protected:
    fs::path ep = dir_.path / "ep";
    fs::path out = ep / "output";
    fs::path srt_dir = out / "_srt";
    fs::path report = out / "recheck_report.txt";
    fs::path wrapper = dir_.path / "whisper";
    fs::path starts = dir_.path / "starts.log";
    fs::path transcriber_faults = dir_.path / "transcriber-faults.json";
    // Far enough back that a take stamped one second later still lies in the past. The whole
    // second between them keeps newer and older apart whatever the fineness of the folder's file
    // times.
    fs::file_time_type then = fs::file_time_type::clock::now() - std::chrono::seconds(100);

    void SetUp() override {
        fs::create_directories(out);
        // The program is copied into the episode folder because recheck() starts it with no
        // arguments and names no folder, while the tests expect the report and subtitles under
        // this folder's output.
        fs::copy_file(KV_RECHECK, ep / "recheck");
        // The shell logs its own process number and then replaces itself with exec, so the logged
        // number is the transcriber's too; the Ctrl-C test depends on that. The log is appended
        // to, so it gathers the starts of every run in a test, and "$@" passes each path on whole.
        write_file(wrapper, "#!/bin/sh\necho \"$$ $#\" >>'" + starts.string() + "'\nexec '" +
                                program("transcriber/transcriber") + "' \"$@\"\n");
        fs::permissions(wrapper, fs::perms::owner_all);
        script(RIVER_CHUNKS);
    }
    // Chunks are numbered from 1, to pair with the takes 01.wav, 02.wav and so on. Writing
    // replaces the whole script, so a test can call this again to swap the chunks SetUp put there.
    void script(const std::vector<std::string>& chunks) {
        std::string text;
        for (std::size_t k = 0; k < chunks.size(); ++k)
            text += "CHUNK " + std::to_string(k + 1) + "\n" + chunks[k] + "\n\n";
        write_file(ep / "script.txt", text);
    }
    // Two digits at least: 3 gives 03.wav and 61 gives 61.wav. The program's own messages show the
    // same chunks with three digits, as 003.
    fs::path take(int k) const { return out / fmt::format("{:02d}.wav", k); }

    // server_ must be set before this call, as it is dereferenced here. Each chunk gets two files:
    // raw_02.wav, the name an engine fault has to use, and the take 02.wav, which recheck reads
    // and the transcriber faults name.
    void record() {
        for (std::size_t k = 0; k < RIVER_CHUNKS.size(); ++k) {
            const int n = static_cast<int>(k) + 1;
            speak(*server_, RIVER_CHUNKS[k], out / fmt::format("raw_{:02d}.wav", n), take(n));
        }
    }
    // Short takes of our own that the transcriber hears as silence.
    void tones(int n) {
        for (int k = 1; k <= n; ++k)
            submend_test::write_take(take(k), {submend_test::quiet(0.3), submend_test::tone(0.5)});
    }
    // The master joined at `then`, each take written after it unless listed as made with it.
    void master(const std::vector<int>& as_old = {}) {
        // The content is not audio. Automatic mode still passes with it, since what counts here is
        // that the file exists and how old it is.
        write_file(out / "episode_final.wav", "joined");
        fs::last_write_time(out / "episode_final.wav", then);
        // The walk stops at the first number with no take, so the takes must exist already and run
        // from 1 without a gap; a later take would keep its real time. A take in as_old gets
        // exactly the master's time, which tests the boundary of "newer".
        for (int k = 1; fs::exists(take(k)); ++k)
            fs::last_write_time(take(k), std::find(as_old.begin(), as_old.end(), k) != as_old.end()
                                             ? then
                                             : then + std::chrono::seconds(1));
    }
    kv::proc::Options options(std::map<std::string, std::optional<std::string>> extra = {}) const {
        kv::proc::Options o;
        o.env_changes = {{"EPISODE_WHISPER", wrapper.string()},
                         {"EPISODE_CONFIG", (dir_.path / "no-config.json").string()},
                         {"KV_STANDIN_REGISTRY", (dir_.path / "registry").string()},
                         {"KV_TRANSCRIBER_FAULTS", std::nullopt},
                         {"KV_TOOLKIT_WITHOUT", std::nullopt},
                         {"EPISODE_LANG", std::nullopt},
                         {"EPISODE_RECHECK_MODE", std::nullopt},
                         {"EPISODE_RECHECK_RANGE", std::nullopt}};
        // Laid over the defaults last, so a test's value replaces the entry above it:
        // EPISODE_RECHECK_MODE stands as nullopt until a test passes "range".
        for (auto& [k, v] : extra) o.env_changes[k] = v;
        return o;
    }
    kv::proc::Completed recheck(std::map<std::string, std::optional<std::string>> extra = {}) {
        kv::proc::Completed r =
            kv::proc::run({(ep / "recheck").string()}, options(std::move(extra)), kv::proc::after(120));
        // Filtered here once, because some tests compare the entire output character for character
        // and the others match text from the start of a line.
        r.output = kv_test::without_sweeps(r.output);
        return r;
    }
    // The wrapper's log: the number of takes of each transcriber start.
    std::vector<int> groups() const {
        // This local list hides the fixture's output folder of the same name inside this function.
        std::vector<int> out;
        std::ifstream in(starts);
        // Reads pairs of process number and argument count: "4242 13" becomes a group of 2. A log
        // that does not exist yet yields an empty list, which the Ctrl-C test uses to wait for the
        // first start.
        for (std::string pid, count; in >> pid >> count;) out.push_back(std::stoi(count) - FIXED_ARGS);
        return out;
    }
    // The verdict has to bring its own line end, since the report line follows it directly.
    std::string closing(const std::string& verdict) const {
        return RULE + "\n" + verdict + "  Report -> " + report.string() + "\n  Proof  -> " + srt_dir.string() +
               "  (one .srt per chunk - open in any subtitle editor)\n" + RULE + "\n";
    }
    // Stays null in the tests that use tones(). As a member it keeps the engine alive until the
    // test is over.
    std::unique_ptr<Server> server_;
};

TEST_F(Recheck, AutomaticModeHearsTheTakesNewerThanTheMaster) {
    server_ = engine();
    record();
    master({1});  // take 1 exactly as old as the master: not chosen

    const auto r = recheck();
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output, BANNER + "  Whisper: " + wrapper.string() + "\n  Rechecking 2 chunk(s)  [" + AUTO +
                            "]:\n     002, 003\n  PASS  chunk 002  sim=1.0 len=1.0\n  PASS  chunk 003  sim=1.0 len=1.0\n" +
                            closing("  All 2 rechecked chunks PASS. The regenerated audio is good.\n"));
    EXPECT_EQ(kv_test::slurp(report), "RECHECK - 2 chunk(s)  (" + AUTO +
                                          ")\nPassed: 2   Needs review: 0\n\nPASS  chunk 002  sim=1.0 len=1.0\n"
                                          "PASS  chunk 003  sim=1.0 len=1.0\n");
    // Both chosen takes went to the transcriber in a single start. The missing 01.srt below
    // confirms that take 1 was not among them.
    EXPECT_EQ(groups(), (std::vector<int>{2}));
    EXPECT_FALSE(fs::exists(srt_dir / "01.srt"));
    EXPECT_TRUE(fs::exists(srt_dir / "02.srt"));
    EXPECT_FALSE(fs::exists(srt_dir / ".recheck-started"));

    // Range mode through the two variables: the master is not looked at.
    fs::remove(out / "episode_final.wav");
    // Take 1 is as old as the master was and is still heard, because a range chooses by number.
    // Without the master, automatic mode would have stopped with status 1.
    const auto ranged = recheck({{"EPISODE_RECHECK_MODE", "range"}, {"EPISODE_RECHECK_RANGE", "1-2"}});
    ASSERT_EQ(ranged.code, 0) << ranged.output;
    EXPECT_THAT(ranged.output, HasSubstr("\n  Rechecking 2 chunk(s)  [manual range 1..2]:\n     001, 002\n"
                                         "  PASS  chunk 001  sim=1.0 len=1.0\n"));
    EXPECT_THAT(kv_test::slurp(report), ::testing::StartsWith("RECHECK - 2 chunk(s)  (manual range 1..2)\n"));

    // Nothing in the range has a take: nothing is heard and the report stays.
    const std::string kept = kv_test::slurp(report);
    // The script has three chunks, so 4-17 chooses none. This ends with status 0, and the log
    // checked below still holds two starts after three runs.
    const auto none = recheck({{"EPISODE_RECHECK_MODE", "range"}, {"EPISODE_RECHECK_RANGE", "4-17"}});
    EXPECT_EQ(none.code, 0);
    EXPECT_EQ(none.output, BANNER + "  Whisper: " + wrapper.string() +
                               "\n  Nothing to recheck - no chunk is newer than the master. You're clean.\n" + RULE + "\n");
    EXPECT_EQ(kv_test::slurp(report), kept);
    EXPECT_EQ(groups(), (std::vector<int>{2, 2}));
}

TEST_F(Recheck, ADoubledSentenceIsReviewedWithTheDiagnosis) {
    // The fault is tied to the raw file, the one the engine speaks, so the doubled sentence is
    // already in the sound before the take is trimmed.
    server_ = engine({{"takes", Json::array({{{"file", "raw_02.wav"}, {"fault", "double"},
                                              {"phrase", "Nobody travels until March."}}})}});
    record();
    master();

    const auto r = recheck();
    ASSERT_EQ(r.code, 2) << r.output;
    EXPECT_THAT(r.output, HasSubstr("\n  PASS  chunk 001  sim=1.0 len=1.0\n"));
    // The figures fit a chunk of 14 words heard as 18, the four of the phrase being said twice: 18
    // / 14 = 1.286 and 2 * 14 / (14 + 18) = 0.875. Only the hundredths of the cut's length are
    // left open.
    EXPECT_THAT(r.output, ContainsRegex("\n  REVIEW  chunk 002  sim=0\\.875 len=1\\.286  DUPLICATE:'nobody travels "
                                        "until march'  EXTRA -> a CUT would fix this: 2\\.[0-9]{2}s of EXTRA speech\n"));
    EXPECT_THAT(r.output, HasSubstr("\n" + RULE + "\n  1 chunk(s) need a redo: 002\n"
                                    "  To fix ONLY those: episode verify N (or ./voicetake in this episode folder; "
                                    "either starts the speech engine itself)\n"
                                    "  (resume-safe: it re-checks all, regenerates only the weak ones).\n"
                                    "  Report -> "));
    const std::string text = kv_test::slurp(report);
    EXPECT_THAT(text, ::testing::StartsWith("RECHECK - 3 chunk(s)  (" + AUTO + ")\nPassed: 2   Needs review: 1\n\n"));
    // A reviewed row carries three more lines: diff, src and heard. The chunk's text goes into the
    // pattern unescaped, so its full stops match any character, and a chunk with brackets or a
    // plus sign would need escaping first.
    EXPECT_THAT(text, ContainsRegex("\nREVIEW  chunk 002  sim=0\\.875 len=1\\.286  DUPLICATE:'nobody travels until "
                                    "march'  EXTRA -> a CUT would fix this: [^\n]*\n"
                                    "    diff : \\[added 'nobody travels until march'\\]\n"
                                    "    src  : " +
                                        RIVER_CHUNKS[1] + "\n    heard: Winter comes early to the hills\\. [^\n]*March\\. "
                                                    "Nobody travels until March\\.\nPASS  chunk 003"));

    // Without the diagnosis the older word rule judges alone.
    const auto older = recheck({{"KV_TOOLKIT_WITHOUT", "submend"}});
    ASSERT_EQ(older.code, 2) << older.output;
    // The line end straight after the phrase matters: it shows that nothing of the diagnosis
    // follows, while the similarity, the length and the status stay the same.
    EXPECT_THAT(older.output, HasSubstr("\n  REVIEW  chunk 002  sim=0.875 len=1.286  DUPLICATE:'nobody travels until "
                                        "march'\n"));
    EXPECT_THAT(older.output, Not(HasSubstr("CUT would fix")));
}

TEST_F(Recheck, ACrashingTranscriberLeavesEveryTakeUnheard) {
    server_ = engine();
    record();
    master();
    ASSERT_EQ(recheck().code, 0);  // an earlier run left matching subtitles
    // Kept for the comparison below. These old subtitles match the script, so a program that read
    // them after the crash would report PASS for takes nobody heard this time.
    const std::string old_srt = kv_test::slurp(srt_dir / "02.srt");

    write_file(transcriber_faults, R"({"crash": true})");
    const auto r = recheck({{"KV_TRANSCRIBER_FAULTS", transcriber_faults.string()}});
    ASSERT_EQ(r.code, 2) << r.output;
    EXPECT_THAT(r.output, HasSubstr("\n     001, 002, 003\n  the transcriber ended with status 3; 3 take(s) were not heard\n"
                                    "  REVIEW  chunk 001  sim=0.0 len=0.0  NOT HEARD: the transcriber wrote no subtitle "
                                    "file for this take\n"));
    EXPECT_THAT(r.output, Not(HasSubstr("PASS  chunk")));
    EXPECT_THAT(r.output, HasSubstr("\n  3 chunk(s) need a redo: 001, 002, 003\n"));
    EXPECT_THAT(kv_test::slurp(report),
                HasSubstr("\nREVIEW  chunk 002  sim=0.0 len=0.0  NOT HEARD: the transcriber wrote no subtitle file for "
                          "this take\n    diff : [dropped 'winter comes early"));
    // The old subtitles are left as they were; they are passed over, not deleted.
    EXPECT_EQ(kv_test::slurp(srt_dir / "02.srt"), old_srt);

    // One take left without subtitles by a transcriber that otherwise succeeds.
    write_file(transcriber_faults, R"({"wavs": [{"file": "03.wav", "fault": "missing"}]})");
    // With the earlier file gone too, take 3 has no subtitles at all. The transcriber ends with
    // status 0, so the program must notice the gap from the files and not from the status.
    fs::remove(srt_dir / "03.srt");
    const auto one = recheck({{"KV_TRANSCRIBER_FAULTS", transcriber_faults.string()}});
    ASSERT_EQ(one.code, 2) << one.output;
    EXPECT_THAT(one.output, HasSubstr("\n  the transcriber ended with status 0; 1 take(s) were not heard\n"
                                      "  PASS  chunk 001  sim=1.0 len=1.0\n  PASS  chunk 002  sim=1.0 len=1.0\n"
                                      "  REVIEW  chunk 003  sim=0.0 len=0.0  NOT HEARD"));
}

TEST_F(Recheck, ATakeTheTranscriberCannotReadLeavesOnlyThatTakeUnheard) {
    server_ = engine();
    record();
    master();
    write_file(transcriber_faults, R"({"wavs": [{"file": "02.wav", "fault": "refuse"}]})");
    const auto r = recheck({{"KV_TRANSCRIBER_FAULTS", transcriber_faults.string()}});
    // A chunk to redo: the status says so.
    ASSERT_EQ(r.code, 2) << r.output;
    // The transcriber's failing status does not spoil the whole group: takes 1 and 3 still pass,
    // and the one refused take alone is marked.
    EXPECT_THAT(
        r.output,
        HasSubstr("\n  the transcriber ended with status 1; 1 take(s) were not heard\n"
                  "  PASS  chunk 001  sim=1.0 len=1.0\n"
                  "  REVIEW  chunk 002  sim=0.0 len=0.0  NOT HEARD: the transcriber wrote no subtitle "
                  "file for this take\n  PASS  chunk 003  sim=1.0 len=1.0\n"));
    // The group, then each take it did not reach alone.
    EXPECT_EQ(groups(), (std::vector<int>{3, 1, 1}));
}

TEST_F(Recheck, SixtyOneTakesTwoTranscriberRuns) {
    // SetUp's script has three chunks, so it is replaced by one with 61. They may all read the
    // same, as tones are heard as silence whatever the text.
    script(std::vector<std::string>(61, "Herons wait at the edge."));
    tones(61);
    const auto r = recheck({{"EPISODE_RECHECK_MODE", "range"}, {"EPISODE_RECHECK_RANGE", "1-61"}});
    ASSERT_EQ(r.code, 2) << r.output;
    EXPECT_THAT(r.output, HasSubstr("\n  Rechecking 61 chunk(s)  [manual range 1..61]:\n     001, 002, 003, "));
    EXPECT_THAT(r.output, HasSubstr(", 060, 061\n"));
    EXPECT_THAT(r.output, HasSubstr("\n  REVIEW  chunk 061  sim=0.0 len=0.0"));
    // One start takes 60 takes at most, so the 61st goes into a second. The REVIEW line for chunk
    // 061 above shows that the second group's results are reported as well.
    EXPECT_EQ(groups(), (std::vector<int>{60, 1}));
}

TEST_F(Recheck, StopsBeforeAnythingIsHeard) {
    tones(3);
    struct Case {
        std::map<std::string, std::optional<std::string>> env;
        bool remove_script;
        std::string tail;
    };
    const std::string no_master =
        "episode_final.wav not found. Set EPISODE_RECHECK_MODE=range and EPISODE_RECHECK_RANGE=FIRST-LAST, then "
        "re-run.\n";
    // Each case ends with status 1 and its own last words. "Range" with a capital is not the word
    // "range", so that case falls back to automatic mode and stops for want of a master, the same
    // as with no variable at all.
    const Case cases[] = {
        {{}, false, no_master},
        {{{"EPISODE_RECHECK_MODE", "Range"}}, false, no_master},
        {{{"EPISODE_RECHECK_MODE", "range"}, {"EPISODE_RECHECK_RANGE", "2..3"}},
         false,
         "ERROR: EPISODE_RECHECK_RANGE is '2..3', not FIRST-LAST (two whole numbers such as 4-9)\n"},
        {{}, true, "ERROR: script not found: " + (ep / "script.txt").string() + "\n"},
        {{{"EPISODE_WHISPER", (dir_.path / "nowhere").string()}},
         false,
         "ERROR: could not find faster-whisper-xxl, so nothing can be checked.\n  why : it is not at " +
             (dir_.path / "nowhere").string() +
             " and not on PATH.\n  next: set transcribe.exe in config.json to your faster-whisper-xxl and run  "
             "episode build N\n        so the path is stamped in, or set EPISODE_WHISPER to it.\n"},
    };
    const std::string script_text = kv_test::slurp(ep / "script.txt");
    for (const auto& c : cases) {
        if (c.remove_script) fs::remove(ep / "script.txt");
        const auto r = recheck(c.env);
        EXPECT_EQ(r.code, 1) << r.output;
        EXPECT_THAT(r.output, ::testing::EndsWith("\n" + c.tail)) << r.output;
        EXPECT_THAT(r.output, ::testing::StartsWith(BANNER));
        // Put back after every case, because one of them removes the script and the next would
        // otherwise stop for the wrong reason.
        write_file(ep / "script.txt", script_text);
    }
    // Checked once for all the cases: nothing in the loop deletes the log or the report, so a
    // single start or a single written report would still show here.
    EXPECT_FALSE(fs::exists(starts));
    EXPECT_FALSE(fs::exists(report));
}

TEST_F(Recheck, ATranscriberThatCannotStartOrAReportThatCannotBeWrittenStops) {
    tones(1);
    master();
    // This file exists, unlike the path "nowhere" in the test above, so the program finds it and
    // fails at the start itself. The chunk list is therefore printed before the error.
    write_file(dir_.path / "not-a-program", "plain text");
    const auto r = recheck({{"EPISODE_WHISPER", (dir_.path / "not-a-program").string()}});
    EXPECT_EQ(r.code, 1);
    EXPECT_THAT(r.output, HasSubstr("\n     001\nERROR: the transcriber could not be started: "));
    EXPECT_THAT(r.output, ContainsRegex("\n  why : recheck found [^\n]*not-a-program but could not run it\\.\n"
                                        "  next: check that the file is the transcriber"));
    EXPECT_FALSE(fs::exists(report));

    // A folder with something in it stands where the report should go: a file cannot be written
    // over it, and a plain remove or rename cannot clear it away.
    fs::create_directories(report / "in-the-way");
    const auto blocked = recheck();
    EXPECT_EQ(blocked.code, 1);
    // The results are on the screen before the report fails, so they are not lost. The status is 1
    // for the failure, not the 2 that a chunk to redo would give.
    EXPECT_THAT(blocked.output, HasSubstr("\n  REVIEW  chunk 001  sim=0.0 len=0.0"));
    EXPECT_THAT(blocked.output, HasSubstr("\nERROR: the report could not be written: "));
    EXPECT_THAT(blocked.output, HasSubstr("\n  next: make the output folder writable"));
    EXPECT_THAT(blocked.output, Not(HasSubstr("Report -> ")));
    EXPECT_TRUE(fs::is_directory(report / "in-the-way"));
}

TEST_F(Recheck, CtrlCEndsTheWaitAndTheTranscriber) {
    tones(2);
    master();
    write_file(transcriber_faults, R"({"hang": true})");
    // Started by hand, since recheck() returns only when the program has ended, and this one has
    // to be interrupted while the transcriber hangs.
    auto o = options({{"KV_TRANSCRIBER_FAULTS", transcriber_faults.string()}});
    o.output = kv::proc::Output::Null;
    o.interruptible = false;
    auto child = kv::proc::Child::start({(ep / "recheck").string()}, o);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (groups().empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(groups().size(), 1u);
    std::ifstream in(starts);
    pid_t transcriber = 0;
    in >> transcriber;
    // The wrapper writes its log line before the exec, so the pause gives the transcriber time to
    // take the shell's place and begin to hang.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    child.send_signal(SIGINT);
    // 130 is 128 plus 2, the number of SIGINT, the usual status of a program ended by Ctrl-C.
    EXPECT_EQ(child.wait_for(kv::proc::after(kv_test::WAIT_CEILING)), std::optional<int>(130));
    bool gone = false;
    for (int k = 0; k < 250 && !gone; ++k) {
        // Signal 0 sends nothing and only asks whether the process exists. An ended process still
        // answers until it is reaped, so the question is repeated for up to 250 * 20 ms = 5 s.
        gone = ::kill(transcriber, 0) != 0;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(gone);
    EXPECT_FALSE(fs::exists(srt_dir / ".recheck-started"));
    EXPECT_FALSE(fs::exists(report));
}

}  // namespace
