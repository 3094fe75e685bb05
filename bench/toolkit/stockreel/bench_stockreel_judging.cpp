// One pool clip's tiles cut: a 6-second 640x360 H.264 clip, its length read and its frame cut into four
// quarters by one ffmpeg run, as the tile pass does for every clip it owes.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/proc.h"
#include "toolkit/stockreel/judging.h"
#include "toolkit/stockreel/core/state.h"

namespace {

namespace fs = std::filesystem;

struct BenchClip {
    fs::path root;
    fs::path clip;
    std::vector<fs::path> tiles;
    BenchClip() {
        std::string templ = (fs::temp_directory_path() / "kv-bench-tiles-XXXXXX").string();
        root = ::mkdtemp(templ.data());
        clip = root / "clip.mp4";
        const std::string ff = kv::proc::which("ffmpeg").value_or("ffmpeg").string();
        stockreel::state().FFMPEG = ff;
        kv::proc::capture({ff, "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                           "testsrc2=size=640x360:rate=25:duration=6", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                           clip.string()});
        for (int k = 0; k < 4; ++k) tiles.push_back(root / ("t" + std::to_string(k) + ".jpg"));
    }
    ~BenchClip() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

void BM_TileCut(benchmark::State& st) {
    BenchClip bench;
    for (auto _ : st) {
        const bool cut = stockreel::_tile_frames_of(bench.clip, bench.tiles);
        benchmark::DoNotOptimize(cut);
        if (!cut) st.SkipWithError("the tiles were not cut");
    }
}
BENCHMARK(BM_TileCut)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
