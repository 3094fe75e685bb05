// The retry pass, the join and the mux: which shots are tried again and how, and when a film takes the
// place of the last one.

#include <gtest/gtest.h>

#include "common/proc.h"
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
    shots["seg_0002.mkv"] = {{"routes", {"cpu"}}, {"times", 1}};                // fails once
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
    EXPECT_NE(out.find("FAILED segs: [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19]\n"),
              std::string::npos);
}

TEST_F(Finish, AShotRecoveredOnAnotherClipIsInTheNewShotList) {
    // Shot 1 fails on its own clip twice (the pass and the lone retry), then plays from b's start.
    plan({{"cpu", "fake"}, {"shots", {{"seg_0001.mkv", {{"routes", {"cpu"}}, {"times", 2}}}}}, {"join_bytes", 10},
          {"mux_bytes", 1000000}});
    r.gpu_on = false;
    r.gpu_scale = true;
    CutList segs = {shot(a, 0.0, 1.0), shot(a, 1.5, 1.0)};
    auto cmd = shot_cmd(r.ffmpeg, a, 1.5, 1, false, r.vf, r.enc, WIDTH, HEIGHT, FPS);
    cmd.push_back(seg_path(r, 1));
    run_shot(cmd);
    std::string out;
    EXPECT_EQ(run(segs, {1}, out), 0) << out;
    EXPECT_NE(out.find("    shot 1: recovered on another clip of the same pool (b.mp4)\n"), std::string::npos) << out;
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
    EXPECT_NE(out.find("ERROR: the final mux did not produce " + mod().FINAL + "\n"), std::string::npos) << out;
    EXPECT_EQ(kv::fs::read_text(ep / "output" / "episode_video.mkv").value(), "the last film");
    for (const auto& e : fs::directory_iterator(ep / "output"))
        EXPECT_EQ(e.path().filename().string().find("kvtmp"), std::string::npos) << e.path();
    // The concat list names the segments by their file names.
    EXPECT_EQ(kv::fs::read_text(fs::path(r.tmp) / "list.txt").value(), "file 'seg_0000.mkv'\n");
    EXPECT_EQ(concat_line("it's.mkv"), "file 'it'\\''s.mkv'");
}

double probe(const fs::path& film, const std::string& entries, const std::string& stream = "") {
    std::vector<std::string> argv = {"ffprobe", "-v", "error"};
    if (!stream.empty()) argv.insert(argv.end(), {"-select_streams", stream});
    argv.insert(argv.end(), {"-show_entries", entries, "-of", "csv=p=0", film.string()});
    return std::stod(kv::proc::run(argv).output);
}

// A real film: shots of 1 s from 480x270 clips, encoded at the film's frame, joined and muxed.
TEST_F(Finish, ARealFilmEndsWithTheShorterInput) {
    r.ffmpeg = "ffmpeg";
    r.enc = "libx264";
    r.vf = "scale=3840:2160:force_original_aspect_ratio=increase:flags=lanczos,crop=3840:2160,setsar=1,"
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
    for (int i = 0; i < 6; ++i) segs.push_back(shot((ep / "clips" / (i % 2 ? "grain1.mp4" : "grain2.mp4")).string(), 0.5, 1.0));
    std::string out = printed([&] { EXPECT_TRUE(encode_shots(r, segs).empty()); });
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
    const auto streams = kv::proc::run({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,width,height,r_frame_rate",
                                        "-of", "csv=p=0", film.string()});
    EXPECT_EQ(streams.output, "h264,3840,2160,30/1\nflac,0/0\n");
    EXPECT_NEAR(probe(film, "format=duration"), 4.5, 0.1);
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
        for (std::string line; std::getline(in, line);) n += line.find("\"" + call + "\"") != std::string::npos;
        return n;
    };
    film_turn();
    plan({{"cpu", "fake"}, {"shots", {{"seg_0001.mkv", {{"routes", {"cpu"}}, {"times", 1}}}}}, {"join_bytes", 10},
          {"mux_bytes", 1000000}});
    std::vector<long> releases_at_shots;
    long releases_at_join = -1;
    r.run = [&](const std::vector<std::string>& cmd) {
        const bool join = std::find(cmd.begin(), cmd.end(), "concat") != cmd.end();
        if (join) releases_at_join = count("release");
        else if (cmd.back().find("seg_") != std::string::npos) releases_at_shots.push_back(count("release"));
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
