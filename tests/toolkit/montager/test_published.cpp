// The published build: its pause points never ask the card gate, whatever the environment says.

#include <gtest/gtest.h>

#include "toolkit/montager/cardturn_fixture.h"

namespace {

using namespace montager;
using namespace montager_test;

TEST_F(CardTurn, ThePublishedBuildNeverAsksTheGate) {
    plan_gate(R"({"config": {"look_s": 0, "poll_s": 0.05}, "yield": "voice"})");
    start_judge();
    mod().FILM_JUDGE = true;
    Env server("EPISODE_VISION_SERVER", judge->url());
    EXPECT_FALSE(film_turn());
    shot_begins();
    EXPECT_EQ(mod().SHOTS.running, 0);
    shot_ends();
    EXPECT_FALSE(film_done());
    EXPECT_TRUE(gate_calls().empty());
    EXPECT_TRUE(judge_routes().empty());
}

}  // namespace
