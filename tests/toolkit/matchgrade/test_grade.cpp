/*
 * Covers the grading rules that turn a clip's stored tier and reason into ranks, classes and
 * floors. Two ways of reading a tier meet here: row_fit takes registry rows and answers bad data
 * with an empty grade, while fit_rank, shot_tier and fit_class throw on it. Most checks are tables
 * of inputs with the expected answer. The last test ties the data paths to the folder of the
 * running program.
 */
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/matchgrade/matchgrade.h"

using matchgrade::Grade;
using matchgrade::Json;
using matchgrade::Tier;
namespace mg = matchgrade;

namespace {

// A registry row of `n` fields, the last ones filled from `tail` (fields 9, 10, 11 ...).
Json row(std::size_t n, std::vector<Json> tail = {}) {
    // The three fixed fields are there from the start, so n must be at least 3. Padding up to nine
    // fields comes before the tail, which is what puts the first tail value at index 9; tail
    // values beyond n are dropped.
    Json r = Json::array({1234, 1.7e9, "ab"});
    while (r.size() < 9 && r.size() < n) r.push_back("");
    for (const Json& v : tail)
        if (r.size() < n) r.push_back(v);
    while (r.size() < n) r.push_back("");
    return r;
}

}  // namespace

// When the tier can't be read, the reason is dropped with it, so a word followed by ss gives an
// empty grade. A real is cut toward zero, 2.7 to 2 and -0.5 to 0, but the text 2.7 is not accepted
// as a whole number. A real too large for 64 bits also counts as unreadable.
TEST(Grade, RowFitReadsTheTierAsAWholeNumberAndNeverThrows) {
    struct Case {
        const char* label;
        Json row;
        Grade want;
    } cases[] = {
        {"nine fields", row(9), {}},
        {"field 9 empty", row(11, {"", "ss"}), {}},
        {"field 9 null", row(11, {nullptr, "ss"}), {}},
        {"field 9 a word", row(11, {"abc", "ss"}), {}},
        {"field 9 a list", row(11, {Json::array({2}), "ss"}), {}},
        {"field 9 a real beyond 64 bits", row(11, {1e300, "ss"}), {}},
        {"ten fields", row(10, {2}), {2, ""}},
        {"text with blanks", row(11, {" 1 ", "ps"}), {1, "ps"}},
        {"a real is cut", row(11, {2.7, "ss"}), {2, "ss"}},
        {"a negative real is cut toward zero", row(11, {-0.5, "rf:banned"}), {0, "rf:banned"}},
        {"text holding a fraction", row(11, {"2.7", "ss"}), {}},
        {"true counts 1", row(11, {true, "ok"}), {1, "ok"}},
        {"a refused clip", row(14, {0, "rf:night", "yes"}), {0, "rf:night"}},
        {"no row", nullptr, {}},
        {"an empty row", Json::array(), {}},
        {"a row that is no list", Json::object({{"9", 2}}), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(mg::row_fit(c.row), c.want) << c.label;
}

// The answer sits at index 11 and is trimmed and lower-cased; anything other than yes or no
// becomes empty.
TEST(Grade, RowBelongsIsYesNoOrEmpty) {
    struct Case {
        Json row;
        const char* want;
    } cases[] = {
        {row(11, {2, "ss"}), ""},
        {row(12, {2, "ss", " YES "}), "yes"},
        {row(12, {2, "ss", "no"}), "no"},
        {row(12, {2, "ss", "maybe"}), ""},
        {row(12, {2, "ss", nullptr}), ""},
        {row(12, {2, "ss", 1}), ""},
        {nullptr, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(mg::row_belongs(c.row), c.want) << c.row.dump();
    EXPECT_EQ(mg::belongs_rank("yes"), 0);
    EXPECT_EQ(mg::belongs_rank("no"), 2);
    // belongs_rank compares exactly, so it relies on row_belongs for the lower case. Unknown
    // answers rank between yes and no.
    EXPECT_EQ(mg::belongs_rank("Yes"), 1);
    EXPECT_EQ(mg::belongs_rank(""), 1);
}

// Lower ranks come first: accepted tiers are 0, unmeasured is 1, refused is 2. An unmeasured clip
// therefore goes before a refused one, yet is not clean. Clean starts at tier 1 and strong at 2,
// after cutting, so 1.9 is clean but not strong.
TEST(Grade, RankCleanAndStrongOfTiersAndOfShotRowValues) {
    struct Case {
        Json tier;
        int rank;
        bool clean;
        bool strong;
    } cases[] = {
        {nullptr, 1, false, false}, {0, 2, false, false},   {1, 0, true, false},   {2, 0, true, true},
        {-1, 2, false, false},      {" 2 ", 0, true, true}, {1.9, 0, true, false}, {true, 0, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mg::fit_rank(c.tier), c.rank) << c.tier.dump();
        EXPECT_EQ(mg::is_clean(c.tier), c.clean) << c.tier.dump();
        EXPECT_EQ(mg::is_strong(c.tier), c.strong) << c.tier.dump();
    }
    EXPECT_EQ(mg::fit_rank(Tier{}), 1);
    EXPECT_EQ(mg::fit_rank(Tier{2}), 0);
    // These callers must not take unreadable data for an unmeasured clip, so it throws here where
    // row_fit would return an empty grade.
    for (const Json& bad : {Json("two"), Json("2.5"), Json::array({2}), Json::object()}) {
        EXPECT_THROW(mg::fit_rank(bad), std::invalid_argument) << bad.dump();
        EXPECT_THROW(mg::shot_tier(bad), std::invalid_argument) << bad.dump();
        EXPECT_THROW(mg::fit_class(bad, "ss"), std::invalid_argument) << bad.dump();
    }
}

TEST(Grade, ShotTierAndFitClass) {
    EXPECT_EQ(mg::shot_tier(Json(2), "zone"), Tier{1});
    EXPECT_EQ(mg::shot_tier(Json(0), "zone"), Tier{0});
    EXPECT_EQ(mg::shot_tier(Json(2), ""), Tier{2});
    EXPECT_EQ(mg::shot_tier(Json(nullptr), "zone"), Tier{});

    struct Case {
        Json tier;
        Json why;
        Json stand_in;
        const char* want;
    } cases[] = {
        {2, "ss", "zone", "accepted"},     {2, "ps", "zone", "place"},
        {1, "Pp", nullptr, "accepted"},    {nullptr, "", "extend", "no footage"},
        {2, "ss", "extend", "no footage"}, {0, "rf:banned", nullptr, "weak"},
        {0, "rf:banned", "any", "weak"},   {nullptr, "", nullptr, "unmeasured"},
        {2, "ss", nullptr, "subject"},     {1, "pp", nullptr, "place"},
        {1, nullptr, nullptr, "accepted"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mg::fit_class(c.tier, c.why, c.stand_in), c.want)
            << c.tier << " " << c.why << " " << c.stand_in;
}

// The scene flag wins over a matching creature. Empty names are ignored, so a card with nothing
// but empty names is a scene. Matching ignores case but needs the whole name, blanks included:
// herons and a heron with a leading blank both end as built.
TEST(Grade, CardClass) {
    struct Case {
        std::vector<std::string> own;
        std::vector<std::string> creatures;
        bool scene;
        const char* want;
    } cases[] = {
        {{"Heron"}, {"heron", "otter"}, false, "creature"},
        {{"marsh", "heron"}, {"HERON"}, false, "creature"},
        {{"bridge"}, {}, false, "built"},
        {{"bridge"}, {"heron"}, false, "built"},
        {{}, {"heron"}, false, "scene"},
        {{"", ""}, {"heron"}, false, "scene"},
        {{"heron"}, {"heron"}, true, "scene"},
        {{"", "heron"}, {"", "heron"}, false, "creature"},
        {{"herons"}, {"heron"}, false, "built"},
        {{" heron"}, {"heron"}, false, "built"},
    };
    for (const auto& c : cases) EXPECT_EQ(mg::card_class(c.own, c.creatures, c.scene), c.want);
}

// Half the target, rounded up, but at least 2: 5 gives 3, and 0 or null gives 2. A scene has no
// floor, and its target isn't even read, which is why abc passes there and throws otherwise.
TEST(Grade, FloorStrong) {
    struct Case {
        Json target;
        const char* cls;
        long long want;
    } cases[] = {
        {6, "creature", 3},       {5, "creature", 3},  {3, "creature", 2}, {0, "creature", 2},
        {nullptr, "creature", 2}, {12, "scene", 0},    {8, "built", 4},    {"7", "creature", 4},
        {" 9.5 ", "built", 5},    {"abc", "scene", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mg::floor_strong(c.target, c.cls), c.want) << c.target << " " << c.cls;
    EXPECT_EQ(mg::floor_strong(10), 5);
    EXPECT_THROW(mg::floor_strong("abc"), std::invalid_argument);
    EXPECT_THROW(mg::floor_strong("inf", "built"), std::invalid_argument);
}

TEST(Grade, ReadersExpectationShotRowsAndStrictMode) {
    EXPECT_EQ(mg::p_class("creature"), 0.905);
    EXPECT_EQ(mg::p_class("scene"), 0.941);
    EXPECT_EQ(mg::p_class("built"), 0.75);
    // Names are matched exactly, and an unknown one gets the same 0.75 as built.
    EXPECT_EQ(mg::p_class("Creature"), 0.75);
    EXPECT_EQ(mg::p_class(""), 0.75);

    // The presence of the tier key decides, so a null tier hides fit. For the reason, null falls
    // through to fit_why but an empty string does not.
    EXPECT_EQ(mg::shot_fit(Json::parse(R"({"tier": null, "fit": 2})")), nullptr);
    EXPECT_EQ(mg::shot_fit(Json::parse(R"({"fit": 2})")), 2);
    EXPECT_EQ(mg::shot_fit(Json::object()), nullptr);
    EXPECT_EQ(mg::shot_why(Json::parse(R"({"why": "", "fit_why": "ss"})")), "");
    EXPECT_EQ(mg::shot_why(Json::parse(R"({"why": null, "fit_why": "ss"})")), "ss");
    EXPECT_EQ(mg::shot_why(Json::object()), "");

    // Surrounding white space is ignored, and then nothing but a single 1 turns strict mode on.
    for (const char* on : {"1", " 1 ", "\t1\n"}) EXPECT_TRUE(mg::strict_from(on)) << on;
    for (const char* off : {"true", "yes", "01", "", "1.0", "on"}) EXPECT_FALSE(mg::strict_from(off)) << off;
}

TEST(Grade, PathsLieInTheProgramsRealFolder) {
    // Resolved through /proc, so the test needs Linux. canonical follows symbolic links, which
    // keeps the expected folder the real one when the program is started through a link.
    const auto here = std::filesystem::canonical("/proc/self/exe").parent_path();
    EXPECT_EQ(mg::EP_DIR(), here);
    EXPECT_EQ(mg::REPORT(), here / "output" / "footage_report.txt");
    EXPECT_EQ(mg::SHOT_LIST(), here / "output" / "episode_shots.json");
    EXPECT_EQ(mg::REGISTRY(), here / "clips" / "_used_sources.json");
    EXPECT_EQ(mg::RULES_APPLIED(), here / "clips" / "_rules_applied.json");
    EXPECT_EQ(mg::CAPTIONS(), here / "clips" / "_captions.json");
}
