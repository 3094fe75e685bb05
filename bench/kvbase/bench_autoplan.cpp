// The table builder on the planner's benchmark script (220 chunks, 21,500 words, about 1,800 sentences) with
// sleep_documentary's shape: the four tables made without a reading, and with the reading the picture judge
// would leave for it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kvbase/autoplan.h"
#include "kvbase/genre_profile.h"
#include "kvbase/write_gates.h"
#include "planner_reading.h"
#include "planner_script.h"

namespace {

kvbase::write_gates::Shape sleep_shape(long long chunks) {
    auto profile = kvbase::genre_profile::load("sleep_documentary", {std::string(KV_SOURCE_DIR) + "/genres"});
    kvbase::write_gates::Shape s = kvbase::write_gates::resolve_shape(&profile, nullptr);
    s.rescale(chunks);
    return s;
}

void run(benchmark::State& state, const kvbase::autoplan::Json* reading) {
    const std::vector<std::string>& bodies = kvbench::planner_script();
    const auto shape = sleep_shape(static_cast<long long>(bodies.size()));
    for (auto _ : state) {
        auto tables =
            kvbase::autoplan::build_tables(bodies, shape, kvbench::READING_TOPIC, 1, 171.0, reading);
        benchmark::DoNotOptimize(tables);
    }
}

void BM_BuildTables(benchmark::State& state) {
    if (state.range(0) == 0) {
        run(state, nullptr);
    } else {
        static const kvbase::autoplan::Json reading = kvbench::planner_reading(kvbench::planner_script());
        run(state, &reading);
    }
}
BENCHMARK(BM_BuildTables)->ArgName("reading")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
