// The folder questions: queries keys and ended ladders (with the ladder report), card classes, strong floors
// and counts, clips by search and the walk's time note.
#include <gtest/gtest.h>

#include "toolkit/stockreel/fill/folder_questions.h"
#include "toolkit/stockreel/run_fixture.h"

namespace {

using namespace stockreel;
using kv::json::Json;

class FolderQuestions : public run_test::Run {
  public:
    void SetUp() override {
        Run::SetUp();
        state().LADDER_REPORT = episode / "clips" / "_ladder_report.json";
    }
    void report(const std::string& text) const { put(state().LADDER_REPORT, text); }
    // A registry row of `n` fields with the tier, the search and the "for" where the row reaches them.
    static void row(const std::string& rel, std::size_t n, const Json& tier = "", const Json& q = "",
                    const Json& q_for = "") {
        // Fields 9, 12 and 13 hold the tier, the search and the "for", and a short row loses the
        // later ones whatever the caller passes: with n = 12 the tier is there but the search is
        // not.
        Json r = Json::array();
        for (std::size_t i = 0; i < n; ++i) r.push_back(i == 9 ? tier : i == 12 ? q : i == 13 ? q_for : Json(""));
        state().FILEINFO.set(rel, r);
    }
};

TEST_F(FolderQuestions, QueriesKeys) {
    const std::string none = _queries_key({});
    EXPECT_EQ(none, "56e268aa7d47");  // the text #L9
    // Empty searches drop out before the key is made, so a list of blanks keys like no list at
    // all.
    EXPECT_EQ(_queries_key({"", ""}), none);
    EXPECT_EQ(_queries_key({"a", "", "b"}), _queries_key({"a", "b"}));
    EXPECT_NE(_queries_key({"b", "a"}), _queries_key({"a", "b"}));
    // The searches are joined with "|", so one search holding that sign gives the key of the two
    // around it. Order, letter case and inner spaces all change the key.
    EXPECT_EQ(_queries_key({"a|b"}), _queries_key({"a", "b"}));
    EXPECT_NE(_queries_key({"A"}), _queries_key({"a"}));
    EXPECT_NE(_queries_key({"a  b"}), _queries_key({"a b"}));
    EXPECT_EQ(_queries_key({"red fox hunting", "fox in snow"}), "917517846dcf");
    EXPECT_EQ(_queries_key({"x"}).size(), 12u);
}

TEST_F(FolderQuestions, EndedLaddersFromTheReport) {
    const TextList fox = {"red fox hunting"};
    EXPECT_FALSE(_ladder_ended("c01_fox", fox));
    _load_ladder_ends();  // no report: nothing changes
    EXPECT_TRUE(state().LADDER_ENDED.empty());
    // Loading adds to the map and does not clear it first: this entry, set by hand, must still be
    // there after the report is read.
    state().LADDER_ENDED["kept"] = "k";
    report(R"({"ladder": 9, "folders": {
        "c00_bad": 7,
        "c01_fox": {"ended": true, "queries": ")" + _queries_key(fox) + R"("},
        "c02_off": {"ended": false, "queries": "abc"},
        "c03_blank": {"ended": true, "queries": ""},
        "c04_list": {"ended": true, "queries": ["red fox"]},
        "c05_number": {"ended": true, "queries": 12}}})");
    _load_ladder_ends();
    EXPECT_TRUE(_ladder_ended("c01_fox", fox));
    EXPECT_FALSE(_ladder_ended("c01_fox", {"red fox"}));  // another queries key
    // The second argument is the ladder's number. It is part of the key, so a folder ended under 9
    // does not match under 10.
    EXPECT_NE(state().LADDER_ENDED["c01_fox"], _queries_key(fox, 10));  // a new ladder walks them again
    const auto& ended = state().LADDER_ENDED;
    EXPECT_EQ(ended.count("c02_off") + ended.count("c03_blank") + ended.count("c00_bad"), 0u);
    // Queries that are not text are kept as their JSON text, which equals no real key, so the
    // folder counts as not ended.
    EXPECT_EQ(ended.at("c04_list"), "[\"red fox\"]");
    EXPECT_EQ(ended.at("c05_number"), "12");
    EXPECT_FALSE(_ladder_ended("c04_list", {"red fox"}));
    EXPECT_EQ(ended.at("kept"), "k");
    state().LADDER_ENDED.clear();
    report(R"({"folders": [{"ended": true, "queries": "q"}]})");
    _load_ladder_ends();
    EXPECT_TRUE(state().LADDER_ENDED.empty());
}

TEST_F(FolderQuestions, CardClassesAndStrongFloors) {
    state().CREATURE_WORDS = {"STORKS"};
    // The extra scenery list wins over the creature words: c09_dunes stays a scene although its
    // word is a creature's. The upper-case STORKS still matches storks.
    state().EXTRA_SCENERY = {"c09_dunes"};
    EXPECT_EQ(_card_class("c01_x", {}), "scene");
    EXPECT_EQ(_card_class("c09_dunes", {"storks"}), "scene");
    EXPECT_EQ(_card_class("c02_storks", {"storks"}), "creature");
    EXPECT_EQ(_card_class("c03_kiln", {"kiln"}), "built");
    EXPECT_EQ(_floor_strong("c02_storks", {"storks"}, 0), 0);
    EXPECT_EQ(_floor_strong("c09_dunes", {"storks"}, 12), 0);
    EXPECT_EQ(_floor_strong("c02_storks", {"storks"}, 7.9), 4);
    // The floors are half the target rounded up, and at least 2: 5 gives 3 and 7 gives 4, while 1
    // to 4 give 2.
    const std::vector<std::pair<int, int>> table = {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 3},
                                                    {6, 3}, {7, 4}, {8, 4}, {12, 6}};
    for (const auto& [target, floor] : table) EXPECT_EQ(_floor_strong("c03_kiln", {"kiln"}, target), floor) << target;
}

TEST_F(FolderQuestions, StrongCountsAndClipsBySearch) {
    row("c1_fox/01.mp4", 15, 1);
    row("c1_fox/02.mp4", 15, "");
    row("c1_fox/03.mp4", 15, 2, "S", "S");
    row("c1_fox/04.mp4", 15, "2", "T");
    row("c1_fox/05.mp4", 9);
    row("c1_fox/06.mp4", 13, 3, "U");
    row("c1_fox/07.mp4", 12, 2.5, "V");
    // A folder whose name merely starts with c1_fox must not leak in; it would make the strong
    // count 5.
    row("c1_foxes/01.mp4", 15, 2, "S");
    EXPECT_EQ(_strong_count("c1_fox"), 4);  // 2, "2", 3 and 2.5
    const CountMap by = _disk_by_search("c1_fox");
    // A row counts once for its search and once for its "for", so 03.mp4 alone gives S its 2. The
    // row of tier 2.5 is strong but ends before its search, so V is absent.
    EXPECT_EQ(by.items, (std::vector<std::pair<std::string, int>>{{"S", 2}, {"T", 1}, {"U", 1}}));
    // Each answer reads the registry as it is then.
    row("c1_fox/08.mp4", 15, 2, "T");
    state().FILEINFO.erase("c1_fox/03.mp4");
    EXPECT_EQ(_strong_count("c1_fox"), 4);
    EXPECT_EQ(_disk_by_search("c1_fox").items, (std::vector<std::pair<std::string, int>>{{"T", 2}, {"U", 1}}));
}

TEST_F(FolderQuestions, TimeNotes) {
    // The five numbers are the whole time, search, judge, download and looks, though the note
    // prints the looks inside the judge's part.
    state().FOLDER_SECONDS["a"] = {0.6, 0, 0, 0, 0};
    EXPECT_EQ(_folder_time_note("a"), "");
    EXPECT_FALSE(state().FOLDER_SECONDS.contains("a"));
    state().FOLDER_SECONDS["b"] = {52.4, 31.2, 12.0, 9.1, 3.6};
    EXPECT_EQ(_folder_time_note("b"), " (52 s: search 31, judge 12 (looks 4), download 9)");
    EXPECT_EQ(_folder_time_note("b"), "");
    // Halves round to the even number: 2.5 prints 2, 3.5 prints 4, 0.5 prints 0 and 1.5 prints 2.
    state().FOLDER_SECONDS["c"] = {2.5, 3.5, 0.5, 1.5, 0};
    EXPECT_EQ(_folder_time_note("c"), " (2 s: search 4, judge 0 (looks 0), download 2)");
}

}  // namespace
