// The captions ledger of a long run saved: 5,000 entries, a quarter of them pool clips with their four tile
// sentences, written as one compact line to a temporary file moved over the ledger.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "common/json.h"
#include "toolkit/stockreel/judging/captions.h"
#include "toolkit/stockreel/core/state.h"

namespace {

namespace fs = std::filesystem;
using kv::json::Json;

constexpr int ENTRIES = 5000;

// Fills the program's shared state rather than a ledger of its own, since the save takes no
// arguments. The paths are pointed at a fresh temporary folder, so the ledger is written there.
struct BenchLedger {
    fs::path root;
    BenchLedger() {
        // mkdtemp writes the folder's final name over the X's, so it needs a string it may change.
        std::string templ = (fs::temp_directory_path() / "kv-bench-captions-XXXXXX").string();
        root = ::mkdtemp(templ.data());
        auto& s = stockreel::state();
        s.CLIPS_DIR = root;
        s.CAPTIONS_FILE = root / "_captions.json";
        s.CAPTIONS_JUDGE = 8;
        s.CAPTIONS_TILES = 1;
        for (int i = 0; i < ENTRIES; ++i) {
            Json entry{{"desc", "A barn owl perched on a mossy branch in a dark forest at night, its white face "
                                "turned towards the camera."},
                       {"things", "owl, branch, moss, trees, night sky"}};
            // One entry in four, 1,250 in all, takes the longer form of a pool clip.
            if (i % 4 == 0) {
                entry["sha"] = std::string(40, 'a' + i % 6);
                entry["tiles"] = {"a mossy branch against a dark sky", "the owl's white face and dark eyes",
                                  "dark leaves and a patch of sky", "the trunk of a tree in shadow"};
                entry["frame"] = 0.4;
                // The running number keeps every key distinct although the folders repeat: i = 8
                // gives c18_owls/8.mp4.
                s.CAPTIONS["c" + std::to_string(10 + i % 40) + "_owls/" + std::to_string(i) + ".mp4"] = entry;
            } else {
                s.CAPTIONS["pexels:" + std::to_string(1000000 + i)] = entry;
            }
        }
    }
    ~BenchLedger() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

void BM_SaveCaptions(benchmark::State& st) {
    // The library may call this function several times while settling the iteration count; being
    // static, the 5,000 entries are built once and the folder is removed at exit.
    static BenchLedger ledger;
    for (auto _ : st) stockreel::_save_captions();
}
BENCHMARK(BM_SaveCaptions)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
