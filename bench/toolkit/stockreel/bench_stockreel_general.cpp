// The general pass's look at the pool: 92 card folders and 20 zone folders of 6 clips each.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "toolkit/stockreel/fill/general_pass.h"
#include "toolkit/stockreel/core/state.h"

namespace {

namespace fs = std::filesystem;

// Lays out the folders and lists each one in the shared state as a card or a theme. Unlike a full
// reset, only those two lists are cleared, so the folders made here are the only ones listed. No
// registry rows are written.
struct BenchPool {
    fs::path root;
    BenchPool() {
        std::string templ = (fs::temp_directory_path() / "kv-bench-general-XXXXXX").string();
        root = ::mkdtemp(templ.data());
        auto& s = stockreel::state();
        s.CLIPS_DIR = root / "clips";
        s.CREATURES.clear();
        s.THEMES.clear();
        auto fill = [&](const std::string& name) {
            for (int i = 1; i <= 6; ++i) {
                const fs::path p = s.CLIPS_DIR / name / ("0" + std::to_string(i) + ".mp4");
                fs::create_directories(p.parent_path());
                std::ofstream(p, std::ios::binary) << std::string(10001, 'v');
            }
        };
        for (int c = 0; c < 92; ++c) {
            stockreel::Card card;
            // Numbers run from c10 to c101, so each card has a folder of its own.
            card.dir = "c" + std::to_string(10 + c) + "_owls_at_night";
            fill(card.dir);
            s.CREATURES.push_back(card);
        }
        for (int z = 0; z < 20; ++z) {
            s.THEMES.push_back({"zone_" + std::to_string(z), {"beech wood"}});
            // The folder name is read back from the entry just added, so the listed theme and the
            // folder on disk can't differ.
            fill(s.THEMES.back().name);
        }
    }
    ~BenchPool() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

void BM_UnderFloor(benchmark::State& st) {
    // Built on the first call and kept for later ones, so writing 672 files stays out of the
    // timing.
    static BenchPool pool;
    for (auto _ : st) {
        const auto under = stockreel::_under_floor();
        // With six clips in each listed folder the result must be empty; anything else means the
        // pool was not seen as full and the time would measure another case.
        if (!under.empty()) st.SkipWithError("a full folder counted as under the floor");
        benchmark::DoNotOptimize(under);
    }
}
BENCHMARK(BM_UnderFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
