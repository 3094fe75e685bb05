// A batch of eight distinct files of the stand-in stock library downloaded ahead by four workers and each
// taken as the next clip of an empty folder, with the real registry (moves, size checks, hashes, saves).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <set>

#include "stock_library.h"
#include "toolkit/stockreel/fill/prefetch.h"
#include "toolkit/stockreel/core/state.h"

namespace {

namespace fs = std::filesystem;
using kv::json::Json;
constexpr long BYTES = 2 * 1024 * 1024;  // each file; the stand-in's blobs of distinct lengths differ

void BM_PrefetchBatch(benchmark::State& st) {
    bench_stock::Library library("kv_bench_prefetch");
    const fs::path& dir = library.dir;
    const std::string& url = library.url;
    int round = 0;
    for (auto _ : st) {
        st.PauseTiming();
        stockreel::reset_state();
        auto& s = stockreel::state();
        s.CLIPS_DIR = dir / ("clips" + std::to_string(++round));
        s.REGISTRY = s.CLIPS_DIR / "_used_sources.json";
        s.take_pause_fetched = s.take_pause_prefetched = 0;
        const fs::path folder = s.CLIPS_DIR / "c01_storks";
        fs::create_directories(folder);
        stockreel::Candidates batch;
        for (long i = 0; i < 8; ++i)
            batch.push_back(std::make_shared<Json>(
                Json{{"url", url + "/blob/" + std::to_string(BYTES + i)}, {"vid", "bench:" + std::to_string(i)}}));
        st.ResumeTiming();
        std::set<std::string> taken;
        int seq = 0;
        stockreel::Prefetched p = stockreel::_prefetched(batch, folder, 4);
        while (auto pulled = p.next())
            if (auto name = stockreel::_take(pulled->res, folder, "c01_storks", taken, seq, pulled->pre))
                taken.insert(*name);
        if (taken.size() != 8) st.SkipWithError("the batch was not taken whole");
    }
}
BENCHMARK(BM_PrefetchBatch)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
