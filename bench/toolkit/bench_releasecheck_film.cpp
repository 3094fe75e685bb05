// The QA gate's reads of the film on a 60 s film at the film's own size (3840x2160, 30 fps, H.264 as the
// CPU route encodes it, the master laid under it as FLAC) of 15 shots of 4 s, with its shot list and its
// 60 s master. BM_GateStreamChecks is the film check as it was (one ffprobe of the streams and packets, one
// of the codec); BM_GateFilmChecks the comparison of the film with the master and the shot list (both sounds
// decoded, the frames around the planned cuts it reads; with the argument 0, a shot list without cuts, the
// sounds alone); BM_FilmMark the streamed SHA-256 the verdict names the film
// by (counter: MB/s). BM_RenderFloor cuts the same 60 s film from its shots the way the montager's CPU route
// does, with nothing else: a floor under the render's own time, against which the gate's new reads must stay
// under a quarter.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "common/fs.h"
#include "common/json.h"
#include "common/proc.h"
#include "kvbase/film_mark.h"
#include "toolkit/releasecheck/film_checks.h"
#include "toolkit/releasecheck/film_match.h"
#include "toolkit/releasecheck/gate.h"

namespace {

namespace fs = std::filesystem;
using Json = kv::json::Json;

constexpr int SHOTS = 15;
constexpr double SHOT_S = 4.0;
const std::string VF = "scale=3840:2160:flags=lanczos,setsar=1,format=yuv420p,fps=30";
const std::vector<std::string> SOURCES = {"testsrc2", "smptehdbars", "rgbtestsrc", "yuvtestsrc", "testsrc"};

void must(const std::vector<std::string>& argv) {
    const auto r = kv::proc::run(argv);
    if (r.code != 0)
        throw std::runtime_error(fmt::format("{} ended with {}: {}", fmt::join(argv, " "), r.code, r.output));
}

// The 60 s picture cut from its shots as the CPU route cuts it: each shot encoded on its own at the film's
// size, then the shots joined as they stand, into `out`.
void cut_picture(const fs::path& dir, const fs::path& out) {
    std::string list;
    for (int k = 0; k < SHOTS; ++k) {
        const fs::path seg = dir / fmt::format("seg_{:03d}.mkv", k);
        must({"ffmpeg",
              "-v",
              "error",
              "-y",
              "-nostdin",
              "-f",
              "lavfi",
              "-i",
              fmt::format("{}=s=480x270:r=30:d={}", SOURCES[k % SOURCES.size()], SHOT_S),
              "-vf",
              VF,
              "-c:v",
              "libx264",
              "-preset",
              "veryfast",
              "-crf",
              "23",
              "-pix_fmt",
              "yuv420p",
              seg.string()});
        list += "file '" + seg.filename().string() + "'\n";
    }
    kv::fs::atomic_write(dir / "list.txt", list);
    must({"ffmpeg", "-v", "error", "-y", "-nostdin", "-f", "concat", "-safe", "0", "-i",
          (dir / "list.txt").string(), "-c", "copy", out.string()});
}

struct Film {
    fs::path dir = fs::temp_directory_path() / ("kv_bench_gate_film_" + std::to_string(::getpid()));
    fs::path ep = dir / "Episode1", out = ep / "output";
    Film() {
        fs::create_directories(out);
        const fs::path master = out / "episode_final_master.wav", picture = dir / "picture.mkv";
        must({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
              "aevalsrc='0.5*sin(2*PI*220*t)*gt(sin(2*PI*1.3*t),0)':s=48000:d=60", "-ac", "2", "-c:a",
              "pcm_s16le", master.string()});
        cut_picture(dir, picture);
        must({"ffmpeg", "-v", "error", "-y", "-i", picture.string(), "-i", master.string(), "-map", "0:v",
              "-map", "1:a", "-c:v", "copy", "-c:a", "flac", (out / "episode_video.mkv").string()});
        Json shots = Json::array();
        for (int k = 0; k < SHOTS; ++k)
            shots.push_back(Json{{"shot", k + 1},
                                 {"start", k * SHOT_S},
                                 {"length", SHOT_S},
                                 {"clip", fmt::format("c{}/01.mp4", k)},
                                 {"offset", 0.0}});
        kv::fs::atomic_write(out / "episode_shots.json", Json{{"version", 2}, {"shots", shots}}.dump(1));
        kv::fs::atomic_write(dir / "one_shot.json",
                             Json{{"version", 2}, {"shots", Json::array({shots[0]})}}.dump(1));
    }
    ~Film() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    releasecheck::Gate gate() const {
        releasecheck::Gate g = releasecheck::paths_for(ep);
        g.FFMPEG = "ffmpeg";
        g.FFPROBE = "ffprobe";
        return g;
    }
};

Film& film() {
    static Film f;
    return f;
}

void BM_GateStreamChecks(benchmark::State& state) {
    const Film& f = film();
    for (auto _ : state) {
        releasecheck::Gate g = f.gate();
        const auto streams = releasecheck::film_streams(g.FFPROBE, g.VIDEO);
        benchmark::DoNotOptimize(releasecheck::film_faults(streams, 60.0));
        benchmark::DoNotOptimize(
            kv::proc::run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                           "stream=codec_name,width,height", "-of", "default=nw=1", g.VIDEO.string()}));
    }
}

// The whole comparison; with `range(0)` 0 the shot list has no cut, so only the sounds are compared.
void BM_GateFilmChecks(benchmark::State& state) {
    const Film& f = film();
    releasecheck::Gate g = f.gate();
    if (state.range(0) == 0) g.SHOT_LIST = f.dir / "one_shot.json";
    releasecheck::check_video(g);
    for (auto _ : state) {
        g.fails.clear();
        releasecheck::check_film_match(g);
        if (!g.fails.empty()) state.SkipWithError(g.fails.front().c_str());
    }
    state.counters["cuts"] = state.range(0) == 0 ? 0 : std::min(SHOTS - 1, releasecheck::MAX_CUTS);
}

void BM_FilmMark(benchmark::State& state) {
    const Film& f = film();
    const fs::path video = f.out / "episode_video.mkv";
    std::error_code ec;
    const auto bytes = static_cast<double>(fs::file_size(video, ec));
    for (auto _ : state) {
        // A new time stamp each round, so the digest is never the one kept from the round before.
        state.PauseTiming();
        fs::last_write_time(video, fs::file_time_type::clock::now(), ec);
        state.ResumeTiming();
        benchmark::DoNotOptimize(kvbase::film_mark::mark_of(video));
    }
    state.counters["MB/s"] = benchmark::Counter(bytes / 1048576.0 * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
    state.counters["film_MB"] = bytes / 1048576.0;
}

void BM_RenderFloor(benchmark::State& state) {
    const Film& f = film();
    for (auto _ : state) cut_picture(f.dir, f.dir / "again.mkv");
}

BENCHMARK(BM_GateStreamChecks)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GateFilmChecks)->Arg(1)->Arg(0)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilmMark)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFloor)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
