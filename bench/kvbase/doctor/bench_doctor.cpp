// The slowest of the installation checks: ffmpeg's version and encoder listings with Debian's ffmpeg.
#include <benchmark/benchmark.h>

#include "kvbase/config.h"
#include "kvbase/doctor.h"

static void BM_CheckFfmpeg(benchmark::State& state) {
    const kvbase::config::Config cfg = kvbase::config::fresh();
    for (auto _ : state) {
        std::vector<kvbase::doctor::Finding> out;
        kvbase::doctor::check_ffmpeg(cfg, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_CheckFfmpeg)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
