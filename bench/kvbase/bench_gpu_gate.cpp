// A pause point of a thread that holds the card, within look_s of its last look: the test scheduler is
// loaded and the gate on, yet the point reads the clock and its own record and calls no scheduler. It must
// stay within 5 microseconds, since work loops call it between every two items.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "kvbase/gpu_gate.h"

namespace {

namespace gate = kvbase::gpu_gate;

void BM_PausePointWithinLook(benchmark::State& state) {
    const std::string log =
        (std::filesystem::temp_directory_path() / ("kv_bench_gate_" + std::to_string(::getpid()) + ".jsonl"))
            .string();
    ::setenv(gate::ENV_GATE, KV_TEST_GATE_SO, 1);
    ::unsetenv("KV_TEST_GATE_PLAN");
    ::setenv("KV_TEST_GATE_LOG", log.c_str(), 1);
    if (!gate::acquire("the picture judge", nullptr, true)) {
        state.SkipWithError("the test scheduler could not be asked");
        return;
    }
    int stops = 0;
    const gate::Stop stop = [&stops] { return ++stops > 0; };
    for (auto _ : state) benchmark::DoNotOptimize(gate::step_aside("the picture judge", stop));
    gate::release();
    if (stops != 0) state.SkipWithError("a pause point within look_s stepped aside");
    std::remove(log.c_str());
}
BENCHMARK(BM_PausePointWithinLook);

}  // namespace

BENCHMARK_MAIN();
