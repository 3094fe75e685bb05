// The clips step's fetching against the stand-in stock library: a batch of films downloaded ahead by four
// workers, each checked as a film by the worker that fetched it and taken as the next clip of an empty
// folder with the real registry (moves, size checks, hashes, saves), beside plain fetches of the same files
// one after another. The step should stay within 2.5 times the plain fetches. (The stand-in's blobs are no
// films: every take would refuse them.)
#include <benchmark/benchmark.h>

#include <filesystem>
#include <set>

#include "stock_library.h"
#include "toolkit/stockreel/fill/prefetch.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/transport/download.h"

namespace {

namespace fs = std::filesystem;
using kv::json::Json;
constexpr long BYTES = 2 * 1024 * 1024;  // each file; the stand-in's films of distinct lengths differ
constexpr long FILES = 24;

// The library's films of distinct lengths, as candidates of one batch.
stockreel::Candidates films(const std::string& url) {
    stockreel::Candidates batch;
    for (long i = 0; i < FILES; ++i)
        batch.push_back(std::make_shared<Json>(Json{{"src", "pexels"},
                                                    {"url", url + "/film/" + std::to_string(BYTES + i)},
                                                    {"vid", "bench:" + std::to_string(i)}}));
    return batch;
}

fs::path fresh_folder(const fs::path& dir, int round) {
    stockreel::reset_state();
    auto& s = stockreel::state();
    s.CLIPS_DIR = dir / ("clips" + std::to_string(round));
    s.REGISTRY = s.CLIPS_DIR / "_used_sources.json";
    s.take_pause_fetched = s.take_pause_prefetched = 0;
    const fs::path folder = s.CLIPS_DIR / "c01_storks";
    fs::create_directories(folder);
    return folder;
}

bench_stock::Library& library() {
    static bench_stock::Library lib("kv_bench_prefetch");
    return lib;
}

void BM_ClipsStepTakesABatch(benchmark::State& st) {
    int round = 0;
    for (auto _ : st) {
        st.PauseTiming();
        const fs::path folder = fresh_folder(library().dir, ++round);
        const stockreel::Candidates batch = films(library().url);
        st.ResumeTiming();
        std::set<std::string> taken;
        int seq = 0;
        stockreel::Prefetched p = stockreel::_prefetched(batch, folder, 4);
        while (auto pulled = p.next())
            if (auto name = stockreel::_take(pulled->res, folder, "c01_storks", taken, seq, pulled->pre))
                taken.insert(*name);
        if (taken.size() != static_cast<std::size_t>(FILES)) {
            // A skipped benchmark stops here: timing it further would end the program.
            st.SkipWithError("the batch was not taken whole");
            break;
        }
    }
}
BENCHMARK(BM_ClipsStepTakesABatch)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlainFetchesOfTheSameFiles(benchmark::State& st) {
    int round = 0;
    for (auto _ : st) {
        st.PauseTiming();
        const fs::path folder = fresh_folder(library().dir, 1000 + ++round);
        const stockreel::Candidates batch = films(library().url);
        st.ResumeTiming();
        for (std::size_t i = 0; i < batch.size(); ++i)
            stockreel::download(stockreel::text_of(batch[i], "url"), folder / (std::to_string(i) + ".mp4"));
    }
}
BENCHMARK(BM_PlainFetchesOfTheSameFiles)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
