/*
 * Checks how the pool's grades and the planned seconds per folder become one projected record, and
 * how that record becomes a line of text. `pool_projection` takes registry rows, seconds and
 * folder classes, and its result is handed to `projection_line`. `count_by_reading` is tested
 * apart, on a record it changes in place, and its figures get a small tolerance where the others
 * are compared as exact text.
 */
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "common/json.h"
#include "toolkit/matchgrade/matchgrade.h"

using matchgrade::FolderSeconds;
using matchgrade::Json;
namespace mg = matchgrade;

namespace {

// Expected when the record has no `matchgrade` number, whatever its other fields say.
const std::string NOT_MEASURED =
    "footage fit (projected): not measured - the pool is not fetched yet, or holds no graded clip (footage "
    "placed "
    "by hand); the clips stage grades every clip it keeps";
const std::string PROJECTED = "footage fit (projected from the pool and the plan's screen time): ";

// A registry row graded `tier` (a value as stored in field 9).
Json graded(const Json& tier) {
    // The tier must stay at index 9. A row that stops after nine fields, such as the `c03_lanes`
    // one below, has no tier and counts as not graded.
    return Json::array({10, 1.0, "", "", "", "", "", "", "", tier, "ss", ""});
}

// The subject shown by the script's reading: the seconds about a thing count only where the pool shows it,
// the rest keep the folders' share; nothing changes without a share or without seconds.
TEST(Projection, TheSubjectShownCountsWhatTheSentencesAreAbout) {
    const struct {
        const char* proj;
        // The new share is (share * (seconds - about) + shown) / seconds: 0.8 with 60, 30 and 100
        // gives (32 + 30) / 100 = 0.62. When all 100 seconds are about a thing and none show it,
        // even a share of 1.0 falls to 0.
        double about, shown, seconds;
        const char* want;
    } cases[] = {
        {R"({"subject": 0.8})", 60, 30, 100, R"({"subject": 0.62})"},
        {R"({"subject": 1.0})", 100, 0, 100, R"({"subject": 0.0})"},
        {R"({"subject": null})", 60, 30, 100, R"({"subject": null})"},
        {R"({"subject": 0.5})", 0, 0, 0, R"({"subject": 0.5})"},
    };
    for (const auto& c : cases) {
        Json proj = Json::parse(c.proj);
        mg::count_by_reading(proj, c.about, c.shown, c.seconds);
        // Null is mapped to -1, which no expected share equals, so null matches only null.
        EXPECT_NEAR(proj["subject"].is_number() ? proj["subject"].get<double>() : -1,
                    Json::parse(c.want)["subject"].is_number() ? Json::parse(c.want)["subject"].get<double>() : -1,
                    1e-12)
            << c.proj;
    }
}

}  // namespace

TEST(Projection, WorkedExample) {
    // Shares of clips are weighted by seconds. Three of four otter clips and one of two octopus
    // clips have a tier above 0, so (60 * 0.75 * 0.905 + 30 * 0.5 * 0.905 + 40 * 0.941) / 130
    // gives 0.7072. One otter clip in four has tier 2, so the subject share is 60 * 0.25 / 130 =
    // 0.1154.
    const Json files = Json::object({
        {"c03_lanes/01.mp4", Json::array({10, 1.0, "", "", "", "", "", "", ""})},
        {"c03_sea_otter/01.mp4", graded(2)},
        {"c03_sea_otter/02.mp4", graded(1)},
        {"c03_sea_otter/03.mp4", graded(" 1 ")},
        {"c03_sea_otter/04.mp4", graded(0)},
        {"c47_octopus/01.mp4", graded(1)},
        {"c47_octopus/02.mp4", graded(0)},
        {"ice scenery/01.mp4", graded(1)},
        {"ice scenery/02.mp4", graded(1)},
        {"c99_unplanned/01.mp4", graded(0)},
    });
    // The 20 s of `c03_lanes` are planned but not graded, which leaves 130 of 150 s measured and
    // an unmeasured share of 20 / 150 = 0.1333. `c99_unplanned` has no seconds here, so it is not
    // counted.
    const FolderSeconds seconds{
        {"ice scenery", 40}, {"c47_octopus", 30}, {"c03_sea_otter", 60}, {"c03_lanes", 20}};
    const std::map<std::string, std::string> classes{{"c03_lanes", "built"},
                                                     {"c03_sea_otter", "creature"},
                                                     {"c47_octopus", "creature"},
                                                     {"ice scenery", "scene"}};
    const Json proj = mg::pool_projection(files, seconds, classes);
    EXPECT_EQ(kv::json::dumps(proj),
              R"({"matchgrade": 0.7072307692307692, "subject": 0.11538461538461539, "seconds": 150.0, )"
              R"("measured": 130.0, "unmeasured": 0.13333333333333333, "no_subject": ["c47_octopus"], )"
              R"("unmeasured_folders": ["c03_lanes"], "folders": 4, "graded_folders": 3})");
    EXPECT_EQ(mg::projection_line(proj),
              PROJECTED +
                  "71% expected by readers - subject shown 12%; 1 card(s) hold no clip of their subject: "
                  "c47_octopus; 1 folder(s) not graded");
}

TEST(Projection, EdgeCases) {
    std::map<std::string, std::string> nine_classes;
    Json nine_files = Json::object();
    FolderSeconds nine, eight;
    // Nine sums of 9.05 over 90 s give 0.9049999999999999: 90 per cent, as the sums fall.
    for (int i = 9; i >= 1; --i) {
        const std::string f = "f" + std::to_string(i);
        // The loop counts down, so the ascending names expected in `no_subject` show that the
        // result is sorted.
        nine.push_back({f, 10});
        // `eight` leaves out f9: eight names are printed in full, while nine are cut to eight and
        // an ellipsis.
        if (i <= 8) eight.push_back({f, 10});
        nine_classes[f] = "creature";
        nine_files[f + "/01.mp4"] = graded(1);
    }
    struct Case {
        const char* label;
        // A key without a slash is its own folder: `a` counts together with `a/01.mp4`, which
        // makes one tier 2 clip in two and a subject share of 0.5.
        Json files;
        // Zero seconds leave nothing to divide by: the shares become null, while the folder still
        // counts as graded.
        FolderSeconds seconds;
        // A folder with no class or an empty one is taken as a scene, an unknown class such as
        // `fish` as built: (0.941 + 0.75 + 0.941) / 3 = 0.8773. Of those three only `b` is then
        // named as lacking its subject.
        std::map<std::string, std::string> classes;
        const char* record;  // the record's fields that matter here
        std::string line;
    } cases[] = {
        {"nothing planned",
         Json::object({{"a/01.mp4", graded(2)}}),
         {},
         {},
         R"({"matchgrade": null, "subject": null, "seconds": 0.0, "measured": 0.0, "unmeasured": null,
             "no_subject": [], "unmeasured_folders": [], "folders": 0, "graded_folders": 0})",
         NOT_MEASURED},
        {"no files",
         nullptr,
         {{"b", 5}, {"a", 5}},
         {{"a", "creature"}},
         R"({"matchgrade": null, "unmeasured": 1.0, "unmeasured_folders": ["a", "b"], "no_subject": []})",
         NOT_MEASURED},
        {"every tier unreadable",
         Json::object({{"a/01.mp4", graded("x")}, {"a/02.mp4", graded("")}}),
         {{"a", 5}},
         {{"a", "creature"}},
         R"({"matchgrade": null, "unmeasured_folders": ["a"], "graded_folders": 0})",
         NOT_MEASURED},
        {"a measured folder of no seconds",
         Json::object({{"a/01.mp4", graded(1)}}),
         {{"a", 0}},
         {{"a", "creature"}},
         R"({"matchgrade": null, "subject": null, "graded_folders": 1, "no_subject": ["a"], "unmeasured": null})",
         NOT_MEASURED},
        {"class missing reads as scene, unknown as built",
         Json::object({{"a/01.mp4", graded(1)}, {"b/01.mp4", graded(1)}, {"c/01.mp4", graded(1)}}),
         {{"a", 10}, {"b", 10}, {"c", 10}},
         {{"b", "fish"}, {"c", ""}},
         R"({"matchgrade": 0.8773333333333333, "subject": 0.0, "no_subject": ["b"]})",
         PROJECTED +
             "88% expected by readers - subject shown 0%; 1 card(s) hold no clip of their subject: b"},
        {"a scene folder without a subject clip",
         Json::object({{"s/01.mp4", graded(1)}}),
         {{"s", 10}},
         {{"s", "scene"}},
         R"({"no_subject": []})",
         PROJECTED + "94% expected by readers - subject shown 0%"},
        {"0.905 reads 91",
         Json::object({{"a/01.mp4", graded(2)}, {"a", graded(1)}}),
         {{"a", 10}},
         {{"a", "creature"}},
         R"({"matchgrade": 0.905, "subject": 0.5})",
         PROJECTED + "91% expected by readers - subject shown 50%"},
        {"nine cards without their subject", nine_files, nine, nine_classes,
         R"({"no_subject": ["f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9"]})",
         PROJECTED + "90% expected by readers - subject shown 0%; 9 card(s) hold no clip of their subject: "
                     "f1, f2, f3, f4, f5, f6, f7, f8 ..."},
        {"exactly eight", nine_files, eight, nine_classes, R"({"folders": 8})",
         PROJECTED + "90% expected by readers - subject shown 0%; 8 card(s) hold no clip of their subject: "
                     "f1, f2, f3, f4, f5, f6, f7, f8"},
    };
    for (const auto& c : cases) {
        const Json proj = mg::pool_projection(c.files, c.seconds, c.classes);
        const Json want = Json::parse(c.record);
        for (const auto& [key, value] : want.items())
            EXPECT_EQ(kv::json::dumps(proj[key]), kv::json::dumps(value)) << c.label << ": " << key;
        EXPECT_EQ(mg::projection_line(proj), c.line) << c.label;
    }
    // A record without any field must give the same text rather than throw.
    EXPECT_EQ(mg::projection_line(Json::object()), NOT_MEASURED);
}
