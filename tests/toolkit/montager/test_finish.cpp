// The retry pass, the join and the mux: which shots are tried again and how, and when a film takes the
// place of the last one.

#include <algorithm>
#include <cmath>
#include <mutex>

#include <gtest/gtest.h>

#include "common/proc.h"
#include "common/text.h"
#include "toolkit/montager/finish.h"
#include "toolkit/montager/render_fixture.h"

namespace {

using namespace montager;
using namespace montager_test;
using Render = montager_test::Render;

class Finish : public Render {
  protected:
    Finish() {
        write_wav(ep / "output" / "episode_final.wav", 3.0);
        make_clip(ep / "clips" / "c01_card" / "a.mp4", 3.0, 480, 270);
        make_clip(ep / "clips" / "c01_card" / "b.mp4", 3.0, 480, 270);
        a = (ep / "clips" / "c01_card" / "a.mp4").string();
        b = (ep / "clips" / "c01_card" / "b.mp4").string();
        cpool = {{1, {entry(a), entry(b)}}};
    }
    static PoolEntry entry(const std::string& clip) {
        PoolEntry e;
        e.clip = clip;
        e.duration = 3.0;
        return e;
    }
    int run(CutList& segs, std::vector<std::size_t> fails, std::string& out) {
        FinishInputs in{segs, std::move(fails), cues, named, cpool, tpool, anyclips};
        int code = 0;
        out = printed([&] { code = finish(r, in); });
        return code;
    }
    std::vector<Cue> cues;
    std::optional<std::vector<MaybeCard>> named;
    std::map<CardIndex, Pool> cpool;
    ZonePools tpool;
    Pool anyclips;
    std::string a, b;
};

TEST_F(Finish, RetriesInShotOrderAndTheStopOnWhatStillFails) {
    Json shots = Json::object();
    shots["seg_0001.mkv"] = {{"routes", {"cpu"}}, {"text", "Error: one\n"}};  // fails every time
    shots["seg_0002.mkv"] = {{"routes", {"cpu"}}, {"times", 1}};              // fails once
    plan({{"cpu", "fake"}, {"shots", shots}});
    CutList segs(3, shot(a, 0.0, 1.0, "none:for:1"));
    // The pass's own attempts come first (the stand-in counts calls).
    for (std::size_t k : {2, 1}) {
        auto cmd = shot_cmd(r.ffmpeg, a, 0, 1, false, r.vf, r.enc, WIDTH, HEIGHT, FPS);
        cmd.push_back(seg_path(r, k));
        run_shot(cmd);
    }
    std::string out;
    EXPECT_EQ(run(segs, {2, 1}, out), 1);
    EXPECT_EQ(out,
              "  2 shot(s) failed alongside the others - trying each again on its own\n"
              "    shot 1: still failing - Error: one\n"
              "    shot 2: recovered on the CPU route, alone\n"
              "FAILED segs: [1]\n");
    EXPECT_FALSE(fs::exists(ep / "output" / "episode_shots.json"));
    EXPECT_TRUE(fs::exists(r.tmp));

    // Twenty-five still failing: the twenty lowest are named.
    Json all = Json::object();
    for (int k = 0; k < 25; ++k) all[fs::path(seg_path(r, k)).filename().string()] = {{"routes", {"cpu"}}};
    plan({{"cpu", "fake"}, {"shots", all}});
    CutList many(25, shot(a, 0.0, 1.0, "none:for:1"));
    std::vector<std::size_t> fails;
    for (int k = 24; k >= 0; --k) fails.push_back(k);
    EXPECT_EQ(run(many, fails, out), 1);
    EXPECT_NE(
        out.find("FAILED segs: [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19]\n"),
        std::string::npos);
}

TEST_F(Finish, AShotRecoveredOnAnotherClipIsInTheNewShotList) {
    // Shot 1 fails on its own clip twice (the pass and the lone retry), then plays from b's start.
    plan({{"cpu", "fake"},
          {"shots", {{"seg_0001.mkv", {{"routes", {"cpu"}}, {"times", 2}}}}},
          {"join_bytes", 10},
          {"mux_bytes", 1000000}});
    r.gpu_on = false;
    r.gpu_scale = true;
    CutList segs = {shot(a, 0.0, 1.0), shot(a, 1.5, 1.0)};
    auto cmd = shot_cmd(r.ffmpeg, a, 1.5, 1, false, r.vf, r.enc, WIDTH, HEIGHT, FPS);
    cmd.push_back(seg_path(r, 1));
    run_shot(cmd);
    std::string out;
    EXPECT_EQ(run(segs, {1}, out), 0) << out;
    EXPECT_NE(out.find("    shot 1: recovered on another clip of the same pool (b.mp4)\n"), std::string::npos)
        << out;
    EXPECT_EQ(segs[1].clip, b);
    EXPECT_EQ(segs[1].offset, 0.0);
    const Json list = Json::parse(kv::fs::read_text(ep / "output" / "episode_shots.json").value());
    EXPECT_EQ(list["shots"][1]["clip"], "c01_card/b.mp4");
    // The route was off: no retry tried the card.
    for (const Json& c : calls()) EXPECT_EQ(c["route"], "cpu");
    // Exactly 1,000,000 bytes is a film; the segments folder goes.
    EXPECT_EQ(fs::file_size(ep / "output" / "episode_video.mkv"), 1000000u);
    EXPECT_FALSE(fs::exists(r.tmp));
    EXPECT_NE(out.find("\nDONE -> " + mod().FINAL + "\n"), std::string::npos);
}

TEST_F(Finish, AMuxTooSmallLeavesTheLastFilmAsItWas) {
    kv_test::spit(ep / "output" / "episode_video.mkv", "the last film");
    kv_test::spit(ep / "output" / ".episode_video.kvtmp-1.mkv", "left by a killed run");
    plan({{"cpu", "fake"}, {"join_bytes", 10}, {"mux_bytes", 999999}});
    CutList segs = {shot(a)};
    std::string out;
    EXPECT_EQ(run(segs, {}, out), 1);
    EXPECT_NE(out.find("ERROR: the final mux did not produce " + mod().FINAL + "\n"), std::string::npos)
        << out;
    EXPECT_EQ(kv::fs::read_text(ep / "output" / "episode_video.mkv").value(), "the last film");
    for (const auto& e : fs::directory_iterator(ep / "output"))
        EXPECT_EQ(e.path().filename().string().find("kvtmp"), std::string::npos) << e.path();
    // The concat list names the segments by their file names, each with its length on the frame grid.
    EXPECT_EQ(kv::fs::read_text(fs::path(r.tmp) / "list.txt").value(),
              "file 'seg_0000.mkv'\nduration 1.000000\n");
    EXPECT_EQ(concat_line("it's.mkv"), "file 'it'\\''s.mkv'");
    // Shots of 121, 120 and 121 frames start at frames 0, 121 and 241, to the microsecond.
    const CutList odd(3, shot(a, 0.0, 4.0 + 0.5 / 30));
    EXPECT_EQ(concat_list(odd, 30, [](std::size_t k) { return "/x/" + std::to_string(k) + ".mkv"; }),
              "file '0.mkv'\nduration 4.033333\nfile '1.mkv'\nduration 4.000000\nfile '2.mkv'\nduration "
              "4.033333\n");
}

double probe(const fs::path& film, const std::string& entries, const std::string& stream = "") {
    std::vector<std::string> argv = {"ffprobe", "-v", "error"};
    if (!stream.empty()) argv.insert(argv.end(), {"-select_streams", stream});
    argv.insert(argv.end(), {"-show_entries", entries, "-of", "csv=p=0", film.string()});
    return std::stod(kv::proc::run(argv).output);
}

// A real film: shots of 1 s from 480x270 clips, encoded at the film's frame, joined and muxed.
TEST_F(Finish, ARealFilmEndsWithTheShorterInput) {
    // Real 4K encoders: as many at once as the machine's memory holds, not the fixture's fixed figure, or a
    // busy machine's kernel ends them.
    Env real_memory{MEM_ENV, std::nullopt};
    r.ffmpeg = "ffmpeg";
    r.enc = "libx264";
    r.vf =
        "scale=3840:2160:force_original_aspect_ratio=increase:flags=lanczos,crop=3840:2160,setsar=1,"
        "format=yuv420p,fps=30";
    // The segments folder of an episode folder whose name holds a quote.
    const fs::path odd = dir.path / "it's a test" / "_segments";
    fs::create_directories(odd);
    r.tmp = odd.string();
    // Grainy clips: a film of test patterns would compress below the size a real film has.
    const std::vector<std::string> grain = {"-vf", "noise=alls=80:allf=t"};
    make_clip(ep / "clips" / "grain1.mp4", 2.0, 480, 270, grain);
    make_clip(ep / "clips" / "grain2.mp4", 2.0, 480, 270, grain);
    CutList segs;
    for (int i = 0; i < 6; ++i)
        segs.push_back(shot((ep / "clips" / (i % 2 ? "grain1.mp4" : "grain2.mp4")).string(), 0.5, 1.0));
    std::vector<std::size_t> failed;
    std::string out = printed([&] { failed = encode_shots(r, segs); });
    ASSERT_TRUE(failed.empty()) << out;
    // The same segments joined again under a narration longer than the picture.
    const fs::path kept = dir.path / "kept_segments";
    fs::copy(odd, kept);
    // At a real rate: the mux cuts at whole audio packets, which a 1000 Hz file makes seconds long.
    const auto narration = [&](double seconds) {
        kv::wav::Audio w;
        w.rate = 16000;
        w.channels = 1;
        w.samples.assign(static_cast<std::size_t>(seconds * 16000), 0);
        ASSERT_TRUE(kv::wav::write(ep / "output" / "episode_final.wav", w));
    };
    narration(8.0);
    ASSERT_EQ(run(segs, {}, out), 0) << out;
    EXPECT_NEAR(probe(ep / "output" / "episode_video.mkv", "format=duration"), 6.0, 0.1);
    fs::copy(kept, odd);
    narration(4.5);  // shorter than the picture
    ASSERT_EQ(run(segs, {}, out), 0) << out;
    const fs::path film = ep / "output" / "episode_video.mkv";
    const auto streams =
        kv::proc::run({"ffprobe", "-v", "error", "-show_entries",
                       "stream=codec_name,width,height,r_frame_rate", "-of", "csv=p=0", film.string()});
    EXPECT_EQ(streams.output, "h264,3840,2160,30/1\nflac,0/0\n");
    EXPECT_NEAR(probe(film, "format=duration"), 4.5, 0.1);
}

// The picture packets' times of a film, in presentation order.
std::vector<double> picture_times(const fs::path& film) {
    const auto p = kv::proc::run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                  "packet=pts_time", "-of", "csv=p=0", film.string()});
    std::vector<double> out;
    for (const std::string& line : kv::text::splitlines(p.output))
        if (const auto t = kv::text::parse_float(kv::text::strip(line))) out.push_back(*t);
    std::sort(out.begin(), out.end());
    return out;
}
// The most a packet of the film is off frame n at n / 30.
double worst_off_grid(const std::vector<double>& times) {
    double worst = 0;
    for (std::size_t n = 0; n < times.size(); ++n)
        worst = std::max(worst, std::fabs(times[n] - static_cast<double>(n) / FPS));
    return worst;
}

TEST_F(Finish, ThreeMinutesOfHalfFrameShotsPlayEveryCutWhereThePlanPutIt) {
    // 45 shots of four seconds and half a frame, red and blue in turn, cut by the real encoder, joined and
    // muxed under a narration as long as the plan.
    for (const char* c : {"red", "blue"})
        ASSERT_EQ(kv::proc::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                 std::string("color=c=") + c + ":s=160x90:r=25", "-t", "5", "-pix_fmt",
                                 "yuv420p", (ep / "clips" / (std::string(c) + ".mp4")).string()})
                      .code,
                  0);
    r.enc = "libx264";
    r.gpu_scale = false;
    const double length = 4.0 + 0.5 / FPS;
    CutList segs;
    for (int k = 0; k < 45; ++k)
        segs.push_back(shot((ep / "clips" / (k % 2 ? "blue.mp4" : "red.mp4")).string(), 0.37, length));
    const double total = 45 * length;
    {
        // Noise, so the film is past the size a real film has.
        kv::wav::Audio w;
        w.rate = 16000;
        w.channels = 1;
        std::uint32_t x = 1;
        for (std::size_t i = 0; i < static_cast<std::size_t>(total * w.rate); ++i)
            w.samples.push_back(static_cast<std::int16_t>((x = x * 1664525u + 1013904223u) >> 16));
        ASSERT_TRUE(kv::wav::write(ep / "output" / "episode_final.wav", w));
    }
    std::vector<std::size_t> failed;
    std::string out = printed([&] { failed = encode_shots(r, segs); });
    ASSERT_TRUE(failed.empty()) << out;

    // The segments joined as their container has them: a hole at the joins, and the cuts drift late.
    const fs::path plain = dir.path / "plain.txt", old_join = dir.path / "old.mkv";
    std::string list;
    for (std::size_t k = 0; k < segs.size(); ++k) list += concat_line(seg_path(r, k)) + "\n";
    kv_test::spit(plain, list);
    ASSERT_EQ(kv::proc::run({"ffmpeg", "-v", "error", "-y", "-f", "concat", "-safe", "0", "-i",
                             plain.string(), "-c", "copy", old_join.string()})
                  .code,
              0);
    EXPECT_GT(worst_off_grid(picture_times(old_join)), 0.5 / FPS);

    ASSERT_EQ(run(segs, {}, out), 0) << out;
    const fs::path film = ep / "output" / "episode_video.mkv";
    const std::vector<double> times = picture_times(film);
    ASSERT_GE(times.size(), static_cast<std::size_t>(total * FPS));
    // The container keeps milliseconds.
    for (std::size_t n = 1; n < times.size(); ++n)
        ASSERT_LE(times[n] - times[n - 1], 1.0 / FPS + 0.0011) << n;
    EXPECT_LE(worst_off_grid(times), 0.0011);

    // Decoded at 30 frames a second, each change of colour is a cut, within half a frame of its plan.
    const fs::path rgb = dir.path / "film.rgb";
    ASSERT_EQ(kv::proc::run({"ffmpeg", "-v", "error", "-y", "-i", film.string(), "-map", "0:v", "-vf",
                             "fps=30,scale=1:1", "-pix_fmt", "rgb24", "-f", "rawvideo", rgb.string()})
                  .code,
              0);
    const std::string px = kv::fs::read_bytes(rgb).value_or("");
    std::vector<std::size_t> cuts;
    bool was_red = true;
    for (std::size_t n = 0; n + 2 < px.size(); n += 3) {
        const bool red = static_cast<unsigned char>(px[n]) > static_cast<unsigned char>(px[n + 2]);
        if (red != was_red) cuts.push_back(n / 3);
        was_red = red;
    }
    ASSERT_EQ(cuts.size(), 44u);
    for (std::size_t k = 1; k <= cuts.size(); ++k)
        EXPECT_LE(std::fabs(static_cast<double>(cuts[k - 1]) / FPS - static_cast<double>(k) * length),
                  0.5 / FPS + 1e-9)
            << k;
}

}  // namespace

#include "toolkit/common/card.h"
#include "toolkit/common/cleanup.h"

namespace {

using namespace montager;
using namespace montager_test;

// With the card gate on: every shot and retry passes its pause point, and the film's release comes before
// the join.
TEST_F(Finish, EveryShotPassesThePausePointAndTheCardGoesBeforeTheJoin) {
    const fs::path gate_plan = dir.path / "gate.json", gate_log = dir.path / "gate.jsonl";
    kv_test::spit(gate_plan, R"({"config": {"look_s": 0, "poll_s": 0.05}})");
    Env gate("EPISODE_GPU_GATE", KV_TEST_GATE_SO), p("KV_TEST_GATE_PLAN", gate_plan.string()),
        l("KV_TEST_GATE_LOG", gate_log.string());
    toolkit::card::_reset();
    toolkit::cleanup::_reset();
    const auto count = [&](const std::string& call) {
        long n = 0;
        std::istringstream in(kv::fs::read_text(gate_log).value_or(""));
        for (std::string line; std::getline(in, line);)
            n += line.find("\"" + call + "\"") != std::string::npos;
        return n;
    };
    film_turn();
    plan({{"cpu", "fake"},
          {"shots", {{"seg_0001.mkv", {{"routes", {"cpu"}}, {"times", 1}}}}},
          {"join_bytes", 10},
          {"mux_bytes", 1000000}});
    // The shots are encoded side by side: what each sees is noted under a lock.
    std::mutex seen;
    std::vector<long> releases_at_shots;
    long releases_at_join = -1;
    r.run = [&](const std::vector<std::string>& cmd) {
        const bool join = std::find(cmd.begin(), cmd.end(), "concat") != cmd.end();
        if (join) {
            releases_at_join = count("release");
        } else if (cmd.back().find("seg_") != std::string::npos) {
            const long n = count("release");
            std::lock_guard hold(seen);
            releases_at_shots.push_back(n);
        }
        return run_shot(cmd);
    };
    CutList segs(3, shot(a, 0.0, 1.0, "none:for:1"));
    std::string out = printed([&] {
        FinishInputs in{segs, encode_shots(r, segs), cues, named, cpool, tpool, anyclips};
        EXPECT_EQ(finish(r, in), 0);
    });
    EXPECT_NE(out.find("    shot 1: recovered on the CPU route, alone\n"), std::string::npos) << out;
    EXPECT_EQ(count("should_yield"), 1 + 3 + 1);  // the film's turn, three shots, one retry
    ASSERT_EQ(releases_at_shots.size(), 4u);
    for (long n : releases_at_shots) EXPECT_EQ(n, 0);
    EXPECT_GE(releases_at_join, 1);
    EXPECT_EQ(mod().SHOTS.running, 0);
    toolkit::card::_reset();
    toolkit::cleanup::_reset();
}

}  // namespace
