// The attached script made into its gated package, with the verdict of every attempt.
#include "ui/paste_plan_make.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "paste_fixture.h"
#include "ui/paste_attach.h"
#include "ui/paste_plan_summary.h"

namespace {

using namespace ui::paste;
using kv::json::Json;
namespace fs = std::filesystem;

// Gives the keys in the order in which they are stored, so comparing the result also pins the
// order in the verdict file.
std::vector<std::string> keys(const Json& j) {
    std::vector<std::string> out;
    for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
    return out;
}

using Planning = ui_test::DemoPlanning;

TEST_F(Planning, NoScriptNoVerdict) {
    fs::create_directories(m.ep(1));
    const Json a = autoplan_and_save(m.world(), 1, "x");
    // Compared as text, so the order of the keys counts as well as their values.
    EXPECT_EQ(a.dump(), R"({"saved":false,"why":"no complete script is attached","failing":[]})");
    EXPECT_FALSE(fs::exists(verdict_file(1)));
    EXPECT_TRUE(planning_entries().empty());
}

TEST_F(Planning, MadeFromTheScriptThenAskedAgainOnce) {
    attach_demo(2);
    const Json a = autoplan_and_save(m.world(), 2, "The Salt Marsh");
    EXPECT_EQ(a["saved"], true) << a.dump();
    EXPECT_EQ(a["made_here"], true);
    EXPECT_EQ(a["failing"], Json::array());
    EXPECT_GT(a["spans"].get<long long>(), 0);
    const Json v = verdict(2);
    EXPECT_EQ(keys(v), (std::vector<std::string>{"saved", "failing", "source", "version", "note", "reading",
                                                 "reading_complete", "reading_asked_again", "when"}));
    EXPECT_EQ(v["source"], "made from the script");
    EXPECT_EQ(v["version"], program_version());
    EXPECT_EQ(v["reading"], "");
    EXPECT_EQ(v["reading_complete"], false);
    EXPECT_EQ(v["reading_asked_again"], "");
    EXPECT_FALSE(kv_test::slurp(verdict_file(2)).ends_with("\n"));
    EXPECT_TRUE(planning_entries().empty());
    // Succeeds only if the planning has released the lock. It must be given back at once, because
    // the next autoplan_and_save needs it.
    ASSERT_TRUE(_PLAN_LOCK().try_lock());
    _PLAN_LOCK().unlock();

    // Without a reading the plan is made once more under this version, then left alone.
    EXPECT_TRUE(_plan_made_by_older_program(m.ep(2)));
    autoplan_and_save(m.world(), 2, "The Salt Marsh");
    EXPECT_EQ(verdict(2)["reading_asked_again"], program_version());
    EXPECT_FALSE(_plan_made_by_older_program(m.ep(2)));
}

TEST_F(Planning, TheFolderOwnPassingTablesAreKept) {
    attach_demo(3);
    autoplan_and_save(m.world(), 3, "The Salt Marsh");
    fs::remove(verdict_file(3));  // tables the buyer put there: no verdict
    // Kept to show that the second run only checks the tables: without a verdict they count as the
    // folder's own, so the file must come out byte for byte the same.
    const std::string spans = kv_test::slurp(m.ep(3) / "plan" / "spans.json");
    const Json a = autoplan_and_save(m.world(), 3, "The Salt Marsh");
    EXPECT_EQ(a["made_here"], false);
    EXPECT_EQ(a["saved"], true);
    EXPECT_EQ(verdict(3)["source"], "the plan files already in the episode");
    EXPECT_EQ(verdict(3)["reading_complete"], false);
    EXPECT_EQ(kv_test::slurp(m.ep(3) / "plan" / "spans.json"), spans);
}

TEST(PlanningSay, HarmlessWithoutAnEntry) {
    // The callable must accept a line even when episode 99 has no planning entry, and it must not
    // create one.
    _planning_say(99)("a line");
    EXPECT_FALSE(planning_entry(99));
}

}  // namespace
