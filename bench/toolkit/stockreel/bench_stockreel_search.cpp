// Saving the search cache of a long run: 2,000 answers of 40 records each, written whole (the save holds the
// lock every lookup waits on, once every 25 new answers).

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "common/json.h"
#include "toolkit/stockreel/search/search_cache.h"
#include "toolkit/stockreel/core/state.h"

namespace {

namespace fs = std::filesystem;
using kv::json::Json;

// Times one whole save of the search cache to disk. A fixture first fills the process-wide
// stockreel state through the ordinary put call, with the clips folder pointed at a scratch
// directory, and each timed round then marks the cache as changed and saves it.
constexpr int ANSWERS = 2000;
constexpr int RECORDS = 40;

struct BenchCache {
    fs::path root;
    BenchCache() {
        // mkdtemp rewrites the trailing Xs in place, so the template has to be a writable string.
        std::string templ = (fs::temp_directory_path() / "kv-bench-search-XXXXXX").string();
        root = ::mkdtemp(templ.data());
        auto& s = stockreel::state();
        s.CLIPS_DIR = root / "clips";
        for (int a = 0; a < ANSWERS; ++a) {
            stockreel::Candidates rows;
            for (int r = 0; r < RECORDS; ++r) {
                // Numbers run on across answers, so no two records share an id: answer 1 starts at
                // 40 and the last record is 79999.
                const std::string id = std::to_string(a * RECORDS + r);
                rows.push_back(std::make_shared<Json>(Json{
                    {"src", "pixabay"},
                    {"url", "https://cdn.pixabay.com/video/2026/01/01/" + id + "_medium.mp4"},
                    {"tags", "red deer, stag, autumn forest, caf\u00e9"},
                    {"page", "https://pixabay.com/videos/red-deer-stag-forest-" + id + "/"},
                    {"vid", "pixabay:" + id},
                    {"thumb", "https://cdn.pixabay.com/video/2026/01/01/" + id + "_thumb.jpg"}}));
            }
            stockreel::_disk_search_put({"pixabay", "red deer stag " + std::to_string(a), 1, "nature", ""}, rows);
        }
    }
    ~BenchCache() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        fs::remove_all(root, ec);
    }
};

void BM_SearchCacheSave(benchmark::State& st) {
    // Static, because the library may call this function several times while settling the
    // iteration count; the fill happens once and the folder goes at program exit.
    static BenchCache cache;
    for (auto _ : st) {
        {
            // The inner block lets go of the lock before the save, which takes it for itself.
            std::lock_guard hold(stockreel::state().DISK_SEARCH_LOCK);
            stockreel::state().DISK_SEARCH.fresh = 1;  // something new to write, every round
        }
        stockreel::_disk_search_save();
    }
}
BENCHMARK(BM_SearchCacheSave)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
