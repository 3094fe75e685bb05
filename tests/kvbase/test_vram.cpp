// The card reader as the steps use it: reading the driver's answer, the engine ladder, the judge's room,
// the shard plan and the one plain line.
#include <gtest/gtest.h>

#include <cmath>

#include "kvbase/vram.h"

namespace {

using namespace kvbase::vram;

SmiRunner answering(int code, std::string out, std::string err = "") {
    return [=](const std::vector<std::string>&, int) { return SmiAnswer{code, out, err}; };
}

TEST(Vram, MemoryFields) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"24463 MiB", 24463.0},      {"24463", 24463.0},       {"24463mib", 24463.0},
        {"24 GB", 24576.0},          {"24 GiB", 24576.0},      {"12.5 GB", 12800.0},
        {"2048 MB", 2048.0},         {"[N/A]", std::nullopt},  {"0 MiB", std::nullopt},
        {"24463 KiB", std::nullopt}, {"-1 MiB", std::nullopt}, {"24,463 MiB", std::nullopt},
    };
    for (const auto& [field, mib] : cases) EXPECT_EQ(_to_mib(field), mib) << field;
}

TEST(Vram, ProbeReadsTheLargestCard) {
    Probe p = probe(answering(0, "Card One, 24564 MiB\nA, B, 8192 MiB\n, 8192 MiB\nbad line\n"));
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.cards.size(), 3u);
    EXPECT_EQ(p.cards[1].name, "A, B");
    EXPECT_EQ(p.cards[2].name, "GPU");
    EXPECT_EQ(p.name(), "Card One");
    EXPECT_DOUBLE_EQ(*p.gib(), 23.98828125);
    EXPECT_EQ(*p.nominal_gb(), 24);
    EXPECT_EQ(Card({"x", 24064}).nominal_gb(), 24);  // exactly 23.5 GiB rounds up

    EXPECT_EQ(probe(answering(9, "", "  driver gone\nmore\n")).reason,
              "the graphics driver returned an error: driver gone");
    EXPECT_EQ(probe(answering(0, "[N/A]\n")).reason, "the graphics driver answered nothing this could read");
    auto hangs = [](const std::vector<std::string>&, int) -> SmiAnswer {
        throw std::runtime_error("timeout");
    };
    EXPECT_EQ(probe(hangs).reason, "the graphics driver did not answer within 25s");
}

TEST(Vram, LadderRoomAndOverride) {
    EXPECT_EQ(decide(std::nullopt), 1);
    EXPECT_EQ(decide(std::nan("")), 1);
    EXPECT_EQ(decide(29.9), 1);
    EXPECT_EQ(decide(30.0), 2);
    EXPECT_EQ(decide(46.0), 3);
    EXPECT_EQ(decide(200.0), 3);
    EXPECT_EQ(judge_room(24.0, 1), std::make_pair(true, 22.0));
    EXPECT_EQ(judge_room(31.8, 2), std::make_pair(false, 34.0));
    EXPECT_EQ(judge_room(std::nullopt, 1), std::make_pair(false, 22.0));
    for (const auto& [text, want] :
         std::vector<std::pair<std::string, std::optional<int>>>{{"2", 2},
                                                                 {" 4 ", 4},
                                                                 {"+3", 3},
                                                                 {"AUTO", std::nullopt},
                                                                 {"", std::nullopt},
                                                                 {"0", std::nullopt},
                                                                 {"5", std::nullopt},
                                                                 {"2.5", std::nullopt},
                                                                 {"two", std::nullopt},
                                                                 {"3x", std::nullopt}}) {
        std::map<std::string, std::string> env = {{"EPISODE_ENGINES", text}};
        EXPECT_EQ(override(&env), want) << text;
    }
}

TEST(Vram, ShardPlan) {
    EXPECT_EQ(plan(220, 3), (ShardPlan{{7860, 1, 74}, {7861, 75, 147}, {7862, 148, 220}}));
    EXPECT_EQ(plan(2, 4, 9000), (ShardPlan{{9000, 1, 1}, {9001, 2, 2}}));
    EXPECT_EQ(plan(10, 0), (ShardPlan{{7860, 1, 10}}));
    EXPECT_TRUE(plan(0, 3).empty());
}

TEST(Vram, PlainLine) {
    Probe one{true, {{"RTX A", 24576}}, ""};
    EXPECT_EQ(line(one, 1, "detected"),
              "24 GB card detected (RTX A): running 1 speech engine, which runs the whole pipeline.");
    Probe two{true, {{"Small", 12288}, {"Big", 49152}}, ""};
    EXPECT_EQ(line(two, 3, "detected"),
              "48 GB card detected (Big): running 3 speech engines in parallel. 2 GPUs found; the largest "
              "single card "
              "decides, never their total.");
    EXPECT_EQ(line(Probe{}, 1, "unknown"),
              "GPU VRAM could not be read (no reason given): running 1 speech engine, the safe choice.");
    EXPECT_EQ(line(one, 4, "forced"),
              "Engine count chosen by hand, not by the card: running 4 speech engines.");
}

}  // namespace
