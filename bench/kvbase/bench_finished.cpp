// A finished folder brought up to date again with nothing changed, as at the end of every finished run: a
// 64 MB film already linked, 3,000 subtitle cues and two 50 kB reports compared and left alone. It must
// cost only reads (at most 5 ms); copying the film once would take tens of milliseconds.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "common/fs.h"
#include "kvbase/finished.h"

namespace {

namespace fs = std::filesystem;

void put(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string report(const std::string& first, std::size_t bytes) {
    std::string s = first + "\n";
    for (int i = 0; s.size() < bytes; ++i)
        s += fmt::format("{:04d}  ok  a line of the report that says how it went\n", i);
    return s;
}

void BM_FinishedMakeUnchanged(benchmark::State& state) {
    const fs::path root = kv::fs::make_scratch_folder("bench-finished-");
    const fs::path ep = root / "ep", out = ep / "output", ws = root / "ws";
    put(out / "episode_video.mkv", std::string(64u << 20, 'f'));
    std::string srt;
    for (int i = 0; i < 3000; ++i)
        srt += fmt::format("{}\n00:{:02d}:{:02d},000 --> 00:{:02d}:{:02d},500\nThe narration of cue {}.\n\n",
                           i + 1, i / 60 % 60, i % 60, i / 60 % 60, i % 60, i + 1);
    put(out / "episode_final.srt", srt);
    put(out / "footage_report.txt", report("Shots: 3000", 50000));
    put(out / "verify_report.txt", report("Chunks: 220", 50000));
    put(ep / "upload.txt", "Reeds at Dusk\n\nTHUMBNAIL PROMPT\nCinematic\n");
    auto first = kvbase::finished::make(ep, ws, 3, "Reeds at Dusk", ep / "upload.txt");
    if (!first || first->how != "link") state.SkipWithError("the film could not be linked");
    for (auto _ : state) {
        auto r = kvbase::finished::make(ep, ws, 3, "Reeds at Dusk", ep / "upload.txt");
        benchmark::DoNotOptimize(r);
    }
    std::error_code ec;
    fs::remove_all(root, ec);
}
BENCHMARK(BM_FinishedMakeUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
