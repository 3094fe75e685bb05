// What the stand-in stock library spends making one clip the first time it is asked for: a first demo run
// makes some sixty of them.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "making.h"

namespace {

namespace fs = std::filesystem;

void BM_MakeStockClip(benchmark::State& state) {
    stock::Entry entry;
    entry.id = 1001;
    entry.kind = "film";
    entry.words = {"beech", "wood"};
    entry.seconds = 4.0;
    const fs::path root = fs::temp_directory_path() / ("kv_bench_stock_" + std::to_string(::getpid()));
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path cache = root / std::to_string(n++);  // empty: the clip is made, not found
        state.ResumeTiming();
        auto made = stock::make_file(cache, entry, stock::Form::Clip);
        if (!made.made) state.SkipWithError(("no clip: " + made.error).c_str());
    }
    std::error_code ec;
    fs::remove_all(root, ec);
}
BENCHMARK(BM_MakeStockClip)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
