// loudtune as the render step runs it: the built program installed in a temporary episode folder, on
// narrations espeak-ng spoke, with the real ffmpeg doing the work through a small wrapper that logs every
// call and, where a plan says so, misbehaves after it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "common/fs.h"
#include "common/proc.h"
#include "common/text.h"
#include "common/wav.h"
#include "common/wavcheck.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "toolkit/common/settings.h"
#include "toolkit/loudtune/narration.h"

namespace {

namespace fs = std::filesystem;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Each test gets a fresh episode folder with its own copy of the program and the narration, so
// tests may damage files freely. Only the spoken narrations are shared. Runs go through the
// wrapper, which reads the plan and appends to the log; tests set the first with plan() and read
// the second with calls().
class Loudtune : public ::testing::Test {
  protected:
    // Null until SetUpTestSuite fills it, so narration() may only be called from then on. Tests
    // copy from this folder and never write into it.
    static inline std::unique_ptr<kv_test::TempDir> narrations;
    static fs::path narration(const char* name) { return narrations->path / name; }
    static void SetUpTestSuite() {
        narrations = std::make_unique<kv_test::TempDir>("kv-loudtune-narrations");
        loudtune_test::make_narration(narration("short.wav"), 4);
        // The long passage is for the loudness test; the other tests use the 4 second one to keep
        // their many runs short.
        loudtune_test::make_narration(narration("long.wav"), 60);
    }
    // Lets go of the shared folder when the suite ends instead of leaving it to the destruction of
    // statics at program exit.
    static void TearDownTestSuite() { narrations.reset(); }

    // Must stay the first of these members: the paths below are built from it in order of
    // declaration.
    kv_test::TempDir dir{"kv-loudtune"};
    fs::path ep = dir.path / "Episode3";
    fs::path out = ep / "output";
    fs::path src = out / "episode_final.wav";
    fs::path master = out / "episode_final_master.wav";
    fs::path tmp = out / "_master_denoised.wav";
    fs::path log = dir.path / "ffmpeg.log";
    fs::path plan_file = dir.path / "plan.jsonl";
    // Used as PATH where ffmpeg must not be found by name; nothing is ever put in it.
    fs::path empty_path = dir.path / "empty-path";

    void SetUp() override {
        fs::create_directories(out);
        fs::create_directories(empty_path);
        // The program is copied into the episode folder, and the expected paths of narration and
        // master all lie below that folder.
        fs::copy_file(KV_LOUDTUNE, ep / "loudtune");
        fs::copy_file(narration("short.wav"), src);
    }
    // Builds an environment that the machine's own settings cannot reach: HOME is the temporary
    // folder and EPISODE_CONFIG names a file that no test creates. A value of nullopt takes the
    // variable out instead of setting it to an empty text.
    kv::proc::Options options(std::map<std::string, std::optional<std::string>> extra = {}) const {
        kv::proc::Options o;
        o.env_changes = {{"EPISODE_FFMPEG", KV_FAKE_FFMPEG},
                         {"KV_REAL_FFMPEG", kv::proc::which("ffmpeg")->string()},
                         {"KV_FAKE_FFMPEG_LOG", log.string()},
                         {"KV_FAKE_FFMPEG_PLAN", plan_file.string()},
                         {"EPISODE_CONFIG", (dir.path / "no-config.json").string()},
                         {"HOME", dir.path.string()},
                         {"KV_TOOLKIT_WITHOUT", std::nullopt}};
        // Applied after the defaults, so a test's value wins over the one set above for the same
        // name.
        for (auto& [k, v] : extra) o.env_changes[k] = v;
        o.cwd = dir.path;  // the working folder plays no part
        return o;
    }
    kv_test::Ran run(std::map<std::string, std::optional<std::string>> extra = {}) {
        return kv_test::run_program({(ep / "loudtune").string()}, options(std::move(extra)), 240);
    }
    // Writes one JSON object a line and replaces the earlier plan as a whole. An empty list
    // therefore leaves no misbehaviour planned, and a plan stays in force for later runs until the
    // next one is written.
    void plan(const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& l : lines) text += l + "\n";
        kv_test::spit(plan_file, text);
    }
    // The calls ffmpeg saw since the last look: "<stage> <attempt>" each.
    std::vector<std::string> calls() {
        std::vector<std::string> got;
        for (const auto& line : kv::text::split(kv_test::slurp(log), "\n")) {
            const auto words = kv::text::split(line);
            // Splitting at newlines leaves an empty piece after the last one; the word count
            // passes over it. Only stage and attempt are kept, as the rest of a log line varies.
            if (words.size() >= 2) got.push_back(words[0] + " " + words[1]);
        }
        // Reading uses up the log, so the next look sees only newer calls. A test that needs the
        // full lines must read the log before it calls this. A log that does not exist is no error
        // here.
        fs::remove(log);
        return got;
    }
    // The whole standard output of a run without trouble. Tests compare it exactly, so any
    // additional line from the program makes them fail.
    std::string done() const {
        return "Denoising (stage 1 of 3) ...\nMeasuring loudness (stage 2 of 3) ...\n"
               "Rendering the master (stage 3 of 3) ...\n\nDONE ->  " +
               master.string() + "\nThe video step now uses this mastered audio automatically.\n";
    }
    // Moves the time back from the file's own present time, not from now, so ageing the same file
    // twice adds up.
    static void age(const fs::path& p, int seconds) {
        fs::last_write_time(p, fs::last_write_time(p) - std::chrono::seconds(seconds));
    }
    // Writes a whole file of constant, non-zero samples and returns its path, so that a call can
    // be nested in another.
    static fs::path wav(const fs::path& p, double seconds, int rate = 48000, int channels = 2) {
        kv::wav::Audio a;
        a.rate = rate;
        a.channels = channels;
        // The frame count is cut to an integer before it is multiplied by the channels, so no
        // frame is left half filled: 1.5 s at 48000 gives 72000 frames and 144000 stereo samples.
        a.samples.assign(static_cast<std::size_t>(seconds * rate) * channels, 300);
        EXPECT_TRUE(kv::wav::write(p, a));
        return p;
    }
    static std::string ffprobe(const fs::path& p) {
        return kv::proc::run({"ffprobe", "-v", "error", "-show_entries",
                              "stream=codec_name,sample_rate,channels", "-of", "default=nw=1", p.string()})
            .output;
    }
    // The calls of a run in which each stage succeeds at its first attempt.
    const std::vector<std::string> FULL{"denoise 1", "measure 1", "render 1"};
};

// Takes the last occurrence of the key, because ebur128 prints running values before its closing
// summary. stod skips the blanks after the key and stops at the unit, so "I:   -18.1 LUFS" gives
// -18.1. A missing key gives NAN, which fails both the near and the less-or-equal check.
double summary_value(const std::string& text, const std::string& key) {
    const auto at = text.rfind(key);
    return at == std::string::npos ? NAN : std::stod(text.substr(at + key.size()));
}

TEST_F(Loudtune, MastersASpokenNarrationToItsTargetOnceThenSkips) {
    // copy_file throws when its target exists, so the short narration has to go first.
    fs::remove(src);
    fs::copy_file(narration("long.wav"), src);
    const auto first = run();
    EXPECT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(first.out, done());
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(calls(), FULL);
    EXPECT_FALSE(fs::exists(tmp));

    EXPECT_EQ(ffprobe(master), "codec_name=pcm_s16le\nsample_rate=48000\nchannels=2\n");
    // Compared in seconds, not frames, because the narration has 22050 frames a second and the
    // master 48000.
    EXPECT_NEAR(*kv::wavcheck::_wav_seconds(master).seconds, *kv::wavcheck::_wav_seconds(src).seconds, 0.05);
    // This measurement calls ffmpeg directly and not through the wrapper, so it adds nothing to
    // the log that the later calls() check expects to be empty.
    const std::string analysis = kv::proc::run({"ffmpeg", "-hide_banner", "-nostats", "-i", master.string(),
                                                "-af", "ebur128=peak=true", "-f", "null", "-"})
                                     .output;
    EXPECT_NEAR(summary_value(analysis, "I:"), -18.0, 0.5) << analysis;
    // The filter aims at a true peak of -2.0; half a decibel above that is allowed, as it is for
    // the loudness on either side of -18.0.
    EXPECT_LE(summary_value(analysis, "Peak:"), -1.5) << analysis;

    const auto second = run();
    EXPECT_EQ(second.code, 0);
    EXPECT_EQ(second.out, "Already mastered (episode_final_master.wav is up to date). Skipping.\n");
    // The skip is proved by the empty log and not only by the printed line.
    EXPECT_TRUE(calls().empty());
}

TEST_F(Loudtune, AMasterIsCurrentWhenNotOlderWholeAndOfTheNarrationsLength) {
    ASSERT_EQ(run().code, 0);
    // Discards the log of the first run; otherwise its three calls would be counted against the
    // skip below.
    calls();
    const std::string skip = "Already mastered (episode_final_master.wav is up to date). Skipping.\n";
    const std::string again =
        "episode_final_master.wav is newer than the narration but not a whole file - mastering again.\n";

    // The narration's own modification time counts as current.
    fs::last_write_time(master, fs::last_write_time(src));
    EXPECT_EQ(run().out, skip);
    EXPECT_TRUE(calls().empty());

    // Cut short, or whole but of another length: mastered again, with the line.
    fs::resize_file(master, fs::file_size(master) / 2);
    // The halved file has just been modified, so it is newer than the narration and only the check
    // for wholeness can reject it.
    auto r = run();
    EXPECT_EQ(r.out, again + done());
    EXPECT_EQ(calls(), FULL);
    // This file is whole and new, but lasts 10 s against a narration of 4 s, so the length alone
    // makes it stale.
    wav(master, 10);
    r = run();
    EXPECT_EQ(r.out, again + done());
    EXPECT_EQ(calls(), FULL);

    // Older than the narration: mastered again without a line.
    age(master, 100);
    // The master from the run before is whole and of the right length, so its age is the only
    // reason left to master again.
    r = run();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, done());
    EXPECT_EQ(calls(), FULL);

    // A narration of no frames, or one whose header cannot be read, expects no length: any whole master
    // that is not older is current.
    wav(master, 1.5);
    for (const std::string narration : {"empty", "unreadable"}) {
        if (narration == "empty")
            wav(src, 0, 22050, 1);
        else
            kv_test::spit(src, "joined");
        // The narration was rewritten after the master, which made the master the older one. Equal
        // times bring it back to current, so the skip depends only on the length check being left
        // out.
        fs::last_write_time(master, fs::last_write_time(src));
        EXPECT_EQ(run().out, skip) << narration;
        EXPECT_TRUE(calls().empty());
    }
}

// Runs the program against planned failures and compares its full output, the calls made and the
// files left behind. A stage counts as done when its product is usable, whatever the exit status,
// and is otherwise tried up to three times.
TEST_F(Loudtune, JudgesEveryRunByWhatItMade) {
    const std::string denoise = "Denoising (stage 1 of 3) ...\n";
    const std::string measure = "Measuring loudness (stage 2 of 3) ...\n";
    const std::string render = "Rendering the master (stage 3 of 3) ...\n";
    const std::string single = "  (measurement unavailable - using single-pass normalization)\n";
    const std::string finish =
        "\nDONE ->  " + master.string() + "\nThe video step now uses this mastered audio automatically.\n";
    // Builds a plan line under which the given attempt leaves no product and ends with the given
    // code. Code 0 matters too: a clean exit without a product is still a failure.
    auto nothing = [](const std::string& stage, int attempt, int code) {
        return "{\"stage\": \"" + stage + "\", \"attempt\": " + std::to_string(attempt) +
               ", \"then\": \"nothing\", \"code\": " + std::to_string(code) + "}";
    };
    // Builds the expected lines for one failed attempt. Attempt 1 announces "(2 of 3)" and attempt
    // 2 "(3 of 3)"; attempt 3 announces nothing, as no further try follows.
    auto failed = [](const std::string& label, const std::string& stage, int attempt,
                     const std::string& why) {
        const std::string again =
            attempt < 3 ? " - trying again (" + std::to_string(attempt + 1) + " of 3)" : "";
        return "  ffmpeg " + label + ": " + why + again + "\n    fake ffmpeg: " + stage + " attempt " +
               std::to_string(attempt) + " made nothing\n";
    };
    const std::string unusable = "finished, but what it made is not usable";
    const struct Case {
        const char* name;
        std::vector<std::string> plan;
        int code;
        std::string out;
        std::vector<std::string> calls;
        // Whether the render used the measured values. It is checked only in rows with code 0, so
        // its value in the failing rows has no effect.
        bool two_pass;
    } cases[] = {
        {"denoise exits 3 after a complete file",
         {R"({"stage": "denoise", "attempt": 1, "then": "exit", "code": 3})"},
         0,
         denoise +
             "  ffmpeg died on its way out of denoising (exit code 3); what it made is complete - carrying "
             "on.\n" +
             measure + render + finish,
         FULL,
         true},
        {"denoise killed by SIGSEGV after writing",
         {R"({"stage": "denoise", "attempt": 1, "then": "segv"})"},
         0,
         denoise +
             "  ffmpeg died on its way out of denoising (killed by signal 11 (Segmentation fault)); what it "
             "made "
             "is complete - carrying on.\n" +
             measure + render + finish,
         FULL,
         true},
        {"denoise fails three times",
         {nothing("denoise", 1, 0), nothing("denoise", 2, 1), nothing("denoise", 3, 4)},
         1,
         denoise + failed("denoising", "denoise", 1, unusable) +
             failed("denoising", "denoise", 2, "exit code 1") +
             failed("denoising", "denoise", 3, "exit code 4") +
             "ffmpeg could not denoise the narration in 3 tries - the lines above say how it stopped.\n",
         {"denoise 1", "denoise 2", "denoise 3"},
         false},
        {"render fails three times",
         {nothing("render", 1, 1), nothing("render", 2, 1), nothing("render", 3, 1)},
         1,
         denoise + measure + render + failed("rendering the master", "render", 1, "exit code 1") +
             failed("rendering the master", "render", 2, "exit code 1") +
             failed("rendering the master", "render", 3, "exit code 1") +
             "ffmpeg could not render a whole master in 3 tries - the lines above say how it stopped.\n",
         {"denoise 1", "measure 1", "render 1", "render 2", "render 3"},
         true},
        {"no report three times",
         {R"({"stage": "measure", "attempt": 1, "then": "noreport"})",
          R"({"stage": "measure", "attempt": 2, "then": "noreport", "code": 1})",
          R"({"stage": "measure", "attempt": 3, "then": "noreport"})"},
         0,
         denoise + measure + "  ffmpeg measuring the loudness: " + unusable +
             " - trying again (2 of 3)\n    fake ffmpeg: no report here\n"
             "  ffmpeg measuring the loudness: exit code 1 - trying again (3 of 3)\n    fake ffmpeg: no "
             "report "
             "here\n"
             "  ffmpeg measuring the loudness: " +
             unusable + "\n    fake ffmpeg: no report here\n" + render + single + finish,
         {"denoise 1", "measure 1", "measure 2", "measure 3", "render 1"},
         false},
        {"a report that is not JSON",
         {R"({"stage": "measure", "attempt": 1, "then": "badreport"})"},
         0,
         denoise + measure + render + single + finish,
         FULL,
         false},
        {"a report without input_thresh",
         {R"({"stage": "measure", "attempt": 1, "then": "nothresh"})"},
         0,
         denoise + measure + render + single + finish,
         FULL,
         false},
        {"a report, then a non-zero exit",
         {R"({"stage": "measure", "attempt": 1, "then": "exit", "code": 5})"},
         0,
         denoise + measure +
             "  ffmpeg died on its way out of measuring the loudness (exit code 5); what it made is complete "
             "- "
             "carrying on.\n" +
             render + finish,
         FULL,
         true},
    };
    // The rows share one episode folder, so each begins by putting the master, its age and the
    // plan into a known state.
    for (const Case& c : cases) {
        // An earlier master of another length, older than the narration: mastered again.
        const std::string old_master = kv_test::slurp(wav(master, 1));
        // Without this the file just written would be newer than the narration, and its wrong
        // length would add the "mastering again" line to the output.
        age(master, 100);
        plan(c.plan);
        const auto r = run();
        EXPECT_EQ(r.code, c.code) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        // Read before calls() removes the log; the filter text is needed further down.
        const std::string rendered = kv_test::slurp(log);
        EXPECT_EQ(calls(), c.calls) << c.name;
        // The denoised file is only a step between stages and must be gone after success and
        // failure alike.
        EXPECT_FALSE(fs::exists(tmp)) << c.name;
        if (c.code == 0) {
            EXPECT_TRUE(kv::wavcheck::wav_is_whole(master, *kv::wavcheck::_wav_seconds(src).seconds))
                << c.name;
            // The log lines hold ffmpeg's arguments, so this text is present exactly when the
            // render was given the measured filter.
            EXPECT_EQ(rendered.find("measured_I=") != std::string::npos, c.two_pass) << c.name;
        } else if (c.calls.back() == "denoise 3") {
            // When denoising fails the earlier master must survive byte for byte.
            EXPECT_EQ(kv_test::slurp(master), old_master) << c.name;  // untouched
        } else {
            // After three failed renders there is no master at all, neither the earlier one nor a
            // partial one that a later step could pick up.
            EXPECT_FALSE(fs::exists(master)) << c.name;
        }
    }

    // A product cut short is not used, whatever the status said.
    plan({R"({"stage": "denoise", "attempt": 1, "then": "truncate"})"});
    // The last row above ended with a good, fresh master. Unless it is aged, this run would skip
    // and the plan would never come into play.
    age(master, 100);
    const auto r = run();
    EXPECT_EQ(r.code, 0);
    // Only the start and the end are fixed; any lines quoted from ffmpeg's own output between them
    // are left open.
    EXPECT_THAT(r.out,
                StartsWith(denoise + "  ffmpeg denoising: " + unusable + " - trying again (2 of 3)\n"));
    EXPECT_THAT(r.out, EndsWith(finish));
    // The plan names attempt 1 only, so the second denoising succeeds and the later stages run
    // once each.
    EXPECT_EQ(calls(), (std::vector<std::string>{"denoise 1", "denoise 2", "measure 1", "render 1"}));

    // A silent narration measures as minus infinity, which the measured pass refuses: the single pass.
    plan({});
    kv::wav::Audio quiet;
    quiet.rate = 22050;
    quiet.channels = 1;
    // 3 * 22050 = 66150 zero samples, which is 3 s of mono silence and the length expected of the
    // master below.
    quiet.samples.assign(3 * 22050, 0);
    ASSERT_TRUE(kv::wav::write(src, quiet));
    age(master, 100);
    const auto silent = run();
    EXPECT_EQ(silent.code, 0);
    // The report itself can be read, so measuring is not repeated; its values are refused and the
    // run still ends well.
    EXPECT_EQ(silent.out, denoise + measure + render + single + finish);
    EXPECT_TRUE(kv::wavcheck::wav_is_whole(master, 3.0));
}

TEST_F(Loudtune, StopsBeforeAnythingWithoutFfmpegOrNarration) {
    // Takes away both ways of finding ffmpeg at once: the variable is unset and PATH leads to an
    // empty folder.
    const std::map<std::string, std::optional<std::string>> nowhere{{"EPISODE_FFMPEG", std::nullopt},
                                                                    {"PATH", empty_path.string()}};
    // Nothing names ffmpeg: the settings lookup's lines come first, even before the missing narration's.
    fs::remove(src);
    auto r = run(nowhere);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    // The expected text comes from the same function the settings lookup offers, so the wording is
    // not repeated here.
    EXPECT_EQ(r.err, toolkit::settings::missing_text(ep, "EPISODE_FFMPEG", "ffmpeg"));

    // The narration missing: its one line, nothing touched.
    wav(master, 1);
    r = run();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "Missing " + src.string() + " - generate the audio first.\n");
    // The exact listing also shows that no denoised file was begun.
    EXPECT_EQ(kv::fs::list_dir(out), std::vector<std::string>{"episode_final_master.wav"});
    EXPECT_TRUE(calls().empty());

    // A stamped path is taken unless the stamped values are switched off.
    fs::copy_file(narration("short.wav"), src);
    // With no master present the run further down has to do all three stages and cannot skip.
    fs::remove(master);
    // The stamped value names the wrapper, so a run that takes it leaves its calls in the log.
    kv_test::spit(ep / "episode_vars.json",
                  std::string(R"({"STAMP": {"EPISODE_FFMPEG": ")") + KV_FAKE_FFMPEG + "\"}}");
    auto without = nowhere;
    without["KV_TOOLKIT_WITHOUT"] = "stampvars";
    r = run(without);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, toolkit::settings::missing_text(ep, "EPISODE_FFMPEG", "ffmpeg"));
    // The same folder and environment without the switch, so the stamped path is the only thing
    // that can name ffmpeg. PATH is still empty, and the wrapper finds the real ffmpeg through
    // KV_REAL_FFMPEG.
    r = run(nowhere);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(calls(), FULL);

    // ffmpeg named but not there: the start stop, the denoised file removed.
    fs::remove(ep / "episode_vars.json");
    // The run before left a current master; it is aged so that this one gets as far as starting
    // ffmpeg.
    age(master, 100);
    // The variable is set, so the lookup passes and the failure comes only when the program is
    // started.
    r = run({{"EPISODE_FFMPEG", (dir.path / "no-ffmpeg").string()}, {"PATH", empty_path.string()}});
    EXPECT_EQ(r.code, 1);
    // The stage line is printed before the start is tried. No "trying again" follows: a program
    // that cannot be started is not tried three times.
    EXPECT_EQ(r.out, "Denoising (stage 1 of 3) ...\n");
    EXPECT_EQ(r.err, "ERROR: ffmpeg could not be started, so the narration cannot be mastered.\n  why : " +
                         (dir.path / "no-ffmpeg").string() +
                         ": No such file or directory\n  next: install ffmpeg, or point EPISODE_FFMPEG (or "
                         "tools.ffmpeg in config.json) at it, then run loudtune again.\n");
    EXPECT_FALSE(fs::exists(tmp));
    // The stop comes before rendering, so the earlier master stays.
    EXPECT_TRUE(fs::exists(master));
}

// Each signal must end the program with 128 plus its number: 128 + 15 = 143 for SIGTERM, 128 + 2 =
// 130 for SIGINT and 128 + 1 = 129 for SIGHUP. The test also checks that the ffmpeg process does
// not outlive it.
TEST_F(Loudtune, AStopFromOutsideEndsFfmpegAndRemovesTheDenoisedFile) {
    const struct {
        int signal;
        int code;
    } rows[] = {{SIGTERM, 143}, {SIGINT, 130}, {SIGHUP, 129}};
    for (const auto& row : rows) {
        plan({R"({"stage": "denoise", "attempt": 1, "then": "hang"})"});
        const fs::path hanging = log.string() + ".hanging";
        // The marker of the row before would end the wait at once and hand over an old process
        // number.
        fs::remove(hanging);
        kv::proc::Options o = options();
        o.output = kv::proc::Output::Null;
        kv::proc::Child child = kv::proc::Child::start({(ep / "loudtune").string()}, o);
        // Waits for the marker, not for a fixed time, so the signal arrives while ffmpeg is really
        // running. The limit uses the steady clock, which a change of the system time does not
        // move.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!fs::exists(hanging) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Asserted because stoi would throw on the empty text of a missing marker.
        ASSERT_TRUE(fs::exists(hanging));
        const pid_t ffmpeg = std::stoi(kv_test::slurp(hanging));
        // The file must exist before the signal; otherwise its absence afterwards would prove
        // nothing.
        ASSERT_TRUE(fs::exists(tmp));
        child.send_signal(row.signal);
        EXPECT_EQ(child.wait(), row.code);
        EXPECT_FALSE(fs::exists(tmp));
        // The wrapper's group is ended with the program (its parent gone, init collects it).
        bool gone = false;
        // Up to 250 looks 20 ms apart, about 5 s, since the process may take a moment to disappear
        // after the program has ended.
        for (int i = 0; i < 250 && !gone; ++i) {
            const auto stat = kv_test::slurp("/proc/" + std::to_string(ffmpeg) + "/stat");
            // The process name stands in brackets and may itself hold blanks or brackets, so the
            // search is for the last one. In "123 (ffmpeg) Z 1" the state is two characters after
            // it. No bracket means the entry is gone, and Z means it has ended but is not yet
            // collected.
            const auto paren = stat.rfind(')');
            gone = paren == std::string::npos || stat.substr(paren + 2, 1) == "Z";
            if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(gone) << row.signal;
        // Drops this row's log so that the next row starts without one.
        calls();
    }
}

}  // namespace
