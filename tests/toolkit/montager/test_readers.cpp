// What the registry and the plan say of one clip: its key, grade, passage word, rung, searches, passages and
// sentences.

#include "toolkit/montager/episode.h"

namespace montager_test {
namespace {

using Chunks = std::vector<long long>;
using Keys = std::vector<std::string>;

// A registry row of `n` fields with the rung, tier, why, belongs, search and asked-again search where it
// has room for them.
Json row(std::size_t n, const Json& rung, const Json& tier, const Json& why, const Json& belongs, const Json& search,
         const Json& again) {
    Json r = Json::array();
    for (std::size_t i = 0; i < n; ++i) r.push_back("f" + std::to_string(i));
    const std::pair<std::size_t, Json> at[] = {{8, rung}, {9, tier}, {10, why}, {11, belongs}, {12, search}, {13, again}};
    for (const auto& [i, v] : at)
        if (i < n) r[i] = v;
    return r;
}

const char* SPANS = R"([
  {"footage": "octopus",
   "passages": {"octopus hunting": [3, "4", "x", -1, 5.5, true, null, "07"], "octopus den": [2], "again search": [9]},
   "sentences": {"octopus hunting": ["K one.", "K one.", "K two!"], "again search": ["Again."], "octopus den": ["Den."]}},
  {"footage": "whales_seals", "passages": {"whale": [1, 2]},
   "sentences": {"octopus hunting": ["K two!", "Whale three.", "...", "", null, 0, false, 7], "whale": "Whale."}},
  {"footage": "octopus", "passages": {"octopus den": [], "reef octopus": [11]}, "sentences": {"octopus den": []}},
  {"footage": "ice scenery", "passages": {"ice": [5]}, "sentences": {"ice": ["Ice."]}},
  {"footage": "", "passages": {"x": [1]}},
  {"footage": 0, "passages": {"x": [1]}},
  "not a card",
  {"footage": "octopus", "passages": ["not", "an", "object"]}
])";

class Readers : public Episode {
  protected:
    Readers() {
        const Json files = {
            {"c47_octopus/01.mp4", row(14, "a", 2, "subject", "Yes ", "octopus hunting", "")},
            {"c47_octopus/02.mp4", row(14, "b", "", "", "", "octopus den", "again search")},
            {"c47_octopus/03.mp4", row(14, "c", 1, "place", "no", "reef octopus", "")},
            {"c47_octopus/04.mp4", row(13, "s", 0, "people", "maybe", "whale", "")},
            {"c47_octopus/05.mp4", row(8, "", 2, "", "", "", "")},
            {"c47_octopus/06.mp4", row(14, "a", 2, "", "", "", "again search")},
            {"c47_octopus/07.mp4", {{"rung", "a"}}},
            {"c47_octopus/08.mp4", row(14, 5, nullptr, "", nullptr, nullptr, Json::array({"x"}))},
            {"c7_/01.mp4", row(14, "a", 2, "", "", "x", "")},
            {"ice scenery/01.mp4", row(14, "", 2, "", "", "ice", "")},
            {"reed_shallows/01.mp4", row(14, "", 2, "", "", "octopus hunting", "")},
        };
        write("clips/_used_sources.json", kv::json::dumps(Json{{"version", 2}, {"files", files}}));
        write("plan/spans.json", SPANS);
        start();
    }
    std::string clip(const std::string& rel) { return mod().CLIPS + "/" + rel; }
    static montager::Module& mod() { return montager::mod(); }
};

TEST_F(Readers, WhatTheRegistryAndThePlanSayOfAClip) {
    struct Row {
        std::string rel;
        std::optional<long long> tier;
        std::string why, belongs, rung, search, again;
        Chunks chunks;
    };
    const Row rows[] = {
        {"c47_octopus/01.mp4", 2, "subject", "yes", "a", "octopus hunting", "", {3, 4, 7}},
        // Written before grading: unmeasured, the rest still read; its own list is empty, so the asked-again
        // search's; the later card of the slug replaced the search's list.
        {"c47_octopus/02.mp4", std::nullopt, "", "", "b", "octopus den", "again search", {9}},
        // A later card of the same slug adds its searches to the first one's entry.
        {"c47_octopus/03.mp4", 1, "place", "no", "c", "reef octopus", "", {11}},
        // 13 fields: no asked-again search; a search only another card names has no chunks here.
        {"c47_octopus/04.mp4", 0, "people", "", "s", "whale", "", {}},
        // 8 fields: no rung, no grade.
        {"c47_octopus/05.mp4", std::nullopt, "", "", "", "", "", {}},
        // An empty search has no chunks whatever field 13 says.
        {"c47_octopus/06.mp4", 2, "", "", "a", "", "again search", {}},
        // A row that is not a list is no row.
        {"c47_octopus/07.mp4", std::nullopt, "", "", "", "", "", {}},
        {"c47_octopus/08.mp4", std::nullopt, "", "", "5", "", "[\"x\"]", {}},
        // Placed by hand: no row at all.
        {"c47_octopus/99.mp4", std::nullopt, "", "", "", "", "", {}},
        {"c7_/01.mp4", 2, "", "", "a", "x", "", {}},
        {"ice scenery/01.mp4", 2, "", "", "", "ice", "", {5}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.rel);
        const std::string p = clip(r.rel);
        EXPECT_EQ(montager::_fit_of(p), (matchgrade::Grade{r.tier, r.why}));
        EXPECT_EQ(montager::_belongs_of(p), r.belongs);
        EXPECT_EQ(montager::_rung_of(p), r.rung);
        EXPECT_EQ(montager::_search_of(p), r.search);
        EXPECT_EQ(montager::_for_of(p), r.again);
        EXPECT_EQ(montager::_chunks_of(p), r.chunks);
    }
}

TEST_F(Readers, KeysAndSlugs) {
    const std::string c = mod().CLIPS;
    EXPECT_EQ(montager::_rel_of(c + "/c47_octopus/03.mp4"), "c47_octopus/03.mp4");
    EXPECT_EQ(montager::_rel_of(c + "//c47_octopus/./x/../03.mp4"), "c47_octopus/03.mp4");
    EXPECT_EQ(montager::_rel_of("c47_octopus/03.mp4"), "c47_octopus/03.mp4");
    EXPECT_EQ(montager::_rel_of(mod().EP_DIR + "/other/03.mp4"), "../other/03.mp4");
    EXPECT_EQ(montager::_rel_of(c + "/a\\b.mp4"), "a/b.mp4");
    const std::pair<const char*, const char*> slugs[] = {
        {"c47_octopus", "octopus"}, {"c02_whales_seals", "whales_seals"}, {"ice scenery", "ice scenery"},
        {"c_reef", "c_reef"},       {"C12_reef", "C12_reef"},             {"c3a_reef", "c3a_reef"},
        {"c7_", ""},                {"c", "c"},
    };
    for (const auto& [folder, slug] : slugs) EXPECT_EQ(montager::_folder_slug(folder), slug) << folder;
}

TEST_F(Readers, TheSentencesASearchServes) {
    const std::pair<const char*, Keys> rows[] = {
        // Its own card's keys first, repeats kept; then the other cards' keys of the same search, each once,
        // a punctuation sentence's empty key among them.
        {"c47_octopus/01.mp4", {"k one", "k one", "k two", "whale three", ""}},
        // Its own list is empty: the asked-again search's; the others only under its own search.
        {"c47_octopus/02.mp4", {"again"}},
        {"c47_octopus/06.mp4", {}},
        {"c47_octopus/99.mp4", {}},
        // A zone's clip: every card's keys for its search.
        {"reed_shallows/01.mp4", {"k one", "k two", "whale three", ""}},
        {"ice scenery/01.mp4", {"ice"}},
        {"c47_octopus/04.mp4", {}},
    };
    for (const auto& [rel, keys] : rows) EXPECT_EQ(montager::_sentences_of(clip(rel)), keys) << rel;
    EXPECT_EQ(montager::_sentences().at("whales_seals").at("whale"), Json::array());
}

TEST_F(Readers, EachFileIsReadOnce) {
    EXPECT_EQ(montager::_chunks_of(clip("c47_octopus/01.mp4")), (Chunks{3, 4, 7}));
    EXPECT_EQ(montager::_sentences_of(clip("c47_octopus/01.mp4")).size(), 5u);
    write("plan/spans.json", "[]");
    write("clips/_used_sources.json", R"({"files": {}})");
    EXPECT_EQ(montager::_chunks_of(clip("c47_octopus/01.mp4")), (Chunks{3, 4, 7}));
    EXPECT_EQ(montager::_sentences_of(clip("c47_octopus/01.mp4")).size(), 5u);
}

TEST_F(Readers, NoPlanGivesNothingAndAPlanWrittenLaterIsNotRead) {
    for (const std::string& plan : {std::string(), std::string("{\"footage\": \"octopus\"}"),
                                    std::string("[{\"footage\": \"octopus\", \"passages\": {\"octopus hunting\": [1]}, \"x\": \"\xff\"}]")}) {
        montager::_reset();
        fs::remove(ep / "plan/spans.json");
        if (!plan.empty()) write("plan/spans.json", plan);
        start();
        EXPECT_EQ(montager::_chunks_of(clip("c47_octopus/01.mp4")), Chunks{});
        EXPECT_EQ(montager::_sentences_of(clip("c47_octopus/01.mp4")), Keys{});
        write("plan/spans.json", SPANS);
        EXPECT_EQ(montager::_chunks_of(clip("c47_octopus/01.mp4")), Chunks{});
        EXPECT_EQ(montager::_sentences_of(clip("c47_octopus/01.mp4")), Keys{});
    }
    // A mark before the plan is skipped.
    montager::_reset();
    write("plan/spans.json", std::string("\xEF\xBB\xBF") + SPANS);
    start();
    EXPECT_EQ(montager::_chunks_of(clip("c47_octopus/01.mp4")), (Chunks{3, 4, 7}));
}

}  // namespace
}  // namespace montager_test
