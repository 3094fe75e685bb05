// One depth pass over a 220-chunk plan (92 card folders, 16 zones) whose every folder already holds its
// target: 2,000 registered clips of 10,001 bytes, no key and no judge. A resumed run on a full pool walks
// three passes and asks nothing of the network or a child program.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/json.h"
#include "stockreel_big_plan.h"
#include "support/temp_dir.h"
#include "toolkit/stockreel/fill/passes.h"
#include "toolkit/stockreel/core/services.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/plan/targets.h"

namespace {

using namespace stockreel_bench;

void BM_PassFullPool(benchmark::State& st) {
    kv_test::TempDir tmp("kv-bench-pass");
    const auto ep = tmp.path / "Episode7";
    std::vector<stockreel::SentenceInChunk> script;
    auto& s = start_in_plan(ep, script);
    s.JUDGE.on = false;
    // Every folder filled to its target, the rest of the 2,000 clips spread over the card folders.
    int made = 0;
    const auto put = [&](const std::string& folder, int n, const std::string& tag) {
        for (int i = 0; i < n; ++i) {
            const std::string rel = folder + "/" + tag + std::to_string(i) + ".mp4";
            kv_test::spit(s.CLIPS_DIR / rel, std::string(10001, 'v'));
            Json row = Json::array();
            for (int field = 0; field < 15; ++field) row.push_back("");
            row[0] = 10001;
            row[9] = 2;
            s.FILEINFO.set(rel, std::move(row));
            ++made;
        }
    };
    for (const auto& [folder, target] : stockreel::_folder_targets())
        put(folder, static_cast<int>(target), "");
    for (int k = 0; made < ROWS; ++k) put(dir_of(k % FOLDERS), 1, "x" + std::to_string(k) + "_");
    // The pool a resumed run finds was fetched by an earlier run: its folders last changed then.
    const auto earlier = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& folder : std::filesystem::directory_iterator(s.CLIPS_DIR))
        std::filesystem::last_write_time(folder.path(), earlier);
    std::filesystem::last_write_time(s.CLIPS_DIR, earlier);
    std::ostringstream quiet;
    auto* const out = std::cout.rdbuf(quiet.rdbuf());
    for (auto _ : st) stockreel::_pass("[2/2] DEPTH pass - every folder to its full target");
    std::cout.rdbuf(out);
    stockreel::services() = {};
}
BENCHMARK(BM_PassFullPool)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
