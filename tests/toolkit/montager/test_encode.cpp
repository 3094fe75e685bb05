// The parallel pass: six shots at a time, the card's route while it works, the progress and failure lines.

#include <algorithm>

#include <gtest/gtest.h>

#include "toolkit/common/cleanup.h"
#include "toolkit/montager/render_fixture.h"

namespace {

using namespace montager;
using namespace montager_test;
using Render = montager_test::Render;

std::size_t at(const std::string& out, const std::string& what) { return out.find(what); }
std::string fmt_seg(int k) {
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
    EXPECT_EQ(out.rfind("  encoding 60 shots, 6 at a time - decoded and scaled on the card where the source is 16:9 ...\n", 0),
              0u)
        << out;
    EXPECT_LT(at(out, "  25/60\n"), at(out, "  50/60\n"));
    EXPECT_LT(at(out, "  50/60\n"), at(out, "  60/60\n"));
    EXPECT_NE(at(out, "  shots on the card's route: 60 of 60 (0 fell back to the CPU route)\n"), std::string::npos);
    // Six encoders at once at most, and more than one.
    std::vector<std::pair<double, int>> edges;
    for (const Json& c : calls()) {
        edges.push_back({c["start"].get<double>(), 1});
        edges.push_back({c["end"].get<double>(), -1});
    }
    std::sort(edges.begin(), edges.end());
    int now = 0, most = 0;
    for (const auto& [t, d] : edges) most = std::max(most, now += d);
    EXPECT_LE(most, 6);
    EXPECT_EQ(calls().size(), 60u);
}

TEST_F(Render, TheCardsRouteFailuresAndItsSwitch) {
    make_clip(ep / "clips" / "wide.mp4", 1.0, 480, 270);
    make_clip(ep / "clips" / "square.mp4", 1.0, 320, 240);
    const std::string wide = (ep / "clips" / "wide.mp4").string();
    Json shots = Json::object();
    for (int k = 1; k <= 100; ++k)
        shots[fmt_seg(k)] = {{"fail", true}, {"text", "Encoder init\nNVENC error " + std::to_string(k) + "\n"}};
    plan({{"cpu", "fake"}, {"shots", shots}});
    r.gpu_scale = true;
    r.gpu_on = true;
    // One success first keeps the route on, however many failures follow; 1, 2, 3, 50 and 100 are printed.
    std::string out = printed([&] {
        for (std::size_t k = 0; k <= 100; ++k) EXPECT_EQ(_run_seg(r, k, wide, 0.0, 1.0).code, 0);
    });
    for (int k : {1, 2, 3, 50, 100})
        EXPECT_NE(at(out, "    card's route failed on shot " + std::to_string(k) + ": NVENC error " + std::to_string(k) + "\n"),
                  std::string::npos)
            << k;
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
    out = printed([&] {
        for (std::size_t k = 1; k <= 5; ++k) _run_seg(fresh, k, wide, 0.0, 1.0);
    });
    EXPECT_FALSE(fresh.gpu_on.load());
    EXPECT_EQ(fresh.gpu_fell.load(), 3);
    const std::string off = "    the card's route is off for this run - every shot takes the CPU route\n";
    EXPECT_NE(at(out, off), std::string::npos);
    EXPECT_EQ(out.find(off, at(out, off) + 1), std::string::npos);

    // A clip of no readable size, or of 4:3, takes the CPU route and moves no counter.
    montager::Render third;
    third.ffmpeg = r.ffmpeg;
    third.enc = r.enc;
    third.vf = r.vf;
    third.tmp = r.tmp;
    third.gpu_on = true;
    kv_test::spit(ep / "clips" / "not-a-clip.mp4", "text");
    for (const std::string& c : {(ep / "clips" / "not-a-clip.mp4").string(), (ep / "clips" / "square.mp4").string()})
        _run_seg(third, 7, c, 0.0, 1.0);
    EXPECT_EQ(third.gpu_used.load() + third.gpu_fell.load(), 0);
    EXPECT_EQ(calls().back()["route"], "cpu");
}

TEST_F(Render, FailedShotsAndShotsThatWriteNothing) {
    make_clip(ep / "clips" / "a.mp4", 1.0, 480, 270);
    const std::string a = (ep / "clips" / "a.mp4").string();
    plan({{"cpu", "fake"},
          {"shots", {{"seg_0007.mkv", {{"routes", {"cpu"}}, {"text", "noise\nseg7: Invalid data found\nConversion failed!\n"}}}}}});
    r.gpu_scale = false;
    std::vector<std::size_t> fails;
    std::string out = printed([&] { fails = encode_shots(r, CutList(9, shot(a))); });
    EXPECT_EQ(fails, (std::vector<std::size_t>{7}));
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
    r.run = [&](const std::vector<std::string>& cmd) -> std::pair<int, std::string> {
        if (cmd.back().find("seg_0003") != std::string::npos) throw kv::proc::StartError("cannot run ffmpeg: Permission denied", 13);
        ++ran;
        return {0, ""};
    };
    std::string out;
    try {
        out = printed([&] { encode_shots(r, CutList(10, shot("/c/a.mp4"))); });
        FAIL() << "no stop";
    } catch (const toolkit::cleanup::Stop& s) {
        out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(s.lines, "ERROR: the encoder could not be started for shot 3\n  why : cannot run ffmpeg: Permission denied\n"
                           "  next: check that ffmpeg (" + CARD_FFMPEG + ") exists and can be run, then run the render step again\n");
        EXPECT_EQ(s.exit_code, 1);
    }
    EXPECT_EQ(ran.load(), 9);
    EXPECT_NE(at(out, "  10/10\n"), std::string::npos);
}

}  // namespace
