// The QA gate on one finished episode: 60 chunk takes of 30 s (22050 Hz mono, no dead air), a 30-minute
// master, a 2-second film, a 60-chunk script of about 6,000 words with 20 cards and their clip folders (the
// durations cache warm), a graded footage report and shot list. Run is the real gate; floor is the same
// child runs made plainly (one ffprobe of the film, the eight spot-clip encodes) plus reading every chunk
// take once. The checks are one pass over the samples and text work, so the ratio of the best times stays
// near 1.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/fs.h"
#include "common/json.h"
#include "common/proc.h"
#include "common/wav.h"
#include "toolkit/matchgrade/matchgrade.h"
#include "toolkit/releasecheck/gate.h"

namespace {

namespace fs = std::filesystem;
using Json = kv::json::Json;

constexpr int CHUNKS = 60, RATE = 22050, CARDS = 20;
constexpr double TAKE_S = 30.0, MASTER_S = 1800.0;

void spit(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    kv::fs::atomic_write(p, text);
}

void must(const std::vector<std::string>& argv) {
    if (kv::proc::run(argv).code != 0) throw std::runtime_error("could not run " + argv[0]);
}

struct Finished {
    fs::path dir = fs::temp_directory_path() / ("kv_bench_releasecheck_" + std::to_string(::getpid()));
    fs::path ep = dir / "Episode1", out = ep / "output";

    Finished() {
        fs::create_directories(out);
        // Takes of a steady tone: sound all through, then a short end pad.
        kv::wav::Audio take{RATE, 1, {}};
        take.samples.resize(static_cast<std::size_t>(TAKE_S * RATE));
        for (std::size_t k = 0; k < take.samples.size(); ++k)
            take.samples[k] = static_cast<std::int16_t>(k % 50 < 25 ? 3000 : -3000);
        std::fill(take.samples.end() - 200, take.samples.end(), 0);
        for (int i = 1; i <= CHUNKS; ++i) kv::wav::write(out / fmt::format("{:02d}.wav", i), take);
        must({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=220:r=48000", "-t",
              std::to_string(MASTER_S), "-ac", "2", "-c:a", "pcm_s16le",
              (out / "episode_final_master.wav").string()});
        must({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=gray:s=320x180:r=30:d=2", "-c:v",
              "libx264", "-preset", "ultrafast", (out / "episode_video.mkv").string()});
        spit(out / "verify_report.txt",
             "Chunks: 60   Passed: 60   Needs review: 0   Accepted on their best take: 0\n");

        std::string script;
        for (int i = 1; i <= CHUNKS; ++i) {
            script += fmt::format("CHUNK {}\n", i);
            for (int w = 0; w < 100; ++w)
                script += (w ? " " : "") + std::string(w % 9 == 8 ? "heron." : "marsh");
            script += "\n\n";
        }
        spit(ep / "script.txt", script);
        Json spec = Json::array(), files = Json::object(), durations = Json::object();
        for (int c = 1; c <= CARDS; ++c) {
            const std::string dir_name = fmt::format("c{:02d}", c);
            spec.push_back(
                Json{{"name", "card " + std::to_string(c)}, {"ambient", false}, {"dir", dir_name}});
            for (int k = 1; k <= 3; ++k) {
                const std::string name = fmt::format("{:02d}.mp4", k);
                spit(ep / "clips" / dir_name / name, std::string(20000, 'v'));
                files[dir_name + "/" + name] = Json::array({"p", 1, "s", 0, 0, 0, 0, "video", "q", 2});
                durations[name + "|20000"] = 12.0;
            }
        }
        spit(ep / "spec.json", spec.dump());
        // The card list and one stamped zone with a clip of its own, so the clip checks run in full.
        Json rows = Json::array();
        for (int i = 1; i <= CHUNKS; ++i)
            rows.push_back(Json{{"idx", i - 1}, {"chunk", i}, {"name", fmt::format("card {}", (i - 1) % CARDS + 1)},
                                {"dir", fmt::format("c{:02d}", (i - 1) % CARDS + 1)}});
        spit(ep / "visual_map.json", Json{{"CREATURES", rows}}.dump());
        spit(ep / "episode_vars.json", R"({"ASSEMBLE_THEMES": [{"name": "marsh", "start": 1}]})");
        spit(ep / "clips" / "marsh" / "90.mp4", std::string(20000, 'v'));
        durations["90.mp4|20000"] = 12.0;
        spit(ep / "clips" / "_used_sources.json", Json{{"version", 2}, {"files", files}}.dump());
        spit(ep / "clips" / "_durations.json", durations.dump());
        const Json h{{"shots", 600},       {"fit_shots", 560}, {"needs_review", 0}, {"seconds", MASTER_S},
                     {"matchgrade", 0.93}, {"subject", 0.8},   {"place", 0.1},      {"weak", 0.03},
                     {"unmeasured", 0.0},  {"fit_version", 3}, {"judge", 8},        {"question", 8}};
        spit(out / "footage_report.txt", matchgrade::first_line(h) + "\n");
        spit(out / "episode_shots.json",
             Json{{"version", 2}, {"matchgrade", h}, {"shots", Json::array()}}.dump(1));
    }
    ~Finished() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Finished& episode() {
    static Finished f;
    return f;
}

struct NullBuf : std::streambuf {
    int overflow(int c) override { return c; }
};

void BM_ReleasecheckRun(benchmark::State& state) {
    Finished& f = episode();
    NullBuf buf;
    std::ostream quiet(&buf);
    for (auto _ : state) {
        releasecheck::Gate g = releasecheck::start(f.ep);
        g.out = &quiet;
        benchmark::DoNotOptimize(releasecheck::run(g));
    }
}

void BM_ReleasecheckFloor(benchmark::State& state) {
    Finished& f = episode();
    kv::proc::Options probe;
    probe.output = kv::proc::Output::Separate;
    kv::proc::Options quiet;
    quiet.output = kv::proc::Output::Null;
    for (auto _ : state) {
        for (int i = 1; i <= CHUNKS; ++i)
            benchmark::DoNotOptimize(kv::wav::read_raw(f.out / fmt::format("{:02d}.wav", i)));
        benchmark::DoNotOptimize(kv::proc::run(
            {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
             "stream=codec_name,width,height", "-of", "default=nw=1", (f.out / "episode_video.mkv").string()},
            probe));
        fs::create_directories(f.dir / "floor");
        for (int k = 0; k < 8; ++k) {
            const int chunk = 1 + static_cast<int>(std::lround(k * (CHUNKS - 1) / 7.0));
            kv::proc::run({"ffmpeg", "-y", "-ss", fmt::sprintf("%.2f", (chunk - 1) * TAKE_S), "-t", "8", "-i",
                           (f.out / "episode_final_master.wav").string(), "-c:a", "libmp3lame", "-q:a", "5",
                           (f.dir / "floor" / fmt::format("chunk_{:03d}.mp3", chunk)).string()},
                          quiet);
        }
    }
}

BENCHMARK(BM_ReleasecheckRun)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReleasecheckFloor)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
