/*
 * Tables of sentences pin two yes/no readings of a caption: whether it tells of a black and white
 * picture, and whether it shows an earthly sky while the run's world is the cosmos. The first
 * reading gets the sentence alone. The second also depends on the world held in the shared run
 * state, which the test writes before each call and the fixture resets around each test.
 */
#include "toolkit/stockreel/rules/frame.h"

#include <gtest/gtest.h>

#include "toolkit/stockreel/core/state.h"

using namespace stockreel;

namespace {

class FrameTest : public ::testing::Test {
  protected:
    void SetUp() override { reset_state(); }
    void TearDown() override { reset_state(); }
};

struct Case {
    const char* setting;  // the hour or the world
    const char* sentence;
    bool expected;
};

TEST_F(FrameTest, BlackAndWhite) {
    // The setting stays empty here because this test doesn't read it.
    const Case cases[] = {
        {"", "a black and white photo of a harbour", true},
        {"", "a sepia photograph", true},
        {"", "a monochrome image", true},
        {"", "a grayscale scene", true},
        {"", "a black and white striped zebra", true},
        {"", "a black and whitetail deer", false},
        {"", "a black cat on white snow", false},
        {"", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(_black_and_white(c.sentence), c.expected) << c.sentence;
}

TEST_F(FrameTest, EarthSkyInTheCosmos) {
    const Case cases[] = {
        {"cosmos", "a person wearing an astronaut suit against a cloudy sky", true},
        {"cosmos", "a desert under clear blue skies", true},
        {"cosmos", "the earth seen from orbit with swirling clouds", false},
        {"cosmos", "a clear sky full of stars", false},
        {"cosmos", "a starry sky", false},
        {"cosmos", "", false},
        {"deep sea", "a desert under clear blue skies", false},
        {"", "a cloudy sky", false},
        {"Cosmos", "a cloudy sky", false},
        {" cosmos", "a cloudy sky", false},
    };
    for (const auto& c : cases) {
        // The world must be written before the call and is matched exactly: "a cloudy sky" counts
        // under "cosmos", but not under "Cosmos" or " cosmos".
        state().WORLD = c.setting;
        EXPECT_EQ(_earth_sky(c.sentence), c.expected) << c.setting << " / " << c.sentence;
    }
}

}  // namespace
