/*
 * Checks that cuts in wave files are exact to the frame, that headers and odd takes are read
 * properly, and that levels, speech measures and the search for a quiet cut point give known
 * numbers. The file-based tests write small takes to a temporary folder and read them back through
 * Chunk. The later tests skip audio and pass hand-built level arrays, one value per 20 ms, so
 * frame k covers k * 0.02 s onwards. One case swaps the process-wide settings and puts them back
 * before it goes on.
 */
#include "toolkit/submend/chunk.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/wav.h"
#include "support/temp_dir.h"
#include "toolkit/submend/settings.h"

namespace {

using submend::Chunk;
using Levels = submend::Levels;

// Frame bytes whose every frame is unique (its index), so a cut's survivors can be checked exactly.
std::string frames(std::uint64_t n, int nch = 1) {
    // The value is 7 * frame + channel, low byte first: neighbouring frames differ by 7 and
    // channels by 1, so a cut that is off by one frame or swaps channels shows up in the
    // comparison.
    std::string s;
    for (std::uint64_t f = 0; f < n; ++f)
        for (int c = 0; c < nch; ++c) {
            const auto v = static_cast<std::uint16_t>((f * 7 + static_cast<std::uint64_t>(c)) & 0xFFFF);
            s.push_back(static_cast<char>(v & 0xFF));
            s.push_back(static_cast<char>(v >> 8));
        }
    return s;
}

class ChunkAudio : public ::testing::Test {
  protected:
    kv_test::TempDir dir{"submend-chunk"};
    // Writes to the same path on every call, replacing the earlier take.
    std::filesystem::path take(std::uint64_t n, std::uint32_t sr = 24000, int nch = 1) {
        const auto p = dir.path / "07.wav";
        submend::write_pcm(p, nch, 2, sr, frames(n, nch));
        return p;
    }
};

TEST_F(ChunkAudio, CutsAreFrameExact) {
    const std::string all = frames(120000);
    // Expected bytes of frames a up to but not including b, at 2 bytes for each mono frame.
    const auto part = [&](std::uint64_t a, std::uint64_t b) { return all.substr(a * 2, (b - a) * 2); };
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> cuts;
        std::string left;
    };
    // The take lasts 5 s at 24000 frames a second. Edges are rounded to the nearest frame, ties to
    // the even one: 0.0078125 s is 187.5 frames and becomes 188, while 0.0234375 s is 562.5 and
    // becomes 562.
    const Case cases[] = {
        {"overlapping spans merge", {{1.0, 2.0}, {1.5, 3.0}}, part(0, 24000) + part(72000, 120000)},
        {"backwards span takes nothing", {{3.0, 2.0}}, all},
        {"no span", {}, all},
        {"any order", {{3.0, 3.5}, {1.0, 1.2}}, part(0, 24000) + part(28800, 72000) + part(84000, 120000)},
        {"held to the start", {{-1.0, 0.5}}, part(12000, 120000)},
        {"past the end", {{6.0, 7.0}}, all},
        {"half a frame goes to the even one", {{0.0078125, 1.0}}, part(0, 188) + part(24000, 120000)},
        {"and down to the even one", {{0.0234375, 1.0}}, part(0, 562) + part(24000, 120000)},
    };
    for (const auto& c : cases) {
        // write_cut shortens the file in place, so each case needs a fresh take.
        const auto p = take(120000);
        const Chunk ch(p);
        const double left = ch.write_cut(c.cuts);
        EXPECT_DOUBLE_EQ(left, static_cast<double>(c.left.size() / 2) / 24000) << c.name;
        const auto raw = kv::wav::read_raw(p);
        ASSERT_TRUE(raw) << c.name;
        // Compared as a bool, so that a failure does not print hundreds of kilobytes of raw audio.
        EXPECT_EQ(raw->data == c.left, true) << c.name;
        EXPECT_FALSE(std::filesystem::exists(p.string() + ".submend.tmp")) << c.name;
    }
}

TEST_F(ChunkAudio, HeaderValuesStereoAndEmptyTakes) {
    const auto stereo = take(4800, 48000, 2);
    const Chunk s(stereo);
    EXPECT_EQ(std::tuple(s.nch, s.sw, s.sr, s.nframes), std::tuple(2, 2, 48000u, 4800u));
    EXPECT_DOUBLE_EQ(s.dur, 0.1);
    const auto mono = s.mono16();
    ASSERT_EQ(mono.size(), 4800u);
    EXPECT_EQ(mono[3], 21);  // the first channel of frame 3
    // The end of the span lies past the take and is held to it, which leaves the first 0.05 s, or
    // 2400 frames.
    EXPECT_DOUBLE_EQ(s.write_cut({{0.05, 1.0}}), 0.05);
    EXPECT_EQ(kv::wav::read_raw(stereo)->data, frames(2400, 2));  // both channels copied unchanged

    // Replaces the stereo file, so the checks on that one have to be finished by now.
    const auto empty = take(0);
    const Chunk e(empty);
    EXPECT_TRUE(e.rms_profile().levels.empty());
    EXPECT_EQ(e.write_cut({{0.0, 1.0}}), 0.0);
    EXPECT_EQ(kv::wav::read_raw(empty)->frames, 0u);

    kv_test::spit(dir.path / "x.wav", "not a wave");
    EXPECT_THROW(Chunk(dir.path / "x.wav"), std::runtime_error);
    EXPECT_THROW(Chunk(dir.path / "gone.wav"), std::runtime_error);
    // A rate of 0 would leave the duration undefined, so the constructor refuses it like a broken
    // or missing file.
    submend::write_pcm(dir.path / "r0.wav", 1, 2, 0, frames(10));
    EXPECT_THROW(Chunk(dir.path / "r0.wav"), std::runtime_error);
}

TEST_F(ChunkAudio, ProfileLevels) {
    // 11 025 Hz: frames of 220 samples, the last of 120.
    std::string s(2000, '\0');
    // Byte 10 is the low byte of sample 5.
    s[2 * 5] = 1;  // one sample of 1 in the first frame
    submend::write_pcm(dir.path / "a.wav", 1, 2, 11025, s + "\x01");  // and half a sample at the end
    const Chunk c(dir.path / "a.wav");
    const auto p = c.rms_profile();
    EXPECT_EQ(p.fl, 220u);
    // 1000 whole samples give four frames of 220 and one of 120; the stray byte forms no sample.
    ASSERT_EQ(p.levels.size(), 5u);
    // The level is the RMS against 32767 in decibels. The added 1e-12 keeps the logarithm finite,
    // so pure silence comes out at 20 * log10(1e-12) = -240.
    EXPECT_NEAR(p.levels[0], 20 * std::log10(std::sqrt(1.0 / 220) / 32767.0 + 1e-12), 1e-9);
    EXPECT_DOUBLE_EQ(p.levels[4], -240.0);

    std::string one(960, '\0');
    one[0] = 1;
    submend::write_pcm(dir.path / "b.wav", 1, 2, 24000, one);
    EXPECT_NEAR(Chunk(dir.path / "b.wav").rms_profile().levels[0], -117.1, 0.05);
    std::string loud;
    // Alternates 32767 and -32767, whose RMS is exactly full scale, so the level is 0 dB.
    for (int k = 0; k < 480; ++k) loud += (k % 2) ? std::string("\x01\x80") : std::string("\xFF\x7F");
    submend::write_pcm(dir.path / "c.wav", 1, 2, 24000, loud);
    EXPECT_NEAR(Chunk(dir.path / "c.wav").rms_profile().levels[0], 0.0, 1e-9);
}

// 480 samples at 24000 a second make one level frame of 20 ms.
constexpr std::size_t FL = 480;
constexpr double SR = 24000;

TEST(SpeechMeasures, Windows) {
    // Frames 1 and 4 are speech: 0.04 s in total, but the longest run is a single frame.
    const Levels a{-60, -40, -60, -60, -40};
    EXPECT_EQ(submend::quiet_runs(a, FL, SR, 0.0, 0.1), (std::vector<submend::Span>{{0.0, 0.02}, {0.04, 0.08}}));
    EXPECT_TRUE(submend::has_speech(a, FL, SR, 0.0, 0.1));
    EXPECT_DOUBLE_EQ(submend::speech_in(a, FL, SR, 0.0, 0.1), 0.04);
    EXPECT_DOUBLE_EQ(submend::longest_speech_run(a, FL, SR, 0.0, 0.1), 0.02);
    EXPECT_DOUBLE_EQ(submend::speech_seconds(a, FL, SR), 0.04);

    // The threshold itself counts as speech: -50.0 is speech and the value just below it is quiet.
    const Levels floor{-50.0, -50.0000001, -49.9};
    EXPECT_DOUBLE_EQ(submend::speech_seconds(floor, FL, SR), 0.04);
    EXPECT_EQ(submend::quiet_runs(floor, FL, SR, 0.0, 1.0), (std::vector<submend::Span>{{0.02, 0.04}}));
    EXPECT_DOUBLE_EQ(submend::longest_speech_run(floor, FL, SR, 0.0, 1.0), 0.02);

    EXPECT_DOUBLE_EQ(submend::longest_speech_run({-60, -40, -40, -60, -40, -40, -40}, FL, SR, 0.0, 1.0), 0.06);

    const Levels quiet(30, -70.0);
    // A run is reported in whole frames: the window from 0.03 to 0.05 touches frames 1 and 2, so
    // the span is 0.02 to 0.06.
    EXPECT_EQ(submend::quiet_runs(quiet, FL, SR, 0.03, 0.05), (std::vector<submend::Span>{{0.02, 0.06}}));
    const Levels loud(30, -10.0);
    // A window that ends on a frame's edge does not take in the next frame, while one from 0.01 to
    // 0.03 counts both frames it touches in full.
    EXPECT_DOUBLE_EQ(submend::speech_in(loud, FL, SR, 0.0, 0.02), 0.02);
    EXPECT_DOUBLE_EQ(submend::speech_in(loud, FL, SR, 0.01, 0.03), 0.04);
    EXPECT_NEAR(submend::speech_in(loud, FL, SR, 0.25, 0.375), 0.14, 1e-12);  // frames 12 to 18
    EXPECT_NEAR(submend::speech_in(loud, FL, SR, -1.0, 9.0), 0.6, 1e-12);
    // A backwards window holds nothing once its ends lie in different frames. The case from 0.015
    // to 0.012 further down stays within frame 0 and still counts that frame.
    EXPECT_EQ(submend::speech_in(loud, FL, SR, 0.2, 0.1), 0.0);
    EXPECT_FALSE(submend::has_speech(loud, FL, SR, 0.2, 0.1));
    EXPECT_TRUE(submend::quiet_runs(quiet, FL, SR, 0.2, 0.1).empty());
    EXPECT_DOUBLE_EQ(submend::speech_in(loud, FL, SR, 0.015, 0.012), 0.02);

    const Levels none;
    EXPECT_EQ(submend::speech_seconds(none, FL, SR), 0.0);
    EXPECT_TRUE(submend::quiet_runs(none, FL, SR, 0.0, 1.0).empty());
    EXPECT_FALSE(submend::has_speech(none, FL, SR, 0.0, 1.0));
    EXPECT_EQ(submend::longest_speech_run(none, FL, SR, 0.0, 1.0), 0.0);
}

// A profile of `seconds` of speech with quiet over the given spans.
Levels profile(double seconds, const std::vector<submend::Span>& quiet) {
    // Rounded, since a quotient such as 2.3 / 0.02 may land just under a whole number and would
    // lose a frame if truncated.
    Levels p(static_cast<std::size_t>(std::lround(seconds / 0.02)), -20.0);
    for (const auto& [a, b] : quiet)
        for (auto k = static_cast<std::size_t>(std::lround(a / 0.02)); k < static_cast<std::size_t>(std::lround(b / 0.02));
             ++k)
            p[k] = -70.0;
    return p;
}

TEST(Snap, WorkedCases) {
    // An empty optional gives false, so a search that finds nothing fails the check instead of
    // being dereferenced.
    const auto near = [](std::optional<double> got, double want) { return got && std::abs(*got - want) < 1e-9; };
    // An edge inside a quiet run stays where it is if it keeps 0.03 s from both ends; otherwise it
    // moves in by that margin: 2.01 becomes 2.03 and 2.29 becomes 2.27.
    const auto in_run = profile(4.0, {{2.0, 2.3}});
    EXPECT_TRUE(near(submend::snap(in_run, FL, SR, 2.10, 4.0, 4.0, true), 2.10));
    EXPECT_TRUE(near(submend::snap(in_run, FL, SR, 2.01, 4.0, 4.0, true), 2.03));
    EXPECT_TRUE(near(submend::snap(in_run, FL, SR, 2.29, 4.0, 4.0, false), 2.27));

    // The sixth argument is a limit, here an upper one. 5.06 + 0.03 = 5.09 fits under 5.10; under
    // 5.04 it does not, so the earlier run gives 4.90 - 0.03 = 4.87.
    const auto two = profile(8.0, {{5.06, 5.20}, {4.70, 4.90}});
    EXPECT_TRUE(near(submend::snap(two, FL, SR, 5.00, 8.0, 5.10, true), 5.09));
    EXPECT_TRUE(near(submend::snap(two, FL, SR, 5.00, 8.0, 5.04, true), 4.87));

    // With false as the last argument the limit is a lower one: 2.94 - 0.03 = 2.91 is allowed
    // above 2.80 but not above 2.97, and without another run there is no result.
    const auto before = profile(6.0, {{2.84, 2.94}});
    EXPECT_TRUE(near(submend::snap(before, FL, SR, 3.00, 6.0, 2.80, false), 2.91));
    EXPECT_FALSE(submend::snap(before, FL, SR, 3.00, 6.0, 2.97, false).has_value());
    const auto both = profile(6.0, {{2.84, 2.94}, {3.10, 3.20}});
    EXPECT_TRUE(near(submend::snap(both, FL, SR, 3.00, 6.0, 2.97, false), 3.13));

    const auto short_run = profile(6.0, {{2.98, 3.02}, {3.10, 3.20}});  // 40 ms is no separator
    EXPECT_TRUE(near(submend::snap(short_run, FL, SR, 3.00, 6.0, 0.0, false), 3.13));
    EXPECT_FALSE(submend::snap(profile(6.0, {}), FL, SR, 3.0, 6.0, 0.0, false).has_value());

    {
        // Values a binary fraction holds exactly, so the two candidates lie exactly as far from the edge.
        const submend::Settings keep = submend::settings();
        submend::Settings s = keep;
        s.GUARD = 1.0 / 32;
        s.SNAP_MIN = 1.0 / 16;
        s.SNAP_WIN = 0.5;
        submend::set_settings(s);
        // The candidates are 1.75 - 1/32 and 2.25 + 1/32, each 0.28125 s from the edge at 2.0. The
        // earlier one must win in both directions.
        Levels tie(256, -20.0);
        for (std::size_t k = 96; k < 112; ++k) tie[k] = -70.0;   // 1.5 to 1.75 s at 64 frames a second
        for (std::size_t k = 144; k < 160; ++k) tie[k] = -70.0;  // 2.25 to 2.5 s
        EXPECT_EQ(submend::snap(tie, 1, 64, 2.0, 4.0, 0.0, false), 1.75 - 1.0 / 32);
        EXPECT_EQ(submend::snap(tie, 1, 64, 2.0, 4.0, 4.0, true), 1.75 - 1.0 / 32);
        // The lines after this block rely on the usual margin again.
        submend::set_settings(keep);
    }

    const auto edge = profile(1.0, {{0.0, 0.1}});  // the window is held at the take's start
    EXPECT_TRUE(near(submend::snap(edge, FL, SR, 0.2, 1.0, 0.0, false), 0.07));
}

}  // namespace
