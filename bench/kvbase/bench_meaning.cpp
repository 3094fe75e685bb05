// The card pass on an episode of the planner's benchmark script (220 chunks, 92 cards) whose every card
// was read before: it reads spec.json, the narration and plan/meaning.json, merges, and writes nothing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "kvbase/meaning.h"
#include "kvbase/steps_clips.h"
#include "planner/planner_script.h"

namespace fs = std::filesystem;
namespace M = kvbase::meaning;

namespace {

constexpr int CARDS = 92;

// The episode folder: the narration below its rule line, and one card for every two or three chunks.
fs::path make_episode() {
    const fs::path ep = fs::temp_directory_path() / ("kv_bench_meaning_" + std::to_string(::getpid()));
    fs::remove_all(ep);
    fs::create_directories(ep / "plan");
    std::ofstream(ep / "NARRATION SCRIPT.txt") << "Paste below.\n"
                                               << std::string(40, '=') << "\n"
                                               << kvbench::planner_script_text();
    M::Json spec = M::Json::array();
    for (int chunk = 1; chunk <= kvbench::PLANNER_SCRIPT_CHUNKS; ++chunk) {
        const int card = (chunk - 1) * CARDS / kvbench::PLANNER_SCRIPT_CHUNKS + 1;
        M::Json e = M::Json::object();
        e["dir"] = "c" + std::to_string(card) + "_subject";
        e["chunk"] = chunk;
        e["people"] = card % 9 == 0;
        e["queries"] = M::Json::array({"subject " + std::to_string(card), "river bank", "forest floor"});
        spec.push_back(e);
    }
    std::ofstream(ep / "spec.json") << spec.dump(2);
    // Every card read once, as the stand-in judge would answer.
    const auto answers = [](const std::string&, const M::Json& prompts, const M::AskOptions&) {
        M::Json out = M::Json::object();
        for (auto it = prompts.begin(); it != prompts.end(); ++it)
            out[it.key()] = "grey heron\nfrozen reeds\nold beech bark";
        return std::optional<M::Json>(out);
    };
    auto first = M::refine_spec(ep, kvbase::steps::narration_passages(ep), "A year in the wild north",
                                "http://127.0.0.1:1", nullptr, answers);
    if (!first || (*first)["asked"] != CARDS) throw std::runtime_error("the benchmark episode was not read");
    return ep;
}

void BM_CardPassKept(benchmark::State& state) {
    const fs::path ep = make_episode();
    const auto refuse = [](const std::string&, const M::Json&,
                           const M::AskOptions&) -> std::optional<M::Json> {
        throw std::runtime_error("a kept card was asked again");
    };
    for (auto _ : state) {
        auto summary = M::refine_spec(ep, kvbase::steps::narration_passages(ep), "A year in the wild north",
                                      "http://127.0.0.1:1", nullptr, refuse);
        if (!summary || (*summary)["kept"] != CARDS || (*summary)["changed"] != 0)
            state.SkipWithError("the kept readings were not merged as before");
        benchmark::DoNotOptimize(summary);
    }
    fs::remove_all(ep);
}
BENCHMARK(BM_CardPassKept)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
