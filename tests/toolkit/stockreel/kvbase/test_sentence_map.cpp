// The sentence map the downloader reads from the plan the planner writes for the demo's script.
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "common/json.h"
#include "support/temp_dir.h"
#include "toolkit/stockreel/plan/apart.h"
#include "toolkit/stockreel/plan/sentences.h"
#include "toolkit/stockreel/core/state.h"

#include "demo_plan.h"
#include "planner/planner_reading.h"

namespace {

using kv::json::Json;
using namespace stockreel;

// The plan's spans written as plan/spans.json and read back as the downloader's sentence map: one list per
// search the plan ties, holding that search's distinct sentences, and the furniture of every such search
// answers.
void check_map(const Json& spans, bool ties) {
    ASSERT_TRUE(spans.is_array());
    std::map<std::string, std::set<std::string>> tied;
    for (const auto& span : spans)
        if (span.contains("sentences") && span["sentences"].is_object())
            for (const auto& [q, said] : span["sentences"].items())
                for (const auto& s : said)
                    if (s.is_string() && !s.get<std::string>().empty()) tied[q].insert(s.get<std::string>());
    ASSERT_EQ(tied.empty(), !ties);

    kv_test::TempDir dir;
    std::filesystem::create_directories(dir.path / "plan");
    kv_test::spit(dir.path / "plan" / "spans.json",
                  kv::json::dumps(spans, {.indent = 2, .separators = std::nullopt}) + "\n");
    reset_state();
    state().EP_DIR = dir.path;
    const SentenceMap& map = _search_sentences();
    EXPECT_EQ(map.size(), tied.size());
    for (const auto& [q, said] : tied) {
        const auto it = map.find(q);
        ASSERT_NE(it, map.end()) << q;
        EXPECT_EQ(std::set<std::string>(it->second.begin(), it->second.end()), said) << q;
        EXPECT_EQ(it->second.size(), said.size()) << q << ": a sentence listed twice";
        EXPECT_NO_THROW(_said_furniture(q)) << q;
    }
    reset_state();
}

// With the picture model's reading (a fixed judge answers its questions) the plan ties searches to the
// script's sentences; without one, as the write step plans today, it ties none and the map is empty.
TEST(SentenceMap, TheDemoPlanGivesOneListPerTiedSearch) {
    const Json reading = kvbench::planner_reading(demo_plan::demo_bodies());
    for (const Json* r : {&reading, static_cast<const Json*>(nullptr)}) {
        SCOPED_TRACE(r ? "with a reading" : "without a reading");
        check_map(demo_plan::demo_tables(r)["spans"], r != nullptr);
    }
}

}  // namespace
