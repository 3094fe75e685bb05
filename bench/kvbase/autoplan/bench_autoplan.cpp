// The table builder on the planner's benchmark script (220 chunks, 21,500 words, about 1,800 sentences) with
// sleep_documentary's shape: the four tables made without a reading, and with the reading the picture judge
// would leave for it; and the build's refresh of an episode's footage rules over that script.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kvbase/autoplan.h"
#include "kvbase/config.h"
#include "kvbase/genre_profile.h"
#include "kvbase/script_reading.h"
#include "kvbase/write_gates.h"
#include "planner/planner_reading.h"
#include "planner/planner_script.h"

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
    // The reading of the script's English is made once, when the script is taken in, and handed to the plan.
    static const kvbase::english::Reading english = kvbase::script_reading::of_bodies(bodies);
    for (auto _ : state) {
        auto tables = kvbase::autoplan::build_tables(bodies, shape, kvbench::READING_TOPIC, 1, 171.0, reading,
                                                     &english);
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

// An episode folder holding the benchmark script for sleep_documentary: arg 0 rewrites its rules each time
// (an older file stands there), arg 1 finds them unchanged.
void BM_RefreshFootageRules(benchmark::State& state) {
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "kv-bench-refresh-XXXXXX").string();
    const fs::path dir = ::mkdtemp(tmpl.data());
    fs::create_directories(dir / "plan");
    {
        std::ofstream script(dir / "plan" / "script.txt");
        const std::vector<std::string>& bodies = kvbench::planner_script();
        for (std::size_t i = 0; i < bodies.size(); ++i)
            script << "CHUNK " << i + 1 << "\n" << bodies[i] << "\n\n";
        std::ofstream(dir / "brief.json") << R"({"topic": ")" << kvbench::READING_TOPIC
                                          << R"(", "number": 1, "genre": "sleep_documentary"})";
    }
    kvbase::config::Config cfg(kvbase::config::DEFAULTS(), (dir / "config.json").string());
    cfg.set("genre_dir", std::string(KV_SOURCE_DIR) + "/genres");
    const fs::path rules = dir / "plan" / "footage_rules.json";
    const bool unchanged = state.range(0) == 1;
    if (unchanged) kvbase::autoplan::refresh_footage_rules(dir.string(), cfg, 1);
    for (auto _ : state) {
        if (!unchanged) {
            state.PauseTiming();
            std::ofstream(rules) << R"({"ban_words": []})";
            state.ResumeTiming();
        }
        auto outcome = kvbase::autoplan::refresh_footage_rules(dir.string(), cfg, 1);
        if (!outcome.first) state.SkipWithError(outcome.second.c_str());
        benchmark::DoNotOptimize(outcome);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_RefreshFootageRules)->ArgName("unchanged")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
