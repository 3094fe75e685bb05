// The film's content against what it must hold: its sound against the master, its picture across the
// planned cuts. The comparisons on samples and frames made here, then the built gate on small real films made
// with ffmpeg: the true film, and each way a film can look whole to its streams and be another one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "toolkit/releasecheck/episode_fixture.h"
#include "toolkit/releasecheck/film_match.h"

namespace {

using namespace releasecheck_test;
using ::testing::HasSubstr;
using ::testing::Optional;
using ::testing::StartsWith;
using Samples = std::vector<std::int16_t>;
using releasecheck::Json;

// Sample indices in this file are seconds times R; the 24 samples called 3 ms below fit a rate of
// 8000 a second.
constexpr int R = releasecheck::COMPARE_RATE;

// A tone switched on and off a few times a second, its loudness moving as words do.
Samples words(double seconds, double gain = 1.0) {
    // The product is cut to whole samples, so a length that is not a multiple of 1/R loses its
    // fraction.
    Samples s(static_cast<std::size_t>(seconds * R));
    for (std::size_t k = 0; k < s.size(); ++k) {
        const double t = static_cast<double>(k) / R;
        // A 1.3 Hz sine is above zero for half of each turn, so the tone sounds for about 0.38 s
        // and then rests for about 0.38 s.
        const double on = std::sin(2 * M_PI * 1.3 * t) > 0 ? 1.0 : 0.0;
        // The swell runs from 0.2 to 1.0, so at gain 1 the peak is 12000, well inside 16 bits. A
        // gain above about 2.7 would overflow the cast.
        s[k] = static_cast<std::int16_t>(gain * 12000 * on * (0.6 + 0.4 * std::sin(2 * M_PI * 3.1 * t)) *
                                         std::sin(2 * M_PI * 220 * t));
    }
    return s;
}

// Each case bends one property of the sound and leaves the rest alone, so the complaint that comes
// back shows which comparison caught it.
TEST(SoundParts, TheFilmsSoundFollowsTheMaster) {
    const Samples master = words(6);
    // The last 24 samples of the master are dropped in the insert, so the film keeps the master's
    // length and the shift is the one difference.
    Samples late(24, 0);  // 3 ms later, as a mux may leave it
    late.insert(late.end(), master.begin(), master.end() - 24);
    // Seconds 0 to 2 stay equal, so the first second that can be complained of is 3.
    Samples cut = master;  // the words stop after 3 s
    std::fill(cut.begin() + 3 * R, cut.end(), 0);
    // A sine with peak 6000 has an RMS of about 4243, near -17.8 dB of a 32768 full scale. The
    // master's first second is given as -17.9 dB below, so level alone cannot tell the two apart
    // and the shape of the loudness has to.
    Samples tone(master.size());  // a steady tone as loud as the words
    for (std::size_t k = 0; k < tone.size(); ++k)
        tone[k] = static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * 440 * static_cast<double>(k) / R));
    // In seconds 0 and 1 film and master are both silent, which is no fault. The complaint must
    // name second 2, the first in which the master has words.
    Samples quiet_start = master;  // the words begin at 2 s; the film is silent throughout
    std::fill(quiet_start.begin(), quiet_start.begin() + 2 * R, 0);
    // A gain of 0.8 is about 1.9 dB down and is let through, while 0.5 is 6 dB down and is
    // refused: -17.9 becomes -23.9. In the last case half a second of silence draws no complaint,
    // even against six seconds of words.
    const struct {
        std::string name;
        Samples film, master;
        // Empty means that no complaint at all is expected.
        std::optional<std::string> part;  // how the line starts
    } cases[] = {
        {"the same", master, master, std::nullopt},
        {"3 ms late", late, master, std::nullopt},
        {"2 dB quieter", words(6, 0.8), master, std::nullopt},
        {"6 dB quieter", words(6, 0.5), master,
         "film sound is not the narration: at second 0 (0:00) the film has -23.9 dB, the master -17.9 dB"},
        {"silent", Samples(master.size(), 0), master,
         "film sound is not the narration: at second 0 (0:00) the film has -120.0 dB"},
        {"silent where the words begin later", Samples(master.size(), 0), quiet_start,
         "film sound is not the narration: at second 2 (0:02) the film has -120.0 dB"},
        {"the words stop early", cut, master, "film sound is not the narration: at second 3 (0:03)"},
        {"a steady tone", tone, master,
         "film sound is not the narration: at second 0 (0:00) its loudness does not follow the master's"},
        {"both silent", Samples(R * 3, 0), Samples(R * 3, 0), std::nullopt},
        {"a film shorter than a second", Samples(R / 2, 0), master, std::nullopt},
    };
    for (const auto& c : cases) {
        // The film goes first and the master second; swapped, the two dB figures in the message
        // would change places.
        const auto part = releasecheck::sound_parts(c.film, c.master);
        // An expected complaint is compared by its beginning, which leaves the figures after it
        // free. A case without one must return exactly nullopt.
        if (!c.part)
            EXPECT_EQ(part, std::nullopt) << c.name;
        else
            EXPECT_THAT(part, Optional(StartsWith(*c.part))) << c.name << ": " << part.value_or("");
    }
}

// Seven small grey frames: `cut_at` is the first of the second picture (none: one picture), each frame
// moved by `motion` pixels from the one before.
std::string frames(std::optional<int> cut_at, int motion = 0, int count = 7) {
    // One byte stands for one grey pixel, row after row and frame after frame with nothing
    // between, so the string is count * W * H bytes long.
    constexpr int W = releasecheck::CUT_WIDTH, H = releasecheck::CUT_HEIGHT;
    std::string out;
    for (int f = 0; f < count; ++f)
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // The first test asks whether `cut_at` holds a value, not whether it is nonzero,
                // so a cut at frame 0 would count as a cut too.
                const bool second = cut_at && f >= *cut_at;
                // Stripes are 4 pixels wide and the pattern repeats every 8. With motion 1 a
                // quarter of the columns change from one frame to the next, with motion 2 half of
                // them do.
                const int stripe = ((x + f * motion) / 4) % 2;
                // The striped picture averages about 120 and the halved one about 115, so a cut
                // hardly moves the overall brightness and shows in where the pixels change. Values
                // over 127 turn negative where char is signed and must be read back as unsigned.
                out.push_back(static_cast<char>(second ? (y < H / 2 ? 200 : 30) : (stripe ? 180 : 60)));
            }
    return out;
}

TEST(ChangesAt, ACutIsAChangeTheNeighboursDoNotMake) {
    // Index 3 is the middle of the seven frames, with three on either side to compare the change
    // with.
    EXPECT_TRUE(releasecheck::changes_at(frames(3), 3));
    // One frame of slack is allowed in each direction, so a change at 4 or at 2 still counts for a
    // cut planned at 3.
    EXPECT_TRUE(releasecheck::changes_at(frames(4), 3)) << "a frame late";
    EXPECT_TRUE(releasecheck::changes_at(frames(2), 3)) << "a frame early";
    EXPECT_TRUE(releasecheck::changes_at(frames(3, 1), 3)) << "a cut in a moving picture";
    // Frame 6 does differ from frame 5, but that lies outside the slack, so it must not vouch for
    // a cut at 3.
    EXPECT_FALSE(releasecheck::changes_at(frames(6), 3)) << "the change three frames off";
    EXPECT_FALSE(releasecheck::changes_at(frames(std::nullopt), 3)) << "a held frame";
    // Each step changes half the columns by the same amount, so there is plenty of difference but
    // no step stands out from its neighbours.
    EXPECT_FALSE(releasecheck::changes_at(frames(std::nullopt, 2), 3)) << "a picture that moves alike";
    // A single frame has no neighbour to differ from, and the answer must be false without reading
    // outside the string.
    EXPECT_FALSE(releasecheck::changes_at(frames(std::nullopt, 0, 1), 0)) << "one frame";
    EXPECT_FALSE(releasecheck::changes_at("", 3)) << "no frame";
}

TEST(PlannedCuts, EachShotAfterTheFirstButOneThatGoesOn) {
    // Shot 3 goes on in the same clip, as 5 + 2 s is its offset 7, so it is no cut. Shot 4 stays
    // in that clip but jumps to 1 where 8 would go on, so it is one. Shot 5 has no start and is
    // passed over, and the last row, lacking a number, takes its place in the list, 7.
    const Json list = Json::parse(R"({"shots": [
        {"shot": 1, "start": 0, "length": 2, "clip": "a/01.mp4", "offset": 0},
        {"shot": 2, "start": 2, "length": 2, "clip": "b/01.mp4", "offset": 5},
        {"shot": 3, "start": 4, "length": 1, "clip": "b/01.mp4", "offset": 7},
        {"shot": 4, "start": 5, "length": 1, "clip": "b/01.mp4", "offset": 1},
        {"shot": 5, "length": 1, "clip": "c/01.mp4"},
        "no row",
        {"start": 7.25, "length": 1, "clip": "d/01.mp4", "offset": 0}]})");
    // Tuples let one comparison check the order, the number and both times of each cut. The times
    // are exact in binary, so plain equality holds.
    std::vector<std::tuple<int, double, double>> got;
    for (const auto& c : releasecheck::planned_cuts(list)) got.emplace_back(c.shot, c.at, c.after);
    EXPECT_EQ(got,
              (std::vector<std::tuple<int, double, double>>{{2, 2.0, 2.0}, {4, 5.0, 1.0}, {7, 7.25, 1.0}}));
    // A list without "shots" gives no cuts rather than an error.
    EXPECT_TRUE(releasecheck::planned_cuts(Json::object()).empty());

    // Shots of 3 s but every ninth of 1 s: from each of the runs of 100 / 12 cuts, the one after a short
    // shot where the run has one, else its first.
    std::vector<releasecheck::Cut> many;
    // Cut k belongs to shot k + 2, since the first shot has no cut. The short shots fall at k = 3,
    // 12, 21 and so on up to 93, eleven of them for twelve runs.
    for (int k = 0; k < 100; ++k) many.push_back({k + 2, k * 3.0, k % 9 == 3 ? 1.0 : 3.0});
    std::vector<int> picked;
    for (const auto& c : releasecheck::spread_cuts(many)) picked.push_back(c.shot);
    // Run 7 covers k = 58 to 65 and holds no short shot, so its first cut, shot 60, is taken. The
    // next run starts at 66, which is itself after a short one and gives shot 68.
    EXPECT_EQ(picked, (std::vector<int>{5, 14, 23, 32, 41, 50, 59, 60, 68, 77, 86, 95}));
    // Five cuts are fewer than the twelve runs, so all of them are kept.
    EXPECT_EQ(
        releasecheck::spread_cuts(std::vector<releasecheck::Cut>(many.begin(), many.begin() + 5)).size(), 5u);
}

// ---- the built gate on real films ---------------------------------------------------------------------

kv::proc::Completed ffmpeg(std::vector<std::string> args) {
    // These go in front because ffmpeg reads its global options there. With -v error the output
    // holds just errors, -y overwrites without asking and -nostdin keeps ffmpeg from waiting on
    // the terminal.
    args.insert(args.begin(), {"ffmpeg", "-v", "error", "-y", "-nostdin"});
    return kv::proc::run(args);
}

// The parts every film here is made from, made once: 8 s of words, four shots of 2 s of four pictures, and
// the true film, both laid together as the mux does.
struct Parts {
    // The directory must stay declared ahead of the paths: members are initialised in the order of
    // declaration, and the paths are built from `dir.path`.
    kv_test::TempDir dir{"kv-gate-match"};
    fs::path master = dir.path / "master.wav", picture = dir.path / "picture.mkv",
             truth = dir.path / "true.mkv", frame = dir.path / "frame.png";
    Parts() {
        // Throwing stops the first test that asks for the parts, with ffmpeg's own words, instead
        // of letting the gate run on files that were not made.
        const auto must = [](const kv::proc::Completed& r) {
            if (r.code != 0) throw std::runtime_error("ffmpeg: " + r.output);
        };
        // The same formula as `words`, at 48 kHz in two channels. The inner quotes keep the commas
        // of gt() from being taken as separators between filters.
        must(ffmpeg(
            {"-f", "lavfi", "-i",
             "aevalsrc='0.5*sin(2*PI*220*t)*gt(sin(2*PI*1.3*t),0)*(0.6+0.4*sin(2*PI*3.1*t))':s=48000:d=8",
             "-ac", "2", "-c:a", "pcm_s16le", master.string()}));
        // Four sources of 2 s joined end to end put the picture changes at 2, 4 and 6 s and the
        // end at 8 s, with the master's. They share one size and frame rate, which concat needs.
        must(ffmpeg({"-f",
                     "lavfi",
                     "-i",
                     "testsrc2=s=96x54:r=30:d=2",
                     "-f",
                     "lavfi",
                     "-i",
                     "smptebars=s=96x54:r=30:d=2",
                     "-f",
                     "lavfi",
                     "-i",
                     "rgbtestsrc=s=96x54:r=30:d=2",
                     "-f",
                     "lavfi",
                     "-i",
                     "color=c=orange:s=96x54:r=30:d=2",
                     "-filter_complex",
                     "[0:v][1:v][2:v][3:v]concat=n=4:v=1:a=0,format=yuv420p[v]",
                     "-map",
                     "[v]",
                     "-c:v",
                     "libx264",
                     "-preset",
                     "ultrafast",
                     picture.string()}));
        // The picture is copied and FLAC is lossless, so the film's sound holds the same samples
        // as the master.
        must(ffmpeg({"-i", picture.string(), "-i", master.string(), "-map", "0:v", "-map", "1:a", "-c:v",
                     "copy", "-c:a", "flac", truth.string()}));
        must(ffmpeg({"-i", picture.string(), "-frames:v", "1", frame.string()}));
    }
};

const Parts& parts() {
    // Built on the first call and kept until the program ends, so the ffmpeg runs are paid for
    // once and the files stay there for later tests. If the constructor throws, the next call
    // tries again.
    static const Parts p;
    return p;
}

// An episode whose master is the words above, with the shot list of the four shots and the built gate.
struct Montage : Episode {
    Montage() {
        // Four takes of 2 s add up to the 8 s of the master and line up with the four shots.
        for (int k = 1; k <= 4; ++k) write_wav(take(k), audio({{LOUD, 2 * RATE}}));
        fs::copy_file(parts().master, out / "episode_final_master.wav");
        report(0);
        // Each shot names a clip of its own, so none goes on from the one before and the plan has
        // three cuts, at 2, 4 and 6 s.
        Json shots = Json::array();
        for (int k = 0; k < 4; ++k)
            shots.push_back(Json{{"shot", k + 1},
                                 {"start", 2.0 * k},
                                 {"length", 2.0},
                                 {"clip", "c" + std::to_string(k) + "/01.mp4"},
                                 {"offset", 0.0}});
        spit(out / "episode_shots.json", Json{{"version", 2}, {"shots", shots}}.dump(1));
        fs::copy_file(KV_RELEASECHECK, ep / "releasecheck");
    }
    kv_test::Ran gate() const {
        kv::proc::Options o;
        o.cwd = dir.path;
        // The config path names a file that is not there and HOME points into the temporary
        // directory, so the settings of the machine that runs the test do not steer the verdict.
        o.env_changes = {{"EPISODE_CONFIG", (dir.path / "no-config.json").string()},
                         {"HOME", dir.path.string()},
                         {"EPISODE_FFMPEG", std::nullopt},
                         {"EPISODE_FFPROBE", std::nullopt},
                         {"EPISODE_STRICT_FIT", std::nullopt},
                         {"KV_TOOLKIT_WITHOUT", std::nullopt}};
        return kv_test::run_program({(ep / "releasecheck").string()}, o);
    }
};

TEST(GateOnTheFilm, TheTrueFilmPassesAndNamesItself) {
    Montage m;
    fs::copy_file(parts().truth, m.out / "episode_video.mkv");
    const auto r = m.gate();
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    const std::string verdict = slurp(m.out / "qa_verdict.txt");
    EXPECT_THAT(verdict, StartsWith("PASS\n"));
    const auto mark = kvbase::film_mark::mark_of(m.out / "episode_video.mkv");
    // An assert, because the lines below dereference the mark.
    ASSERT_TRUE(mark);
    // The mark is worked out here from the film itself and must be the verdict's last line, which
    // ties the PASS to these very bytes.
    EXPECT_THAT(verdict,
                ::testing::EndsWith("\n" + kvbase::film_mark::mark_line("episode_video.mkv", *mark) + "\n"));
    EXPECT_EQ(kvbase::film_mark::read_mark(verdict)->sha256, mark->sha256);
}

TEST(GateOnTheFilm, EveryBendFailsNamingWhatIsWrong) {
    const Parts& p = parts();
    const std::string master = p.master.string(), picture = p.picture.string(), truth = p.truth.string();
    const std::vector<std::string> h264 = {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
    // Takes the first list by value and returns it longer, so the case tables stay unchanged. It
    // adds the encoder settings, and later the film's path, which must come last.
    const auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The figures follow from the 8 s of words: one frame at 1/9 fps lasts 9 s and runs 1 s over,
    // and 8 s of picture plus 3 s of blue end at 11 s. Lowering words that peak near -6 dB by 91
    // dB leaves them under one 16-bit step.
    const struct {
        std::string name;
        std::vector<std::string> args;  // ffmpeg's, before the film's path
        // The start of each line that the verdict must hold; other complaints may stand beside
        // them.
        std::vector<std::string> lines;
    } cases[] = {
        {"its own sound, silent throughout",
         {"-i", picture, "-i", master, "-map", "0:v", "-map", "1:a", "-c:v", "copy", "-af", "volume=-91dB",
          "-c:a", "flac"},
         {"film sound is not the narration: at second 0 (0:00) the film has "}},
        {"a silent first sound stream, the words second",
         {"-i",   picture, "-f",   "lavfi", "-t",   "8",   "-i",   "anullsrc=r=48000:cl=stereo",
          "-i",   master,  "-map", "0:v",   "-map", "1:a", "-map", "2:a",
          "-c:v", "copy",  "-c:a", "flac"},
         {"episode_video.mkv has 2 sound streams - the film's one sound is the narration -> re-run the "
          "render",
          "film sound is not the narration: at second 0 (0:00) the film has -120.0 dB"}},
        {"the first frame held",
         with({"-loop", "1", "-framerate", "30", "-t", "8", "-i", p.frame.string(), "-i", master, "-map",
               "0:v", "-map", "1:a", "-c:a", "flac"},
              h264),
         {"video picture does not change at 3 of 3 planned cuts looked at - the first at 2.00 s (shot 2): "
          "not the "
          "montage (a held frame or another picture) -> re-run the render"}},
        {"one picture whose stream says 1/9 fps",
         with({"-loop", "1", "-framerate", "1/9", "-t", "9", "-i", p.frame.string(), "-i", master, "-map",
               "0:v", "-map", "1:a", "-c:a", "flac"},
              h264),
         {"video picture runs on to 9.000 s, 1.000 s past the narration's end at 8.000 s",
          "video picture does not change at 3 of 3 planned cuts looked at"}},
        {"a test pattern and a tone as long as the words",
         with({"-f", "lavfi", "-i", "testsrc=s=96x54:r=30:d=8", "-f", "lavfi", "-i", "sine=f=440:r=48000:d=8",
               "-c:a", "flac"},
              h264),
         {"film sound is not the narration: at second 0 (0:00)",
          "video picture does not change at 3 of 3 planned cuts looked at"}},
        {"a second sound stream 3 s short",
         {"-i", truth, "-t", "5", "-i", master, "-map", "0:v", "-map", "0:a", "-map", "1:a", "-c:v", "copy",
          "-c:a", "flac"},
         {"episode_video.mkv has 2 sound streams"}},
        {"the picture 3 s past the words",
         with({"-i", picture, "-f", "lavfi", "-i", "color=c=blue:s=96x54:r=30:d=3", "-i", master,
               "-filter_complex", "[0:v][1:v]concat=n=2:v=1:a=0[v]", "-map", "[v]", "-map", "2:a", "-c:a",
               "flac"},
              h264),
         {"video picture runs on to 11.000 s, 3.000 s past the narration's end at 8.000 s -> re-run the "
          "render"}},
        {"a second, short video stream",
         with({"-i", truth, "-f", "lavfi", "-i", "testsrc=s=96x54:r=30:d=1", "-map", "0:v", "-map", "0:a",
               "-map", "1:v", "-c:a", "copy"},
              h264),
         {"episode_video.mkv has 2 video streams - the film has one picture -> re-run the render"}},
    };
    for (const auto& c : cases) {
        // A new episode for each case, so neither the film nor the verdict of the case before can
        // be read by mistake.
        Montage m;
        const auto made = ffmpeg(with(c.args, {(m.out / "episode_video.mkv").string()}));
        // Without a film the gate could fail for another reason and the case would prove nothing,
        // so the test stops here.
        ASSERT_EQ(made.code, 0) << c.name << ": " << made.output;
        const auto r = m.gate();
        EXPECT_EQ(r.code, 1) << c.name << ": " << r.out << r.err;
        const std::string verdict = slurp(m.out / "qa_verdict.txt");
        EXPECT_THAT(verdict, StartsWith("FAIL\n")) << c.name;
        // The line break and the "X  " in front make the text match at the start of a failure
        // line, not somewhere inside another one.
        for (const std::string& line : c.lines) EXPECT_THAT(verdict, HasSubstr("\nX  " + line)) << c.name;
    }
}

}  // namespace
