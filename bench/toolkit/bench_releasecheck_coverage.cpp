// Checks 5 and 7 of the QA gate on a full-size episode: 220 card rows on 92 card folders and 16 zones holding
// 1,000 clips, the durations cache warm (no ffprobe). Listing 108 folders and 1,000 file sizes costs a few
// milliseconds; the sections are arithmetic, and the cache is written back once.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "common/json.h"
#include "common/wav.h"
#include "toolkit/releasecheck/coverage.h"
#include "toolkit/releasecheck/footage_check.h"
#include "toolkit/releasecheck/gate.h"

namespace {

namespace fs = std::filesystem;
using Json = kv::json::Json;

// Times releasecheck::clip_checks on an episode built on disk. Episode writes the card map, zones,
// clips, registry, durations cache and master sound once; the benchmark then fills a Gate with
// paths, chunk starts and registry rows, and runs the checks on it repeatedly. The clips are
// filler bytes, not video, so their lengths exist only in the cache.
constexpr int ROWS = 220, CARDS = 92, ZONES = 16, CLIPS = 1000;
constexpr double CHUNK_S = 8.0;

// Makes the parent folders first, because an ofstream doesn't create them.
void spit(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

struct Episode {
    fs::path dir = fs::temp_directory_path() / ("kv_bench_coverage_" + std::to_string(::getpid()));
    Episode() {
        // Clears anything left by an earlier process that had the same id.
        fs::remove_all(dir);
        Json rows = Json::array(), zones = Json::array(), files = Json::object(), cache = Json::object();
        for (int i = 0; i < ROWS; ++i)
            rows.push_back(Json{{"idx", i}, {"chunk", i + 1}, {"name", fmt::format("card {}", i % CARDS)},
                                {"dir", fmt::format("c{:02d}", i % CARDS)}});
        // Zones start 14 chunks apart, from chunk 1 to chunk 211, so all 16 begin within the 220
        // rows.
        for (int z = 0; z < ZONES; ++z) zones.push_back(Json{{"name", fmt::format("zone_{:02d}", z)}, {"start", 1 + z * 14}});
        const std::string body(12000, 'v');
        for (int k = 0; k < CLIPS; ++k) {
            const int f = k % (CARDS + ZONES);
            const std::string folder = f < CARDS ? fmt::format("c{:02d}", f) : fmt::format("zone_{:02d}", f - CARDS);
            const std::string name = fmt::format("{:03d}.mp4", k);
            spit(dir / "clips" / folder / name, body);
            files[folder + "/" + name] = Json::array({"p", 1, "s", 0, 0, 0, 0, "video", "q", k % 7 == 0 ? 0 : 2});
            // The key joins the bare file name and the size in bytes, so 12000 must change
            // together with the length of body. The folder isn't part of it, which is why clip
            // numbers run on across folders and never repeat.
            cache[name + "|12000"] = 3.5;
        }
        spit(dir / "visual_map.json", kv::json::dumps(Json{{"CREATURES", rows}}));
        spit(dir / "episode_vars.json", kv::json::dumps(Json{{"ASSEMBLE_THEMES", zones}}));
        spit(dir / "clips" / "_used_sources.json", kv::json::dumps(Json{{"version", 2}, {"files", files}}));
        spit(dir / "clips" / "_durations.json", kv::json::dumps(cache));
        kv::wav::Audio master{8000, 1, {}};
        // 220 chunks of 8 s at 8,000 samples a second make 14,080,000 samples, so the master lasts
        // as long as the chunk starts imply.
        master.samples.assign(static_cast<std::size_t>(ROWS * CHUNK_S * 8000), 500);
        kv::wav::write(dir / "output" / "episode_final_master.wav", master);
    }
    ~Episode() { fs::remove_all(dir); }
};

void BM_CoverageWarmCache(benchmark::State& state) {
    // Static, so the tree is built once even if the library calls this function several times to
    // settle the iteration count.
    static Episode e;
    releasecheck::Gate g = releasecheck::paths_for(e.dir);
    g.FFPROBE = "ffprobe";
    // Chunks count from 1: chunk 1 starts at 0 s and chunk 220 at 1,752 s.
    for (int i = 1; i <= ROWS; ++i) g.starts[i] = (i - 1) * CHUNK_S;
    g._REG = releasecheck::read_registry_rows(g.REGISTRY);
    for (auto _ : state) {
        g.warns.clear();
        releasecheck::clip_checks(g);
        // A warning that something could not run marks the benchmark as failed, so its time isn't
        // reported as a normal result.
        for (const std::string& w : g.warns)
            if (w.find("could not run") != std::string::npos) state.SkipWithError(w.c_str());
    }
}
BENCHMARK(BM_CoverageWarmCache)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
