// The run's narration clock, its lookups over the cards and chunks, the pool tallies and the cue tally.

#include <gtest/gtest.h>

#include "toolkit/montager/episode.h"
#include "toolkit/montager/timeline.h"

namespace {

using namespace montager;
using namespace montager_test;

class Clock : public Episode {
  protected:
    // Recordings of the given lengths (none: that number missing), the narration, then the clock measured.
    Timeline measured(const std::vector<std::optional<double>>& takes, double audio, const Json& cards) {
        write_map(cards);
        for (std::size_t i = 0; i < takes.size(); ++i)
            if (takes[i]) write_wav(ep / "output" / fmt_take(i + 1), *takes[i]);
        write_wav(ep / "output" / "episode_final.wav", audio);
        start();
        Timeline t;
        t.measure();
        t.anchor();
        return t;
    }
    static std::string fmt_take(std::size_t i) { return (i < 10 ? "0" : "") + std::to_string(i) + ".wav"; }
};

TEST_F(Clock, NoRecordings) {
    const Timeline t = measured({}, 10.0, Json::array({card(1, "A", 1), card(2, "B", 3)}));
    EXPECT_EQ(t.scale, 1.0);
    EXPECT_EQ(t.total, 10.5);
    EXPECT_EQ(t.cstart(1), 0.0);
    EXPECT_EQ(t.cstart(3), 0.0);
    EXPECT_EQ(t.chunk_at(5.0), 1);
    EXPECT_EQ(t.baseline(0.0), 2);  // every anchor 0.0: the last row wins from 0.0 on
    EXPECT_EQ(t.baseline(9.0), 2);
}

TEST_F(Clock, ChunksUpToTheFirstMissingRecording) {
    // 01-05 and 07, 10 s each, a narration of 100 s: scale 2 over the five.
    const Timeline t = measured({10, 10, 10, 10, 10, std::nullopt, 10}, 100.0,
                                Json::array({card(1, "A", 1), card(2, "B", 6), card(3, "C", 7), card(4, "D", 3),
                                             card(5, "E", 3), card(6, "F", 4), card(6, "F", 9)}));
    EXPECT_EQ(t.chs, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(t.raw_total, 50.0);
    EXPECT_EQ(t.scale, 2.0);
    EXPECT_EQ(t.cstart(6), 100.0);
    EXPECT_EQ(t.cstart(7), 100.0);
    EXPECT_EQ(t.base_anchor.at(2), 100.0);
    const struct {
        double tt;
        long long chunk;
        MaybeCard card;
    } cases[] = {
        {-1.0, 1, 1},      // before everything: the first chunk and the first card
        {39.999, 2, 1},    // just before chunk 3's scaled start
        {40.0, 3, 5},      // exactly at it; D and E share the anchor, the later row wins
        {39.0, 2, 1},
        {60.0, 4, 6},      // the index on chunks 4 and 9 anchors at 4
        {1000.0, 5, 3},    // past the end: the last chunk, the last card of the order
    };
    for (const auto& c : cases) {
        EXPECT_EQ(t.chunk_at(c.tt), c.chunk) << c.tt;
        EXPECT_EQ(t.baseline(c.tt), c.card) << c.tt;
    }
    EXPECT_EQ(t.zone_at(1000.0), zone_for_chunk(5));
    EXPECT_EQ(t.zone_at(-1.0), zone_for_chunk(1));
}

TEST_F(Clock, ARecordingOfNoLengthSharesItsStart) {
    const Timeline t = measured({10, 0, 10}, 20.0, Json::array({card(1, "A", 1), card(2, "B", 2)}));
    EXPECT_EQ(t.chunk_at(10.0), 3);
    EXPECT_EQ(t.chunk_at(9.99), 1);
    // A before B, both on one anchor: A before it, B from it on.
    fs::remove(ep / "output" / "03.wav");
    const Timeline u = measured({10, 10}, 20.0, Json::array({card(1, "A", 1), card(7, "A2", 2), card(8, "B2", 2)}));
    EXPECT_EQ(u.baseline(9.0), 1);
    EXPECT_EQ(u.baseline(10.0), 8);
}

TEST_F(Clock, ClassesTalliesAndLegacyAnchors) {
    Timeline t = measured({10, 10}, 20.0, Json::array({card(1, "Nile crocodile", 1), card(2, "Hippo", 2)}));
    EXPECT_EQ(t.cls_of(99), "built");
    const auto clip = [](int i, std::optional<long long> tier) {
        PoolEntry e;
        e.clip = "/nowhere/c" + std::to_string(i) + ".mp4";
        e.tier = tier;
        return e;
    };
    // Every clip unmeasured; then ten clips, one clean and three unmeasured.
    t.allclips = {clip(1, std::nullopt), clip(2, std::nullopt)};
    t.classify();
    EXPECT_EQ(std::make_tuple(t.n_clean, t.refused, t.n_unm), std::make_tuple(0LL, 0LL, 2LL));
    t.allclips.clear();
    t.allclips.push_back(clip(0, 1));
    for (int i = 1; i < 4; ++i) t.allclips.push_back(clip(i, std::nullopt));
    for (int i = 4; i < 10; ++i) t.allclips.push_back(clip(i, 0));
    t.classify();
    EXPECT_EQ(std::make_tuple(t.n_clean, t.refused, t.n_unm), std::make_tuple(1LL, 6LL, 3LL));
    EXPECT_EQ(mod().CREATURES[0]["cls"], t.cls_of(1));

    // No cue: the chunk planner's anchors. The script names the hippo only.
    write("script.txt", "CHUNK 1\nThe river is wide.\nCHUNK 2\nA hippo yawns.\n");
    t.legacy_anchors();
    EXPECT_EQ(t.atime(mod().CREATURES[0]), t.base_anchor.at(1));
    EXPECT_GE(t.atime(mod().CREATURES[1]), 0.0);
    EXPECT_LE(t.atime(mod().CREATURES[1]), t.total);
}

TEST_F(Clock, AClipInACardsFolderAndAZonesIsCountedOnceInTheCardsPlace) {
    const std::string zone = builtin_themes().front().name;
    make_clip(ep / "clips" / zone / "shared.mp4", 2.5, 160, 90);
    make_clip(ep / "clips" / "c02_card" / "own.mp4", 2.5, 160, 90);
    Timeline t = measured({}, 5.0, Json::array({card(1, "Marsh", 1, zone), card(2, "Hippo", 1)}));
    t.probe_pools();
    ASSERT_EQ(t.allclips.size(), 2u);
    EXPECT_NE(t.allclips[0].clip.find(zone + "/shared.mp4"), std::string::npos);  // the first card's pool first
    EXPECT_EQ(t.n_with, 2);
    EXPECT_EQ(t.cards, 2);
}

TEST(CueTally, NamedCuesAndTheCardsFound) {
    const CueTally t = tally_cues({0, std::nullopt, 3, 0, std::nullopt});
    EXPECT_EQ(t.n_named, 3);
    EXPECT_EQ(t.hits, (std::map<CardIndex, long long>{{0, 2}, {3, 1}}));
}

}  // namespace
