// The pool's clips described from one frame each and read as tiles, on real clips ffmpeg makes and through
// the stand-in picture judge; and the cuts, lengths and bookkeeping the tile pass rests on.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "toolkit/stockreel/judging_fixture.h"
#include "toolkit/stockreel/judging/captions.h"

namespace {

using namespace judging_test;
using pool_test::said;

// Forty characters is the length of a SHA-1 in hex. The tests only need the two to differ, so that
// a caption's sha can match its file's row or contradict it.
const std::string SHA_A(40, 'a');
const std::string SHA_B(40, 'b');

// Sets the file's row, which _caption_clips and _needs_tiles hold against the sha in its caption.
// An empty sha leaves the third element out, which is the row of a file whose SHA-1 is not known.
void row(const std::string& rel, const std::string& sha) {
    state().FILEINFO.set(rel, sha.empty() ? Json::array({1, 1.0}) : Json::array({1, 1.0, sha}));
}

// A fake ffmpeg: a probe (three arguments) prints `duration` on its error output; any other call records its
// "-ss" point in `cuts` and fails.
struct FakeFfmpeg {
    // Must stay the first member: program and cuts are built from dir.path, and members are
    // initialised in the order they are declared.
    kv_test::TempDir dir{"fake-ffmpeg"};
    fs::path program = dir.path / "ffmpeg";
    fs::path cuts = dir.path / "cuts.txt";
    explicit FakeFfmpeg(const std::string& duration) {
        // The probe exits 1 as the real ffmpeg does when it is given no output file, so the length
        // has to be read in spite of the exit code. The printed text sits in single quotes in the
        // script and must not hold one itself.
        kv_test::spit(program, "#!/bin/sh\nif [ $# -eq 3 ]; then echo '" + duration +
                                   "' >&2; exit 1; fi\nwhile [ $# -gt 0 ]; do if [ \"$1\" = -ss ]; then echo \"$2\" >> '" +
                                   cuts.string() + "'; fi; shift; done\nexit 1\n");
        ::chmod(program.c_str(), 0755);
        // The setting outlives this object while the program goes with its folder, so a test that
        // later needs the real ffmpeg sets FFMPEG again.
        state().FFMPEG = program.string();
    }
    // One line for each attempt, in the order tried, so both the points and their order can be
    // compared at once.
    std::string points() const { return kv_test::slurp(cuts); }
};

// The mean colour of a picture as "r g b".
std::string colour_of(const fs::path& picture) {
    // Scaling to a single pixel leaves three raw bytes, one for each channel. Each becomes a
    // digit, 1 above 127 and 0 otherwise, so a red picture gives "100".
    const auto r = kv::proc::capture({ffmpeg_path(), "-hide_banner", "-loglevel", "error", "-i", picture.string(), "-vf",
                                      "scale=1:1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    if (r.out.size() < 3) return "?";
    // char may be signed, and a bright byte such as 200 would then read as -56 and count as dark;
    // the cast prevents that.
    auto v = [&](int i) { return static_cast<unsigned char>(r.out[i]) > 127 ? '1' : '0'; };
    return {v(0), v(1), v(2)};
}

TEST(FrameOf, OneFrameOfARealClip) {
    JudgedRun run;
    const fs::path longer = make_clip(run.pool.clips, "a/01.mp4", "owl", 3.0);
    const fs::path shorter = make_clip(run.pool.clips, "a/02.mp4", "owl", 1.0);
    const fs::path out = run.pool.tmp.path / "f.jpg";
    EXPECT_TRUE(_frame_of(longer, out));
    EXPECT_GT(fs::file_size(out), 1000u);
    EXPECT_TRUE(_frame_of(shorter, out)) << "a clip under two seconds is cut at 0.2";
    // A picture from the call before was written to this same path, and it must not be taken for a
    // frame of the missing clip.
    EXPECT_FALSE(_frame_of(run.pool.clips / "a/none.mp4", out));
    // A frame of 1000 bytes or less is no frame: a black clip two lines high.
    const fs::path tiny = run.pool.clips / "a/03.mp4";
    kv::proc::capture({ffmpeg_path(), "-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=black:s=480x2:d=3", "-c:v",
                       "libx264", "-pix_fmt", "yuv420p", tiny.string()});
    // Removes the earlier picture, so the result for the tiny clip can only come from its own
    // frame.
    fs::remove(out);
    EXPECT_FALSE(_frame_of(tiny, out));
    // The same clip gave a frame above, so the empty program path alone makes this call fail.
    state().FFMPEG = "";
    EXPECT_FALSE(_frame_of(longer, out));
}

TEST(CaptionClips, WhatIsOwedIsDescribedAndStamped) {
    JudgedRun run;
    make_clip(run.pool.clips, "a/01.mp4", "barn owl");
    make_clip(run.pool.clips, "a/02.mp4", "grey heron");
    make_clip(run.pool.clips, "a/03.mp4", "red fox");
    make_clip(run.pool.clips, "a/04.mp4", "old oak");
    // A reference, so the checks below see what _caption_clips writes without fetching the map
    // again.
    auto& caps = state().CAPTIONS;
    // Its own file's sentence, and one written before the SHA-1 was kept: neither owed.
    row("a/01.mp4", SHA_A);
    caps["a/01.mp4"] = Json{{"desc", "An owl."}, {"things", ""}, {"sha", SHA_A}};
    row("a/02.mp4", SHA_A);
    // The row has a SHA-1 and the caption has none. With nothing to contradict the row, the
    // sentence is taken as the file's own.
    caps["a/02.mp4"] = Json{{"desc", "A heron."}, {"things", ""}};
    {
        SCOPED_TRACE("nothing owed: 0, silent, the judge not asked");
        EXPECT_EQ(said([&] { EXPECT_EQ(_caption_clips({"a/01.mp4", "a/02.mp4"}), 0); }), "");
        EXPECT_TRUE(run.judge.requests("/describe", 0).empty());
    }
    // A changed file, a row without a SHA-1, a path out of the clips folder.
    row("a/03.mp4", SHA_B);
    // The caption was written for SHA_A and the file is now SHA_B. The tiles and the frame value
    // are there to show that the whole record is replaced, not just its sentence.
    caps["a/03.mp4"] = Json{{"desc", "Old."}, {"things", ""}, {"sha", SHA_A}, {"tiles", {"t"}}, {"frame", 0.4}};
    row("a/04.mp4", "");
    int done = -1;
    const std::string out = said([&] { done = _caption_clips({"a/01.mp4", "a/03.mp4", "a/04.mp4", "../a/04.mp4"}); });
    // Of the four paths one is on file already and one climbs out of the clips folder, which
    // leaves two to describe.
    EXPECT_EQ(done, 2);
    EXPECT_EQ(out, "  picture judge: describing one frame of each of 2 clip(s) the judge has not seen\n");
    EXPECT_EQ(caps["a/03.mp4"], (Json{{"desc", "A shot of red fox."}, {"things", "red, fox"}, {"sha", SHA_B}}));
    // The row had no SHA-1 to stamp, so the new caption carries no sha at all instead of an empty
    // one.
    EXPECT_EQ(caps["a/04.mp4"], (Json{{"desc", "A shot of old oak."}, {"things", "old, oak"}}));
    const auto sent = run.judge.requests("/describe", 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["pictures"], Json::array({"path", "path"}));
    // The cut frames are needed only while the judge looks at them; their folder is gone when the
    // call returns.
    EXPECT_FALSE(fs::exists(run.pool.clips / "_frames"));
    // Stamped, so written at once.
    EXPECT_NE(kv_test::slurp(run.pool.clips / "_captions.json").find(SHA_B), std::string::npos);
}

TEST(CaptionClips, ElevenBatchesOfMissingFilesAndOneProgressLine) {
    JudgedRun run;
    TextList rels;
    // 170 clips in batches of sixteen make ten full batches and one of ten. The progress line
    // comes after the tenth, at 160, and the end of the list prints none.
    for (int i = 0; i < 170; ++i) rels.push_back("gone/" + std::to_string(i) + ".mp4");
    std::string out = said([&] { EXPECT_EQ(_caption_clips(rels), 0); });
    EXPECT_EQ(out, "  picture judge: describing one frame of each of 170 clip(s) the judge has not seen\n"
                   "     160 of 170 described (0 s)\n");
    // No file exists, so no frame is cut, and a batch without a frame sends no request. The clips
    // still count in the progress line.
    EXPECT_TRUE(run.judge.requests("/describe", 0).empty());

    // With the judge off even the opening line is left out, although all 170 clips are still owed.
    state().JUDGE.on = false;
    EXPECT_EQ(said([&] { EXPECT_EQ(_caption_clips(rels), 0); }), "");
}

TEST(CaptionClips, TheJudgeStoppingMidWay) {
    JudgedRun run(Json{{"describe_fail_from", 2}});
    // The count stands one short of the limit, so the first describe request to fail turns the
    // judge off.
    state().JUDGE.failed = JUDGE_FAILS - 1;
    TextList rels = {"a/00.mp4"};
    make_clip(run.pool.clips, "a/00.mp4", "barn owl");
    // Fills up the first batch of sixteen with missing files, so it sends a/00.mp4 alone and the
    // next real clips fall to the second request, the one that fails.
    for (int i = 1; i < 16; ++i) rels.push_back("gone/" + std::to_string(i) + ".mp4");
    for (const char* rel : {"a/16.mp4", "a/17.mp4"}) {
        fs::copy_file(run.pool.clips / "a/00.mp4", run.pool.clips / rel);
        rels.push_back(rel);
    }
    rels.push_back("a/18.mp4");
    fs::copy_file(run.pool.clips / "a/00.mp4", run.pool.clips / "a/18.mp4");
    state().CAPTIONS["a/16.mp4"] = Json{{"desc", "Old."}, {"sha", SHA_A}};
    // Makes the filed sentence out of date, so this clip is owed a new one.
    row("a/16.mp4", SHA_B);
    int done = -1;
    said([&] { done = _caption_clips(rels); });
    EXPECT_EQ(done, 1);
    EXPECT_EQ(state().JUDGE.on, false);
    // The old record is replaced only when an answer arrives; a failed request leaves it as it
    // was, old sha included, and so still owed.
    EXPECT_EQ(state().CAPTIONS["a/16.mp4"], (Json{{"desc", "Old."}, {"sha", SHA_A}}));
    EXPECT_FALSE(state().CAPTIONS.contains("a/17.mp4"));
    EXPECT_EQ(run.judge.requests("/describe", 2).size(), 2u) << "the batch of 18 is never asked";
}

TEST(ClipSeconds, FfmpegsOwnDurationLine) {
    struct Case {
        const char* printed;
        double seconds;
    };
    // 00:01:02.50 is 60 + 2.5 seconds. A length of N/A gives 0, and so does a line where Duration
    // is not the first word, as in a clip's comment tag.
    const Case cases[] = {
        {"  Duration: 00:01:02.50, start: 0.000000, bitrate: 1 kb/s", 62.5},
        {"  Duration: 01:00:00.00, start: 0.000000", 3600.0},
        {"  Duration: N/A, bitrate: N/A", 0.0},
        {"    comment         : Duration: 99:00:00.00", 0.0},
    };
    pool_test::Pool pool;
    for (const auto& c : cases) {
        FakeFfmpeg ff(c.printed);
        EXPECT_EQ(_clip_seconds("clip.mp4"), c.seconds) << c.printed;
    }
    state().FFMPEG = ffmpeg_path();
    // A missing clip and, further down, a missing ffmpeg both give 0.0, the value that stands for
    // an unknown length.
    EXPECT_EQ(_clip_seconds(pool.clips / "none.mp4"), 0.0);
    // A real clip whose comment tag holds a duration of its own.
    const fs::path clip = make_clip(pool.clips, "a/01.mp4", "owl", 3.0, "320x180", "Duration: 99:00:00.00 ");
    // Had the tag been read as the length, the result would be 356400 seconds. The margin allows
    // for the encoder's rounding to whole frames.
    EXPECT_NEAR(_clip_seconds(clip), 3.0, 0.2);
    state().FFMPEG = "";
    EXPECT_EQ(_clip_seconds(clip), 0.0);
}

TEST(TileFrames, CutPointsAndTheCommand) {
    pool_test::Pool pool;
    struct Case {
        const char* printed;
        const char* points;
    };
    // The first cut is at 0.4 of the length: 12.34 s gives 4.936, written 4.94. A length of half a
    // second or less, or an unknown one, falls back to 2.00. The point 0.20 is tried second, after
    // the first cut fails.
    const Case cases[] = {
        {"  Duration: 00:00:10.00,", "4.00\n0.20\n"}, {"  Duration: 00:00:12.34,", "4.94\n0.20\n"},
        {"  Duration: 00:00:00.40,", "2.00\n0.20\n"}, {"  Duration: 00:00:00.50,", "2.00\n0.20\n"},
        {"  Duration: N/A,", "2.00\n0.20\n"},
    };
    for (const auto& c : cases) {
        FakeFfmpeg ff(c.printed);
        // The fake never writes a picture, so both attempts fail and the call returns false; that
        // is what makes it record the two points.
        EXPECT_FALSE(_tile_frames_of("clip.mp4", {"t0.jpg"}));
        EXPECT_EQ(ff.points(), c.points) << c.printed;
    }
    state().FFMPEG = "";
    EXPECT_FALSE(_tile_frames_of("clip.mp4", {"t0.jpg"})) << "no ffmpeg";

    // A single output takes the whole frame through a plain -vf scale, without the split into
    // quarters. The -ss stands before -i, so ffmpeg seeks in the input before it decodes.
    const auto one = _tile_argv("ff", "in.mp4", 4.0, {"o.jpg"});
    EXPECT_EQ(one, (std::vector<std::string>{"ff", "-hide_banner", "-loglevel", "error", "-y", "-ss", "4.00", "-i",
                                             "in.mp4", "-frames:v", "1", "-vf", "scale=1280:-2", "-q:v", "4", "o.jpg"}));
    const auto four = _tile_argv("ff", "in.mp4", 4.944, {"0", "1", "2", "3", "4"});
    // Eleven arguments up to and including the filter graph, then seven for each of four outputs:
    // 11 + 28 = 39. The fifth name given gets none.
    ASSERT_EQ(four.size(), 39u);
    EXPECT_EQ(four[6], "4.94");
    // crop takes width, height, x and y, so the quarters run top left, top right, bottom left,
    // bottom right. The outputs are matched to them in that order.
    EXPECT_EQ(four[10], "[0:v]scale=1280:-2,split=4[a][b][c][d];[a]crop=iw/2:ih/2:0:0[t0];[b]crop=iw/2:ih/2:iw/2:0[t1];"
                        "[c]crop=iw/2:ih/2:0:ih/2[t2];[d]crop=iw/2:ih/2:iw/2:ih/2[t3]");
    EXPECT_EQ(std::vector<std::string>(four.begin() + 11, four.begin() + 18),
              (std::vector<std::string>{"-map", "[t0]", "-frames:v", "1", "-q:v", "4", "0"}));
    EXPECT_EQ(four.back(), "3");
}

TEST(TileFrames, TheFourQuartersOfARealFrame) {
    pool_test::Pool pool;
    const fs::path clip = pool.clips / "q.mp4";
    fs::create_directories(pool.clips);
    const auto made = kv::proc::capture(
        {ffmpeg_path(), "-loglevel", "error", "-y", "-f", "lavfi", "-i",
         "color=c=red:s=640x360:d=6,drawbox=x=320:y=0:w=320:h=180:color=lime:t=fill,"
         "drawbox=x=0:y=180:w=320:h=180:color=blue:t=fill,drawbox=x=320:y=180:w=320:h=180:color=white:t=fill",
         "-c:v", "libx264", "-pix_fmt", "yuv420p", clip.string()});
    ASSERT_EQ(made.code, 0) << made.err;
    std::vector<fs::path> outs;
    for (int k = 0; k < 4; ++k) outs.push_back(pool.tmp.path / ("t" + std::to_string(k) + ".jpg"));
    // Six seconds long, so the cut falls at 2.4 s. The picture does not change over time, which
    // leaves the order of the quarters as the only thing tested.
    ASSERT_TRUE(_tile_frames_of(clip, outs));
    EXPECT_EQ(colour_of(outs[0]), "100");
    EXPECT_EQ(colour_of(outs[1]), "010");
    EXPECT_EQ(colour_of(outs[2]), "001");
    EXPECT_EQ(colour_of(outs[3]), "111");
    // Only four quarters exist, and one output without a file is enough to make the whole call
    // false.
    outs.push_back(pool.tmp.path / "t4.jpg");
    EXPECT_FALSE(_tile_frames_of(clip, outs)) << "a fifth output is never written";
}

TEST(TileBookkeeping, NeedsTilesAndForgetOldTiles) {
    pool_test::Pool pool;
    fs::create_directories(pool.clips);
    auto& caps = state().CAPTIONS;
    caps["a"] = Json{{"desc", "An owl."}};
    caps["b"] = Json{{"desc", "An owl."}, {"tiles", Json::array()}};
    caps["c"] = Json{{"desc", ""}};
    // The sentence belongs to an earlier file (SHA_A against SHA_B), so it has to be written anew
    // before tiles are worth reading.
    caps["d"] = Json{{"desc", "An owl."}, {"sha", SHA_A}};
    row("d", SHA_B);
    // Has a sha but no row to hold it against, so the sentence stands and the tiles are owed.
    caps["e"] = Json{{"desc", "An owl."}, {"sha", SHA_A}};
    caps["f"] = Json{{"desc", "An owl."}, {"tiles", {"x", "y", "z", "w"}}, {"frame", 0.4}};
    // A value that is not an object must be passed over, both here and when the old tiles are
    // forgotten below.
    caps["g"] = "not a record";
    for (auto [rel, owed] : std::vector<std::pair<std::string, bool>>{
             {"a", true}, {"b", true}, {"c", false}, {"d", false}, {"e", true}, {"f", false}, {"g", false}, {"z", false}})
        EXPECT_EQ(_needs_tiles(rel), owed) << rel;

    // The header matches the present tile reading, so nothing is forgotten and the captions file
    // is not even written.
    state().CAPTIONS_TILES = 1;
    EXPECT_EQ(_forget_old_tiles(), 0);
    EXPECT_FALSE(fs::exists(pool.clips / "_captions.json"));
    // A header above the present 1 counts as moved too: the test is for a difference, not for an
    // older number.
    state().CAPTIONS_TILES = 2;
    caps["h"] = Json{{"desc", "x"}, {"frame", 0.4}};
    std::int64_t n = -1;
    const std::string out = said([&] { n = _forget_old_tiles(); });
    // The two are b, whose tiles list is empty but present, and f. The new record h has a frame
    // value and no tiles, so it is neither counted nor changed.
    EXPECT_EQ(n, 2);
    EXPECT_EQ(out, "  picture judge: the tile reading moved with this update (tiles 2 -> 1) - the tiles of 2 clip(s) are "
                   "forgotten and read again; every sentence is kept\n");
    EXPECT_EQ(caps["f"], (Json{{"desc", "An owl."}}));
    EXPECT_EQ(caps["h"], (Json{{"desc", "x"}, {"frame", 0.4}}));
    EXPECT_EQ(state().CAPTIONS_TILES, 1);
    EXPECT_NE(kv_test::slurp(pool.clips / "_captions.json").find("\"tiles\": 1"), std::string::npos);
    // Header 0 and no tiles: nothing forgotten, the header written.
    state().CAPTIONS_TILES = 0;
    fs::remove(pool.clips / "_captions.json");
    EXPECT_EQ(said([&] { EXPECT_EQ(_forget_old_tiles(), 0); }), "");
    EXPECT_TRUE(fs::exists(pool.clips / "_captions.json"));
}

// A line that names the banned words lists only the first six of these eight, so glass and modern
// do not appear in it.
const TextList TILED_WORLD = {"cage", "car", "cars", "crowd", "enclosure", "fence", "glass", "modern"};

TEST(TileClips, TheEarlyLines) {
    struct Case {
        const char* name;
        bool armed;
        bool llama;
        TextList bans;
        bool judge_off;
        TextList rels;
        const char* out;
    };
    // The cases also fix the order of the checks: an unarmed pass is silent even with llama on,
    // and the 9B line comes even with no bans. Only after those does the ban list matter, then
    // what is owed, and the judge last.
    const Case cases[] = {
        {"not armed", false, true, TILED_WORLD, false, {"a"}, ""},
        {"the 9B", true, true, {}, false, {"a"}, "  picture judge: no tiles read - the 9B sees the frame whole (2.9.9)\n"},
        {"an empty scope", true, false, {"owl"}, false, {"a"},
         "  picture judge: no tiles read - this world's rules ban none of the words a tile can show (a fence, a "
         "tourist, a car); a thumbnail's sentence is the whole judgement here\n"},
        {"nothing owed", true, false, TILED_WORLD, false, {"f", "c"},
         "  picture judge: the tiles of every described clip are on file (1 clip(s)); nothing to read\n"},
        {"no rels", true, false, TILED_WORLD, false, {},
         "  picture judge: the tiles of every described clip are on file (0 clip(s)); nothing to read\n"},
        {"no judge", true, false, TILED_WORLD, true, {"a", "c"},
         "  picture judge: 1 clip(s) owed their tiles, no judge answers - read on the next Run one does\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JudgedRun run(c.llama ? Json{{"llama", true}} : Json::object());
        tile_settings().armed = c.armed;
        state().BAN_WORDS = c.bans;
        state().CAPTIONS["a"] = Json{{"desc", "An owl."}};
        state().CAPTIONS["c"] = Json{{"desc", ""}};
        // Counted as on file, unlike c, which has no sentence: that is why the fourth case says 1
        // clip for two paths.
        state().CAPTIONS["f"] = Json{{"desc", "An owl."}, {"tiles", {"x"}}};
        if (c.judge_off) state().JUDGE.on = false;
        EXPECT_EQ(said([&] { EXPECT_EQ(_tile_clips(c.rels), 0); }), c.out);
        EXPECT_FALSE(fs::exists(run.pool.clips / "_frames"));
    }
}

TEST(TileClips, FortyOneOwedWithoutACutAndItsCountLines) {
    JudgedRun run;
    state().BAN_WORDS = TILED_WORLD;
    TextList rels;
    // The files do not exist, so no tile is ever cut; the count lines go by clips gone through,
    // not by clips read.
    for (int i = 0; i < 41; ++i) {
        rels.push_back("gone/" + std::to_string(i) + ".mp4");
        state().CAPTIONS[rels.back()] = Json{{"desc", "An owl."}};
    }
    state().PROGRESS = run.pool.clips / "_progress.json";
    const std::string out = said([&] { EXPECT_EQ(_tile_clips(rels), 0); });
    EXPECT_EQ(out, "  picture judge: reading 4 tile(s) of a real frame of 41 clip(s) - this world bans cage, car, cars, "
                   "crowd, enclosure, fence, which a thumbnail does not show\n"
                   "     20 of 41 tiled (0 s)\n"
                   "     40 of 41 tiled (0 s)\n");
    const Json progress = kv::json::parse(kv_test::slurp(run.pool.clips / "_progress.json"));
    EXPECT_EQ(progress["pass"], "judging the pool");
    // The progress file is left at 40, the same step as the last count line; the 41st clip moves
    // neither.
    EXPECT_EQ(progress["folder_index"], 40);
    EXPECT_TRUE(run.judge.requests("/describe", 0).empty());
    EXPECT_FALSE(fs::exists(run.pool.clips / "_frames"));
}

TEST(TileClips, TilesReadFromRealFrames) {
    // One tile of b comes back as blanks and one of c as null. A clip is filed only when each of
    // its tiles has an answer, so b and c stay without tiles.
    JudgedRun run(Json{{"tile_answer", {{"b/01.mp4#1", "   "}, {"c/01.mp4#2", nullptr}}}});
    state().BAN_WORDS = TILED_WORLD;
    for (const char* rel : {"a/01.mp4", "b/01.mp4", "c/01.mp4"}) {
        // Four words for four tiles: the judge's answer for tile 0 shows the first word, for tile
        // 1 the second, so the filed list also proves the order.
        make_clip(run.pool.clips, rel, "fence post wire tourist", 2.0);
        state().CAPTIONS[rel] = Json{{"desc", "A fence."}, {"things", "fence"}, {"sha", SHA_A}};
    }
    int done = -1;
    const std::string out = said([&] { done = _tile_clips({"a/01.mp4", "b/01.mp4", "c/01.mp4"}); });
    EXPECT_EQ(done, 1);
    EXPECT_EQ(state().CAPTIONS["a/01.mp4"],
              (Json{{"desc", "A fence."},
                    {"things", "fence"},
                    {"sha", SHA_A},
                    {"tiles",
                     {"part of the frame showing fence", "part of the frame showing post",
                      "part of the frame showing wire", "part of the frame showing tourist"}},
                    {"frame", 0.4}}));
    EXPECT_FALSE(state().CAPTIONS["b/01.mp4"].contains("tiles"));
    EXPECT_FALSE(state().CAPTIONS["c/01.mp4"].contains("tiles"));
    // Only the filed clip's four tiles are counted, although twelve were sent and ten of them got
    // a usable answer.
    EXPECT_EQ(state().JUDGE.tiles, 4);
    EXPECT_EQ(state().JUDGE.tiled, 1);
    EXPECT_FALSE(fs::exists(run.pool.clips / "_frames")) << "every tile file removed";
    EXPECT_NE(out.find("  picture judge: 1 clip(s) tiled in "), std::string::npos) << out;
    const auto sent = run.judge.requests("/describe", 1);
    ASSERT_EQ(sent.size(), 1u);
    // Three clips of four tiles go out in one request, each tile under the clip's path with # and
    // its number.
    EXPECT_EQ(sent[0]["ids"].size(), 12u);
    EXPECT_EQ(sent[0]["ids"][0], "a/01.mp4#0");
    EXPECT_EQ(sent[0]["questions"], Json::array({"tile"}));
    EXPECT_NE(kv_test::slurp(run.pool.clips / "_captions.json").find("part of the frame showing wire"),
              std::string::npos);
}

TEST(TileClips, TheJudgeGivenUpInTheThirdBatchAndOneTileAClip) {
    {
        JudgedRun run(Json{{"describe_fail_from", 3}});
        state().BAN_WORDS = TILED_WORLD;
        state().JUDGE.failed = JUDGE_FAILS - 1;
        TextList rels;
        for (int i = 0; i < 12; ++i) {
            // Batches hold four clips, and the real files are numbers 0, 4 and 8. Each batch
            // therefore has one clip to send, and the third request is the one that fails.
            rels.push_back((i % 4 == 0 ? "a/" : "gone/") + std::to_string(i) + ".mp4");
            state().CAPTIONS[rels.back()] = Json{{"desc", "A fence."}};
        }
        make_clip(run.pool.clips, rels[0], "fence wire", 1.0);
        fs::copy_file(run.pool.clips / rels[0], run.pool.clips / rels[4]);
        fs::copy_file(run.pool.clips / rels[0], run.pool.clips / rels[8]);
        int done = -1;
        said([&] { done = _tile_clips(rels); });
        // The two batches answered before the failure keep their tiles; giving up on the judge
        // does not undo them.
        EXPECT_EQ(done, 2);
        EXPECT_EQ(state().JUDGE.on, false);
        EXPECT_FALSE(state().CAPTIONS[rels[8]].contains("tiles"));
    }
    {
        JudgedRun run;
        state().BAN_WORDS = TILED_WORLD;
        // One tile means the whole frame as a single picture. Its id still ends in #0, and the
        // caption still gets a list, of one sentence.
        tile_settings().tiles = 1;
        make_clip(run.pool.clips, "a/01.mp4", "fence wire", 1.0);
        state().CAPTIONS["a/01.mp4"] = Json{{"desc", "A fence."}};
        said([&] { EXPECT_EQ(_tile_clips({"a/01.mp4"}), 1); });
        EXPECT_EQ(state().CAPTIONS["a/01.mp4"]["tiles"], Json::array({"part of the frame showing fence"}));
        const auto sent = run.judge.requests("/describe", 1);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]["ids"], Json::array({"a/01.mp4#0"}));
    }
}

}  // namespace
