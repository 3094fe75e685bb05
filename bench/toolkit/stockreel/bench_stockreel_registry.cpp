// The no-duplicate registry of a pool of 1,000 clips in 20 folders, every row a full 15-field row whose file
// lies on disk: a load that trusts every row (nothing hashed, nothing written), and a save with nothing changed.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/json.h"
#include "toolkit/stockreel/registry/registry.h"
#include "toolkit/stockreel/core/state.h"

namespace {

namespace fs = std::filesystem;
using kv::json::Json;

constexpr int CLIPS = 1000;
constexpr int FOLDERS = 20;

// The pool in a temporary folder, registered and saved once; removed at exit.
struct BenchPool {
    fs::path root;
    BenchPool() {
        std::string templ = (fs::temp_directory_path() / "kv-bench-registry-XXXXXX").string();
        root = ::mkdtemp(templ.data());
        auto& s = stockreel::state();
        s.CLIPS_DIR = root / "clips";
        s.REGISTRY = s.CLIPS_DIR / "_used_sources.json";
        for (int i = 0; i < CLIPS; ++i) {
            const std::string folder = "c" + std::to_string(10 + i % FOLDERS) + "_owls_at_night";
            const std::string rel = folder + "/" + std::to_string(100 + i / FOLDERS) + ".mp4";
            const fs::path path = s.CLIPS_DIR / rel;
            fs::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << std::string(10001 + i, 'v');
            auto rec = std::make_shared<Json>(Json{
                {"url", "https://videos.pexels.com/video-files/" + std::to_string(5000000 + i) + "/owl-hd.mp4"},
                {"src", "pexels"},
                {"page", "https://www.pexels.com/video/an-owl-in-the-night-forest-" + std::to_string(i) + "/"},
                {"tags", "owl, night, forest, bird, caf\u00e9, branch"},
                {"rung", "z"},
                {"q", "owl at night"},
                {"fit", Json::array({2, "ss"})},
                {"belongs", "yes"}});
            stockreel::_register(rel, path, rec, std::string(40, 'a' + i % 6));
        }
        stockreel::_save_registry();
    }
    ~BenchPool() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

BenchPool& pool() {
    static BenchPool p;
    return p;
}

void BM_LoadRegistry_1000(benchmark::State& st) {
    pool();
    for (auto _ : st) {
        const auto counts = stockreel::_load_registry();
        if (counts.files != CLIPS || counts.hashed != 0) st.SkipWithError("the pool did not load whole");
        benchmark::DoNotOptimize(counts);
    }
}
BENCHMARK(BM_LoadRegistry_1000)->Unit(benchmark::kMillisecond);

void BM_SaveRegistryUnchanged_1000(benchmark::State& st) {
    pool();
    stockreel::_load_registry();
    for (auto _ : st) stockreel::_save_registry();
}
BENCHMARK(BM_SaveRegistryUnchanged_1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
