// The script sentence that names a search's things, over the planner's benchmark script (about 1,800
// sentences): a three-thing search taken from one sentence in the middle of the script, so every sentence is
// read. The first call reads the script; the timed calls are the ones a run makes after it.

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "common/fs.h"
#include "planner/planner_script.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/plan/sentences.h"

namespace {

void BM_SentenceNaming(benchmark::State& st) {
    const std::filesystem::path dir = kv::fs::make_scratch_folder("bench-sentences");
    std::ofstream(dir / "script.txt", std::ios::binary) << kvbench::planner_script_text();
    stockreel::reset_state();
    stockreel::state().EP_DIR = dir;
    const auto& chunks = stockreel::_script_chunks();
    // Three things of one sentence halfway through the script.
    std::string q;
    int things = 0;
    for (const auto& w : stockreel::token_run(chunks.at(kvbench::PLANNER_SCRIPT_CHUNKS / 2)))
        if (w.size() >= 4 && things < 3 && q.find(w) == std::string::npos) {
            q += (q.empty() ? "" : " ") + w;
            ++things;
        }
    benchmark::DoNotOptimize(stockreel::_sentence_naming(q));
    std::size_t found = 0;
    for (auto _ : st) found += stockreel::_sentence_naming(q).size();
    benchmark::DoNotOptimize(found);
    st.SetLabel(q);
    st.counters["sentences"] = static_cast<double>(stockreel::state().SCRIPT_SENTENCES->size());
    stockreel::reset_state();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SentenceNaming)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
