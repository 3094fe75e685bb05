// The target map of a 220-chunk plan: 220 card rows over 92 folders, 16 zones, a sentence map over the
// 1,800 sentences of the planner's benchmark script and 2,000 registry rows. The pool grades ask for it twice
// after every folder, about 1,440 times a run.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/json.h"
#include "stockreel_big_plan.h"
#include "support/temp_dir.h"
#include "toolkit/stockreel/plan/targets.h"
#include "toolkit/stockreel/core/services.h"
#include "toolkit/stockreel/run/start_up.h"
#include "toolkit/stockreel/core/state.h"

namespace {

using namespace stockreel_bench;

void BM_FolderTargets(benchmark::State& st) {
    kv_test::TempDir tmp("kv-bench-targets");
    const auto ep = tmp.path / "Episode7";
    const std::vector<stockreel::SentenceInChunk> script = make_folder(ep);
    stockreel::start_up(ep);
    stockreel::services().script_sentences_in_order = [&script] { return script; };
    // Clips of the first 61 folders' first searches, a few asked again for their second.
    auto& registry = stockreel::state().FILEINFO;
    for (int i = 0; i < ROWS; ++i) {
        Json row = Json::array();
        for (int field = 0; field < 15; ++field) row.push_back("");
        const int f = i % 61;  // the later folders have no clips yet
        row[12] = search_of(f, 0);
        if (i % 7 == 0) row[13] = search_of(f, 1);
        registry.set("c" + std::to_string(f + 10) + "_subject_" + std::to_string(f) + "/" +
                         std::to_string(i / 61) + ".mp4",
                     std::move(row));
    }
    for (auto _ : st) benchmark::DoNotOptimize(stockreel::_folder_targets());
    stockreel::services() = {};
}
BENCHMARK(BM_FolderTargets)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
