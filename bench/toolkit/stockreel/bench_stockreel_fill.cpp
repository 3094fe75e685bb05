// The folder walk over a finished pool: 92 card folders and 20 zone folders of 6 clips each, with a registry
// of 1,500 rows, every folder answered by an early return.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "toolkit/stockreel/fill/fill.h"
#include "toolkit/stockreel/core/state.h"

namespace {

namespace fs = std::filesystem;
using kv::json::Json;

struct Folder {
    std::string name;
    stockreel::TextList queries;
};

// Builds the pool on disk and in the shared state at once: each clip gets a file and a registry
// row under the same folder/file name. The paths in the state point into root, so the object must
// outlive every call that reads them.
struct FinishedPool {
    fs::path root;
    std::vector<Folder> folders;
    FinishedPool() {
        std::string templ = (fs::temp_directory_path() / "kv-bench-fill-XXXXXX").string();
        // mkdtemp overwrites the six X's in place, so it needs the writable buffer of templ rather
        // than a constant string.
        root = ::mkdtemp(templ.data());
        // The reset comes before the paths and rows are set, since it would otherwise wipe them.
        stockreel::reset_state();
        auto& s = stockreel::state();
        s.EP_DIR = root;
        s.CLIPS_DIR = root / "clips";
        s.REGISTRY = s.CLIPS_DIR / "_used_sources.json";
        int rows = 0;
        auto row = [&](const std::string& rel, const std::string& q) {
            ++rows;
            // The first field is 10001, the same number of bytes that fill writes into each file,
            // so row and file agree on the size.
            s.FILEINFO.set(rel, Json::array({10001, 1.0, "sha" + std::to_string(rows), "https://x/" + rel, "pexels",
                                             "", "owls", "film", "a", 2, "ss", "", q, "", ""}));
        };
        auto fill = [&](const Folder& f) {
            for (int i = 1; i <= 6; ++i) {
                const std::string file = "0" + std::to_string(i) + ".mp4";
                const fs::path p = s.CLIPS_DIR / f.name / file;
                fs::create_directories(p.parent_path());
                std::ofstream(p, std::ios::binary) << std::string(10001, 'v');
                // The clips share the folder's searches in turn: with three searches, i = 1 to 6
                // picks 1, 2, 0, 1, 2, 0, two clips each; with two, three clips each.
                row(f.name + "/" + file, f.queries[static_cast<std::size_t>(i) % f.queries.size()]);
            }
            folders.push_back(f);
        };
        for (int c = 0; c < 92; ++c)
            fill({"c" + std::to_string(10 + c) + "_owls_at_night",
                  {"tawny owl night", "owl hunting dusk", "barn owl flight"}});
        for (int z = 0; z < 20; ++z) fill({"zone_" + std::to_string(z), {"beech wood", "oak wood"}});
        // The 112 folders have made 112 * 6 = 672 rows by now, so this adds 828 more. They have no
        // file on disk and belong to no folder the benchmark visits; they only bring the registry
        // to its size.
        for (int other = 0; rows < 1500; ++other) row("elsewhere/" + std::to_string(other) + ".mp4", "moss");
    }
    ~FinishedPool() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        fs::remove_all(root, ec);
    }
};

void BM_EarlyReturns(benchmark::State& st) {
    // The library may call this function several times while it settles the iteration count;
    // static builds the pool once, outside the timed loop, and removes it at exit.
    static FinishedPool pool;
    const auto& clips = stockreel::state().CLIPS_DIR;
    for (auto _ : st) {
        std::int64_t total = 0;
        for (const auto& f : pool.folders) total += stockreel::fill_folder(clips / f.name, f.queries, 6);
        // Six clips for each of the 112 folders make 672.
        if (total != 6 * static_cast<std::int64_t>(pool.folders.size())) st.SkipWithError("a folder was walked");
        // The total alone could come out right after a walk, so the record of walked rungs must be
        // empty too.
        if (!stockreel::state().WALKED.empty()) st.SkipWithError("a rung was walked");
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_EarlyReturns)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
