// One shot's command, the failure reason, the retry of a failed shot and its pool of other clips.

#include <filesystem>

#include <gtest/gtest.h>

#include "common/proc.h"
#include "common/text.h"
#include "support/temp_dir.h"
#include "toolkit/montager/montager.h"
#include "toolkit/montager/episode.h"

namespace {

using namespace montager;
using namespace montager_test;
using Args = std::vector<std::string>;

// On the processor route the picture is enlarged until it covers the whole frame, and the crop
// then trims the overhang, so a clip of another shape leaves no bars.
const std::string VF_AV1 =
    "scale=3840:2160:force_original_aspect_ratio=increase:flags=lanczos,crop=3840:2160,setsar=1,format=p010le,fps=30";

// Whole argument lists are compared because ffmpeg reads by position: -hwaccel and -ss must stand
// before -i to act on the input, while -t and what follows act on the output. Times are printed
// with three decimals, 12.5 as 12.500.
TEST(ShotCommand, BothRoutesOfEachEncoder) {
    EXPECT_EQ(shot_cmd("ffmpeg", "C", 12.5, 7.25, false, VF_AV1, "av1_nvenc", 3840, 2160, 30),
              (Args{"ffmpeg", "-y", "-ss", "12.500", "-i", "C", "-t", "7.250", "-an", "-vf", VF_AV1, "-c:v", "av1_nvenc",
                    "-preset", "p5", "-cq", "26", "-pix_fmt", "p010le"}));
    // The card's route does not use the filter handed in. It builds its own from the width, height
    // and frame rate, as the frames stay in the card's memory, where the processor's scale and
    // crop cannot reach them.
    const std::string card = "scale_cuda=3840:2160:interp_algo=lanczos:format=p010le,setsar=1,fps=30";
    EXPECT_EQ(shot_cmd("ffmpeg", "C", 12.5, 7.25, true, VF_AV1, "av1_nvenc", 3840, 2160, 30),
              (Args{"ffmpeg", "-y", "-hwaccel", "cuda", "-hwaccel_output_format", "cuda", "-ss", "12.500", "-i", "C",
                    "-t", "7.250", "-an", "-vf", card, "-c:v", "av1_nvenc", "-preset", "p5", "-cq", "26"}));
    // "V" is passed as the filter and is missing from the expected list, which shows that the
    // card's route replaced it. The quality number goes with the encoder: 23 here, 26 for
    // av1_nvenc.
    EXPECT_EQ(shot_cmd("ff", "C", 0, 1, true, "V", "h264_nvenc", 3840, 2160, 30),
              (Args{"ff", "-y", "-hwaccel", "cuda", "-hwaccel_output_format", "cuda", "-ss", "0.000", "-i", "C", "-t",
                    "1.000", "-an", "-vf", card, "-c:v", "h264_nvenc", "-preset", "p5", "-cq", "23"}));
    // libx264 takes its quality through -crf, not -cq, and this route names the pixel format,
    // which the card's route leaves to its own filter.
    EXPECT_EQ(shot_cmd("ff", "C", 0, 1, false, "V", "libx264", 3840, 2160, 30),
              (Args{"ff", "-y", "-ss", "0.000", "-i", "C", "-t", "1.000", "-an", "-vf", "V", "-c:v", "libx264",
                    "-preset", "veryfast", "-crf", "23", "-pix_fmt", "yuv420p"}));
    // A shot of a number of frames reaches half a frame past its last one and ends at its last one.
    EXPECT_EQ(shot_cmd("ff", "C", 0, 4.0333, false, "V", "libx264", 3840, 2160, 30, 121),
              (Args{"ff", "-y", "-ss", "0.000", "-i", "C", "-t", "4.050", "-an", "-vf",
                    "V,tpad=stop_mode=clone:stop_duration=1", "-frames:v", "121",
                    "-c:v", "libx264", "-preset", "veryfast", "-crf", "23", "-pix_fmt", "yuv420p"}));
}

// Runs the real ffmpeg and ffprobe, so a command that is well formed but refused by ffmpeg, or
// that gives the wrong length, fails here though the list comparisons pass.
TEST(ShotCommand, ARealShotOnTheProcessorLastsAsLongAsTheShot) {
    kv_test::TempDir dir("kv-shot");
    make_clip(dir.path / "c.mp4", 3.0, 160, 90);
    const std::string vf = "scale=64:36:force_original_aspect_ratio=increase:flags=lanczos,crop=64:36,setsar=1,"
                           "format=yuv420p,fps=30";
    Args cmd = shot_cmd("ffmpeg", (dir.path / "c.mp4").string(), 0.5, 1.5, false, vf, "libx264", 64, 36, 30);
    // shot_cmd stops short of the output file, so the caller appends it. It has to come last,
    // since ffmpeg applies the options before a file name to that file.
    cmd.push_back((dir.path / "seg_0000.mkv").string());
    const auto [code, err] = run_shot(cmd);
    ASSERT_EQ(code, 0) << err;
    // The csv=p=0 form prints the bare number with no section name, which is what lets std::stod
    // read it.
    const auto probe = kv::proc::run({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                                      (dir.path / "seg_0000.mkv").string()});
    // The allowance of 0.05 s is one and a half frames at 30 a second.
    EXPECT_NEAR(std::stod(probe.output), 1.5, 0.05);

    // A shot that ends with its clip keeps every frame of its place on the grid: 3.6 s from 0.39 s of a 4 s clip
    // at 24 frames a second is 108 frames at 30, where the clip's own frames give out at 107.
    make_clip(dir.path / "d.mp4", 4.0, 160, 90, {"-r", "24"});
    // With 108 frames the length asked for is 108.5 / 30 = 3.617 s, and 0.39 + 3.617 = 4.007 s
    // lies past the clip's end. The cloned last frame fills the gap and -frames:v stops the shot
    // at 108.
    cmd = shot_cmd("ffmpeg", (dir.path / "d.mp4").string(), 0.39, 3.6, false, vf, "libx264", 64, 36, 30, 108);
    cmd.push_back((dir.path / "seg_0001.mkv").string());
    const auto [end_code, end_err] = run_shot(cmd);
    ASSERT_EQ(end_code, 0) << end_err;
    // -count_frames decodes the stream and counts what comes out, so a frame missing at the end
    // shows, which a duration within a tolerance would hide.
    const auto frames = kv::proc::run({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                       "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0",
                                       (dir.path / "seg_0001.mkv").string()});
    EXPECT_EQ(kv::text::strip(frames.output), "108");
}

TEST(FfmpegReason, TheLineThatSaysWhy) {
    // 6 + 244 = 250 characters, so the reason has to be cut to its limit of 200.
    const std::string long_line = "Error " + std::string(244, 'x');
    // The cases fix the order of choice: a line that names a cause wins over the closing
    // "Conversion failed!", the first such line wins over a later one, and with no such line the
    // last is taken. A lone carriage return also ends a line, as ffmpeg's progress output uses it.
    const struct {
        std::optional<std::string> err;
        std::string reason;
    } cases[] = {
        {std::nullopt, "no message"},
        {"", "no message"},
        {"  \n\t\r\n ", "no message"},
        {"ffmpeg version 5.1\r\nInput #0\n  C.mp4: Invalid data found when processing input  \nConversion failed!\n",
         "C.mp4: Invalid data found when processing input"},
        {"frame=1\rframe=2\nConversion failed!", "Conversion failed!"},
        {long_line, long_line.substr(0, 200)},
        {"caf\xc3\xa9 \xff\xfe" "cannot open\n", "caf\xc3\xa9 cannot open"},
        {"Unable to find a suitable output format\nNo such file or directory", "Unable to find a suitable output format"},
    };
    for (const auto& c : cases) EXPECT_EQ(ffmpeg_reason(c.err), c.reason) << c.err.value_or("(none)");
    // \xc3 opens a two-byte character and no second byte follows, so all 300 are dropped. What is
    // left is "error " and the trim leaves 5 characters.
    EXPECT_EQ(kv::text::len(ffmpeg_reason("error " + std::string(300, '\xc3'))), 5u);  // bad bytes dropped
}

PoolEntry entry(const std::string& clip, double dur, std::optional<long long> tier) {
    PoolEntry e;
    e.clip = clip;
    e.duration = dur;
    e.tier = tier;
    e.why = "w-" + clip;
    return e;
}

// The grade fields are fixed and not empty, so a retry that changes the clip but loses the tier,
// the reason or the class makes a segment unequal to the expected one.
Segment shot(const std::string& clip, double off, double length, const std::string& tag) {
    Segment s;
    s.clip = clip;
    s.offset = off;
    s.length = length;
    s.tag = tag;
    s.tier = 1;
    s.why = "why";
    s.cls = "creature";
    return s;
}

std::vector<std::string> clips_of(const Pool& p) {
    std::vector<std::string> out;
    for (const auto& e : p) out.push_back(e.clip);
    return out;
}

// The pool order reads ranks from the grader's tiers: tier 1 is clean here, none unmeasured.
TEST(PoolOf, TheOtherClipsOfTheShotsPoolBestFirst) {
    // "u" is listed first though it must come out last, so a pool_of that only kept the pool's
    // order would fail. "own" is the shot's own clip and must be dropped.
    const Pool card1 = {entry("u", 9, std::nullopt), entry("a", 9, 1), entry("b", 9, 1), entry("own", 9, 1)};
    // Card 2 holds nothing but the shot's own clip, so its answer is an empty pool, the same as
    // for card 9, which has no entry at all.
    const std::map<CardIndex, Pool> cpool = {{1, card1}, {2, {entry("own", 9, 1)}}};
    const ZonePools tpool = {{"marsh", {entry("m1", 9, 1), entry("m2", 9, 1)}}, {"tail", {entry("t", 9, 1)}}};
    const Pool any = {entry("z", 9, 1)};
    // "a" plays twice, "b" never: b first; both clean before the unmeasured "u" that never played.
    const CutList segs = {shot("a", 0, 1, "x"), shot("a", 0, 1, "x"), shot("own", 0, 1, "x"), shot("m1", 0, 1, "x")};
    // A ":weak" ending does not change the pool. "zone:marsh:for:1" takes the zone's clips, not
    // those of card 1, and m2 leads there because m1 has already played once. "none" has no pool
    // to offer.
    const struct {
        std::string tag;
        std::vector<std::string> pool;
    } cases[] = {
        {"creature:1", {"b", "a", "u"}},     {"creature:1:weak", {"b", "a", "u"}}, {"creature:2", {}},
        {"creature:9", {}},                  {"zone:marsh", {"m2", "m1"}},         {"zone:marsh:for:1", {"m2", "m1"}},
        {"any:for:1", {"z"}},                {"none:for:1", {}},                  {"tail", {"t"}},
        {"leadin", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clips_of(pool_of(c.tag, "own", cpool, tpool, any, segs)), c.pool) << c.tag;
    // Equal rank and plays: pool order.
    EXPECT_EQ(clips_of(pool_of("zone:marsh", "x", cpool, tpool, any, {})), (std::vector<std::string>{"m1", "m2"}));
}

// A runner that answers from a table of (clip, card route) -> (status, bytes written), logging each try.
struct FakeRuns {
    // A pair that is not in the table fails with status 1 and writes nothing, so a case lists just
    // the tries whose outcome matters to it.
    std::map<std::pair<std::string, bool>, std::pair<int, std::size_t>> plan;
    std::vector<std::string> tried;
    // Only the card's route throws, so the processor's try that follows can still be seen.
    bool start_fails = false;
    Args last;
    // The returned function holds a pointer to this object, so the FakeRuns must outlive it and
    // stay where it is.
    ShotRun runner() {
        return [this](const Args& cmd) -> std::pair<int, std::string> {
            last = cmd;
            const auto i = std::find(cmd.begin(), cmd.end(), "-i");
            const bool gpu = std::find(cmd.begin(), cmd.end(), "-hwaccel") != cmd.end();
            // Logged before the throw below, so a try that could not start still counts as one.
            tried.push_back(*(i + 1) + (gpu ? "/card" : "/cpu"));
            if (start_fails && gpu) throw kv::proc::StartError("cannot start ff: No such file", 2);
            const auto it = plan.find({*(i + 1), gpu});
            const auto [code, bytes] = it == plan.end() ? std::pair<int, std::size_t>{1, 0} : it->second;
            std::error_code ec;
            // Each try starts without the output of the one before it. Otherwise a failed try
            // could be judged by the size of an older file.
            std::filesystem::remove(cmd.back(), ec);
            if (bytes) kv_test::spit(cmd.back(), std::string(bytes, 'x'));
            // The text begins with "Error" so that it is picked as the reason, and it names the
            // clip, which tells the tests which try the reason came from.
            return {code, code ? "Error in " + *(i + 1) + "\n" : ""};
        };
    }
};

// The order under test is the card's route if gpu_ok allows it, then the processor, then another
// clip of the pool on the processor, stopping at the first success.
TEST(RetryShot, TheThreeTries) {
    kv_test::TempDir dir("kv-retry");
    const std::string seg = (dir.path / "seg_0001.mkv").string();
    // The shot lasts 3.0 s, so the first clip, at 2.0 s, cannot fill it and must be passed over
    // for the 5.0 s one.
    const Pool others = {entry("/c/short.mp4", 2.0, 1), entry("/c/long.mp4", 5.0, 1)};
    const PoolOf two = [&](const std::string&, const std::string&) { return others; };
    const PoolOf none = [](const std::string&, const std::string&) { return Pool{}; };
    // 2.9999 s against a shot of 3.0 s: a clip short by a ten-thousandth is still too short.
    const PoolOf all_short = [](const std::string&, const std::string&) { return Pool{entry("/c/s.mp4", 2.9999, 1)}; };
    const auto yes = [](const std::string&) { return true; };
    const auto no = [](const std::string&) { return false; };
    // A success needs status 0 and a file of more than 1000 bytes, hence the pair of cases at 1000
    // and 1001. A negative status is the signal that ended the encoder, so -9 is told as signal 9.
    // After several failures the reason is that of the last try.
    const struct {
        const char* name;
        std::function<bool(const std::string&)> gpu_ok;
        PoolOf pool;
        std::map<std::pair<std::string, bool>, std::pair<int, std::size_t>> plan;
        bool ok;
        std::string how;
        std::vector<std::string> tried;
    } cases[] = {
        {"card alone", yes, two, {{{"/c/a.mp4", true}, {0, 5000}}}, true, "the card's route, alone", {"/c/a.mp4/card"}},
        {"no card: the CPU", no, two, {{{"/c/a.mp4", false}, {0, 1001}}}, true, "the CPU route, alone",
         {"/c/a.mp4/cpu"}},
        {"1000 bytes fail", no, none, {{{"/c/a.mp4", false}, {0, 1000}}}, false, "", {"/c/a.mp4/cpu"}},
        {"exit 0, nothing written", yes, none, {{{"/c/a.mp4", false}, {0, 0}}}, false, "no message",
         {"/c/a.mp4/card", "/c/a.mp4/cpu"}},
        {"the shorter clip passed over", yes, two, {{{"/c/long.mp4", false}, {0, 2000}}}, true,
         "another clip of the same pool (long.mp4)", {"/c/a.mp4/card", "/c/a.mp4/cpu", "/c/long.mp4/cpu"}},
        {"every other clip too short: two tries", no, all_short, {}, false, "Error in /c/a.mp4", {"/c/a.mp4/cpu"}},
        {"killed", no, none, {{{"/c/a.mp4", false}, {-9, 0}}}, false,
         "the encoder was killed (signal 9) - the machine may be out of memory", {"/c/a.mp4/cpu"}},
    };
    for (const auto& c : cases) {
        FakeRuns runs;
        runs.plan = c.plan;
        // The retried shot is at index 1, so that a change made to the wrong segment shows in the
        // first one.
        CutList segs = {shot("/c/x.mp4", 0, 1, "t"), shot("/c/a.mp4", 4.5, 3.0, "creature:1")};
        // retry_shot edits the cut list in place when it changes the clip, so the copy has to be
        // taken before the call.
        const CutList before = segs;
        const RetryResult r = retry_shot(1, segs, seg, "ff", "V", "libx264", c.gpu_ok, c.pool, 64, 36, 30, runs.runner());
        EXPECT_EQ(r.ok, c.ok) << c.name;
        // A failure with an empty "how" in the table means that the reason is not checked.
        if (c.ok || !c.how.empty()) {
            EXPECT_EQ(r.how, c.how) << c.name;
        }
        EXPECT_EQ(runs.tried, c.tried) << c.name;
        if (r.how.rfind("another", 0) == 0) {
            // From the other clip's start for the shot's length, the grade fields kept.
            Segment moved = before[1];
            moved.clip = "/c/long.mp4";
            moved.offset = 0.0;
            EXPECT_EQ(segs[1], moved);
        } else {
            // Any other outcome, a failure included, must leave the cut list as it was.
            EXPECT_EQ(segs, before) << c.name;
        }
    }
    // A route that cannot be started is a failed try with that reason; the next try follows.
    FakeRuns runs;
    // The card's try throws and the processor's try ends with status 1, so the reason at the end
    // must be the processor's.
    runs.plan = {{{"/c/a.mp4", false}, {1, 0}}};
    runs.start_fails = true;
    CutList segs = {shot("/c/a.mp4", 0, 1, "none:for:1")};
    const RetryResult r = retry_shot(0, segs, seg, "ff", "V", "libx264", yes, none, 64, 36, 30, runs.runner());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.how, "Error in /c/a.mp4");
    EXPECT_EQ(runs.tried, (std::vector<std::string>{"/c/a.mp4/card", "/c/a.mp4/cpu"}));

    // The retried shot keeps its frames on the film's grid: 90 between the cuts at 1.02 s and 4.04 s, where
    // its 3.02 s alone would round to 91.
    FakeRuns grid;
    segs = {shot("/c/x.mp4", 0, 1.02, "t"), shot("/c/a.mp4", 0, 3.02, "t")};
    // The result is not used: the plan is empty, so the try fails, and only the command it was
    // given matters. The cuts fall at 1.02 x 30 = 30.6, frame 31, and 4.04 x 30 = 121.2, frame
    // 121, which leaves 90 between them.
    retry_shot(1, segs, seg, "ff", "V", "libx264", no, none, 64, 36, 30, grid.runner());
    const auto f = std::find(grid.last.begin(), grid.last.end(), "-frames:v");
    ASSERT_NE(f, grid.last.end());
    EXPECT_EQ(*(f + 1), "90");
}

TEST(RetryShot, AShotWhoseClipIsGoneIsRecoveredOnItsPoolsOtherClip) {
    kv_test::TempDir dir("kv-retry-real");
    // The first path is never created, so both routes fail on it whether or not the machine has a
    // card.
    const fs::path gone = dir.path / "c01" / "gone.mp4", other = dir.path / "c01" / "other.mp4";
    make_clip(other, 2.0, 160, 90);
    // The missing clip is also in the pool, at a longer duration than the other, and must not be
    // offered again as its own replacement.
    const std::map<CardIndex, Pool> cpool = {{1, {entry(gone.string(), 5, 1), entry(other.string(), 2.0, 1)}}};
    CutList segs = {shot(gone.string(), 1.0, 1.0, "creature:1")};
    const std::string vf = "scale=64:36:force_original_aspect_ratio=increase:flags=lanczos,crop=64:36,setsar=1,"
                           "format=yuv420p,fps=30";
    // The list is captured by reference, so plays are counted on the cut list as it stands when
    // the pool is asked for.
    const PoolOf po = [&](const std::string& tag, const std::string& clip) {
        return pool_of(tag, clip, cpool, {}, {}, segs);
    };
    const std::string seg = (dir.path / "seg_0000.mkv").string();
    // No runner is passed, so the default one runs the real ffmpeg.
    const RetryResult r = retry_shot(0, segs, seg, "ffmpeg", vf, "libx264", [](const std::string&) { return true; },
                                     po, 64, 36, 30);
    EXPECT_TRUE(r.ok) << r.how;
    EXPECT_EQ(r.how, "another clip of the same pool (other.mp4)");
    EXPECT_EQ(segs[0].clip, other.string());
    EXPECT_EQ(segs[0].offset, 0.0);
    EXPECT_GT(fs::file_size(seg), 1000u);
}

}  // namespace
