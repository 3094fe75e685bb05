// What one counted search costs the pacing: the call holds the lock every search thread waits on while the
// pace file (199 Pexels and 99 Pixabay times) is read, trimmed and written again. Budget: 2 ms.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "common/clock.h"
#include "common/fs.h"
#include "common/json.h"
#include "toolkit/stockreel/search/pacing.h"
#include "toolkit/stockreel/core/state.h"

namespace {

namespace fs = std::filesystem;
constexpr double NOW = 1800000000.0;

void BM_PaceCountedCall(benchmark::State& bench) {
    const fs::path home = fs::temp_directory_path() / ("kv_bench_pacing_" + std::to_string(::getpid()));
    fs::create_directories(home / ".korvane");
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("EPISODE_CONFIG");
    kv::clock::set_fixed(kv::clock::from_seconds(NOW));
    kv::json::Json file = {{"pexels", kv::json::Json::array()}, {"pixabay", kv::json::Json::array()}};
    for (int i = 0; i < 199; ++i) file["pexels"].push_back(NOW - 3000 + i * 10.5);
    for (int i = 0; i < 99; ++i) file["pixabay"].push_back(NOW - 50 + i * 0.25);
    file["pexels"].push_back(NOW - 4000);  // left out of the window by the next write
    kv::fs::atomic_write(home / ".korvane" / "pace.json", kv::json::dumps(file));
    stockreel::reset_state();
    stockreel::state().EP_DIR = home / "work" / "Episode1";
    for (auto _ : bench) {
        if (!stockreel::_pace("pexels")) bench.SkipWithError("the call was not counted");
        bench.PauseTiming();
        stockreel::state().PACING.PACE["pexels"].pop_back();  // room for the next call
        bench.ResumeTiming();
    }
    kv::clock::restore();
    stockreel::reset_state();
    std::error_code ec;
    fs::remove_all(home, ec);
}
BENCHMARK(BM_PaceCountedCall)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
