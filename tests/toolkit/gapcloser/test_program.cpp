// gapcloser as a buyer runs it after the QA gate named it: the built program installed in a temporary
// episode folder of tone takes with planted pauses, the real ffmpeg doing the repairs behind a wrapper that
// logs its calls (and, where a test says so, fails every repair).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/printf.h>

#include <map>

#include "common/proc.h"
#include "common/text.h"
#include "common/wav.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/tone_takes.h"
#include "support/wav_bytes.h"
#include "toolkit/common/silence.h"

namespace {

namespace fs = std::filesystem;
namespace tones = kv_test::tones;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string RULE(64, '=');

// Each test gets its own episode folder. The path members are built from one another, so their
// declaration order matters: dir, then ep, out and backup. A path moved above the one it derives
// from would be built from an unconstructed object.
class GapcloserProgram : public ::testing::Test {
  protected:
    kv_test::TempDir dir{"kv-gapcloser"};
    fs::path ep = dir.path / "Episode4";
    fs::path out = ep / "output";
    fs::path backup = out / "_pre_deadair";
    // Written by the ffmpeg wrapper, so its absence after a run shows that ffmpeg was not called.
    fs::path log = dir.path / "ffmpeg.log";
    // Stands in for PATH when a test needs a lookup that finds no ffmpeg.
    fs::path empty_path = dir.path / "empty-path";

    void SetUp() override {
        fs::create_directories(out);
        fs::create_directories(empty_path);
        // The program is copied into the episode because it works on the output folder beside
        // itself; the runs start from another directory.
        fs::copy_file(KV_GAPCLOSER, ep / "gapcloser");
    }
    // A take of `before` s of tone, a pause of `pause` s, 1 s of tone and a 0.3 s pad.
    void take(const std::string& name, double pause, double before = 1.0, int rate = 22050, int channels = 1) {
        // The file lasts before + pause + 1.3 s, so a 1.5 s pause after the default 1 s of tone
        // gives 3.8 s. The closing 0.3 s is too short to be reported as a hole.
        tones::write(out / name, tones::take({tones::tone(before, rate), tones::hush(pause, rate),
                                              tones::tone(1.0, rate), tones::hush(0.3, rate)},
                                             rate, channels));
    }
    kv::proc::Options options(bool fail = false) const {
        kv::proc::Options o;
        // An entry of nullopt removes the variable, so settings from the machine running the tests
        // do not leak in. HOME and EPISODE_CONFIG point into the temporary folder for the same
        // reason. The lookup of the real ffmpeg is dereferenced directly, so it has to be on the
        // test's own PATH.
        o.env_changes = {{"EPISODE_FFMPEG", KV_LOGGING_FFMPEG},
                         {"KV_REAL_FFMPEG", kv::proc::which("ffmpeg")->string()},
                         {"KV_FAKE_FFMPEG_LOG", log.string()},
                         {"KV_FAIL_SILENCEREMOVE", fail ? std::optional<std::string>("1") : std::nullopt},
                         {"EPISODE_CONFIG", (dir.path / "no-config.json").string()},
                         {"HOME", dir.path.string()},
                         {"KV_TOOLKIT_WITHOUT", std::nullopt}};
        o.cwd = dir.path;
        return o;
    }
    kv_test::Ran run(std::vector<std::string> args = {}, bool fail = false) {
        args.insert(args.begin(), (ep / "gapcloser").string());
        return kv_test::run_program(args, options(fail), 120);
    }
    // Every file of the episode with its bytes.
    std::map<std::string, std::string> files() const {
        // Keyed by relative path, so comparing two of these maps catches added, removed and
        // changed files alike. Directories are not listed, which is why tests check the backup
        // folder separately.
        std::map<std::string, std::string> got;
        for (const auto& e : fs::recursive_directory_iterator(ep))
            if (e.is_regular_file()) got[fs::relative(e.path(), ep).string()] = kv_test::slurp(e.path());
        return got;
    }
    static std::vector<std::string> lines(const std::string& text) { return kv::text::split(text, "\n"); }
};

TEST_F(GapcloserProgram, ADryRunReportsTheTakesInTheirOrderAndWritesNothing) {
    for (const char* n : {"01.wav", "02.wav", "10.wav", "100.wav", "11.wav"}) take(n, 1.0);
    // Replaces the 1 s version written just above, making this the single worst take.
    take("02.wav", 1.5);
    // Not takes, though each holds dead air.
    for (const char* n : {"episode_final.wav", "07_da.wav", "07a.wav", ".wav"}) take(n, 2.0);
    const auto before = files();
    const auto r = run({"--dry-run", "ignored"});
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string hole1 = "worst hole  1.00s at 1.0s in", hole15 = "worst hole  1.50s at 1.0s in";
    // The worst hole comes first and equal ones follow in name order, which puts 100 between 10
    // and 11. The total adds up whole pauses, not just the part above the cap: 4 x 1.0 + 1.5 = 5.5
    // s, or 0.09 min, printed as 0.1.
    EXPECT_EQ(r.out, RULE + "\n  DEAD-AIR REPAIR   5 chunks   cap = 0.45s\n" + RULE +
                         "\n  chunks with a hole > 0.7s : 5\n"
                         "  total dead air            : 5.5 s (0.1 min)\n"
                         "     02.wav     3.8s long, " + hole15 + "\n"
                         "     01.wav     3.3s long, " + hole1 + "\n"
                         "     10.wav     3.3s long, " + hole1 + "\n"
                         "     100.wav    3.3s long, " + hole1 + "\n"
                         "     11.wav     3.3s long, " + hole1 + "\n"
                         "\n  --dry-run: nothing written.\n");
    EXPECT_EQ(files(), before);
    EXPECT_FALSE(fs::exists(backup));
    EXPECT_FALSE(fs::exists(log));  // no ffmpeg run

    // No dead air: the dry run ends on "nothing to repair.".
    for (const char* n : {"01.wav", "02.wav", "10.wav", "100.wav", "11.wav"}) take(n, 0.5);
    // These pauses of 0.5 s are longer than the 0.45 s cap but below the 0.7 s needed to report a
    // hole, so they are left alone.
    EXPECT_THAT(run({"--dry-run"}).out, EndsWith("  total dead air            : 0.0 s (0.0 min)\n"
                                                 "  nothing to repair.\n"));
}

TEST_F(GapcloserProgram, NoTakeAndNoFfmpegStopTheRun) {
    // A joined product is not a take, so the folder counts as holding none.
    kv_test::spit(out / "episode_final.wav", "");
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--dry-run"}}) {
        const auto r = run(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "No chunk wavs in " + out.string() + "\n");
    }
    // No ffmpeg named anywhere: the settings lookup's stop, before the takes are looked for.
    auto o = options();
    // Both changes are needed: with either one left out, ffmpeg could still be found. The empty
    // standard output shows the order, since the folder has no takes and yet that message does not
    // appear.
    o.env_changes["EPISODE_FFMPEG"] = std::nullopt;
    o.env_changes["PATH"] = empty_path.string();
    for (const char* arg : {"--dry-run", "x"}) {
        const auto r = kv_test::run_program({(ep / "gapcloser").string(), arg}, o);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_THAT(r.err, ::testing::StartsWith("ERROR: EPISODE_FFMPEG is not set, so this script does not know "
                                                 "where ffmpeg is.\n  why : "));
    }
}

TEST_F(GapcloserProgram, ARepairRewritesTheBadTakesKeepsTheirOriginalsAndDropsTheProducts) {
    take("01.wav", 1.5);
    take("02.wav", 0.5);                    // no dead air: left alone
    take("03.wav", 2.0, 1.0, 44100, 2);     // comes out 22050 Hz mono
    for (const char* n : {"episode_final.wav", "episode_final_master.wav", "episode_final.srt"})
        kv_test::spit(out / n, "made from the old takes");
    // Read before the run, because the repair replaces the files in place.
    const auto old01 = kv_test::slurp(out / "01.wav"), old02 = kv_test::slurp(out / "02.wav"),
               old03 = kv_test::slurp(out / "03.wav");
    const auto r = run();
    ASSERT_EQ(r.code, 0) << r.out << r.err;

    EXPECT_EQ(kv_test::slurp(backup / "01.wav"), old01);
    EXPECT_EQ(kv_test::slurp(backup / "03.wav"), old03);
    EXPECT_FALSE(fs::exists(backup / "02.wav"));
    EXPECT_EQ(kv_test::slurp(out / "02.wav"), old02);
    for (const char* n : {"01.wav", "03.wav"}) {
        const auto info = kv::wav::probe(out / n);
        ASSERT_TRUE(info) << n;
        EXPECT_EQ(info->rate, 22050);
        EXPECT_EQ(info->channels, 1);
        // What ffmpeg's remover makes of the original with the repair's own arguments, byte for byte.
        const fs::path again = dir.path / (std::string("again_") + n);
        kv::proc::run({"ffmpeg", "-y", "-hide_banner", "-loglevel", "error", "-i", (backup / n).string(), "-af",
                       "silenceremove=stop_periods=-1:stop_duration=0.45:stop_silence=0.45:stop_threshold=-50dB:detection=peak",
                       "-c:a", "pcm_s16le", "-ar", "22050", "-ac", "1", again.string()});
        EXPECT_EQ(kv_test::slurp(out / n), kv_test::slurp(again)) << n;
        EXPECT_LT(info->duration(), 3.3 + (n[1] == '1' ? 1.5 : 2.0) - 0.9);
        // The long pause is shortened to the cap, not cut out: one pause of about 0.45 s is left.
        const auto left = toolkit::silence::holes(toolkit::silence::read_take(out / n), 0.2);
        ASSERT_EQ(left.size(), 1u) << n;
        EXPECT_NEAR(left[0].length, 0.45, 0.02) << n;
        EXPECT_NEAR(left[0].start, 1.0, 0.02) << n;
    }
    for (const char* n : {"01_da.wav", "03_da.wav", "episode_final.wav", "episode_final_master.wav",
                          "episode_final.srt"})
        EXPECT_FALSE(fs::exists(out / n)) << n;
    const auto l = lines(r.out);
    ASSERT_GE(l.size(), 18u);
    EXPECT_EQ(l[7], fmt::sprintf("  01.wav      3.8s -> %6.1fs   (-%.1fs)", kv::wav::probe(out / "01.wav")->duration(),
                                 3.8 - kv::wav::probe(out / "01.wav")->duration()));
    EXPECT_EQ(l[9], std::string(64, '-'));
    // Each pause shrinks to about 0.45 s: (1.5 - 0.45) + (2.0 - 0.45) = 2.6 s, with a tenth either
    // way allowed.
    EXPECT_THAT(l[10], ::testing::MatchesRegex("  repaired 2 chunks, removed 2\\.[5-7] s \\(0.0 min\\) of dead air"));
    EXPECT_EQ(l[11], "  originals -> " + backup.string());
    // Comparing everything to the end also rules out extra lines; the last empty string comes from
    // the final newline.
    EXPECT_EQ(std::vector<std::string>(l.begin() + 12, l.end()),
              (std::vector<std::string>{"  deleted episode_final.wav (will be rebuilt)",
                                        "  deleted episode_final_master.wav (will be rebuilt)",
                                        "  deleted episode_final.srt (will be rebuilt)", "",
                                        "  NEXT: run_full_2x.sh  (re-joins, re-masters, rebuilds the video)", RULE,
                                        ""}));

    // A take with a backup repaired again: the backup stays the first original. No master this time.
    take("01.wav", 1.2);
    kv_test::spit(out / "episode_final.wav", "x");
    kv_test::spit(out / "episode_final.srt", "x");
    const auto r2 = run();
    EXPECT_EQ(r2.code, 0);
    // The second repair started from a different 01.wav, so an overwritten backup would show up
    // here.
    EXPECT_EQ(kv_test::slurp(backup / "01.wav"), old01);
    EXPECT_THAT(r2.out, HasSubstr("  deleted episode_final.wav (will be rebuilt)\n"
                                  "  deleted episode_final.srt (will be rebuilt)\n\n"));
    // Nothing left to delete: no "deleted" line.
    take("01.wav", 1.2);
    EXPECT_THAT(run().out, Not(HasSubstr("deleted")));
}

TEST_F(GapcloserProgram, TwelveBadTakesTenListedAllRepaired) {
    for (int i = 1; i <= 12; ++i) take(fmt::sprintf("%02d.wav", i), 0.8 + 0.05 * i);
    const auto r = run();
    ASSERT_EQ(r.code, 0) << r.err;
    const auto l = lines(r.out);
    EXPECT_EQ(l[3], "  chunks with a hole > 0.7s : 12");
    EXPECT_THAT(l[5], HasSubstr("12.wav"));
    EXPECT_THAT(l[14], HasSubstr("03.wav"));
    EXPECT_THAT(l[15], ::testing::StartsWith("  01.wav "));  // the repairs, in take order
    EXPECT_THAT(r.out, HasSubstr("  repaired 12 chunks, removed "));
}

TEST_F(GapcloserProgram, EveryRepairFailingStillDropsTheProducts) {
    take("01.wav", 1.5);
    take("02.wav", 1.5);
    kv_test::spit(out / "episode_final.wav", "x");
    const auto old = kv_test::slurp(out / "01.wav");
    const auto r = run({}, true);
    // Failed repairs do not change the exit code; the output is where they show.
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("\n  FAILED 01.wav xxxxxxxx"));
    EXPECT_THAT(r.out, HasSubstr("xxx\nError while filtering: the filter refused\n\n  FAILED 02.wav "));
    // 16 is the length of the searched text, so this is where the quoted ffmpeg message begins.
    // The excerpt is cut to 200 characters and keeps the end, where the actual error stands; the 1
    // taken off below is the newline that closes the report.
    const auto at = r.out.find("  FAILED 01.wav ") + 16;
    EXPECT_EQ(kv::text::len(r.out.substr(at, r.out.find("  FAILED 02.wav") - at - 1)), 200u);
    EXPECT_THAT(r.out, HasSubstr("  repaired 0 chunks, removed 0.0 s (0.0 min) of dead air\n"));
    EXPECT_THAT(r.out, HasSubstr("  deleted episode_final.wav (will be rebuilt)\n"));
    EXPECT_EQ(kv_test::slurp(out / "01.wav"), old);
    EXPECT_TRUE(fs::exists(out / "01_da.wav"));  // a failed run's temporary stays
}

TEST_F(GapcloserProgram, A24BitTakeStopsTheRunBeforeAnythingChanges) {
    take("01.wav", 1.5);
    // Three seconds of silence: 22050 frames of 3 bytes each per second. 01.wav has a repairable
    // hole and comes first, so finding it unchanged shows that the takes are all examined before
    // the first repair.
    kv_test::spit(out / "02.wav",
                  kv_test::wav_bytes::pcm_file(1, 22050, 24, std::string(22050 * 3 * 3, '\0')));
    kv_test::spit(out / "episode_final.wav", "x");
    const auto before = files();
    const auto r = run();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "ERROR: 02.wav is 24-bit; gapcloser reads 16-bit takes only\n"
                     "  why : the recorder writes 16-bit PCM takes, so this take was made by something else\n"
                     "  next: convert it to 16-bit PCM (or record the chunk again), then run gapcloser again\n");
    auto after = files();
    // The run may leave its lock file in the episode, and that is not a change to the takes or
    // products. Erasing a missing key does nothing.
    after.erase(".korvane/lock");
    EXPECT_EQ(after, before);
    EXPECT_FALSE(fs::exists(backup));
}

}  // namespace
