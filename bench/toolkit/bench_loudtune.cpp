// The mastering tool on a 90-second spoken narration: the real program (the master removed before each
// repetition) against its three ffmpeg runs started directly one after another, the floor it cannot go
// under. The program may add its header checks and one start per stage, nothing that grows with the audio.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/proc.h"
#include "toolkit/loudtune/master.h"
#include "toolkit/loudtune/narration.h"

namespace {

namespace fs = std::filesystem;

// One episode folder for the whole run, with the narration spoken once.
struct Episode {
    fs::path dir = fs::temp_directory_path() / ("kv_bench_loudtune_" + std::to_string(::getpid()));
    loudtune::Paths p = loudtune::paths(dir);
    Episode() {
        fs::remove_all(dir);
        fs::create_directories(p.OUTPUT);
        fs::copy_file(KV_LOUDTUNE, dir / "loudtune");
        loudtune_test::make_narration(p.SRC, 90);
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
    return o;
}

void BM_LoudtuneRun(benchmark::State& state) {
    Episode& e = episode();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(e.p.OUT);
        state.ResumeTiming();
        const auto ran = kv::proc::run({(e.dir / "loudtune").string()}, quiet());
        if (ran.code != 0 || !fs::exists(e.p.OUT)) state.SkipWithError("loudtune made no master");
    }
}
BENCHMARK(BM_LoudtuneRun)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

void BM_LoudtuneFloor(benchmark::State& state) {
    Episode& e = episode();
    const std::string ffmpeg = kv::proc::which("ffmpeg")->string();
    for (auto _ : state) {
        if (kv::proc::run(loudtune::denoise_args(ffmpeg, e.p), quiet()).code != 0)
            state.SkipWithError("the denoise failed");
        // The render takes the measurement, as the program's does.
        const auto measured = kv::proc::capture(loudtune::measure_args(ffmpeg, e.p));
        const auto meas = loudtune::measurement(measured.err);
        const auto second = meas ? loudtune::ln2(*meas) : std::nullopt;
        if (!second) state.SkipWithError("no measurement");
        const std::string af = loudtune::SHAPE() + "," + second.value_or(loudtune::ln());
        if (kv::proc::run(loudtune::render_args(ffmpeg, e.p, af), quiet()).code != 0)
            state.SkipWithError("the render failed");
        state.PauseTiming();
        fs::remove(e.p.TMP);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoudtuneFloor)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
