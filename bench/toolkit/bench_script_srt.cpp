// The script's words put into a whole episode's subtitles: 220 chunks of narration, about 21,500 words,
// against about 2,000 cues in which 1 % of the words were not heard and 1 % were heard as other words.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "narration_episode.h"
#include "toolkit/submend/srt.h"

namespace {

using bench_narration::Episode;
using bench_narration::make_episode;

void BM_ScriptSrt_FullEpisode(benchmark::State& state) {
    static const Episode e = make_episode();
    const auto path = std::filesystem::temp_directory_path() / ("bench-script-srt-" + std::to_string(::getpid()) + ".srt");
    std::size_t changed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(path, std::ios::binary) << e.srt;
        state.ResumeTiming();
        const auto got = submend::script_srt_file(path, e.script);
        if (!got) state.SkipWithError("the subtitles were refused");
        else changed = got->size();
    }
    state.counters["changed_cues"] = static_cast<double>(changed);
    std::filesystem::remove(path);
}
BENCHMARK(BM_ScriptSrt_FullEpisode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
