// The script's sentences in the order they are spoken, read afresh from the planner's 220-chunk benchmark
// script as script.txt: what the pool picks and the search again read about four times a run.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../kvbase/planner_script.h"
#include "toolkit/stockreel/seeing.h"
#include "toolkit/stockreel/state.h"

namespace {

namespace fs = std::filesystem;

void BM_ScriptSentencesInOrder(benchmark::State& st) {
    std::string templ = (fs::temp_directory_path() / "kv-bench-seeing-XXXXXX").string();
    const fs::path dir = ::mkdtemp(templ.data());
    std::ofstream(dir / "script.txt", std::ios::binary) << kvbench::planner_script_text();
    stockreel::state().EP_DIR = dir;
    std::size_t n = 0;
    for (auto _ : st) {
        const auto sentences = stockreel::_script_sentences_in_order();
        n = sentences.size();
        benchmark::DoNotOptimize(sentences.data());
    }
    st.counters["sentences"] = static_cast<double>(n);
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_ScriptSentencesInOrder)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
