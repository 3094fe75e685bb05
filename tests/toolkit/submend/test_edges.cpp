/*
 * Checks the search for stray sounds at the two ends of a take: short bursts parted from the words
 * by quiet, and a breath before a voiced first word. Most tests build a take from tone, hiss and
 * quiet pieces, write it to one wav and compare the spans that edge_sounds returns. The helpers
 * beneath it, _islands and _voiced, are also tested directly with hand-made numbers. The last test
 * covers write_without, which writes a copy of a take with one span removed.
 */
#include "toolkit/submend/edges.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "synth.h"
#include "toolkit/common/language.h"

namespace {

namespace fs = std::filesystem;
using namespace submend_test;
using submend::EdgeSound;

class EdgeSounds : public ::testing::Test {
  protected:
    // Declared before wav, whose initial value is built from it.
    kv_test::TempDir dir{"submend-edges"};
    fs::path wav = dir.path / "07.wav";
    // The language is shared by the whole process, so TearDown has to put the default back or
    // later tests would inherit this one. The third value switches on the language rules that the
    // breath test depends on.
    void SetUp() override { toolkit::set_language({"en", false, true}); }
    void TearDown() override { toolkit::set_language({}); }
    std::vector<EdgeSound> sounds(const std::vector<Piece>& take, const std::string& script = "",
                                  const std::string& lang = "") {
        write_take(wav, take);
        return submend::edge_sounds(wav, script, lang);
    }
};

// Speech of `seconds` whose pauses are all under the bridging quiet.
std::vector<Piece> speech(double seconds) {
    std::vector<Piece> out;
    // Adds whole 1 s tones only, so the result can be shorter than asked: 3.2 gives three tones
    // and two quiets, 3.12 s, and 2.1 gives 2.06 s. The last quiet is taken off again, which needs
    // at least one tone, hence seconds of 1 or more.
    for (double t = 0.0; t + 1.0 <= seconds; t += 1.06) out.insert(out.end(), {tone(1.0), quiet(0.06)});
    out.pop_back();
    return out;
}

std::vector<Piece> then(std::vector<Piece> a, const std::vector<Piece>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(EdgeSounds, BurstsAtTheEdges) {
    struct Case {
        const char* name;
        std::vector<Piece> take;
        std::vector<std::tuple<double, double, std::string>> want;
    };
    // A span reaches 0.15 s into the quiet on the side of the words and 0.03 s outward, but not
    // below 0. A tone from 0.50 to 0.76 s thus gives 0.47 to 0.91. At the end, speech of 3.12 s
    // and a quiet of 0.3 s put the tone at 3.42 to 3.72, giving 3.27 to 3.75. Frames last 20 ms,
    // so 0.26 s is 13 frames.
    const std::vector<Case> cases = {
        {"a burst before the words",
         then({tone(0.40), quiet(0.30)}, speech(3.2)),
         {{0.0, 0.55, "at the start"}}},
        {"13 frames are a burst",
         then({quiet(0.5), tone(0.26), quiet(0.3)}, speech(3.2)),
         {{0.47, 0.91, "at the start"}}},
        {"12 frames are not", then({quiet(0.5), tone(0.24), quiet(0.3)}, speech(3.2)), {}},
        {"49 frames are a burst",
         then({quiet(0.5), tone(0.98), quiet(0.3)}, speech(3.2)),
         {{0.47, 1.63, "at the start"}}},
        {"51 frames are not", then({quiet(0.5), tone(1.02), quiet(0.3)}, speech(3.2)), {}},
        {"a burst after the words",
         then(speech(3.2), {quiet(0.3), tone(0.3), quiet(0.5)}),
         {{3.27, 3.75, "at the end"}}},
        {"bursts at both ends",
         then(then({tone(0.3), quiet(0.3)}, speech(2.1)), {quiet(0.3), tone(0.3), quiet(0.5)}),
         {{0.0, 0.45, "at the start"}, {2.81, 3.29, "at the end"}}},
        {"of two islands that both qualify only the start",
         {tone(0.5), quiet(0.3), tone(0.7), quiet(0.5)},
         {{0.0, 0.65, "at the start"}}},
        {"too little sound beside the burst", {tone(0.3), quiet(0.3), tone(0.5), quiet(0.5)}, {}},
        {"a quiet of 0.08 s does not part a burst", then({tone(0.3), quiet(0.08)}, speech(3.2)), {}},
        {"digital silence", {quiet(2.0)}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = sounds(c.take);
        // Stops here on a different count, since the loop below indexes both lists with the same
        // k.
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_NEAR(got[k].start, std::get<0>(c.want[k]), 1e-9);
            EXPECT_NEAR(got[k].end, std::get<1>(c.want[k]), 1e-9);
            EXPECT_EQ(got[k].where, std::get<2>(c.want[k]));
        }
    }
}

TEST_F(EdgeSounds, IslandsBridgeShortQuiets) {
    // 20 ms frames: sound, then 4 or 6 quiet frames, then sound again.
    const auto levels = [](int gap) {
        submend::Levels l(10, -10.0);
        l.insert(l.end(), static_cast<std::size_t>(gap), -240.0);
        l.insert(l.end(), 10, -10.0);
        return l;
    };
    // 320 samples at 16000 a second make a 20 ms frame, so the 0.1 s bridge spans five: four quiet
    // frames (0.08 s) are joined over, six (0.12 s) are not.
    EXPECT_EQ(submend::_islands(levels(4), 320, 16000, 0.1).size(), 1u);
    const auto two = submend::_islands(levels(6), 320, 16000, 0.1);
    ASSERT_EQ(two.size(), 2u);
    // The second island starts after 10 + 6 frames, 16 * 0.02 = 0.32 s, and lasts ten more.
    EXPECT_NEAR(two[1].first, 0.32, 1e-12);
    EXPECT_NEAR(two[1].second, 0.52, 1e-12);
    // A frame exactly on the floor is sound.
    EXPECT_EQ(submend::_islands({-60.0, -50.0, -60.0}, 320, 16000, 0.1).size(), 1u);
    EXPECT_TRUE(submend::_islands({-60.0}, 320, 16000, 0.1).empty());
}

TEST_F(EdgeSounds, OtherSampleWidthsGiveNothing) {
    // Another sample width gives an empty result, even with a script that would allow a breath; a
    // file that does not exist throws instead.
    for (const int bits : {8, 24}) {
        write_header_take(wav, bits, 1);
        EXPECT_TRUE(submend::edge_sounds(wav, "Every river", "en").empty()) << bits;
    }
    EXPECT_THROW(submend::edge_sounds(dir.path / "none.wav"), std::exception);
}

TEST_F(EdgeSounds, ABreathBeforeAVoicedFirstWord) {
    // With a lead of 0.2 the hiss runs from 0.3 to 0.5 s and the voice follows with no quiet
    // between, so this is one island and not a burst.
    const auto take = [](double lead, double rest = 3.0, double tail = 0.5) {
        return std::vector<Piece>{quiet(0.3), hiss(lead), tone(rest, 8000.0, 150.0), quiet(tail)};
    };
    auto got = sounds(take(0.2), "Every river runs to the sea.", "en");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].where, "breath at the start");
    EXPECT_NEAR(got[0].start, 0.29 - 0.03, 0.011);  // the first loud frame, less the guard
    EXPECT_NEAR(got[0].end, 0.5 - 0.015, 0.011);    // just before the voice

    // The audio is the same as above; only the script's first word differs, and that alone turns
    // the breath off.
    EXPECT_TRUE(sounds(take(0.2), "The river runs to the sea.", "en").empty());  // not voiced
    EXPECT_TRUE(sounds(take(0.2), "河流", "zh").empty());
    EXPECT_TRUE(sounds(take(0.2)).empty());                                  // no script
    EXPECT_TRUE(sounds(take(0.05), "Every river", "en").empty());            // too short a lead
    EXPECT_TRUE(sounds(take(0.7), "Every river", "en").empty());             // too long
    EXPECT_TRUE(sounds(take(0.2, 0.55, 0.0), "Every river", "en").empty());  // too little take after it
    toolkit::set_language({"en", false, false});
    EXPECT_TRUE(sounds(take(0.2), "Every river", "en").empty());  // without the language rules
}

TEST_F(EdgeSounds, TheBreathComesFirst) {
    // The hiss runs straight into the long tone, so the start holds a breath but no burst, while
    // the tone after the second quiet is a burst of its own.
    const auto got =
        sounds({quiet(0.3), hiss(0.2), tone(3.0, 8000.0, 150.0), quiet(0.3), tone(0.3), quiet(0.5)},
               "Every river", "en");
    std::vector<std::string> where;
    for (const auto& s : got) where.push_back(s.where);
    EXPECT_EQ(where, (std::vector<std::string>{"breath at the start", "at the end"}));
}

TEST_F(EdgeSounds, PitchTest) {
    // The sine repeats every 40 values, a lag inside 13 to 114 that still leaves 120 of the 160
    // values overlapping. From lag 150 on, at most 10 overlap.
    std::vector<double> sine, flat(160, 0.25);
    for (int k = 0; k < 160; ++k) sine.push_back(std::sin(2.0 * M_PI * k / 40.0));
    EXPECT_TRUE(submend::_voiced(sine, 13, 114));
    EXPECT_FALSE(submend::_voiced(flat, 13, 114));   // no energy once the mean is gone
    EXPECT_FALSE(submend::_voiced(sine, 150, 160));  // no lag leaves 20 values overlapping
    EXPECT_FALSE(submend::_voiced({}, 13, 114));
}

TEST_F(EdgeSounds, ListeningCopiesLeaveTheTakeAlone) {
    write_take(wav, {tone(1.0), quiet(1.0)});
    const std::string before = kv_test::slurp(wav);
    const fs::path copy = dir.path / "_edge" / "07_0.wav";
    // The test does not make the _edge folder, so the call has to create it before writing.
    EXPECT_EQ(submend::write_without(wav, {0.25, 0.5}, copy), copy);
    EXPECT_EQ(kv_test::slurp(wav), before);
    EXPECT_NEAR(submend::Chunk(copy).dur, 1.75, 1e-12);
    // At 16000 two-byte samples a second, 0.25 s is byte 8000 and 0.5 s is byte 16000; the copy is
    // what lies on either side.
    EXPECT_EQ(submend::Chunk(copy).raw,
              submend::Chunk(wav).raw.substr(0, 8000) + submend::Chunk(wav).raw.substr(16000));
    // Both ends on one frame: the same audio.
    submend::write_without(wav, {0.50001, 0.50002}, copy);
    // Both times fall on sample 8000 (8000.16 and 8000.32), so nothing is removed; the earlier
    // copy is replaced.
    EXPECT_EQ(submend::Chunk(copy).raw, submend::Chunk(wav).raw);
}

}  // namespace
