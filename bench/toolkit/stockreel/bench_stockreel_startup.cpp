// The downloader's start-up in a 220-chunk episode folder: 220 card rows over 92 cards, 16 zones, a reject
// list of 300 entries, the planner's 21,500-word benchmark script and 92 span records. The program's start
// must stay invisible beside its first search.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "common/json.h"
#include "planner/planner_script.h"
#include "support/temp_dir.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/rules/vocab_rules.h"
#include "toolkit/stockreel/run/start_up.h"

namespace {

using kv::json::Json;

constexpr int CHUNKS = 220;
constexpr int CARDS = 92;

void make_folder(const std::filesystem::path& ep) {
    Json rows = Json::array(), spans = Json::array();
    for (int c = 0; c < CARDS; ++c) {
        const int start = 1 + c * CHUNKS / CARDS, end = 1 + (c + 1) * CHUNKS / CARDS;
        const std::string footage = "subject " + std::to_string(c % 70);
        const std::string dir = "c" + std::to_string(c + 10) + "_subject_" + std::to_string(c % 70);
        for (int k = start; k < end; ++k)
            rows.push_back({{"chunk", k},
                            {"idx", c},
                            {"name", footage},
                            {"dir", dir},
                            {"footage", footage},
                            {"queries", {footage + " close", footage + " wide", footage + " moving"}},
                            {"people", false},
                            {"pictured", false},
                            {"categories", {"animals"}},
                            {"apart", ""},
                            {"ambient", c % 9 == 0}});
        Json sentences = Json::object();
        sentences[footage + " close"] = {"Sentence " + std::to_string(c) + " one.", "Sentence two."};
        spans.push_back({{"footage", footage}, {"start", start}, {"sentences", sentences}});
    }
    Json themes = Json::array(), ban = Json::array();
    for (int z = 0; z < 16; ++z)
        themes.push_back(
            {{"name", "zone_" + std::to_string(z)},
             {"queries", {"kelp forest", "kelp current", "rocky reef", "sea urchin", "blue water"}}});
    for (std::size_t i = 0; i < 300; ++i) {
        const std::string w(stockreel::REJECT_LIST_WORDS.entries()[i]);
        ban.push_back(i % 10 == 0 ? w + " unless kelp reef" : w);
    }
    kv_test::spit(
        ep / "visual_map.json",
        kv::json::dumps(Json{{"version", 1}, {"episode", 7}, {"N_CHUNKS", CHUNKS}, {"CREATURES", rows}}));
    kv_test::spit(ep / "episode_vars.json", kv::json::dumps(Json{{"THEMES", themes},
                                                                 {"BAN_WORDS", ban},
                                                                 {"SCENERY_MUST", {"kelp", "reef"}},
                                                                 {"CREATURE_WORDS", {"otter", "otters"}},
                                                                 {"HOUR", "dusk"}}));
    kv_test::spit(ep / "script.txt", kvbench::planner_script_text());
    kv_test::spit(ep / "plan" / "spans.json", kv::json::dumps(spans));
}

void BM_StockreelStartUp(benchmark::State& st) {
    kv_test::TempDir tmp("kv-bench-startup");
    const auto ep = tmp.path / "Episode7";
    make_folder(ep);
    for (auto _ : st) {
        // The stamped values are read once per process, so later passes take them from memory; the card
        // list, the script and the plan's maps are read and worked out again every pass.
        const stockreel::State& s = stockreel::start_up(ep);
        benchmark::DoNotOptimize(s.SECONDS_PER_CHUNK);
    }
}
BENCHMARK(BM_StockreelStartUp)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
