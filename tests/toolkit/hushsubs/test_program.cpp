// hushsubs as a buyer or the QA gate runs it: the built program installed in a temporary episode folder over
// takes with planted gaps, the real ffmpeg doing the detection behind a wrapper that logs its arguments (or,
// where a test says so, prints a detector report written by hand).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/printf.h>

#include <algorithm>

#include "common/proc.h"
#include "common/re.h"
#include "common/text.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/tone_takes.h"

namespace {

namespace fs = std::filesystem;
namespace tones = kv_test::tones;
using ::testing::HasSubstr;

// Every test gets its own temporary episode folder with a copy of the built program in it. A test
// writes takes and a narration, calls run(), then checks the two map files, the printed text or,
// through last_call(), the arguments ffmpeg was given.
class HushsubsProgram : public ::testing::Test {
  protected:
    // Must stay the first member: the paths below are initialised from it, in declaration order.
    kv_test::TempDir dir{"kv-hushsubs"};
    fs::path ep = dir.path / "Episode2";
    fs::path out = ep / "output";
    fs::path raw = out / "episode_final.wav";
    fs::path master = out / "episode_final_master.wav";
    fs::path srt = out / "episode_silences.srt";
    fs::path txt = out / "episode_silences.txt";
    fs::path log = dir.path / "ffmpeg.log";
    fs::path report = dir.path / "report.txt";

    void SetUp() override {
        fs::create_directories(out);
        fs::copy_file(KV_HUSHSUBS, ep / "hushsubs");
    }
    // Takes 01-03 with gaps of 1.5 s, 3.0 s and 0.8 s, the joined narration, and a master 0.5 s longer.
    void planted() {
        // The takes last 3.5 s, 4.0 s and 3.3 s, 10.8 s in all. TheMapOfPlantedGapsByteForByte has
        // these sums written in as constants, so a change here must be carried over there.
        const std::vector<kv::wav::Audio> takes{
            tones::take({tones::tone(1.0), tones::hush(1.5), tones::tone(1.0)}),
            tones::take({tones::tone(0.5), tones::hush(3.0), tones::tone(0.5)}),
            tones::take({tones::tone(2.0), tones::hush(0.8), tones::tone(0.5)})};
        for (std::size_t i = 0; i < takes.size(); ++i) tones::write(out / fmt::sprintf("%02d.wav", i + 1), takes[i]);
        tones::write(raw, tones::joined(takes));
        // The extra half second makes a time on the master differ from a time in the takes, so it
        // has to be scaled by 10.8 / 11.3. With equal lengths a missing scale would go unnoticed.
        tones::write(master, tones::joined({takes[0], takes[1], takes[2], tones::take({tones::tone(0.5)})}));
    }
    // The real ffmpeg is looked up on every call, so it must be on the PATH even for a canned run.
    // A test that passes canned = true has to write the report with canned() first.
    kv_test::Ran run(std::vector<std::string> args = {}, bool canned = false) {
        kv::proc::Options o;
        o.env_changes = {{"EPISODE_FFMPEG", KV_LOGGING_FFMPEG},
                         {"KV_REAL_FFMPEG", kv::proc::which("ffmpeg")->string()},
                         {"KV_FAKE_FFMPEG_LOG", log.string()},
                         {"KV_FAKE_REPORT", canned ? std::optional(report.string()) : std::nullopt},
                         {"EPISODE_CONFIG", (dir.path / "no-config.json").string()},
                         {"HOME", dir.path.string()},
                         {"KV_TOOLKIT_WITHOUT", std::nullopt}};
        o.cwd = dir.path;  // the working folder plays no part
        args.insert(args.begin(), (ep / "hushsubs").string());
        return kv_test::run_program(args, o, 120);
    }
    // The log ends in a line break, so the split leaves an empty last piece and the last call is
    // the one before it. The log is then deleted, so a later run cannot be judged by an older
    // call.
    std::string last_call() {
        const auto lines = kv::text::split(kv_test::slurp(log), "\n");
        fs::remove(log);
        return lines.size() >= 2 ? lines[lines.size() - 2] : "";
    }
    // A hand-written detector report of (start, length) pairs.
    void canned(const std::vector<std::pair<double, double>>& gaps) {
        std::string text;
        for (const auto& [st, d] : gaps)
            text += fmt::sprintf("[silencedetect @ 0x5] silence_start: %g\n"
                                 "[silencedetect @ 0x5] silence_end: %g | silence_duration: %g\n",
                                 st, st + d, d);
        kv_test::spit(report, text);
    }
    // The head is seven lines, counting the blank one, so the first gap row has index 7 in the
    // split file; ReportsWrittenByHand relies on that.
    static std::string txt_head(const std::string& source, const std::string& counts, const std::string& marks) {
        return "SILENCE MAP - " + source + "\n" + counts + "\n" + marks + "\n\n" +
               "WORST FIRST - regenerate or trim the chunk named on the right\n" + std::string(66, '-') +
               "\nAT             LENGTH   CHUNK\n";
    }
};

// The files as the rules make them of ffmpeg's own figures, worked out here from the detector's report.
TEST_F(HushsubsProgram, TheMapOfPlantedGapsByteForByte) {
    planted();
    const auto r = run();
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_THAT(last_call(), HasSubstr("-hide_banner -nostats -i " + master.string() +
                                       " -af silencedetect=noise=-50dB:d=0.680 -f null -"));

    // The same filter is run again, straight through ffmpeg. Detected edges may differ slightly
    // from the planted ones, so the expected files are built from this report and not from 1.5,
    // 3.0 and 0.8.
    const auto det = kv::proc::run({"ffmpeg", "-hide_banner", "-nostats", "-i", master.string(), "-af",
                                    "silencedetect=noise=-50dB:d=0.680", "-f", "null", "-"});
    static const kv::re::Pattern START{R"(silence_start:\s*([0-9.]+))"}, LEN{R"(silence_duration:\s*([0-9.]+))"};
    const auto starts = START.findall(det.output), lens = LEN.findall(det.output);
    ASSERT_EQ(lens.size(), 3u) << det.output;
    // Chunk starts 0, 3.5, 7.5 of 10.8 s of takes on an 11.3 s master.
    const double scale = 10.8 / 11.3, cstart[] = {0.0, 3.5, 7.5};
    struct Want {
        double st, d;
        int ch;
        double into;
    };
    std::vector<Want> rows;
    for (std::size_t k = 0; k < 3; ++k) {
        // For the second gap: it starts about 4.0 s into the master, and 4.0 * 10.8 / 11.3 is
        // about 3.82 s into the takes. That is past 3.5, so it is chunk 2 at +0.3s.
        const double st = std::stod(starts[k]), d = std::stod(lens[k]), t = st * scale;
        int ch = 1;
        while (ch < 3 && cstart[ch] <= t) ++ch;
        rows.push_back({st, d, ch, t - cstart[ch - 1]});
    }
    EXPECT_EQ(rows[1].ch, 2);
    // The SRT takes a comma before the milliseconds and the text map a point: 4.0 s is
    // 00:00:04,000 in one and 00:00:04.000 in the other.
    auto stamp = [](double s, char sep) {
        auto whole = static_cast<long long>(s);
        auto ms = std::llround((s - whole) * 1000);
        return fmt::sprintf("%02d:%02d:%02d%c%03d", whole / 3600, whole / 60 % 60, whole % 60, sep, ms);
    };
    // Each limit belongs to the higher mark: 2.5 s is already ### and 1.2 s already ##.
    auto mark = [](double d) { return d >= 2.5 ? "###" : d >= 1.2 ? "##" : "#"; };
    std::string want_srt;
    double total = 0;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const Want& w = rows[k];
        // Cues keep time order and the master's own times, so they line up with the audio; only
        // the chunk and the offset into it come from the scaled time.
        want_srt += fmt::sprintf("%d\n%s --> %s\n%s  %.2fs GAP  |  chunk %03d  +%.1fs\n\n", k + 1, stamp(w.st, ','),
                                 stamp(w.st + w.d, ','), mark(w.d), w.d, w.ch, w.into);
        total += w.d;
    }
    EXPECT_EQ(kv_test::slurp(srt), want_srt);
    std::string want_txt = txt_head("episode_final_master.wav",
                                    fmt::sprintf("gaps >= 0.68s : 3      total dead air in them: %.1fs (%.1f min)",
                                                 total, total / 60),
                                    "###  >= 2.5s : 1        ##  1.2-2.5s : 1");
    // The text map is sorted longest first: 3.0 s, 1.5 s, 0.8 s.
    for (int k : {1, 0, 2})
        want_txt += fmt::sprintf("%-12s %7.2fs   chunk %03d  +%.1fs   %s\n", stamp(rows[k].st, '.'), rows[k].d,
                                 rows[k].ch, rows[k].into, mark(rows[k].d));
    EXPECT_EQ(kv_test::slurp(txt), want_txt);

    EXPECT_THAT(r.out, HasSubstr("Scanning episode_final_master.wav for gaps >= 0.68s ...\n\n"
                                 "  gaps >= 0.68s : 3   (total "));
    EXPECT_THAT(r.out, HasSubstr(fmt::sprintf("  worst:\n     %s  %6.2fs   chunk 002  +%.1fs\n\n", stamp(rows[1].st, '.'),
                                              rows[1].d, rows[1].into)));
    EXPECT_THAT(r.out, HasSubstr("\n  SRT -> " + srt.string() + "\n  TXT -> " + txt.string() +
                                 "\n\n  In a subtitle editor: open episode_silences.srt, then open the audio beside "
                                 "it -> episode_final_master.wav\n  Each cue sits exactly on its gap, so the "
                                 "waveform shows you the hole.\n"));
}

// The cases show that raw also counts in capitals or with leading dashes, that the last of two
// numbers wins, and that an unknown word or an infinite number leaves the master and 0.68 s in
// place.
TEST_F(HushsubsProgram, TheArgumentsPickTheNarrationAndTheGap) {
    planted();
    const struct {
        std::vector<std::string> args;
        std::string source, filter, shown;
    } cases[] = {
        {{"RAW"}, "episode_final.wav", "d=0.680", "0.68s"},
        {{"--Raw"}, "episode_final.wav", "d=0.680", "0.68s"},
        {{"raw", "1.5"}, "episode_final.wav", "d=1.500", "1.50s"},
        {{"1.5", "2"}, "episode_final_master.wav", "d=2.000", "2.00s"},
        {{"hello", "inf"}, "episode_final_master.wav", "d=0.680", "0.68s"},
    };
    for (const auto& c : cases) {
        const auto r = run(c.args);
        EXPECT_EQ(r.code, 0) << r.err;
        const std::string call = last_call();
        EXPECT_THAT(call, HasSubstr("-i " + (out / c.source).string() + " -af silencedetect=noise=-50dB:" + c.filter))
            << call;
        EXPECT_THAT(r.out, HasSubstr("Scanning " + c.source + " for gaps >= " + c.shown + " ..."));
        EXPECT_THAT(kv_test::slurp(txt), HasSubstr("gaps >= " + c.shown + " : "));
    }
    // With no master the joined narration is scanned without any argument.
    fs::remove(master);
    EXPECT_THAT(run().out, HasSubstr("Scanning episode_final.wav for gaps >= 0.68s ..."));
}

TEST_F(HushsubsProgram, ReportsWrittenByHand) {
    // Takes 01, 02 and 04 (03 missing): only 01 and 02 count, 2 s each, on a 4 s narration.
    for (const char* n : {"01.wav", "02.wav", "04.wav"}) tones::write(out / n, tones::take({tones::tone(2.0)}));
    // With no master this narration is the source, and 4 s of counted takes make the scale 1. Were
    // 04.wav counted too, the scale would be 6 / 4 and the gap at 1.0 s would show +1.5s instead
    // of +1.0s.
    tones::write(raw, tones::take({tones::tone(4.0)}));
    // Ten severe gaps, two of them equally long, all past 3 s: the last lies on take 02.
    std::vector<std::pair<double, double>> gaps;
    // The 9 s pair starts at 1.0 s and 2.2 s, and the tie is kept in time order. k = 0 lasts
    // exactly 2.5 s, so it comes last and still counts as severe.
    for (int k = 0; k < 10; ++k) gaps.emplace_back(0.1 + 0.3 * k, k == 3 || k == 7 ? 9.0 : 2.5 + 0.1 * k);
    canned(gaps);
    const auto r = run({}, true);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string text = kv_test::slurp(txt);
    const auto rows = kv::text::split(text, "\n");
    ASSERT_EQ(rows.size(), 7u + 10u + 1u);
    EXPECT_EQ(rows[7], "00:00:01.000    9.00s   chunk 001  +1.0s   ###");
    EXPECT_EQ(rows[8], "00:00:02.200    9.00s   chunk 002  +0.2s   ###");
    EXPECT_EQ(rows[16], "00:00:00.100    2.50s   chunk 001  +0.1s   ###");
    // Six of the line breaks from here on belong to the closing lines: blank, SRT, TXT, blank and
    // two editor hints. The rest are the heading and eight rows, so the console lists eight of the
    // ten gaps while the file holds them all.
    const auto worst = r.out.substr(r.out.find("  worst:\n"));
    EXPECT_EQ(std::count(worst.begin(), worst.end(), '\n') - 6, 1 + 8);
    EXPECT_THAT(r.out, HasSubstr("  ### severe (>=2.5s): 10      ## long (1.2-2.5s): 0\n"));

    // No takes at all: chunk 000 and +0.0s, the scale 1.
    for (const char* n : {"01.wav", "02.wav", "04.wav"}) fs::remove(out / n);
    // 1.2 s sits on the limit and gets ##; 1.19 s falls just under it and gets #.
    canned({{1.25, 1.2}, {3.0, 1.19}});
    ASSERT_EQ(run({}, true).code, 0);
    EXPECT_EQ(kv_test::slurp(srt), "1\n00:00:01,250 --> 00:00:02,450\n##  1.20s GAP  |  chunk 000  +0.0s\n\n"
                                   "2\n00:00:03,000 --> 00:00:04,190\n#  1.19s GAP  |  chunk 000  +0.0s\n\n");
}

TEST_F(HushsubsProgram, NoGapStillWritesBothFiles) {
    tones::write(out / "01.wav", tones::take({tones::tone(2.0)}));
    tones::write(raw, tones::take({tones::tone(2.0)}));
    // The older map shows that an empty result overwrites the file; left alone, it would offer
    // cues that belong to another scan.
    kv_test::spit(srt, "an older map\n");
    const auto r = run();
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(kv_test::slurp(srt), "");
    EXPECT_EQ(kv_test::slurp(txt), txt_head("episode_final.wav",
                                            "gaps >= 0.68s : 0      total dead air in them: 0.0s (0.0 min)",
                                            "###  >= 2.5s : 0        ##  1.2-2.5s : 0"));
    EXPECT_EQ(r.out, "Scanning episode_final.wav for gaps >= 0.68s ...\nNo gap >= 0.68s found. Nothing to trim.\n\n"
                     "  gaps >= 0.68s : 0   (total 0.0s = 0.0 min of dead air)\n"
                     "  ### severe (>=2.5s): 0      ## long (1.2-2.5s): 0\n\n  SRT -> " +
                         srt.string() + "\n  TXT -> " + txt.string() +
                         "\n\n  In a subtitle editor: open episode_silences.srt, then open the audio beside it -> "
                         "episode_final.wav\n  Each cue sits exactly on its gap, so the waveform shows you the hole.\n");
}

TEST_F(HushsubsProgram, StopsWithoutANarrationOrOnATakeThatIsNoWav) {
    // A missing narration is reported on standard output, under the raw name and not the master's,
    // and neither map is created.
    auto r = run();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "Missing " + raw.string() + " - generate the audio first.\n");
    EXPECT_FALSE(fs::exists(srt));
    EXPECT_FALSE(fs::exists(txt));

    // The narration must exist now, or the run would stop at the first check and never reach the
    // broken take. This error goes to standard error.
    tones::write(raw, tones::take({tones::tone(1.0)}));
    kv_test::spit(out / "01.wav", "not a wav");
    r = run();
    EXPECT_EQ(r.code, 1);
    EXPECT_THAT(r.err, HasSubstr("ERROR: "));
    EXPECT_THAT(r.err, HasSubstr("01.wav"));
    EXPECT_FALSE(fs::exists(srt));
}

}  // namespace
