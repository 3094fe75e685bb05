// Reading the card with the stand-in driver on the search path: one driver query (a child process) and its
// answer read, which the voice step and the card reader do once each; it must stay within 50 ms.
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "kvbase/vram.h"

namespace {

void BM_ResolveWithFakeDriver(benchmark::State& state) {
    const char* old = std::getenv("PATH");
    ::setenv("PATH",
             (std::string(KV_BINARY_DIR) + "/standins/nvidia-smi:" + (old ? old : "/usr/bin:/bin")).c_str(),
             1);
    ::unsetenv("EPISODE_ENGINES");
    for (auto _ : state) {
        auto [probe, engines, source] = kvbase::vram::resolve();
        if (!probe.ok || source != "detected") state.SkipWithError("the stand-in driver was not read");
        benchmark::DoNotOptimize(engines);
    }
}
BENCHMARK(BM_ResolveWithFakeDriver)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
