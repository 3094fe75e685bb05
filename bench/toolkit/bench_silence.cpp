// The dead-air tools on a full-size episode: 60 chunk takes of 30 s (22050 Hz mono, two of them with dead
// air) and their 30-minute joined narration as the master. The silence map against the same detector pass
// run plainly (its floor: the program adds the takes' headers and two small files), and the dead-air
// fixer's dry run, which reads every take whole and looks at each sample once.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <fmt/printf.h>

#include "common/proc.h"
#include "support/tone_takes.h"
#include "toolkit/hushsubs/hushsubs.h"

namespace {

namespace fs = std::filesystem;
namespace tones = kv_test::tones;

struct Episode {
    fs::path dir = fs::temp_directory_path() / ("kv_bench_silence_" + std::to_string(::getpid()));
    hushsubs::Paths p = hushsubs::paths(dir);
    Episode() {
        fs::remove_all(dir);
        fs::create_directories(p.OUTPUT);
        fs::copy_file(KV_HUSHSUBS, dir / "hushsubs");
        fs::copy_file(KV_GAPCLOSER, dir / "gapcloser");
        std::vector<kv::wav::Audio> takes;
        for (int i = 1; i <= 60; ++i) {
            // Speech-like bursts of 2.6 s with pauses of 0.4 s; takes 17 and 42 hold one pause of 1.4 s.
            std::vector<tones::Part> parts;
            const bool dead = i == 17 || i == 42;
            for (int k = 0; k < 10; ++k) {
                parts.push_back(tones::tone(dead && k == 4 ? 1.6 : 2.6));
                parts.push_back(tones::hush(dead && k == 4 ? 1.4 : 0.4));
            }
            takes.push_back(tones::take(parts));
            tones::write(p.OUTPUT / fmt::sprintf("%02d.wav", i), takes.back());
        }
        tones::write(p.MASTER, tones::joined(takes));
    }
    ~Episode() { fs::remove_all(dir); }
};
Episode& episode() {
    static Episode e;
    return e;
}

kv::proc::Options quiet() {
    kv::proc::Options o;
    o.output = kv::proc::Output::Null;
    o.env_changes = {{"EPISODE_FFMPEG", kv::proc::which("ffmpeg")->string()}};
    return o;
}

void BM_HushsubsRun(benchmark::State& state) {
    Episode& e = episode();
    for (auto _ : state) {
        const auto ran = kv::proc::run({(e.dir / "hushsubs").string()}, quiet());
        if (ran.code != 0 || !fs::exists(e.p.TXT)) state.SkipWithError("hushsubs made no map");
    }
}
BENCHMARK(BM_HushsubsRun)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

void BM_HushsubsFloor(benchmark::State& state) {
    Episode& e = episode();
    const auto args = hushsubs::detect_args(kv::proc::which("ffmpeg")->string(), e.p.MASTER, 0.68);
    for (auto _ : state) kv::proc::capture(args);
}
BENCHMARK(BM_HushsubsFloor)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

void BM_GapcloserDryRun(benchmark::State& state) {
    Episode& e = episode();
    for (auto _ : state) {
        const auto ran = kv::proc::run({(e.dir / "gapcloser").string(), "--dry-run"}, quiet());
        if (ran.code != 0) state.SkipWithError("the dry run failed");
    }
}
BENCHMARK(BM_GapcloserDryRun)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
