// The silent-run scan the dead-air fixer and the QA gate share: the level, the pad at a take's end, the
// first channel, and the takes of an output folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/wav.h"
#include "support/temp_dir.h"
#include "toolkit/common/silence.h"

namespace {

namespace fs = std::filesystem;
using toolkit::silence::Hole;
using toolkit::silence::Take;

// At this rate 0.7 s is exactly 15435 samples, which lets the table below test the limit to a
// single sample.
constexpr int SR = 22050;

// A take of loud samples with `quiet` samples of 0 placed at `at`, `total` samples long.
Take take_with(std::size_t total, std::size_t at, std::size_t quiet, std::int16_t loud = 3000) {
    Take t;
    t.rate = SR;
    t.samples.assign(total, loud);
    // The second bound cuts a silence that would run past the end of the take.
    for (std::size_t i = at; i < at + quiet && i < total; ++i) t.samples[i] = 0;
    return t;
}

TEST(Silence, TheLevelAndTheMagnitudes) {
    EXPECT_EQ(toolkit::silence::SILENCE_LEVEL, 103);
    // The level itself is already loud. -32768 has no positive partner in 16 bits, so a magnitude
    // taken in that width would go wrong for this sample.
    const struct {
        std::int16_t sample;
        bool quiet;
    } cases[] = {{102, true}, {-102, true}, {0, true}, {103, false}, {-103, false}, {-32768, false}};
    for (const auto& c : cases) EXPECT_EQ(toolkit::silence::quiet(c.sample), c.quiet) << c.sample;
    // One loud sample splits a silence in two.
    Take t = take_with(SR * 3, SR / 2, SR * 2);
    // The silence runs from 0.5 s to 2.5 s; the loud sample at 1 s leaves about 0.5 s and 1.5 s,
    // both above the 0.3 s asked for.
    t.samples[SR] = 103;
    EXPECT_EQ(toolkit::silence::holes(t, 0.3).size(), 2u);
}

TEST(Silence, HolesAsATable) {
    // Silence that reaches the end of a take, or stops just short of it, is the normal pad and no
    // hole: with 0.04 s of sound after it nothing is reported, with 0.1 s it is. The start has no
    // such allowance, so 0.8 s from sample 0 counts.
    const struct {
        const char* name;
        std::size_t total, at, quiet;
        std::vector<Hole> want;
    } cases[] = {
        {"15435 samples are 0.7 s", SR * 3, SR / 2, 15435, {{0.5, 15435.0 / SR}}},
        {"15434 are not", SR * 3, SR / 2, 15434, {}},
        {"a silence at the start", SR * 2, 0, SR * 8 / 10, {{0.0, 0.8}}},
        {"ending at the last sample", SR * 3, SR * 2, SR, {}},
        {"ending 0.04 s before the end", SR * 3, SR * 2 - SR * 4 / 100, SR, {}},
        {"ending 0.1 s before the end", SR * 3, SR * 2 - SR / 10, SR, {{(SR * 2 - SR / 10) / double(SR), 1.0}}},
    };
    for (const auto& c : cases) {
        const auto got = toolkit::silence::holes(take_with(c.total, c.at, c.quiet), 0.7);
        ASSERT_EQ(got.size(), c.want.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_DOUBLE_EQ(got[i].start, c.want[i].start) << c.name;
            EXPECT_DOUBLE_EQ(got[i].length, c.want[i].length) << c.name;
        }
    }
}

TEST(Silence, AStereoTakeIsJudgedByItsFirstChannel) {
    kv_test::TempDir dir{"kv-silence"};
    kv::wav::Audio a;
    a.rate = SR;
    a.channels = 2;
    // Samples are interleaved, two per moment. Averaging the channels would give 1500 in the gap
    // and hide it, and so would reading the samples as one channel.
    for (int i = 0; i < SR * 3; ++i) {
        const bool hole = i >= SR && i < SR * 2;
        a.samples.push_back(hole ? 0 : 3000);  // first channel silent for 1 s
        a.samples.push_back(3000);             // the second speaks throughout
    }
    ASSERT_TRUE(kv::wav::write(dir.path / "01.wav", a));
    const auto got = toolkit::silence::holes(toolkit::silence::read_take(dir.path / "01.wav"), 0.7);
    ASSERT_EQ(got.size(), 1u);
    // The time counts frames; counting interleaved samples would put the start at 2.0.
    EXPECT_DOUBLE_EQ(got[0].start, 1.0);
    EXPECT_DOUBLE_EQ(got[0].length, 1.0);
}

TEST(Silence, TheTakesOfAnOutputFolderInByteOrder) {
    kv_test::TempDir dir{"kv-silence"};
    // A take's name is digits followed by ".wav" in lower case; a suffix such as "_da" or "a", a
    // missing number or ".WAV" rules it out. The files hold a single "x", so the listing cannot
    // depend on readable audio.
    for (const char* name : {"11.wav", "100.wav", "02.wav", "10.wav", "01.wav", "episode_final.wav",
                             "07_da.wav", "07a.wav", ".wav", "7.WAV"})
        kv_test::spit(dir.path / name, "x");
    std::vector<std::string> got;
    for (const auto& p : toolkit::silence::chunk_takes(dir.path)) got.push_back(p.filename().string());
    // Order is by bytes, not by number: "100.wav" comes before "11.wav" because '0' sorts before
    // '1' at the second character.
    EXPECT_EQ(got, (std::vector<std::string>{"01.wav", "02.wav", "10.wav", "100.wav", "11.wav"}));
    // A folder that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(toolkit::silence::chunk_takes(dir.path / "missing").empty());
}

}  // namespace
