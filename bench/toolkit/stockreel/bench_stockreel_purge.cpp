// The purge of a pool of 1,000 registered clips in 40 folders, each with its page tags and a caption entry,
// under the desert fixture's footage rules; 50 of them are refused by their page words. The purge opens every
// run before anything is fetched, so the buyer waits for it on every run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "common/json.h"
#include "stockreel_plan.h"
#include "support/temp_dir.h"
#include "toolkit/stockreel/run/purge.h"
#include "toolkit/stockreel/core/state.h"

namespace {

using kv::json::Json;
namespace fs = std::filesystem;

constexpr int FOLDERS = 40;
constexpr int CLIPS = 1000;

// The pool laid out afresh: the files, the rows and the captions.
void lay_out(const fs::path& ep) {
    auto& s = stockreel::state();
    fs::remove_all(ep / "clips");
    s.FILEINFO.clear();
    s.CAPTIONS = Json::object();
    for (int i = 0; i < CLIPS; ++i) {
        const int f = i % FOLDERS;
        const std::string dir = "c" + std::to_string(10 + f) + "_camels_" + std::to_string(f);
        const std::string rel = dir + "/" + std::to_string(i / FOLDERS) + ".mp4";
        kv_test::spit(ep / "clips" / rel, "v");
        Json row = Json::array();
        for (int field = 0; field < 15; ++field) row.push_back("");
        row[0] = 20000 + i;
        row[5] = "https://www.pexels.com/video/camels-in-the-desert-" + std::to_string(i) + "/";
        row[6] = i % 20 == 0 ? "camel, man, sand" : "camel, dunes, sahara";  // every twentieth shows a man
        row[8] = "a";
        row[12] = "camels walking dunes";
        s.FILEINFO.set(rel, std::move(row));
        s.CAPTIONS[rel] = {{"desc", "a camel walking over the sand dunes of the desert."},
                           {"things", "camel, sand"},
                           {"sha", ""},
                           {"tiles", Json::array()}};
    }
}

void BM_PurgePool_1000(benchmark::State& st) {
    stockreel_bench::use_footage_rules("footage_rules_desert.json");
    kv_test::TempDir tmp("kv-bench-purge");
    const fs::path ep = tmp.path / "Episode7";
    auto& s = stockreel::state();
    s.EP_DIR = ep;
    s.CLIPS_DIR = ep / "clips";
    s.REGISTRY = s.CLIPS_DIR / "_used_sources.json";
    s.RULES_APPLIED = s.CLIPS_DIR / "_rules_applied.json";
    s.RULES_FILE = ep / "plan" / "footage_rules.json";
    s.CAPTIONS_FILE = s.CLIPS_DIR / "_captions.json";
    s.CREDITS = s.CLIPS_DIR / "_credits.json";
    s.CREDITS_TXT = s.CLIPS_DIR / "_CREDITS.txt";
    s.THEMES = {{"dunes", {"sand dunes"}}};
    s.JUDGE.on = false;
    for (int f = 0; f < FOLDERS; ++f) {
        stockreel::Card c;
        c.dir = "c" + std::to_string(10 + f) + "_camels_" + std::to_string(f);
        c.queries = {"camels walking dunes"};
        s.CREATURES.push_back(c);
    }
    std::size_t gone = 0;
    std::ostringstream quiet;
    auto* const out = std::cout.rdbuf(quiet.rdbuf());
    for (auto _ : st) {
        st.PauseTiming();
        lay_out(ep);
        quiet.str("");
        st.ResumeTiming();
        gone = stockreel::_purge_rejected().size();
    }
    std::cout.rdbuf(out);
    st.counters["gone"] = static_cast<double>(gone);
}
BENCHMARK(BM_PurgePool_1000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
