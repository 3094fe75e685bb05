// The encode stage against its floor: a 12-shot cut list of 1 s shots from 480x270 clips, encoded with
// libx264 at the film's frame, retried (nothing fails), joined and muxed, against the same twelve shot
// commands run six at a time by a plain pool and the same join and mux. The stage adds a queue, six threads
// and a few lines to ffmpeg's own work: the ratio of the best times stays at most 1.1.
//
// Six 4K encodes at once fill every core, so the wall times follow the machine's load: each benchmark gets
// one untimed warm-up pass before either starts (the first run of a program pays for loading ffmpeg and its
// libraries and for the clips' first reads), and the repetitions of the two take turns in a random order, so that a change of the
// load falls on both alike. `ffmpeg_cpu_s` is the CPU time of every ffmpeg of an iteration: it stays the
// same for the two, while the CPU column shows the little the stage itself spends.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "common/proc.h"
#include "common/wav.h"
#include "toolkit/montager/encode.h"
#include "toolkit/montager/finish.h"

namespace {

namespace fs = std::filesystem;
using namespace montager;

constexpr int SHOTS = 12;
const std::string VF = "scale=3840:2160:force_original_aspect_ratio=increase:flags=lanczos,crop=3840:2160,setsar=1,"
                       "format=yuv420p,fps=30";

struct Film {
    fs::path dir, ep;
    CutList segs;
    Film() {
        dir = fs::temp_directory_path() / ("kv-bench-encode-" + std::to_string(::getpid()));
        ep = dir / "Episode1";
        fs::create_directories(ep / "output");
        fs::create_directories(ep / "clips");
        std::ofstream(ep / "visual_map.json") << R"({"version": 1, "episode": 1, "CREATURES": []})";
        kv::wav::Audio a;
        a.rate = 8000;
        a.channels = 1;
        a.samples.assign(8000 * SHOTS, 0);
        kv::wav::write(ep / "output" / "episode_final.wav", a);
        for (int i = 0; i < 3; ++i) {
            const fs::path clip = ep / "clips" / ("c" + std::to_string(i) + ".mp4");
            kv::proc::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                           "testsrc=size=480x270:rate=30", "-t", "4", "-pix_fmt", "yuv420p", clip.string()});
        }
        ::unsetenv("EPISODE_GPU_GATE");
        start_up(ep);
        for (int k = 0; k < SHOTS; ++k) {
            Segment s;
            s.clip = (ep / "clips" / ("c" + std::to_string(k % 3) + ".mp4")).string();
            s.offset = (k % 3) * 1.0;
            s.length = 1.0;
            s.tag = "tail";
            segs.push_back(s);
        }
    }
    ~Film() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void fresh_tmp() const {
        std::error_code ec;
        fs::remove_all(mod().TMP, ec);
        fs::create_directories(mod().TMP);
        fs::remove(mod().FINAL, ec);
    }
};

// The twelve shot commands six at a time, then the join and the mux; answers the mux's status.
int floor_pass(const Film& f) {
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < ENC_WORKERS; ++t)
        pool.emplace_back([&] {
            for (int k; (k = next++) < SHOTS;) {
                auto cmd = shot_cmd("ffmpeg", f.segs[k].clip, f.segs[k].offset, f.segs[k].length, false, VF,
                                    "libx264", WIDTH, HEIGHT, FPS);
                cmd.push_back(mod().TMP + "/seg_" + std::to_string(1000 + k) + ".mkv");
                kv::proc::capture(cmd);
            }
        });
    for (auto& t : pool) t.join();
    std::ofstream list(mod().TMP + "/list.txt");
    for (int k = 0; k < SHOTS; ++k) list << "file 'seg_" << 1000 + k << ".mkv'\n";
    list.close();
    kv::proc::capture({"ffmpeg", "-y", "-f", "concat", "-safe", "0", "-i", mod().TMP + "/list.txt", "-c", "copy",
                       mod().TMP + "/video.mkv"});
    return kv::proc::capture({"ffmpeg", "-y", "-i", mod().TMP + "/video.mkv", "-i", mod().AUDIO, "-map", "0:v:0",
                              "-map", "1:a:0", "-c:v", "copy", "-c:a", "flac", "-shortest", mod().FINAL})
        .code;
}

// The fixture, made once and warmed by one untimed floor pass, whichever benchmark comes first.
Film& film() {
    static Film f;
    static const bool warm = (f.fresh_tmp(), floor_pass(f) == 0);
    if (!warm) std::cerr << "the warm-up pass made no film\n";
    return f;
}

double children_cpu_s() {
    rusage u{};
    ::getrusage(RUSAGE_CHILDREN, &u);
    const auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

// The CPU time of the ffmpegs that an iteration waited for.
struct ChildCpu {
    double total = 0, at = 0;
    void begin() { at = children_cpu_s(); }
    void end() { total += children_cpu_s() - at; }
};

void BM_EncodeStage(benchmark::State& state) {
    Film& f = film();
    ChildCpu cpu;
    for (auto _ : state) {
        f.fresh_tmp();
        cpu.begin();
        Render r;
        r.ffmpeg = "ffmpeg";
        r.enc = "libx264";
        r.vf = VF;
        r.tmp = mod().TMP;
        CutList segs = f.segs;
        std::vector<Cue> cues;
        std::optional<std::vector<MaybeCard>> named;
        std::map<CardIndex, Pool> cpool;
        ZonePools tpool;
        Pool any;
        std::streambuf* old = std::cout.rdbuf(nullptr);
        FinishInputs in{segs, encode_shots(r, segs), cues, named, cpool, tpool, any};
        const int code = finish(r, in);
        std::cout.rdbuf(old);
        cpu.end();
        if (code != 0) state.SkipWithError("the stage made no film");
    }
    state.counters["ffmpeg_cpu_s"] = cpu.total;
}
BENCHMARK(BM_EncodeStage)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_EncodeFloor(benchmark::State& state) {
    Film& f = film();
    ChildCpu cpu;
    for (auto _ : state) {
        f.fresh_tmp();
        cpu.begin();
        const int code = floor_pass(f);
        cpu.end();
        if (code != 0) state.SkipWithError("the floor made no film");
    }
    state.counters["ffmpeg_cpu_s"] = cpu.total;
}
BENCHMARK(BM_EncodeFloor)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    // Put first, so that the flag given on the command line still wins.
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    args.insert(args.begin() + 1, interleave.data());
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
