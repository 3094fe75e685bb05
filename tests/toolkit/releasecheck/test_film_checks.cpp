// Checks 1 to 4 of the QA gate on episode folders made by hand: takes of exact sample counts, real films
// probed by the real ffprobe, and small programs standing in the silence map's place.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include <fmt/format.h>

#include "common/text.h"

#include "toolkit/releasecheck/episode_fixture.h"
#include "toolkit/releasecheck/film_checks.h"

namespace {

using namespace releasecheck_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

using Strings = std::vector<std::string>;

// Only a count above zero is a failure. A report that is absent and one that holds no count, here
// with bytes that are not valid UTF-8, end in the same warning, so neither passes silently or
// blocks the gate.
TEST(CheckReview, TheCountOfTheVerifyReport) {
    const std::string missing = "verify_report.txt missing/unreadable - did step 1 run?";
    const struct {
        std::optional<std::string> report;
        Strings fails, warns;
    } cases[] = {
        {"Chunks: 4   Passed: 4   Needs review: 0   Accepted on their best take: 0\n", {}, {}},
        {"Chunks: 4   Passed: 1   Needs review: 3   Accepted on their best take: 0\nREVIEW  chunk 002\n",
         {"verify_report says 3 chunk(s) NEED REVIEW (see verify_report.txt)"},
         {}},
        {"Chunks: 4\n\xff\xfe nothing counted\n", {}, {missing}},
        {std::nullopt, {}, {missing}},
    };
    for (const auto& c : cases) {
        Episode e;
        // Without a report nothing is written, which makes the missing file itself the case.
        if (c.report) spit(e.out / "verify_report.txt", *c.report);
        releasecheck::Gate g = e.gate();
        releasecheck::check_review(g);
        EXPECT_EQ(g.fails, c.fails) << c.report.value_or("no report");
        EXPECT_EQ(g.warns, c.warns) << c.report.value_or("no report");
    }
}

// The FAIL line of one worst take, in the episode folder of `g`.
std::string dead_air(const releasecheck::Gate& g, int chunks, const std::string& worst,
                     const std::string& secs) {
    // The path is joined bare, so this matches only while the episode folder needs no shell
    // quoting. A folder with a space would come out of repair_command in single quotes.
    return "DEAD AIR in " + std::to_string(chunks) + " chunk(s) - worst " + worst + " " + secs +
           "s. Repair: " + (g.EP_DIR / "gapcloser").string();
}

// A take fails when a silent stretch of at least 0.9 s lies inside it. At 22050 samples a second
// that is 19845 samples, and 19844 pass. Silence at the start counts, while a pause that reaches
// to within 0.05 s of the end is taken as the closing pad: 1102 samples of sound after it are
// 0.04998 s, 1103 are 0.05002 s.
TEST(CheckDeadAir, PausesInsideTheTakes) {
    // 5000 samples are about 0.23 s, well over the 0.05 s at the end of a take, so a pause
    // followed by this much sound is inside the take and not its closing pad.
    const std::size_t S = 5000;  // a stretch of sound
    kv::wav::Audio stereo_first_silent = audio({{LOUD, 2 * S}}), stereo_second_silent = stereo_first_silent;
    for (auto* a : {&stereo_first_silent, &stereo_second_silent}) {
        a->channels = 2;
        // Samples are interleaved, so the vector needs two for each frame: S of sound, RATE that
        // one channel will silence, and S of sound again.
        a->samples.assign(2 * (S + RATE + S), LOUD);
    }
    // Frame f holds its first channel at 2f and its second at 2f + 1. Each take is silenced in one
    // channel only, over the same second, so the two cases differ in nothing but which channel is
    // quiet.
    for (std::size_t f = S; f < S + RATE; ++f) {
        stereo_first_silent.samples[2 * f] = 0;
        stereo_second_silent.samples[2 * f + 1] = 0;
    }
    // The sign flips from sample to sample, so a test of the plain value instead of its size would
    // call half of the loud samples silent. The cast is needed because -v is an int.
    auto alternating = [](std::int16_t v, std::size_t n) {
        kv::wav::Audio a = audio({{LOUD, 5000}});
        for (std::size_t k = 0; k < n; ++k) a.samples.push_back(k % 2 ? v : static_cast<std::int16_t>(-v));
        a.samples.insert(a.samples.end(), 5000, LOUD);
        return a;
    };
    const struct {
        std::string name;
        // The map sorts by name as text, so "10.wav" comes before "9.wav". The order of the rows
        // in a case has no effect on the order in which the takes are written.
        std::map<std::string, kv::wav::Audio> takes;
        // The count covers all takes that fail, not just the worst. In the case of four, 11.wav
        // has a pause of 20000 samples, which is 0.907 s and so counts too, while 02.wav with 2.0
        // s is the one named. Equal pauses go by path as text, which puts 10.wav ahead of 9.wav.
        std::optional<std::pair<int, std::string>> worst;  // chunks, "name secs"
    } cases[] = {
        {"exactly 0.9 s fails", {{"01.wav", audio({{LOUD, S}, {0, 19845}, {LOUD, S}})}}, {{1, "01.wav 0.9"}}},
        {"one sample short passes", {{"01.wav", audio({{LOUD, S}, {0, 19844}, {LOUD, S}})}}, {}},
        {"102 and -102 are silent", {{"01.wav", alternating(102, RATE)}}, {{1, "01.wav 1.0"}}},
        {"103 and -103 are sound", {{"01.wav", alternating(103, RATE)}}, {}},
        {"silence at the very start counts",
         {{"01.wav", audio({{0, RATE}, {LOUD, S}})}},
         {{1, "01.wav 1.0"}}},
        {"the end pad does not", {{"01.wav", audio({{LOUD, S}, {0, 2 * RATE}})}}, {}},
        // 1102 samples end the pause 0.05 s before the end; 1103 a little earlier.
        {"ending 0.05 s before the end", {{"01.wav", audio({{LOUD, S}, {0, RATE}, {LOUD, 1102}})}}, {}},
        {"ending just earlier",
         {{"01.wav", audio({{LOUD, S}, {0, RATE}, {LOUD, 1103}})}},
         {{1, "01.wav 1.0"}}},
        {"stereo: the first channel measured", {{"01.wav", stereo_first_silent}}, {{1, "01.wav 1.0"}}},
        {"stereo: the second channel is not", {{"01.wav", stereo_second_silent}}, {}},
        {"a take without frames", {{"01.wav", audio({})}}, {}},
        {"the longest first, ties by path",
         {{"9.wav", audio({{LOUD, S}, {0, RATE}, {LOUD, S}})},
          {"10.wav", audio({{LOUD, S}, {0, RATE}, {LOUD, S}})},
          {"11.wav", audio({{LOUD, S}, {0, 20000}, {LOUD, S}})},
          {"02.wav", audio({{LOUD, S}, {0, 2 * RATE}, {LOUD, S}})}},
         {{4, "02.wav 2.0"}}},
        {"ties keep the order of the paths",
         {{"9.wav", audio({{LOUD, S}, {0, RATE}, {LOUD, S}})},
          {"10.wav", audio({{LOUD, S}, {0, RATE}, {LOUD, S}})}},
         {{2, "10.wav 1.0"}}},
        {"only takes named by digits",
         {{"episode_final.wav", audio({{LOUD, S}, {0, 2 * RATE}, {LOUD, S}})},
          {"03_tmp.wav", audio({{LOUD, S}, {0, 2 * RATE}, {LOUD, S}})},
          {".wav", audio({{LOUD, S}, {0, 2 * RATE}, {LOUD, S}})},
          {"04.WAV", audio({{LOUD, S}, {0, 2 * RATE}, {LOUD, S}})}},
         {}},
    };
    for (const auto& c : cases) {
        Episode e;
        for (const auto& [name, a] : c.takes) write_wav(e.out / name, a);
        releasecheck::Gate g = e.gate();
        releasecheck::check_dead_air(g);
        // The name ends at the space: "02.wav 2.0" is cut at 6 into "02.wav" and "2.0". The 0 for
        // a case without a worst take is not used, as the cut below happens only when there is
        // one.
        const size_t sp = c.worst ? c.worst->second.find(' ') : 0;
        EXPECT_EQ(g.fails, c.worst ? Strings{dead_air(g, c.worst->first, c.worst->second.substr(0, sp),
                                                      c.worst->second.substr(sp + 1))}
                                   : Strings{})
            << c.name;
        // Files whose names are not digits with a lower-case .wav are passed over without a note,
        // although they hold a two-second pause.
        EXPECT_THAT(g.warns, IsEmpty()) << c.name;
    }
}

TEST(CheckDeadAir, AnUnreadableTakeIsNotedAndTheOthersStillFail) {
    Episode e;
    spit(e.out / "01.wav", "not a wave file at all");
    write_wav(e.out / "02.wav", audio({{LOUD, 5000}, {0, RATE}, {LOUD, 5000}}));
    // 03.wav is a proper WAV file with 24-bit samples, so it gets past the check that turns 01.wav
    // away and is refused for its sample size. The exit code is asserted first, because without
    // the file the second warning would be missing for another reason.
    ASSERT_EQ(kv::proc::run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "anullsrc=r=22050:cl=mono", "-t",
                             "2", "-c:a", "pcm_s24le", (e.out / "03.wav").string()})
                  .code,
              0);
    releasecheck::Gate g = e.gate();
    releasecheck::check_dead_air(g);
    // The count is 1: takes that could not be read are not counted as dead air.
    EXPECT_THAT(g.fails, ElementsAre(dead_air(g, 1, "02.wav", "1.0")));
    EXPECT_THAT(
        g.warns,
        ElementsAre("dead-air check could not run: " + (e.out / "01.wav").string() + " is not a WAV file",
                    "dead-air check could not run: 03.wav is 24-bit; takes are read as 16-bit "
                    "PCM only"));
}

// The gate starts the hushsubs program in the episode folder and points to its output in a further
// FAIL line. An exit code of 3 changes nothing in that. A program that can't be started or is
// stopped at the limit gives a warning in its place, and the dead-air line stands in each case.
TEST(CheckDeadAir, TheSilenceMap) {
    const std::string see = "   -> see every gap: output/episode_silences.srt (+ .txt, worst first)";
    const struct {
        std::string name;
        std::optional<std::string> hushsubs;  // its script; none: not in the folder
        // False takes away the right to execute after the script is written, so the file is there
        // but can't be started. That differs from the first case, where the program is absent and
        // nothing is said.
        bool runnable;
        Strings more_fails;
        std::string warn_start;
    } cases[] = {
        {"not in the folder", std::nullopt, true, {}, ""},
        {"ends well", "pwd > ran.txt; echo $# >> ran.txt\n", true, {see}, ""},
        {"ends with an error", "pwd > ran.txt; echo $# >> ran.txt; exit 3\n", true, {see}, ""},
        {"cannot be started", "exit 0\n", false, {}, "could not build the silence map: "},
        {"runs too long",
         "pwd > ran.txt; echo $# >> ran.txt; sleep 30\n",
         true,
         {},
         "could not build the silence map: hushsubs ran longer than 900 s and was stopped"},
    };
    for (const auto& c : cases) {
        Episode e;
        // Each case has one real pause of a second, so the dead-air line comes first in the fails
        // and the line on the map, if any, follows it.
        write_wav(e.take(1), audio({{LOUD, 5000}, {0, RATE}, {LOUD, 5000}}));
        if (c.hushsubs) {
            write_script(e.ep / "hushsubs", *c.hushsubs);
            if (!c.runnable) fs::permissions(e.ep / "hushsubs", fs::perms::owner_read);
        }
        releasecheck::Gate g = e.gate();
        // Half a second against the script's sleep of 30 keeps the test short. The expected note
        // still says 900 s, so its figure does not follow this limit. The other scripts have to
        // end within the half second.
        g.hushsubs_limit = 0.5;
        releasecheck::check_dead_air(g);
        Strings fails{dead_air(g, 1, "01.wav", "1.0")};
        fails.insert(fails.end(), c.more_fails.begin(), c.more_fails.end());
        EXPECT_EQ(g.fails, fails) << c.name;
        if (c.warn_start.empty())
            EXPECT_THAT(g.warns, IsEmpty()) << c.name;
        else
            EXPECT_THAT(g.warns, ElementsAre(StartsWith(c.warn_start))) << c.name;
        // Started with no arguments in the episode folder.
        if (c.hushsubs && c.runnable) {
            // The script writes to a relative path, so finding ran.txt in the episode folder
            // already shows where it ran. Its lines are the working folder and the number of
            // arguments. The slow script writes them before it sleeps, so this holds for the
            // stopped run too.
            EXPECT_EQ(slurp(e.ep / "ran.txt"), e.ep.string() + "\n0\n") << c.name;
        }
    }
}

// Letters, digits, '/', '_', '.' and '-' go bare, and a space brings single quotes around the
// whole path. A quote inside can't be escaped within single quotes, so it closes them, adds \' and
// opens them again: Bob's becomes 'Bob'\''s'.
TEST(CheckDeadAir, TheRepairCommandPastesIntoAShell) {
    EXPECT_EQ(releasecheck::repair_command("/w/Episode_1/a.b-c"), "/w/Episode_1/a.b-c/gapcloser");
    EXPECT_EQ(releasecheck::repair_command("/w/Episode 1"), "'/w/Episode 1/gapcloser'");
    EXPECT_EQ(releasecheck::repair_command("/w/Bob's"), "'/w/Bob'\\''s/gapcloser'");
}

TEST(CheckFiles, PresentAndFresh) {
    const std::string NO_MASTER = "episode_final_master.wav MISSING",
                      STALE_MASTER = "master is OLDER than the raw audio -> STALE MASTER (re-run)",
                      NO_VIDEO = "episode_video.mkv MISSING",
                      STALE_VIDEO = "video is OLDER than the master -> STALE VIDEO (re-run)";
    // Ages in seconds before now; none: the file is missing.
    const struct {
        std::string name;
        std::optional<double> raw, master, video;
        Strings fails;
    } cases[] = {
        {"all fresh", 10, 10, 10, {}},
        {"master 1.5 s older than the raw", 10, 11.5, 5, {}},
        {"master 2.5 s older than the raw", 10, 12.5, 5, {STALE_MASTER}},
        {"no raw: the master is never stale", std::nullopt, 1000, 5, {}},
        {"video 2.5 s older than the master", 10, 5, 7.5, {STALE_VIDEO}},
        {"no master: the film is never stale against it", 10, std::nullopt, 1000, {NO_MASTER}},
        {"both missing", 10, std::nullopt, std::nullopt, {NO_MASTER, NO_VIDEO}},
        {"both stale", 10, 20, 30, {STALE_MASTER, STALE_VIDEO}},
    };
    for (const auto& c : cases) {
        Episode e;
        releasecheck::Gate g = e.gate();
        // Only the first pair names its type; the braces after it take the same type from the
        // deduced list.
        for (const auto& [path, age] : {std::pair{g.RAW, c.raw}, {g.MASTER, c.master}, {g.VIDEO, c.video}}) {
            if (!age) continue;
            spit(path, "x");
            // The offset is negative to place the file in the past, so a larger age is an older
            // file: raw at 10 and master at 12.5 leave the master 2.5 s behind.
            set_age(path, -*age);
        }
        releasecheck::check_files(g);
        EXPECT_EQ(g.fails, c.fails) << c.name;
        EXPECT_THAT(g.warns, IsEmpty()) << c.name;
    }
    // A missing file has a time of -1.0 and raises no error. That is earlier than the times set
    // above, so nothing compares as older than a missing source.
    EXPECT_EQ(releasecheck::mt("/no/such/file"), -1.0);
}

// A wrong codec or size is a warning and does not fail the gate. The width is what has to be
// right: 3840x1600 passes without a note. An absent film leaves vinfo at "?" and says nothing
// here, as check_files reports it.
TEST(CheckVideo, TheVideoStream) {
    const std::string CODEC = "video codec is 'h264' (expected av1 - check the encoder line)";
    const struct {
        std::string name;
        std::optional<fs::path> film;
        Strings warns;
        std::string vinfo;
    } cases[] = {
        {"H.264 at 3840x2160", film("h264", 3840, 2160), {CODEC}, "h264 3840x2160"},
        {"AV1 at 1920x1080",
         film("av1", 1920, 1080),
         {"video is 1920x1080 (expected 3840x2160)"},
         "av1 1920x1080"},
        {"AV1 at 3840x1600", film("av1", 3840, 1600), {}, "av1 3840x1600"},
        {"no film", std::nullopt, {}, "?"},
    };
    for (const auto& c : cases) {
        Episode e;
        if (c.film) fs::copy_file(*c.film, e.out / "episode_video.mkv");
        releasecheck::Gate g = e.gate();
        releasecheck::check_video(g);
        EXPECT_EQ(g.warns, c.warns) << c.name;
        EXPECT_EQ(g.vinfo, c.vinfo) << c.name;
        EXPECT_THAT(g.fails, IsEmpty()) << c.name;
    }
    Episode e;
    fs::copy_file(film("h264", 64, 64), e.out / "episode_video.mkv");
    releasecheck::Gate g = e.gate();
    // The path leads to no program. The film is h264 at 64x64, which would bring a codec note and
    // a size note, so a single warning shows that nothing was judged from a probe that did not
    // run.
    g.FFPROBE = (e.dir.path / "no-ffprobe").string();
    releasecheck::check_video(g);
    EXPECT_THAT(g.warns, ElementsAre(StartsWith("ffprobe failed: ")));
    EXPECT_EQ(g.vinfo, "?");
}

// The film as a whole, made bent in the ways a render can leave it, beside its true form: each judged against
// a narration of its own length.
TEST(CheckVideo, TheFilmItself) {
    // The films made below are h264 at 64x64, so both notes come with each picture that can be
    // read. They are missing where there is no picture stream or the probe gives nothing.
    const std::string NOTES =
        "video codec is 'h264' (expected av1 - check the encoder line)|video is 64x64 "
        "(expected 3840x2160)";
    const auto picture = [](double seconds) {
        return std::vector<std::string>{"-f", "lavfi", "-i",
                                        fmt::format("color=c=gray:s=64x64:r=30:d={}", seconds)};
    };
    // -t stands before -i and so limits the input, which would otherwise go on without end.
    const auto sound = [](double seconds) {
        return std::vector<std::string>{
            "-f", "lavfi", "-t", fmt::format("{}", seconds), "-i", "anullsrc=r=48000:cl=stereo"};
    };
    // The first list is taken by value, so adding to it leaves the caller's h264 and flac lists as
    // they are and the calls can be nested.
    const auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Lossless sound keeps its exact length, which the case of the short sound needs: it expects
    // the end at 1.000 s to the millisecond.
    const std::vector<std::string> h264 = {"-c:v", "libx264", "-preset", "ultrafast"},
                                   flac = {"-c:a", "flac"};
    const struct {
        std::string name;
        std::optional<std::string> bytes;  // the film's bytes, else made by ffmpeg with `args`
        std::vector<std::string> args;
        // The length of the narration in seconds, written as the master WAV. The film's sound and
        // picture are measured against it.
        double words;
        // The start of each line. In the hole case frames 0 to 59 play, the last at 59/30 = 1.967
        // s, and the next one kept is at 5.8 s, so 3.833 s are empty. The six late frames are
        // numbers 60 to 65 and equally late, which is why the text stops at "frame 6". Without
        // passthrough ffmpeg could fill the gap with repeated frames and there would be no hole.
        Strings fails;
        std::string notes;  // the warnings joined by "|"
        std::string vinfo;
        // Anything but "quiet" leaves the gate's own ffprobe in place; the value is not passed on
        // as a path.
        std::string ffprobe = "ffprobe";
    } cases[] = {
        {"0 bytes",
         "",
         {},
         2,
         {"episode_video.mkv cannot be read as a film (it is 0 bytes) -> re-run the render"},
         "",
         "?"},
        {"not a film",
         "film\n",
         {},
         2,
         {"episode_video.mkv cannot be read as a film (ffprobe: Invalid data found when processing input) -> "
          "re-run the render"},
         "",
         "?"},
        {"the sound alone",
         std::nullopt,
         with(sound(2), flac),
         2,
         {"episode_video.mkv has NO video stream -> re-run the render"},
         "",
         "?"},
        {"the picture alone",
         std::nullopt,
         with(picture(2), h264),
         2,
         {"episode_video.mkv has NO sound stream -> re-run the render"},
         NOTES,
         "h264 64x64"},
        {"the sound 60 s short",
         std::nullopt,
         with(with(with(picture(61), sound(1)), h264), flac),
         61,
         {"film sound stops at 1.000 s, 60.000 s before the narration ends at 61.000 s -> re-run the render"},
         NOTES,
         "h264 64x64"},
        // Frames to 2 s, then none until the words' last quarter second: the late frames hide no hole.
        {"a hole hidden by frames in the tail",
         std::nullopt,
         with(with(with(picture(6), sound(6)),
                   {"-vf", "select='lt(t,2)+gte(t,5.8)'", "-fps_mode", "passthrough"}),
              with(h264, flac)),
         6,
         {"video picture has 1 hole(s) - the first after 1.967 s, 3.833 s with no frame -> re-run the render",
          "video picture runs off the narration: frame 6"},
         NOTES,
         "h264 64x64"},
        {"the true film",
         std::nullopt,
         with(with(picture(6), sound(6)), with(h264, flac)),
         6,
         {},
         NOTES,
         "h264 64x64"},
        {"an ffprobe that prints nothing",
         std::nullopt,
         with(with(picture(2), sound(2)), with(h264, flac)),
         2,
         {"episode_video.mkv has NO video stream -> re-run the render",
          "episode_video.mkv has NO sound stream -> re-run the render"},
         "",
         "?",
         "quiet"},
    };
    for (const auto& c : cases) {
        Episode e;
        const fs::path video = e.out / "episode_video.mkv";
        // One sample per 1/8000 s turns the seconds into a count: 6 s are 48000 samples. The same
        // rate has to go to the writer, or the narration would have another length.
        write_wav(e.out / "episode_final_master.wav",
                  audio({{LOUD, static_cast<std::size_t>(c.words * 8000)}}, 8000));
        // An empty string is still a value, so the 0-byte film is written here and is not sent to
        // ffmpeg.
        if (c.bytes) {
            spit(video, *c.bytes);
        } else {
            std::vector<std::string> argv = with({"ffmpeg", "-v", "error", "-y"}, c.args);
            argv.push_back(video.string());
            const auto made = kv::proc::run(argv);
            // A film that ffmpeg could not make would look like one of the faults under test, so
            // the case ends here and shows ffmpeg's output.
            ASSERT_EQ(made.code, 0) << c.name << ": " << made.output;
        }
        releasecheck::Gate g = e.gate();
        if (c.ffprobe == "quiet") {
            // This probe succeeds and prints nothing. That is read as a film without streams and
            // fails twice, unlike a probe that can't be started, which only warns.
            write_script(e.dir.path / "ffprobe", "exit 0\n");
            g.FFPROBE = (e.dir.path / "ffprobe").string();
        }
        releasecheck::check_video(g);
        // Each line as it begins: the frame the clock is worst at is one of equals.
        ASSERT_EQ(g.fails.size(), c.fails.size()) << c.name << ": " << kv::text::join("|", g.fails);
        // The sizes were asserted equal above, so the index stays inside both lists.
        for (std::size_t i = 0; i < c.fails.size(); ++i)
            EXPECT_THAT(g.fails[i], StartsWith(c.fails[i])) << c.name;
        EXPECT_EQ(kv::text::join("|", g.warns), c.notes) << c.name;
        EXPECT_EQ(g.vinfo, c.vinfo) << c.name;
    }
}

// Two separate faults are looked for: a gap between neighbouring frames, and a frame whose time is
// far from its number / 30. Given the narration's end as well, timeline_faults also judges where
// the picture stops.
TEST(CheckVideo, ThePictureTimeline) {
    // Frames at n / 30 to the millisecond pass; a frame missing or a clock that runs slow fail.
    const auto grid = [](std::size_t count, double step, std::size_t hole_at = 0) {
        // Frame n plays at n * step. From hole_at on, the number is one higher, so one frame time
        // is left out and all later frames come 1/30 s late. A hole_at of 0 means no hole.
        releasecheck::PictureTimeline t;
        t.fps = 30;
        for (std::size_t n = 0; n < count; ++n)
            t.times.push_back(std::round((static_cast<double>(n + (hole_at && n >= hole_at)) * step) * 1000) /
                              1000);
        return t;
    };
    EXPECT_THAT(releasecheck::timeline_faults(grid(300, 1.0 / 30)), IsEmpty());
    // Frame 99 plays at 3.300 s and the next at 101/30 = 3.367 s, hence the 0.067 s. The later
    // frames stay one step behind their numbers, so the same missing frame also brings the second
    // line.
    EXPECT_THAT(
        releasecheck::timeline_faults(grid(300, 1.0 / 30, 100)),
        ElementsAre("video picture has 1 hole(s) - the first after 3.300 s, 0.067 s with no frame -> re-run "
                    "the render",
                    StartsWith("video picture runs off the narration: frame ")));
    // Each step is 34 ms instead of 33.3, too small a change to be a hole. It adds up, though:
    // frame 299 plays at 10.166 s where 9.967 s is right, about 0.2 s late.
    EXPECT_THAT(releasecheck::timeline_faults(grid(300, 1.02 / 30)),
                ElementsAre(StartsWith("video picture runs off the narration: frame 299 plays at 10.166 s")));
    // No frames means nothing to judge, not a picture that stops at zero.
    EXPECT_THAT(releasecheck::timeline_faults(releasecheck::PictureTimeline{}), IsEmpty());
    // A frame missing in the words' last quarter second is a hole all the same; past the words' end a hole
    // is none, but the picture must not go on there.
    releasecheck::PictureTimeline cut = grid(300, 1.0 / 30, 290);
    // The gap runs from 9.633 s to 9.700 s, wholly before the words end at 9.9 s. The picture ends
    // at 10.033 s, only 0.133 s past them, so no line on the end is added.
    EXPECT_THAT(releasecheck::timeline_faults(cut, 9.9),
                ElementsAre(StartsWith("video picture has 1 hole(s) - the first after 9.633 s"),
                            StartsWith("video picture runs off")));
    // With the words ending at 9.65 s, the frame after the gap already lies past them. Hole and
    // drift are both dropped, and what is left is the overrun: 10.033 - 9.65 = 0.383 s.
    EXPECT_THAT(releasecheck::timeline_faults(cut, 9.65),
                ElementsAre(StartsWith("video picture runs on to 10.033 s, 0.383 s past")));
    // A picture of 10 s (its last frame shown to the end) may stop or go on the mux's tail from the words, no
    // more.
    EXPECT_THAT(releasecheck::timeline_faults(grid(300, 1.0 / 30), 10.25), IsEmpty());
    // The picture ends one frame after its last time, 9.967 + 0.033 = 10.000 s. A difference of
    // 0.25 s is accepted on either side, as here and with 10.25 above, and 0.3 s is refused on
    // either side, as with 9.7 and 10.3.
    EXPECT_THAT(releasecheck::timeline_faults(grid(300, 1.0 / 30), 9.75), IsEmpty());
    EXPECT_THAT(releasecheck::timeline_faults(grid(300, 1.0 / 30), 9.7),
                ElementsAre("video picture runs on to 10.000 s, 0.300 s past the narration's end at 9.700 s "
                            "-> re-run the render"));
    EXPECT_THAT(releasecheck::timeline_faults(grid(300, 1.0 / 30), 4.0),
                ElementsAre(StartsWith("video picture runs on to 10.000 s, 6.000 s past")));
    EXPECT_THAT(releasecheck::timeline_faults(grid(300, 1.0 / 30), 20.0),
                ElementsAre("video picture stops at 10.000 s, 10.000 s before the narration ends at 20.000 s "
                            "-> re-run the render"));
    EXPECT_THAT(releasecheck::timeline_faults(grid(300, 1.0 / 30), 10.3),
                ElementsAre(StartsWith("video picture stops at 10.000 s, 0.300 s before")));

    // Real films: four segments of 31 frames cut as the montager cuts them, joined as their container says
    // and on the frame grid.
    kv_test::TempDir made("kv-gate-timeline");
    const fs::path clip = made.path / "clip.mp4";
    // The clip has 10 frames a second, so the cut below has to repeat pictures to reach 30.
    // Segment length then rests on the fps filter and the frame cap, not on the clip's own frames.
    ASSERT_EQ(kv::proc::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                             "testsrc=size=160x90:rate=10", "-t", "3", "-pix_fmt", "yuv420p", clip.string()})
                  .code,
              0);
    std::string plain, grid_list;
    // 1.050 s at 30 frames a second is 31.5 frames, so the time alone would not settle the count.
    // -frames:v caps it at 31, which is 31/30 = 1.033333 s, the duration written in the second
    // list.
    for (int k = 0; k < 4; ++k) {
        const std::string seg = "seg_" + std::to_string(k) + ".mkv";
        ASSERT_EQ(kv::proc::run({"ffmpeg",
                                 "-v",
                                 "error",
                                 "-y",
                                 "-ss",
                                 "0.370",
                                 "-i",
                                 clip.string(),
                                 "-t",
                                 "1.050",
                                 "-an",
                                 "-vf",
                                 "scale=64:36,fps=30",
                                 "-frames:v",
                                 "31",
                                 "-c:v",
                                 "libx264",
                                 "-preset",
                                 "veryfast",
                                 (made.path / seg).string()})
                      .code,
                  0);
        plain += "file '" + seg + "'\n";
        // The duration line tells ffmpeg's concat reader where the next file starts, in place of
        // the length the container states. With it the first frame of each segment falls on the
        // 1/30 s grid.
        grid_list += "file '" + seg + "'\nduration 1.033333\n";
    }
    for (const auto& [name, list, holes] :
         {std::tuple{"as the container says", plain, true}, std::tuple{"on the grid", grid_list, false}}) {
        // The names in the list are relative and are looked up from the list's own folder, so it
        // has to lie beside the segments.
        spit(made.path / "list.txt", list);
        Episode e;
        // Copying the streams keeps the frame times as the join sets them. Encoding again could
        // even out the gaps this test is about.
        ASSERT_EQ(kv::proc::run({"ffmpeg", "-v", "error", "-y", "-f", "concat", "-safe", "0", "-i",
                                 (made.path / "list.txt").string(), "-c", "copy",
                                 (e.out / "episode_video.mkv").string()})
                      .code,
                  0);
        // The joined picture alone, as the montager joins it before the sound is laid under it.
        const std::vector<std::string> fails = releasecheck::timeline_faults(
            releasecheck::film_streams("ffprobe", e.out / "episode_video.mkv").timeline);
        // Four segments have three joins, and each one leaves a hole when the container's length
        // is used. The first comes after frame 30 of the first segment, at 30/30 = 1.000 s. The
        // late starts add up, so the drift is reported as well. No narration end is given, so the
        // end of the picture is not judged.
        if (holes)
            EXPECT_THAT(fails,
                        ElementsAre(StartsWith("video picture has 3 hole(s) - the first after 1.000 s"),
                                    StartsWith("video picture runs off the narration: frame ")))
                << name;
        else
            EXPECT_THAT(fails, IsEmpty()) << name;
    }
}

}  // namespace
