// One lower-cased judge's sentence of 40 words, three of them compounds, read into the reject list's words.

#include <benchmark/benchmark.h>

#include <string>

#include "toolkit/stockreel/rules/vocab_judge.h"

namespace {

const char* const SENTENCE =
    "a wide river bends past tall reeds and a few trees while street lights glow along the far bank, "
    "a power line crosses the water and an aerial view of the city shows grey roofs under a pale "
    "evening sky";

void BM_JudgeCompounds(benchmark::State& st) {
    stockreel::read_compounds("warm up");
    std::size_t length = 0;
    for (auto _ : st) length += stockreel::read_compounds(SENTENCE).size();
    benchmark::DoNotOptimize(length);
    st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations()));
}
BENCHMARK(BM_JudgeCompounds)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
