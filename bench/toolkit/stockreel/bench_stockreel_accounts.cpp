// One progress record on a 220-chunk plan with 2,000 registry rows and clip files in 108 folders: the pool
// grades, the sentence count, the folder listing and the file. The run writes one after every folder of
// every pass (about 720 a run) while the page reads the file every second or two.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/json.h"
#include "stockreel_big_plan.h"
#include "support/temp_dir.h"
#include "toolkit/stockreel/grades/progress.h"
#include "toolkit/stockreel/core/services.h"
#include "toolkit/stockreel/core/state.h"

namespace {

using namespace stockreel_bench;

void BM_WriteProgress(benchmark::State& st) {
    kv_test::TempDir tmp("kv-bench-accounts");
    const auto ep = tmp.path / "Episode7";
    std::vector<stockreel::SentenceInChunk> script;
    auto& s = start_in_plan(ep, script);
    std::vector<std::string> folders;
    for (int f = 0; f < FOLDERS; ++f) folders.push_back(dir_of(f));
    for (int z = 0; z < ZONES; ++z) folders.push_back("zone_" + std::to_string(z));
    for (int i = 0; i < ROWS; ++i) {
        const std::string& folder = folders[i % folders.size()];
        const std::string rel = folder + "/" + std::to_string(i / folders.size()) + ".mp4";
        kv_test::spit(s.CLIPS_DIR / rel, "v");
        Json row = Json::array();
        for (int field = 0; field < 15; ++field) row.push_back("");
        row[9] = i % 3;
        row[12] = search_of(i % FOLDERS, 0);
        s.FILEINFO.set(rel, std::move(row));
    }
    for (auto _ : st) stockreel::_write_progress("depth pass", 40, 108, folders[40], 1200);
    stockreel::services() = {};
}
BENCHMARK(BM_WriteProgress)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
