// Check 6 of the QA gate over the planner's benchmark script (220 chunks, about 21,500 words) with 92 cards
// named from the subjects it says, every clip folder blank, so that every term the script says is walked
// through every chunk: the gate's largest piece of text work.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "common/text.h"
#include "planner/planner_script.h"
#include "toolkit/releasecheck/dwell.h"

namespace {

namespace fs = std::filesystem;
using Json = kv::json::Json;

constexpr int CARDS = 92;

struct Episode {
    fs::path dir = fs::temp_directory_path() / ("kv_bench_dwell_" + std::to_string(::getpid()));
    releasecheck::Clips c;
    Episode() {
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string script = kvbench::planner_script_text();
        std::ofstream(dir / "script.txt", std::ios::binary) << script;
        const std::string said = kv::text::lower(script);
        c.CREATURES = Json::array();
        for (const std::string& w : kvbase::visual_words::vocabulary().CREATURES.sorted()) {
            if (static_cast<int>(c.CREATURES.size()) == CARDS) break;
            if (said.find(w) == std::string::npos) continue;
            const int i = static_cast<int>(c.CREATURES.size());
            const std::string folder = fmt::format("c{:02d}", i);
            c.CREATURES.push_back(Json{{"idx", i}, {"chunk", 1 + i * kvbench::PLANNER_SCRIPT_CHUNKS / CARDS},
                                       {"name", w}, {"ambient", false}, {"queries", Json::array({w + " wildlife"})},
                                       {"dir", folder}});
            c._blank.push_back(folder);
        }
        c.SCRIPT = dir / "script.txt";
    }
    ~Episode() { fs::remove_all(dir); }
};

void BM_NarrationDwell(benchmark::State& state) {
    static Episode e;
    if (static_cast<int>(e.c.CREATURES.size()) < CARDS) state.SkipWithError("the script says too few subjects");
    releasecheck::Gate g = releasecheck::paths_for(e.dir);
    for (auto _ : state) {
        g.warns.clear();
        releasecheck::check_dwell(g, e.c);
        benchmark::DoNotOptimize(g.warns.data());
    }
    state.counters["notes"] = static_cast<double>(g.warns.size());
}
BENCHMARK(BM_NarrationDwell)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
