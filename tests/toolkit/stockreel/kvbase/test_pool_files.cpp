// The pool's files as the downloader writes them, read by the programs that read them: the clips step's rows,
// tiers and staleness rules, and the grader's registry reader, trust rule and fit versions.
#include <gtest/gtest.h>

#include "kvbase/step_fixture.h"
#include "kvbase/steps.h"
#include "toolkit/matchgrade/matchgrade.h"
#include "toolkit/stockreel/registry/marker.h"
#include "toolkit/stockreel/registry/registry.h"
#include "toolkit/stockreel/core/settings.h"
#include "toolkit/stockreel/pool_fixture.h"

namespace {

using namespace stockreel;
using kv::json::Json;
using kvbase::steps::ClipsStep;
using pool_test::Pool;
namespace fs = std::filesystem;

// These stop the build, not just a test run, when one side's number is changed without the
// other's.
static_assert(FIT_VERSION == ClipsStep::FIT_VERSION, "the grade's version moves with the clips step's");
static_assert(JUDGE_VERSION == ClipsStep::FOOTAGE_JUDGE, "the judge's version moves with the clips step's");

// The fit is a pair of tier and reason. Its text goes into the link, so candidates with different
// fits also have different links.
Candidate graded(const Json& fit) {
    return std::make_shared<Json>(Json{{"url", "https://x.org/" + fit.dump()}, {"fit", fit}});
}

TEST(PoolFiles, TheClipsStepAndTheGraderReadTheSavedRegistry) {
    Pool p;
    auto ctx = kvtest::context(p.tmp.path);
    // The step must look into the pool's own folder, or the rows compared below would come from
    // somewhere else.
    ASSERT_EQ(fs::path(ctx.clips_dir()), p.clips);
    // The character at index 10 is the clip's last digit, '1' to '4', so each file is made with a
    // different value. The files exist before the registry is loaded. 04.mp4 is not registered by
    // hand, yet the saved registry must hold a row for it.
    for (const char* rel : {"c01_owls/01.mp4", "c01_owls/02.mp4", "c01_owls/03.mp4", "c01_owls/04.mp4"})
        p.clip(rel, 20000, rel[10]);
    _load_registry();
    _register("c01_owls/01.mp4", p.clips / "c01_owls/01.mp4", graded(Json::array({2, "ss"})));
    _register("c01_owls/02.mp4", p.clips / "c01_owls/02.mp4", graded(Json::array({0, "rf:banned"})));
    _register("c01_owls/03.mp4", p.clips / "c01_owls/03.mp4", graded(Json::array({nullptr, "unmeasured"})));
    _save_registry();

    const auto rows = ClipsStep::registry_rows(ctx);
    ASSERT_EQ(rows.size(), 4u);
    struct Case {
        const char* rel;
        std::optional<long long> tier;
    };
    // A null tier and a row that was given no grade both read as no tier, which must stay distinct
    // from the real tier 0.
    for (const Case& c : {Case{"c01_owls/01.mp4", 2}, Case{"c01_owls/02.mp4", 0},
                          Case{"c01_owls/03.mp4", std::nullopt}, Case{"c01_owls/04.mp4", std::nullopt}})
        EXPECT_EQ(ClipsStep::row_tier(&rows.at(c.rel)), c.tier) << c.rel;

    const Json files = matchgrade::read_registry(p.clips / "_used_sources.json");
    ASSERT_EQ(files.size(), 4u);
    for (auto it = files.begin(); it != files.end(); ++it) {
        EXPECT_EQ(it.value(), rows.at(it.key())) << it.key();
        EXPECT_TRUE(matchgrade::clip_still_there(it.key(), it.value(), p.clips)) << it.key();
    }
}

TEST(PoolFiles, TheClipsStepReadsAFreshMarkerAndANewerRulesFile) {
    Pool p;
    auto ctx = kvtest::context(p.tmp.path);
    const fs::path rules = p.ep / "plan" / "footage_rules.json";
    // The rules file is written before the marker, so the marker is not older than the rules and
    // nothing counts as stale.
    kv_test::spit(rules, "{}");
    fs::create_directories(p.clips);
    _mark_rules_applied(3);
    EXPECT_FALSE(ClipsStep::rules_stale(ctx));
    EXPECT_FALSE(ClipsStep::judge_moved(ctx));
    EXPECT_FALSE(ClipsStep::grade_stale(ctx));
    const Json versions = matchgrade::versions_on_disk(p.clips);
    EXPECT_EQ(versions["judge"], 8);
    EXPECT_EQ(versions["fit"], 3);

    // Only the file's time moves, three seconds on, while its content stays the same. That alone
    // must make the rules stale, and the test needs no waiting.
    pool_test::set_time(rules, kv::fs::mtime(rules) + 3.0);
    EXPECT_TRUE(ClipsStep::rules_stale(ctx));
}

}  // namespace
