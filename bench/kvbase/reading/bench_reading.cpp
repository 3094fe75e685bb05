// The reading for a plan on an episode of the planner's benchmark script (220 chunks, 21,500 words, about
// 1,800 distinct sentences) whose plan/reading.json is current: one file read, the fingerprint and the
// completeness check; no judge is started and nothing is written.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/fs.h"
#include "kvbase/config.h"
#include "kvbase/reading.h"
#include "kvbase/steps.h"
#include "planner/planner_reading.h"

namespace fs = std::filesystem;
namespace R = kvbase::reading;

namespace {

void BM_KeptReadingCurrent(benchmark::State& state) {
    const fs::path ws = fs::temp_directory_path() / ("kv_bench_reading_" + std::to_string(::getpid()));
    fs::remove_all(ws);
    kvbase::config::Config cfg(kvbase::config::DEFAULTS(), "");
    cfg.set("workspace", ws.string());
    // No judge can answer: a reading that is not current shows as no reading.
    cfg.set("vision.server_url", "");
    kvbase::steps::Context ctx(cfg, 1, R::Json::object(), "");
    const std::vector<std::string> bodies = kvbench::planner_script();
    const R::Json kept = kvbench::planner_reading(bodies);
    R::save(ctx.plan_dir(), kept);
    const std::string file = kv::fs::join(ctx.plan_dir(), R::READING_FILE);
    const double written = kv::fs::mtime(file);
    state.counters["sentences"] = static_cast<double>(kept["shots"].size());
    state.counters["bytes"] = static_cast<double>(kv::fs::file_size(file));
    for (auto _ : state) {
        auto reading = R::read_for_plan(ctx, kvbench::READING_TOPIC, bodies);
        if (!reading || reading->size() != kept.size()) state.SkipWithError("the kept reading was not used");
        benchmark::DoNotOptimize(reading);
    }
    if (kv::fs::mtime(file) != written) state.SkipWithError("the kept reading was written again");
    fs::remove_all(ws);
}
BENCHMARK(BM_KeptReadingCurrent)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
