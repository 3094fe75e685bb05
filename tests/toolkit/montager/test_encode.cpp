// The parallel pass: six shots at a time, the card's route while it works, the progress and failure lines.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "common/proc.h"
#include "common/text.h"
#include "support/wait.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/montager/render_fixture.h"

namespace {

using namespace montager;
using namespace montager_test;
using Render = montager_test::Render;

// An absent text gives npos, the largest size_t, so a comparison with EXPECT_LT fails when its
// left text is missing.
std::size_t at(const std::string& out, const std::string& what) {
    return out.find(what);
}

// The most shots the stand-in saw running at once.
int most_at_once(const std::vector<Json>& calls) {
    std::vector<std::pair<double, int>> edges;
    for (const Json& c : calls) {
        edges.push_back({c["start"].get<double>(), 1});
        edges.push_back({c["end"].get<double>(), -1});
    }
    // Pairs sort by time and then by the step, so at equal times an end (-1) comes before a start
    // (+1). Shots running 0 to 2 and 2 to 3 therefore count as one at a time, not two.
    std::sort(edges.begin(), edges.end());
    int now = 0, most = 0;
    for (const auto& [t, d] : edges) most = std::max(most, now += d);
    return most;
}
std::string fmt_seg(int k) {
    // Pads the shot index to four digits. The min keeps the unsigned subtraction from wrapping on
    // longer numbers: 7 gives seg_0007.mkv, 12345 gives seg_12345.mkv.
    std::string n = std::to_string(k);
    return "seg_" + std::string(4 - std::min<std::size_t>(4, n.size()), '0') + n + ".mkv";
}

TEST_F(Render, SixtyShotsShowTheirProgressInOrder) {
    make_clip(ep / "clips" / "wide.mp4", 1.0, 480, 270);
    plan({{"cpu", "fake"}});
    r.gpu_scale = true;
    r.gpu_on = true;
    const CutList segs(60, shot((ep / "clips" / "wide.mp4").string()));
    std::vector<std::size_t> fails;
    const std::string out = printed([&] { fails = encode_shots(r, segs); });
    EXPECT_TRUE(fails.empty());
    // rfind with position 0 can match at the very start only, so this checks that the header is
    // the first thing printed.
    EXPECT_EQ(out.rfind("  encoding 60 shots, 6 at a time - decoded and scaled on the card where the source "
                        "is 16:9 ...\n",
                        0),
              0u)
        << out;
    // Progress comes at every 25th shot and at the last one, hence 25, 50 and 60.
    EXPECT_LT(at(out, "  25/60\n"), at(out, "  50/60\n"));
    EXPECT_LT(at(out, "  50/60\n"), at(out, "  60/60\n"));
    EXPECT_NE(at(out, "  shots on the card's route: 60 of 60 (0 fell back to the CPU route)\n"),
              std::string::npos);
    // Six encoders at once at most.
    EXPECT_LE(most_at_once(calls()), 6);
    EXPECT_EQ(calls().size(), 60u);
}

TEST(EncoderWorkers, TheLeastOfSixTheCoresAndTheMemory) {
    struct Case {
        int w, h;
        unsigned cores;
        std::optional<double> mem;
        int count;
        std::string why;
    };
    // A 4K encoder is counted at 2700 MB, so 5400 MB is enough for two and 5000 for one. Cores
    // allow half their number: 6 give 3. Neither limit goes below one, even at 100 MB or 0 cores,
    // and unknown memory sets no limit. At 1920x1080 the need is 675 MB, so 2700 MB carries four,
    // and 5400 MB would carry eight but stops at six. The reason is empty when six are allowed.
    const std::vector<Case> cases = {
        {3840, 2160, 15, 60000, 6, ""},
        {3840, 2160, 15, 5000, 1, " (memory for 1)"},
        {3840, 2160, 15, 5400, 2, " (memory for 2)"},
        {3840, 2160, 15, 100, 1, " (memory for 1)"},
        {3840, 2160, 15, std::nullopt, 6, ""},
        {3840, 2160, 6, 60000, 3, " (6 cores)"},
        {3840, 2160, 1, 60000, 1, " (1 core)"},
        {3840, 2160, 0, 60000, 1, " (0 cores)"},
        // Memory for two and cores for two: the memory is named.
        {3840, 2160, 4, 5400, 2, " (memory for 2)"},
        // A quarter of the pixels needs a quarter of the memory.
        {1920, 1080, 15, 5400, 6, ""},
        {1920, 1080, 15, 2700, 4, " (memory for 4)"},
    };
    for (const Case& c : cases) {
        const Workers w = encoder_workers(c.w, c.h, c.cores, c.mem);
        EXPECT_EQ(w.count, c.count) << c.w << " " << c.cores << " " << c.mem.value_or(-1);
        EXPECT_EQ(w.why, c.why) << c.w << " " << c.cores << " " << c.mem.value_or(-1);
    }
}

TEST(EncoderWorkers, TheMemoryFromTheSettingElseTheKernel) {
    {
        Env mem("KV_MEM_AVAILABLE_MB", " 5000 ");
        EXPECT_EQ(mem_available_mb(), 5000.0);
    }
    // A setting that is not a usable number, including nan and an empty one, falls through to the
    // kernel's figure.
    for (const char* v : {"lots", "nan", ""}) {
        Env mem("KV_MEM_AVAILABLE_MB", v);
        const auto kernel = mem_available_mb();
        ASSERT_TRUE(kernel) << v;
        EXPECT_GT(*kernel, 0.0);
    }
    // What the running encoders hold is what this process's children hold.
    Env mem("KV_MEM_AVAILABLE_MB", "5000");
    // A real sleeping process stands for a running encoder, since held memory is read from actual
    // children of this process.
    kv::proc::Options o;
    o.output = kv::proc::Output::Null;
    kv::proc::Child child = kv::proc::Child::start({"sleep", "60"}, o);
    // A child just started on a busy machine may not hold its pages yet.
    Memory m;
    EXPECT_TRUE(kv_test::eventually([&] {
        m = memory_now();
        return m.held_mb > 0.0;
    })) << "the running child's memory was never counted";
    child.kill();
    EXPECT_EQ(m.available_mb, 5000.0);
    // Two 4K encoders need 5400 MB: one running that holds 400 MB leaves room for the second in 5000.
    EXPECT_TRUE(encoder_fits({5000.0, 400.0}, 1, 3840, 2160));
    // The check adds what the running encoders hold to what is available: 5000 + 399 = 5399 is one
    // short of 2 * 2700.
    EXPECT_FALSE(encoder_fits({5000.0, 399.0}, 1, 3840, 2160));
    // With nothing running the shot fits however little memory there is; otherwise a short machine
    // would wait forever for memory that no encoder is going to free.
    EXPECT_TRUE(encoder_fits({100.0, 0.0}, 0, 3840, 2160));
    // Unknown memory holds nothing back, even with five running.
    EXPECT_TRUE(encoder_fits({std::nullopt, 0.0}, 5, 3840, 2160));
}

TEST_F(Render, MemoryReadAtEachShotHoldsBackEncodersTheHeaderCounted) {
    // The header counts six (the memory when the encode began); at each shot's start the machine has room
    // for two, however much of it the running ones already took.
    std::mutex m;
    int now = 0, most = 0;
    // Each running shot moves half an encoder's need from available to held, so the sum stays at
    // two encoders' worth. With one running, 1.5 + 0.5 leaves room for a second; with two, 1 + 1
    // is short of the three needed. The lock is shared with the runner below because the workers
    // call both at the same time.
    r.memory = [&] {
        std::lock_guard hold(m);
        return Memory{2 * ENCODER_MB_4K - now * ENCODER_MB_4K * 0.5, now * ENCODER_MB_4K * 0.5};
    };
    // Waiting workers look at the memory again after this interval, and a short one keeps the test
    // quick.
    r.memory_poll_s = 0.01;
    r.run = [&](const std::vector<std::string>& cmd) -> std::pair<int, std::string> {
        {
            std::lock_guard hold(m);
            most = std::max(most, ++now);
        }
        // The sleep is outside the lock, so shots can really overlap and the peak in most means
        // something.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::lock_guard hold(m);
        --now;
        // Shot 4 fails: it is said so, and not counted as encoded.
        return {cmd.back().find("seg_0004") != std::string::npos ? 1 : 0, "Error: four\n"};
    };
    std::vector<std::size_t> fails;
    const std::string out = printed([&] { fails = encode_shots(r, CutList(12, shot("/c/a.mp4"))); });
    EXPECT_EQ(fails, (std::vector<std::size_t>{4}));
    EXPECT_EQ(out.rfind("  encoding 12 shots, 6 at a time ...\n", 0), 0u) << out;
    EXPECT_LE(most, 2);
    const std::size_t said = at(out, "  memory is short (");
    EXPECT_NE(said, std::string::npos) << out;
    // The search begins at the memory message, which ties the count of two to that line and not to
    // an earlier one.
    EXPECT_NE(out.find(" MB available) - 2 shot(s) at a time until it frees\n", said), std::string::npos)
        << out;
    EXPECT_NE(at(out, "seg 4 fail: Error: four\n  shot 4 failed - it is tried again at the end\n"),
              std::string::npos)
        << out;
    // The failed shot is left out of the count, so twelve shots end at 11/12.
    EXPECT_NE(at(out, "  shot 11 of 12 encoded\n  11/12\n"), std::string::npos) << out;
    EXPECT_EQ(at(out, "12 of 12"), std::string::npos) << out;
}

TEST_F(Render, LittleMemoryRunsFewerEncodersAndSaysWhy) {
    make_clip(ep / "clips" / "a.mp4", 1.0, 480, 270);
    plan({{"cpu", "fake"}});
    r.gpu_scale = false;
    // 5400 MB is exactly two encoders at 2700 MB each, and the header gives that as the reason.
    Env mem("KV_MEM_AVAILABLE_MB", "5400");
    std::vector<std::size_t> fails;
    const std::string out =
        printed([&] { fails = encode_shots(r, CutList(9, shot((ep / "clips" / "a.mp4").string()))); });
    EXPECT_TRUE(fails.empty());
    EXPECT_EQ(out.rfind("  encoding 9 shots, 2 at a time (memory for 2) ...\n", 0), 0u) << out;
    EXPECT_LE(most_at_once(calls()), 2);
    EXPECT_EQ(calls().size(), 9u);
}

TEST_F(Render, EveryFinishedShotAndTheWaitsBetweenThemAreSaid) {
    // Every shot runs until two progress lines came while none had finished.
    r.progress_every_s = 0.05;
    r.run = [&](const std::vector<std::string>&) -> std::pair<int, std::string> {
        // The ceiling lets the shots return, and the checks below fail, if the progress lines
        // never come; without it the test would hang.
        const auto ceiling = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (r.beats.load() < 2 && std::chrono::steady_clock::now() < ceiling)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return {0, ""};
    };
    const std::string out = printed([&] { encode_shots(r, CutList(3, shot("/c/a.mp4"))); });
    EXPECT_GE(r.beats.load(), 2);
    const std::size_t waiting = at(out, "  shot 0 of 3 encoded - timing the first shots\n");
    EXPECT_NE(waiting, std::string::npos) << out;
    // Starting one past the first match proves that the waiting line was printed at least twice.
    EXPECT_NE(out.find("  shot 0 of 3 encoded - timing the first shots\n", waiting + 1), std::string::npos)
        << out;
    // Time left can be given once one shot has finished; before that the line says the first shots
    // are being timed. The last shot's line carries no estimate.
    const std::size_t first = at(out, "  shot 1 of 3 encoded - under a minute left\n");
    EXPECT_LT(waiting, first) << out;
    EXPECT_LT(first, at(out, "  shot 3 of 3 encoded\n  3/3\n")) << out;
}

TEST_F(Render, AnEncoderKilledBySignalIsSaidSo) {
    // The real runner's view of a child the kernel killed; its error output is only progress.
    r.run = [&](const std::vector<std::string>& cmd) -> std::pair<int, std::string> {
        // The shell prints a progress line and then kills itself with signal 9, so run_shot sees a
        // real death by signal and not a made-up code.
        if (cmd.back().find("seg_0002") != std::string::npos)
            return run_shot({"sh", "-c", "echo 'frame=  110 fps=7.7 q=29.0 size=  1024kB' >&2; kill -9 $$"});
        return {0, ""};
    };
    std::vector<std::size_t> fails;
    std::string out = printed([&] { fails = encode_shots(r, CutList(4, shot("/c/a.mp4"))); });
    EXPECT_EQ(fails, (std::vector<std::size_t>{2}));
    EXPECT_NE(at(out, "shot 2: the encoder was killed (signal 9) - the machine may be out of memory\n"),
              std::string::npos)
        << out;
    // A death by signal has its own message in place of the usual "seg N fail" line, as the output
    // holds nothing but progress.
    EXPECT_EQ(at(out, "seg 2 fail"), std::string::npos);
    // A negative code is the signal's number. The hint about memory goes with signal 9 and is
    // absent for 15.
    EXPECT_EQ(shot_failure(-15, std::string("frame= 1")), "the encoder was killed (signal 15)");
    EXPECT_EQ(shot_failure(1, std::string("x\nError opening input\n")), "Error opening input");
}

TEST_F(Render, ThreeMinutesOfHalfFrameShotsKeepEveryCutOnThePlan) {
    // The real encoder through the stand-in's CPU route: each segment's frames, counted back, sum to cuts
    // within half a frame of the planned ones.
    make_clip(ep / "clips" / "a.mp4", 5.0, 160, 90);
    r.enc = "libx264";
    r.gpu_scale = false;
    // Each shot is 120.5 frames long, the worst case for rounding. From offset 0.37 it ends near
    // 4.39 s, inside the 5 s clip, so no segment is cut short by its source.
    montager::CutList segs(45, shot((ep / "clips" / "a.mp4").string(), 0.37, 4.0 + 0.5 / 30));
    std::vector<std::size_t> fails;
    printed([&] { fails = encode_shots(r, segs); });
    ASSERT_TRUE(fails.empty());
    double planned = 0, worst = 0;
    long long cut = 0;
    for (std::size_t k = 0; k < segs.size(); ++k) {
        // -count_frames makes ffprobe decode the segment and count, so the figure is what was
        // written and not what a header claims.
        const auto probe = kv::proc::run({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                          "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0",
                                          (fs::path(r.tmp) / fmt_seg(static_cast<int>(k))).string()});
        ASSERT_EQ(probe.code, 0) << probe.output;
        const auto n = kv::text::parse_int(kv::text::strip(probe.output));
        ASSERT_TRUE(n) << probe.output;
        planned += segs[k].length;
        cut += *n;
        // The error is taken on the running totals at each cut, because single shots may be half a
        // frame off while their sum must not drift.
        worst = std::max(worst, std::fabs(static_cast<double>(cut) / FPS - planned));
    }
    EXPECT_LE(worst, 0.5 / FPS + 1e-9);
}

TEST(FrameGrid, EveryCutWithinHalfAFrameOfThePlan) {
    // 45 shots of four seconds and half a frame: three minutes, each rounded alone 0.5 frame off.
    montager::CutList segs(45);
    for (auto& s : segs) s.length = 4.0 + 0.5 / 30;
    // The grid rounds each cut's running time and gives the shot the difference. Three shots of
    // 120.5 frames get 121, 120 and 121: 362 frames against 361.5 planned. Rounded alone to 121,
    // the 45 shots would end 22.5 frames late.
    const std::vector<long long> frames = frame_grid(segs, 30);
    ASSERT_EQ(frames.size(), segs.size());
    double planned = 0;
    long long cut = 0;
    for (std::size_t k = 0; k < segs.size(); ++k) {
        planned += segs[k].length;
        cut += frames[k];
        EXPECT_LE(std::fabs(static_cast<double>(cut) / 30 - planned), 0.5 / 30 + 1e-9) << k;
        EXPECT_TRUE(frames[k] == 120 || frames[k] == 121) << k;
    }
    // A shot shorter than a frame still gets one, and the next catches the grid again.
    montager::CutList tiny(3);
    tiny[0].length = 0.01;
    tiny[1].length = 0.01;
    tiny[2].length = 1.0;
    // The first two shots are 0.3 frame each and get the minimum of one. The plan then ends at
    // 1.02 s, or 30.6 frames, which rounds to 31, so the third gets 31 - 2 = 29.
    EXPECT_EQ(frame_grid(tiny, 30), (std::vector<long long>{1, 1, 29}));
}

TEST_F(Render, TheCardsRouteFailuresAndItsSwitch) {
    make_clip(ep / "clips" / "wide.mp4", 1.0, 480, 270);
    make_clip(ep / "clips" / "square.mp4", 1.0, 320, 240);
    const std::string wide = (ep / "clips" / "wide.mp4").string();
    Json shots = Json::object();
    // Shot 0 is left out of the failing shots on purpose: it is the one success that keeps the
    // card's route on.
    for (int k = 1; k <= 100; ++k)
        shots[fmt_seg(k)] = {{"fail", true},
                             {"text", "Encoder init\nNVENC error " + std::to_string(k) + "\n"}};
    plan({{"cpu", "fake"}, {"shots", shots}});
    r.gpu_scale = true;
    r.gpu_on = true;
    // One success first keeps the route on, however many failures follow; 1, 2, 3, 50 and 100 are printed.
    std::string out = printed([&] {
        // The code is 0 for the failing shots too, because each is encoded again on the CPU route
        // within the same call.
        for (std::size_t k = 0; k <= 100; ++k) EXPECT_EQ(_run_seg(r, k, wide, 0.0, 1.0).code, 0);
    });
    for (int k : {1, 2, 3, 50, 100})
        EXPECT_NE(at(out, "    card's route failed on shot " + std::to_string(k) + ": NVENC error " +
                              std::to_string(k) + "\n"),
                  std::string::npos)
            << k;
    // The colon ends the number, so a search for shot 4 cannot match shot 49.
    for (int k : {4, 49, 51}) EXPECT_EQ(at(out, "shot " + std::to_string(k) + ":"), std::string::npos) << k;
    EXPECT_TRUE(r.gpu_on.load());
    EXPECT_EQ(r.gpu_used.load(), 1);
    EXPECT_EQ(r.gpu_fell.load(), 100);

    // Three failures with no success: off once; then the CPU route at once.
    montager::Render fresh;
    fresh.ffmpeg = r.ffmpeg;
    fresh.enc = r.enc;
    fresh.vf = r.vf;
    fresh.tmp = r.tmp;
    fresh.gpu_scale = true;
    fresh.gpu_on = true;
    // Shots 4 and 5 never try the card, which is why the count of falls stops at 3 after five
    // calls.
    out = printed([&] {
        for (std::size_t k = 1; k <= 5; ++k) _run_seg(fresh, k, wide, 0.0, 1.0);
    });
    EXPECT_FALSE(fresh.gpu_on.load());
    EXPECT_EQ(fresh.gpu_fell.load(), 3);
    const std::string off = "    the card's route is off for this run - every shot takes the CPU route\n";
    EXPECT_NE(at(out, off), std::string::npos);
    // A second search past the first match shows that the switch-off is said once and not repeated
    // for later shots.
    EXPECT_EQ(out.find(off, at(out, off) + 1), std::string::npos);

    // A clip of no readable size, or of 4:3, takes the CPU route and moves no counter.
    montager::Render third;
    third.ffmpeg = r.ffmpeg;
    third.enc = r.enc;
    third.vf = r.vf;
    third.tmp = r.tmp;
    third.gpu_on = true;
    kv_test::spit(ep / "clips" / "not-a-clip.mp4", "text");
    for (const std::string& c :
         {(ep / "clips" / "not-a-clip.mp4").string(), (ep / "clips" / "square.mp4").string()})
        _run_seg(third, 7, c, 0.0, 1.0);
    // Neither counter goes below zero, so a sum of 0 means that both stayed there.
    EXPECT_EQ(third.gpu_used.load() + third.gpu_fell.load(), 0);
    EXPECT_EQ(calls().back()["route"], "cpu");
}

TEST_F(Render, FailedShotsAndShotsThatWriteNothing) {
    make_clip(ep / "clips" / "a.mp4", 1.0, 480, 270);
    const std::string a = (ep / "clips" / "a.mp4").string();
    plan({{"cpu", "fake"},
          {"shots",
           {{"seg_0007.mkv",
             {{"routes", {"cpu"}}, {"text", "noise\nseg7: Invalid data found\nConversion failed!\n"}}}}}});
    r.gpu_scale = false;
    std::vector<std::size_t> fails;
    std::string out = printed([&] { fails = encode_shots(r, CutList(9, shot(a))); });
    EXPECT_EQ(fails, (std::vector<std::size_t>{7}));
    // The line shown is the one that tells the cause: the closing "Conversion failed!" and the
    // noise before it are passed over.
    EXPECT_NE(at(out, "seg 7 fail: seg7: Invalid data found\n"), std::string::npos) << out;
    EXPECT_EQ(out.rfind("  encoding 9 shots, 6 at a time ...\n", 0), 0u);
    EXPECT_EQ(at(out, "card's route"), std::string::npos);
    // Exit 0 with nothing written counts as done here.
    plan({{"cpu", "fake"}, {"bytes", 0}});
    out = printed([&] { fails = encode_shots(r, CutList(2, shot(a))); });
    EXPECT_TRUE(fails.empty());
}

TEST_F(Render, AnEncoderThatCannotStartEndsTheRunAfterTheOthers) {
    std::atomic<int> ran{0};
    // A start error is thrown and not returned as a code, so it takes a different path from a
    // failed shot: the other shots finish first, then encode_shots ends with a Stop. The counter
    // is atomic because the workers raise it side by side.
    r.run = [&](const std::vector<std::string>& cmd) -> std::pair<int, std::string> {
        if (cmd.back().find("seg_0003") != std::string::npos)
            throw kv::proc::StartError("cannot run ffmpeg: Permission denied", 13);
        ++ran;
        return {0, ""};
    };
    std::string out;
    kv_test::CapturedStdout captured;
    try {
        encode_shots(r, CutList(10, shot("/c/a.mp4")));
        FAIL() << "no stop";
    } catch (const toolkit::cleanup::Stop& s) {
        // The output is taken in the handler because encode_shots leaves by throwing, and the
        // progress lines printed before that are checked below.
        out = captured.take();
        EXPECT_EQ(s.lines,
                  "ERROR: the encoder could not be started for shot 3\n  why : cannot run ffmpeg: Permission "
                  "denied\n"
                  "  next: check that ffmpeg (" +
                      CARD_FFMPEG + ") exists and can be run, then run the render step again\n");
        EXPECT_EQ(s.exit_code, 1);
    }
    // Ten shots less the one that could not start: the error did not cancel those still waiting.
    EXPECT_EQ(ran.load(), 9);
    EXPECT_NE(at(out, "  9/10\n"), std::string::npos);
}

}  // namespace
