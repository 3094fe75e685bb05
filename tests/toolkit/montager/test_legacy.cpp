// The chunk planner for a narration without subtitles: a card's keywords, when it is first said, and the
// film card by card.

#include "toolkit/montager/episode.h"

namespace montager_test {
namespace {

using montager::mod;
using montager::Pool;
using montager::PoolEntry;
using Strings = std::vector<std::string>;

// Grade 2 is the default because the planner counts it as clean. A row that needs a refused clip
// passes 0, and std::nullopt would make an unmeasured one.
PoolEntry clip(const std::string& path, double dur, std::optional<long long> tier = 2) {
    PoolEntry e;
    e.clip = path;
    e.duration = dur;
    e.tier = tier;
    return e;
}

// The row comes in by value, so the card handed over keeps its own fields. A key present in both
// takes the value from extra.
Json with(Json row, const Json& extra) {
    for (const auto& [k, v] : extra.items()) row[k] = v;
    return row;
}

// The lists are compared in order, so the sequence of the keywords counts as well as the set. In
// these rows a plural loses its s ("herons" gives "heron"), quotes, commas and the bracketed word
// drop out, and a word found in both name and queries is listed once. "Moss" yields an empty list,
// the case spoken_at answers with "no-keyword".
TEST(ChunkPlanner, TheKeywordsOfACard) {
    const std::pair<Json, Strings> rows[] = {
        {with(card(1, "Nile crocodile (adult)", 1), {{"queries", {"crocodile basking", "nile crocodile"}}}),
         {"nile", "crocodile"}},
        {card(1, "Grass snake", 1), {"snake"}},
        {with(card(1, "Night herons", 1), {{"queries", {"herons at dusk", "black-crowned night heron"}}}),
         {"heron"}},
        {with(card(1, "Moss", 1), {{"queries", {"moss"}}}), {}},
        {with(card(1, "\"Herons,\"", 1), {{"queries", {"", "grey owls."}}}), {"heron"}},
    };
    for (const auto& [row, keys] : rows) EXPECT_EQ(montager::_keys(row), keys) << row.dump();
}

TEST_F(Episode, WhenACardIsFirstSaid) {
    std::string script = "The Delta at Night\n\n";
    for (int n = 1; n <= 6; ++n) {
        script += "CHUNK " + std::to_string(n) + "\n";
        if (n == 3) {
            // Twenty words stand before "otters" among the 60 of this chunk. With 30 s for the
            // chunk that puts the word at 20 / 60 * 30 = 10 s, and at 110 s in the film, since
            // chunk 3 starts at 100.
            for (int w = 0; w < 60; ++w) script += w == 20 ? "otters " : "word ";
        } else if (n == 5) {
            script += "The heron waits here.";
        } else if (n == 2) {
            // Chunk 2 keeps its header but has no words. A parser that dropped empty chunks would
            // shift the numbers and look for the otters under the wrong start.
            script += "";
        } else {
            script += "Nothing of note.";
        }
        script += "\n\n";
    }
    write("script.txt", script);
    // Cue times count from the start of their own chunk: 61.0 for chunk 4 plus 3.2 gives the 64.2
    // expected below. The first cue lacks the keyword, so its time must not be taken.
    write("output/_srt/04.srt",
          "1\n00:00:01,000 --> 00:00:02,000\nwater\n\n2\n00:00:03,200 --> 00:00:05,000\nTwo Herons fly\n");
    start();
    // Chunk 6 is in the script but has no start here.
    const std::map<int, double> starts = {{1, 0.0}, {2, 20.0}, {3, 100.0}, {4, 61.0}, {5, 70.0}};
    const auto dur = [](int j) { return j == 3 ? 30.0 : 10.0; };
    using Got = std::pair<std::optional<double>, std::string>;
    // The suffix of the source word is the distance from the card's chunk to the chunk of the hit:
    // a card of chunk 5 found in chunk 4 reads "srt-1", one of chunk 1 found in chunk 3 reads
    // "txt+2".
    const std::pair<Json, Got> rows[] = {
        // A transcript hit a chunk away wins over the card's own chunk text.
        {card(1, "Grey heron", 5), {64.2, "srt-1"}},
        // The chunk's length spread over its words: chunk 3 by its header, whatever stands above chunk 1.
        {card(2, "Otter", 3), {110.0, "txt"}},
        {card(3, "Otter", 1), {110.0, "txt+2"}},
        {card(4, "Vorn", 1), {std::nullopt, "not-found"}},
        {with(card(5, "Moss", 1), {{"queries", {"moss"}}}), {std::nullopt, "no-keyword"}},
    };
    for (const auto& [row, want] : rows) {
        const Got got = montager::spoken_at(row, starts, dur);
        EXPECT_EQ(got.second, want.second) << row.dump();
        if (want.first) {
            // The assertion leaves the test before an empty optional is dereferenced on the next
            // line.
            ASSERT_TRUE(got.first) << row.dump();
            EXPECT_NEAR(*got.first, *want.first, 1e-9) << row.dump();
        } else {
            EXPECT_FALSE(got.first) << row.dump();
        }
    }
}

struct Shot {
    std::string clip;
    double offset, length;
    // An empty tag means the row leaves the tag unchecked.
    std::string tag;
};

TEST_F(Episode, TheFilmCardByCard) {
    start();
    // R is graded refused, the others clean. T is shorter than a full 12 s shot, and K joins the
    // film's clips in the row whose zone is empty.
    const PoolEntry A = clip("A", 30), B = clip("B", 30), C = clip("C", 30), A10 = clip("A10", 10),
                    B10 = clip("B10", 10), R = clip("R", 30, 0), Z = clip("Z", 30), W = clip("W", 20),
                    T = clip("T", 3.5), K = clip("K", 30);
    struct Row {
        const char* what;
        Json cards;
        std::map<montager::CardIndex, double> anchor;
        double total;
        std::map<montager::CardIndex, Pool> cpool;
        Pool zone;
        std::vector<Shot> shots;
    };
    const Json c1 = card(1, "One", 1), c2 = card(2, "Two", 1), c3 = card(3, "Three", 1);
    // Shots run to 12 s at most. W is 20 s long, so a full shot can start no later than 20 - 12 =
    // 8, which is why its later starts are 8, 4 and 0. Of two cards on one anchor the later one
    // gets the time. With the anchor at 0.4 the card's stretch is 14.6 s, A's 12 and Z's 2.6, and
    // the missing 0.4 is added as the tail.
    const Row rows[] = {
        {"one clip, then the zone",
         {c1},
         {{1, 0}},
         20,
         {{1, {A}}},
         {Z},
         {{"A", 0, 12, "creature:1"}, {"Z", 0, 8, "zone:reef"}}},
        {"two clips, each twice",
         {c1},
         {{1, 0}},
         60,
         {{1, {A10, B10}}},
         {Z},
         {{"A10", 0, 10, "creature:1"},
          {"B10", 0, 10, ""},
          {"A10", 0, 10, ""},
          {"B10", 0, 10, ""},
          {"Z", 0, 12, "zone:reef"},
          {"Z", 12, 8, ""}}},
        {"clean before refused", {c1}, {{1, 0}}, 20, {{1, {R, A}}}, {Z}, {{"A", 0, 12, ""}, {"Z", 0, 8, ""}}},
        {"only refused", {c1}, {{1, 0}}, 20, {{1, {R}}}, {Z}, {{"R", 0, 12, ""}, {"Z", 0, 8, ""}}},
        {"a clip played on and on",
         {c1},
         {{1, 0}},
         60,
         {},
         {W},
         {{"W", 0, 12, ""},
          {"W", 12, 8, ""},
          {"W", 8, 12, ""},
          {"W", 4, 12, ""},
          {"W", 0, 12, ""},
          {"W", 12, 4, ""}}},
        {"a short clip from its start", {c1}, {{1, 0}}, 7, {}, {T}, {{"T", 0, 3.5, ""}, {"T", 0, 3.5, ""}}},
        {"a stretch's short end",
         {c1, c2},
         {{1, 0}, {2, 14}},
         26,
         {{1, {A}}, {2, {B}}},
         {Z},
         {{"A", 0, 12, ""}, {"Z", 0, 2, "zone:reef"}, {"B", 0, 12, "creature:2"}}},
        {"no zone clips: any clip", {c1}, {{1, 0}}, 10, {}, {}, {{"K", 0, 10, "zone:reef"}}},
        {"the zone's clips in turn",
         {c1},
         {{1, 0}},
         72,
         {},
         {A, B, C},
         {{"A", 0, 12, ""},
          {"B", 0, 12, ""},
          {"C", 0, 12, ""},
          {"A", 12, 12, ""},
          {"B", 12, 12, ""},
          {"C", 12, 12, ""}}},
        {"two cards on one anchor",
         {c1, c2, c3},
         {{1, 0}, {2, 0}, {3, 10}},
         20,
         {{1, {A}}, {2, {B}}, {3, {C}}},
         {Z},
         {{"B", 0, 10, "creature:2"}, {"C", 0, 10, "creature:3"}}},
        {"a lead-in before a late first card",
         {c1},
         {{1, 9}},
         15,
         {{1, {A}}},
         {Z},
         {{"Z", 0, 9, "leadin"}, {"A", 0, 6, "creature:1"}}},
        {"no lead-in before 0.5 s; the tail makes up the film",
         {c1},
         {{1, 0.4}},
         15,
         {{1, {A}}},
         {Z},
         {{"A", 0, 12, ""}, {"Z", 0, 2.6, "zone:reef"}, {"Z", 12, 0.4, "tail"}}},
        {"no cards: one tail", Json::array(), {}, 10, {}, {Z}, {{"Z", 0, 10, "tail"}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The planner takes cards and themes from module state, not from its arguments, so both
        // are replaced before each call.
        mod().CREATURES = r.cards;
        mod().THEMES = {{"reef", 1}};
        const montager::ZonePools tpool = {{"reef", r.zone}};
        Pool all = r.zone;
        for (const auto& [_, pool] : r.cpool) all.insert(all.end(), pool.begin(), pool.end());
        // Were K added to the other rows too, it could be borrowed where the zone's own clips are
        // expected.
        if (r.zone.empty()) all.push_back(K);
        const auto got = montager::plan_segments(
            [&](const Json& c) { return r.anchor.at(c.at("idx").get<long long>()); }, r.total, r.cpool, tpool,
            all, [](montager::CardIndex) { return std::string("creature"); });
        // The sizes must agree before r.shots is indexed by the positions of got.
        ASSERT_EQ(got.size(), r.shots.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].clip, r.shots[i].clip) << i;
            EXPECT_NEAR(got[i].offset, r.shots[i].offset, 1e-9) << i;
            EXPECT_NEAR(got[i].length, r.shots[i].length, 1e-9) << i;
            if (!r.shots[i].tag.empty()) {
                EXPECT_EQ(got[i].tag, r.shots[i].tag) << i;
            }
            EXPECT_EQ(got[i].fields, 7);
            // The class callback answers "creature" for whatever card it is asked about, so
            // "scene" on zone, lead-in and tail shots has to come from the planner itself.
            EXPECT_EQ(got[i].cls, got[i].tag.starts_with("creature:") ? "creature" : "scene") << i;
        }
    }
}

}  // namespace
}  // namespace montager_test
