// The vocabulary's word questions over the planner's benchmark script.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "kvbase/visual_words.h"
#include "planner_script.h"

namespace vw = kvbase::visual_words;

namespace {

// Every raw word of the benchmark script, in order.
const std::vector<std::string>& script_words() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> out;
        for (const auto& body : kvbench::planner_script())
            for (const auto& m : vw::vocabulary().WORD.finditer(body)) out.push_back(m.group());
        return out;
    }();
    return words;
}

// The class and the generic test of every word of the script, as the planner asks them.
void BM_ClassifyScriptWords(benchmark::State& state) {
    const auto& words = script_words();
    std::size_t white_space_words = 0;
    for (const auto& body : kvbench::planner_script()) white_space_words += kv::text::split(body).size();
    if (kvbench::planner_script().size() != kvbench::PLANNER_SCRIPT_CHUNKS ||
        white_space_words != static_cast<std::size_t>(kvbench::PLANNER_SCRIPT_WORDS)) {
        state.SkipWithError("the benchmark script is not its fixed size");
        return;
    }
    for (auto _ : state) {
        std::size_t classed = 0, generic = 0;
        for (const auto& w : words) {
            classed += vw::visual_class(w).empty() ? 0 : 1;
            generic += vw::generic_for(w) ? 1 : 0;
        }
        benchmark::DoNotOptimize(classed);
        benchmark::DoNotOptimize(generic);
    }
    state.counters["words"] = static_cast<double>(words.size());
}
BENCHMARK(BM_ClassifyScriptWords)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
