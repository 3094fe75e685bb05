// The montage's pause points with the card gate on and nobody asking for the card: one shot_begins and
// shot_ends pair, as every shot of the film passes them. A two-hour film has about 1,000 shots; the pairs
// must add under a tenth of a second to the whole render, so one pair stays under 0.1 ms.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "toolkit/common/card.h"
#include "toolkit/montager/montager.h"

namespace {

namespace fs = std::filesystem;

void BM_PausePoints(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / ("kv-bench-pause-" + std::to_string(::getpid()));
    fs::create_directories(dir / "Episode1");
    std::ofstream(dir / "Episode1" / "visual_map.json") << R"({"version": 1, "episode": 1, "CREATURES": []})";
    // The scheduler never asks anybody to step aside; its settings as they come.
    std::ofstream(dir / "gate.json") << R"({"config": {}})";
    ::setenv("EPISODE_GPU_GATE", KV_TEST_GATE_SO, 1);
    ::setenv("KV_TEST_GATE_PLAN", (dir / "gate.json").c_str(), 1);
    ::unsetenv("KV_TEST_GATE_LOG");
    toolkit::card::_reset();
    montager::start_up(dir / "Episode1");
    montager::film_turn();
    for (auto _ : state) {
        montager::shot_begins();
        montager::shot_ends();
    }
    if (auto g = toolkit::card::gpu_gate()) g->release("korvane", std::nullopt);
    toolkit::card::_reset();
    montager::_reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_PausePoints)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
