// The QA gate's frame: the chunk timeline, the spot-listen picks, the versions line, and the built program
// run in finished episode folders, printing its block, cutting its clips and writing its verdict.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/re.h"
#include "toolkit/matchgrade/matchgrade.h"
#include "toolkit/releasecheck/episode_fixture.h"

namespace {

using namespace releasecheck_test;
using Json = kv::json::Json;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The printed block opens and closes with this line, so the whole-output comparisons put it at
// both ends. Text about the run itself, such as a verdict that could not be written, comes after
// the closing one.
const std::string RULE = std::string(64, '=') + "\n";
// What Finished::header gives: fit_version 3, judge 8, question 8 and no tiles key, which reads as
// off. Change the header there and this line has to follow.
const std::string VERSIONS = "versions: fit 3  judge 8  question 8  tiles off  gate review";

// Up to eight chunks are all picked; beyond that, eight picks run evenly from the first chunk to
// the last. For 220 the step is 219 / 7 = 31.29, so the second pick is 1 + 31.29, rounded to 32,
// and the third 63.57, rounded to 64.
TEST(Gate, SpreadPicks) {
    const struct {
        int n;
        std::set<int> want;
    } cases[] = {
        {0, {}},
        {1, {1}},
        {3, {1, 2, 3}},
        {4, {1, 2, 3, 4}},
        {8, {1, 2, 3, 4, 5, 6, 7, 8}},
        {220, {1, 32, 64, 95, 126, 157, 189, 220}},
    };
    for (const auto& c : cases) EXPECT_EQ(releasecheck::spread_picks(c.n), c.want) << c.n;
}

// The walk counts takes from 01 up to the first missing number, adding their lengths. Without a
// master it does not begin: n stays 0 and no starts are noted, though the takes are there.
TEST(Gate, ChunkTimeline) {
    // Take lengths in seconds (none: no take of that number), the master's (none: missing, -1: no WAV).
    const struct {
        std::string name;
        std::vector<std::optional<double>> takes;
        std::optional<double> master;
        int n;
        // The master's length over the sum of the walked takes: 4.0 / (1.0 + 0.5 + 0.5) = 2.0.
        // Takes that add up to nothing leave it at 1.0 instead of dividing by zero, and an
        // unreadable master gives 0.0.
        double scale;
        // Seconds on the takes' own clock, before scaling: chunk 3 begins at 1.0 + 0.5 = 1.5 even
        // where the scale is 2.0. The scale comes in when a clip's place on the master is worked
        // out.
        std::map<int, double> starts;
    } cases[] = {
        {"the master twice as long", {1.0, 0.5, 0.5}, 4.0, 3, 2.0, {{1, 0.0}, {2, 1.0}, {3, 1.5}}},
        {"a gap ends the walk", {1.0, 1.0, std::nullopt, 1.0}, 2.0, 2, 1.0, {{1, 0.0}, {2, 1.0}}},
        {"takes without frames", {0.0, 0.0}, 3.0, 2, 1.0, {{1, 0.0}, {2, 0.0}}},
        {"an unreadable master", {1.0}, -1.0, 1, 0.0, {{1, 0.0}}},
        {"no master", {1.0, 1.0}, std::nullopt, 0, 1.0, {}},
    };
    for (const auto& c : cases) {
        // A new episode for each case, so that takes of one case cannot fill a gap in the next.
        Episode e;
        // Takes are numbered from 1, the vector from 0. An empty entry writes no file and so makes
        // the gap, while 0.0 writes a take without samples, which still counts as a chunk.
        for (std::size_t k = 0; k < c.takes.size(); ++k)
            if (c.takes[k])
                write_wav(e.take(static_cast<int>(k) + 1), audio({{LOUD, std::size_t(*c.takes[k] * RATE)}}));
        if (c.master && *c.master >= 0) e.master(*c.master);
        // The file exists but does not parse as a WAV, which the timeline must tell apart from a
        // missing master: n is 1 here and 0 there.
        if (c.master && *c.master < 0) spit(e.out / "episode_final_master.wav", "no wave");
        releasecheck::Gate g = e.gate();
        releasecheck::chunk_timeline(g);
        EXPECT_EQ(g.n, c.n) << c.name;
        EXPECT_DOUBLE_EQ(g.scale, c.scale) << c.name;
        // The starts are compared exactly, without the tolerance given to the scale. That holds
        // because 1.0 and 0.5 and their sums are exact in binary; a take of 0.1 s could break it.
        EXPECT_EQ(g.starts, c.starts) << c.name;
    }
}

// The fit is printed as it stands, in Python's spelling (None, True, 3.0), and becomes a dash just
// when the key is absent. Judge and question become a dash for any empty value: 0, false, null or
// an empty string. Tiles are on for a value that is not empty, such as 4 or "x". A header that is
// no object reads like an empty one.
TEST(Gate, VersionsLine) {
    const struct {
        Json header;
        bool armed;
        std::string want;
    } cases[] = {
        {Json{{"fit_version", 3}, {"judge", 8}, {"question", "q2"}, {"tiles", 4}}, false,
         "versions: fit 3  judge 8  question q2  tiles on  gate review"},
        {Json{{"fit_version", 3.0}, {"judge", 0}, {"question", ""}, {"tiles", Json::array()}}, true,
         "versions: fit 3.0  judge -  question -  tiles off  gate armed"},
        {Json{{"fit_version", nullptr}, {"judge", false}, {"question", nullptr}, {"tiles", Json::object()}},
         false, "versions: fit None  judge -  question -  tiles off  gate review"},
        {Json{{"fit_version", true}, {"judge", "j5"}, {"tiles", "x"}}, false,
         "versions: fit True  judge j5  question -  tiles on  gate review"},
        {Json::array({1, 2}), false, "versions: fit -  judge -  question -  tiles off  gate review"},
        {Json::object(), false, "versions: fit -  judge -  question -  tiles off  gate review"},
    };
    for (const auto& c : cases) EXPECT_EQ(releasecheck::versions_line(c.header, c.armed), c.want) << c.header;
}

// ---- the built program --------------------------------------------------------------------------------

// A finished episode with the built gate in its folder, a film at the size and codec a film should have and
// a graded footage report.
struct Finished : Episode {
    // Made by the first ffmpeg start, so a missing log means that the gate started none through
    // the script below.
    fs::path calls = dir.path / "ffmpeg.log";
    // Holds the logging ffmpeg and no ffprobe. A test that sets PATH to this folder therefore
    // hides the real tools from the gate.
    fs::path tools = dir.path / "tools";

    Finished() {
        // Codec and size are set before finished() is called; the gate's pass line reads them back
        // as "av1 3840x2160".
        codec = "av1";
        width = 3840;
        height = 2160;
        finished();
        cards();
        footage(0.95);
        // The gate runs from inside the episode folder. Neither the arguments nor the environment
        // set by gate() name the episode.
        fs::copy_file(KV_RELEASECHECK, ep / "releasecheck");
        // An ffmpeg that notes every start before it does the work.
        fs::create_directories(tools);
        // "$*" joins the arguments with spaces into one log line, while "$@" hands them on
        // unchanged. The exec finds the real ffmpeg through PATH, so this folder must not come
        // first there when the script is to do its work.
        write_script(tools / "ffmpeg", "echo \"$*\" >> '" + calls.string() + "'\nexec ffmpeg \"$@\"\n");
    }
    // The shares are fractions that the gate prints as percentages: a fit of 0.95 gives "footage
    // fit 95%" and the subject's 0.8 gives "subject shown 80%".
    Json header(double fit) const {
        return Json{{"shots", 40},       {"fit_shots", 30},  {"needs_review", 0}, {"seconds", 600.0},
                    {"matchgrade", fit}, {"subject", 0.8},   {"place", 0.1},      {"weak", 0.05},
                    {"unmeasured", 0.0}, {"fit_version", 3}, {"judge", 8},        {"question", 8}};
    }
    // Writes the text report and the shot list from the same header, so the two agree on the fit.
    void footage(double fit) {
        spit(out / "footage_report.txt", matchgrade::first_line(header(fit)) + "\n");
        spit(out / "episode_shots.json",
             Json{{"version", 2}, {"matchgrade", header(fit)}, {"shots", Json::array()}}.dump(1));
    }
    // Runs the gate with settings kept apart from the machine's own: a config path in the test's
    // folder, HOME moved there, and an empty optional taking a variable out of the environment.
    // With EPISODE_FFPROBE taken out, ffprobe has to be found through PATH.
    kv_test::Ran gate(std::map<std::string, std::optional<std::string>> env = {},
                      std::vector<std::string> args = {}) const {
        kv::proc::Options o;
        o.cwd = dir.path;
        o.env_changes = {{"EPISODE_CONFIG", (dir.path / "no-config.json").string()},
                         {"HOME", dir.path.string()},
                         {"EPISODE_FFMPEG", (tools / "ffmpeg").string()},
                         {"EPISODE_FFPROBE", std::nullopt},
                         {"EPISODE_STRICT_FIT", std::nullopt},
                         {"KV_TOOLKIT_WITHOUT", std::nullopt}};
        // Applied after the defaults, so a test's entry replaces the one of the same name and can
        // add others, such as PATH.
        for (const auto& [k, v] : env) o.env_changes[k] = v;
        args.insert(args.begin(), (ep / "releasecheck").string());
        return kv_test::run_program(args, o);
    }
    std::string verdict() const { return slurp(out / "qa_verdict.txt"); }
    // The verdict's last line: the film in the episode now.
    std::string film_line() const {
        // Worked out from the film as it lies there at the call, so it matches the verdict just as
        // long as the film has not changed since the gate ran.
        const auto mark = kvbase::film_mark::mark_of(out / "episode_video.mkv");
        return mark ? kvbase::film_mark::mark_line("episode_video.mkv", *mark) + "\n" : "no film\n";
    }
    // The ffmpeg start that decodes a file's sound for the comparison.
    std::string sound_decode(const std::string& name) const {
        // Must match the log word for word, order included. It takes the first sound stream as
        // mono, 8000 samples a second, raw to standard output, so the comparison leaves no file
        // behind.
        return "-v error -nostdin -i " + (out / name).string() +
               " -map 0:a:0 -vn -ac 1 -ar 8000 -f s16le -\n";
    }
    std::vector<std::string> clips() const {
        std::vector<std::string> names;
        // The order of a directory listing is unspecified, hence the sort below. A missing folder
        // throws, so call this after a run that should have cut clips.
        for (const auto& f : fs::directory_iterator(out / "_spotcheck")) names.push_back(f.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Compares the whole output and the whole verdict, so one changed space or an extra line fails
// here. The two words passed as arguments must change nothing.
TEST(GateProgram, PassWithoutNotes) {
    Finished f;
    const auto r = f.gate({}, {"--ignored", "words"});
    // The same text serves both places: indented by five spaces in the printed block, bare in the
    // verdict under its PASS line.
    const std::string ok =
        "OK verify (Needs review 0) | footage fit 95% (subject shown 80%) | master fresh | video fresh | av1 "
        "3840x2160";
    EXPECT_EQ(r.out, RULE + "  QA GATE:  PASS - ready to upload\n     " + ok +
                         "\n  Spot-listen on your PHONE: output/_spotcheck/ (3 clips, 8s each)\n" + RULE);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(f.verdict(), "PASS\n" + ok + "\n" + VERSIONS + "\n" + f.film_line());
    EXPECT_EQ(f.clips(), (std::vector<std::string>{"chunk_001.mp3", "chunk_002.mp3", "chunk_003.mp3"}));
    // The film's sound and the master's decoded to be compared (a shot list without cuts asks for no
    // picture), then each clip the first 8 s of its chunk on the master's clock, one after another.
    EXPECT_EQ(slurp(f.calls), f.sound_decode("episode_video.mkv") + f.sound_decode("episode_final_master.wav") +
                                  "-y -ss 0.00 -t 8 -i " + f.out.string() +
                                  "/episode_final_master.wav -c:a libmp3lame -q:a 5 " + f.out.string() +
                                  "/_spotcheck/chunk_001.mp3\n"
                                  "-y -ss 1.00 -t 8 -i " +
                                  f.out.string() + "/episode_final_master.wav -c:a libmp3lame -q:a 5 " +
                                  f.out.string() +
                                  "/_spotcheck/chunk_002.mp3\n"
                                  "-y -ss 2.00 -t 8 -i " +
                                  f.out.string() + "/episode_final_master.wav -c:a libmp3lame -q:a 5 " +
                                  f.out.string() + "/_spotcheck/chunk_003.mp3\n");
}

// Failures come before notes in both texts, but the "notes:" heading is printed and not written to
// the verdict. A failing gate still cuts its clips, and the earlier run's chunk_099.mp3 must be
// gone by then.
TEST(GateProgram, TwoFailuresAndANoteStillGetTheirClips) {
    Finished f;
    f.report(2);
    fs::remove(f.out / "footage_report.txt");
    // Puts the film's time before the master's, which is what brings the stale-video failure F2.
    set_age(f.out / "episode_video.mkv", -60);
    spit(f.out / "_spotcheck" / "chunk_099.mp3", "an earlier run's clip");
    const auto r = f.gate();
    const std::string
        F1 = "verify_report says 2 chunk(s) NEED REVIEW (see verify_report.txt)",
        F2 = "video is OLDER than the master -> STALE VIDEO (re-run)",
        N1 = "footage_report.txt missing or unreadable - the montage of this build has not run; the "
             "render step is stale (press Run)";
    EXPECT_EQ(r.out, RULE + "  QA GATE:  *** FAIL - DO NOT UPLOAD ***\n     X  " + F1 + "\n     X  " + F2 +
                         "\n  notes:\n     ! " + N1 +
                         "\n  Spot-listen on your PHONE: output/_spotcheck/ (3 clips, 8s each)\n" + RULE);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(f.verdict(),
              "FAIL\nX  " + F1 + "\nX  " + F2 + "\n!  " + N1 + "\n" + VERSIONS + "\n" + f.film_line());
    EXPECT_EQ(f.clips(), (std::vector<std::string>{"chunk_001.mp3", "chunk_002.mp3", "chunk_003.mp3"}));
}

// A film whose picture stops before the words, its sound kept whole and the file fresh, is refused; the
// same film with its whole picture passes.
TEST(GateProgram, APictureThatStopsBeforeTheWords) {
    Finished f;
    // Four takes of 3 s add up to the 12 s master set next, so the narration ends at 12.000 s, the
    // figure in the expected failure.
    for (int k = 1; k <= 4; ++k) write_wav(f.take(k), audio({{LOUD, 3 * RATE}}));
    f.master(12.0);
    f.true_film();
    const fs::path whole = f.dir.path / "whole.mkv", video = f.out / "episode_video.mkv";
    // The cut below writes over the episode's film, and ffmpeg cannot read a file it is
    // overwriting, so it works from this copy.
    fs::copy_file(video, whole);
    const auto passed = f.gate();
    EXPECT_EQ(passed.code, 0) << passed.out << passed.err;
    EXPECT_THAT(f.verdict(), ::testing::StartsWith("PASS\n"));
    EXPECT_THAT(f.verdict(), Not(HasSubstr("video picture")));

    // The -t 2 stands before the first input and limits that one alone. The picture comes from it
    // and the sound from the second, unlimited input, both copied without encoding: 2 s of picture
    // under 12 s of sound.
    ASSERT_EQ(kv::proc::run({"ffmpeg", "-v", "error", "-y", "-t", "2", "-i", whole.string(), "-i",
                             whole.string(), "-map", "0:v", "-map", "1:a", "-c", "copy", video.string()})
                  .code,
              0);
    const auto cut = f.gate();
    EXPECT_EQ(cut.code, 1) << cut.out << cut.err;
    const std::string line =
        "video picture stops at 2.000 s, 10.000 s before the narration ends at 12.000 s -> re-run the render";
    EXPECT_THAT(cut.out, HasSubstr("     X  " + line + "\n"));
    EXPECT_THAT(f.verdict(), ::testing::StartsWith("FAIL\nX  " + line + "\n"));
}

TEST(GateProgram, ClipFoldersAndCoverageAreNotesAndTheCacheIsKept) {
    Finished f;
    // Card 2's folder emptied, the clips' lengths measured afresh by the real ffprobe (the clips here are no
    // films, so each counts 0 s), and each chunk made 2 s long so the sections are judged.
    fs::remove(f.ep / "clips" / "card_2" / "01.mp4");
    fs::remove(f.ep / "clips" / "_durations.json");
    // Not a film, so it is measured as 0 s, yet it still gets an entry in the durations cache
    // under its name and size.
    spit(f.ep / "clips" / "scenery" / "02.mp4", std::string(20000, 'v'));
    for (int k = 1; k <= 3; ++k) write_wav(f.take(k), audio({{LOUD, 2 * RATE}}));
    f.master(6.0);
    f.true_film();
    const auto r = f.gate();
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_THAT(f.verdict(),
                ::testing::HasSubstr(
                    "\n!  1 card/zone folder(s) the montage references have NO usable clip: card_2\n"
                    "!     -> the scenery of the zone shows there, or the previous shot goes on."));
    // A quarter of a 2 s section is 0.5 s, and the 0 s measured for each card falls below it. Both
    // findings are notes, so the exit code stays 0.
    EXPECT_THAT(f.verdict(), ::testing::HasSubstr("!  3 section(s) have under a QUARTER of their length in fitting "
                                                  "footage -> a hole, not a repeat. Worst: card_1 0 s for a 2 s "
                                                  "section; card_2 0 s for a 2 s section; card_3 0 s for a 2 s "
                                                  "section\n"));
    // One line, one entry per clip of the folders (the card folders' clips share a name and a size).
    EXPECT_EQ(slurp(f.ep / "clips" / "_durations.json"), "{\"01.mp4|10001\": 0.0, \"02.mp4|20000\": 0.0}");
}

TEST(GateProgram, ANarrationThatDwellsOnASubjectWithoutFootageIsANote) {
    Finished f;
    // Barn owl is mapped to chunk 9, which the script does not have, so what is on screen while
    // chunk 2 speaks of it is card 2.
    spit(f.ep / "visual_map.json",
         R"({"CREATURES": [{"idx": 0, "chunk": 1, "name": "card 1", "dir": "card_1"},
                           {"idx": 1, "chunk": 2, "name": "card 2", "dir": "card_2"},
                           {"idx": 2, "chunk": 3, "name": "card 3", "dir": "card_3"},
                           {"idx": 3, "chunk": 9, "name": "Barn owl", "dir": "barn_owl"}]})");
    // The second mention runs over a line break and is expected back as one sentence. "It hunts."
    // in chunk 3 does not name the subject and is not listed.
    spit(f.ep / "script.txt", "CHUNK 1\nDusk comes.\n\nCHUNK 2\nA barn owl wakes. The barn owl\nlistens.\n\n"
                              "CHUNK 3\nIt hunts.\n");
    const auto r = f.gate();
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_THAT(f.verdict(),
                ::testing::HasSubstr("!  NARRATION DWELLS ON 1 subject(s) with NO footage of their own: barn owl\n"
                                     "!     \"barn owl\" chunk 2 [on screen: card 2]: A barn owl wakes.\n"
                                     "!     \"barn owl\" chunk 2 [on screen: card 2]: The barn owl listens.\n"));
    EXPECT_THAT(f.verdict(), ::testing::StartsWith("PASS\n"));
}

TEST(GateProgram, NoMasterLeavesTheClipsOfAnEarlierRun) {
    Finished f;
    fs::remove(f.out / "episode_final_master.wav");
    // Stands in for a clip worth keeping: with no master to cut from, the gate must leave the
    // folder alone, where a run with a master clears earlier clips.
    spit(f.out / "_spotcheck" / "chunk_001.mp3", "an earlier run's clip");
    const auto r = f.gate();
    EXPECT_THAT(r.out, HasSubstr("     X  episode_final_master.wav MISSING\n"));
    EXPECT_THAT(r.out, Not(HasSubstr("Spot-listen")));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(slurp(f.out / "_spotcheck" / "chunk_001.mp3"), "an earlier run's clip");
    EXPECT_FALSE(fs::exists(f.calls));
}

TEST(GateProgram, ReviewChunksAndAGapInTheTakes) {
    Finished f;
    // Takes 01 to 09 of 1 s without 05: four on the chunk clock, the master twice their length.
    for (int k = 4; k <= 9; ++k) write_wav(f.take(k), audio({{LOUD, RATE}}));
    fs::remove(f.take(5));
    f.master(8.0);
    f.true_film();
    // The count of 0 lets the verify check pass, while the chunk lines below it still steer the
    // clips. Chunks 7 and 12 are marked REVIEW and join the picks 1 to 4, making six; chunk 8 is
    // ACCEPT and gets none.
    f.report(0, "PASS    chunk 001\nREVIEW  chunk 007\nACCEPT  chunk 008\nREVIEW  chunk 012\n");
    const auto r = f.gate();
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("(6 clips, 8s each)"));
    EXPECT_EQ(f.clips(), (std::vector<std::string>{"chunk_001.mp3", "chunk_002.mp3", "chunk_003.mp3",
                                                   "chunk_004.mp3", "chunk_007.mp3", "chunk_012.mp3"}));
    const std::string log = slurp(f.calls);
    // Chunk 3 starts at 2 s on the takes' clock, and the scale is 8.0 / 4 = 2, so its clip starts
    // at 4.00 s on the master.
    EXPECT_THAT(log, HasSubstr("-ss 4.00 -t 8 -i " + f.out.string() +
                               "/episode_final_master.wav -c:a libmp3lame "
                               "-q:a 5 " +
                               f.out.string() + "/_spotcheck/chunk_003.mp3\n"));
    // Chunk 7 lies behind the gap and has no start on the timeline, so its clip is cut from 0.00.
    EXPECT_THAT(log, HasSubstr("-ss 0.00 -t 8 -i " + f.out.string() +
                               "/episode_final_master.wav -c:a libmp3lame "
                               "-q:a 5 " +
                               f.out.string() + "/_spotcheck/chunk_007.mp3\n"));
}

// Without ffmpeg the clips are a note, but a film whose content could not be read is not passed.
TEST(GateProgram, FfmpegMissingForTheClips) {
    Finished f;
    // PATH will hold this folder alone, so ffprobe is linked in; without it the gate would stop at
    // its settings lookup and write no verdict.
    fs::create_symlink(*kv::proc::which("ffprobe"), f.tools / "ffprobe");
    fs::remove(f.tools / "ffmpeg");
    const auto r = f.gate({{"PATH", f.tools.string()}});
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("  notes:\n     ! the spot-listen clips could not be cut (ffmpeg: "));
    // Three clips were due, but the missing program is reported once and not once a clip.
    EXPECT_EQ(kv::re::findall("could not be cut", r.out).size(), 1u);
    EXPECT_THAT(r.out, Not(HasSubstr("Spot-listen")));
    EXPECT_THAT(f.verdict(), StartsWith("FAIL\nX  the film's content could not be checked (ffmpeg: "));
}

TEST(GateProgram, TheVerdictCannotBeWritten) {
    Finished f;
    // Writing a file below that name makes qa_verdict.txt a folder, which cannot be opened for
    // writing as a file.
    spit(f.out / "qa_verdict.txt" / "keep", "a folder in the verdict's place");
    const auto r = f.gate();
    // The exit code follows the judgement on the film, not the writing of it: the block still says
    // PASS, and the trouble is told after it.
    EXPECT_EQ(r.code, 0);
    EXPECT_THAT(r.out, HasSubstr(RULE + "  (the verdict could not be written to " + f.out.string() +
                                 "/qa_verdict.txt: "));
    EXPECT_THAT(r.out, StartsWith(RULE + "  QA GATE:  PASS - ready to upload\n"));
}

// With the grader switched off the fit reads "not graded" and a note says why, but the film still
// passes. The array in place of the header turns the versions line to dashes instead of stopping
// the gate.
TEST(GateProgram, WithoutTheGraderAndWithAHeaderThatIsNoObject) {
    Finished f;
    spit(f.out / "episode_shots.json", R"({"version": 2, "matchgrade": [1, 2], "shots": []})");
    const auto r = f.gate({{"KV_TOOLKIT_WITHOUT", "matchgrade"}});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("     OK verify (Needs review 0) | footage fit: not graded | master fresh"));
    EXPECT_THAT(r.out,
                HasSubstr("     ! matchgrade is not beside this gate (an episode built before 1.3.70)"));
    EXPECT_THAT(f.verdict(), HasSubstr("\nversions: fit -  judge -  question -  tiles off  gate review\n"));
}

// Both stops leave standard output empty, explain themselves on standard error and exit with 1.
// The earlier verdict stays as it was, so its PASS says nothing of this run; the exit code does.
TEST(GateProgram, StopsWithoutAVerdict) {
    const std::string old = "PASS\nan earlier verdict\n";
    {
        // ffprobe named nowhere: the settings lookup's stop before any check.
        Finished f;
        spit(f.out / "qa_verdict.txt", old);
        const auto r = f.gate({{"PATH", f.tools.string()}});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_THAT(r.err, StartsWith("ERROR: EPISODE_FFPROBE is not set, so this script does not know where "
                                      "ffprobe is.\n  why : "));
        EXPECT_EQ(f.verdict(), old);
    }
    {
        // A verify report that cannot be read is no check's to guard.
        Finished f;
        spit(f.out / "qa_verdict.txt", old);
        // The file has to go first, since a folder cannot be created over it. Reading a folder as
        // a report then fails outside the checks and ends in the general error.
        fs::remove(f.out / "verify_report.txt");
        fs::create_directories(f.out / "verify_report.txt");
        const auto r = f.gate();
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_THAT(r.err, StartsWith("ERROR: "));
        EXPECT_THAT(r.err, HasSubstr("\n  why : the QA gate met an error it does not handle"));
        EXPECT_EQ(f.verdict(), old);
    }
}

}  // namespace
