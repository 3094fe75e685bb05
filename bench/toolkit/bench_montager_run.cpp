// The montager's render against its floor. A fixture film made once: five lavfi clips of 10 s at 1280x720,
// 30 fps, H.264, in two card folders and a zone folder, graded in the clips' registry; a 20 s narration and its master; a whole-episode
// transcript of eight cues naming the cards; visual_map.json and script.txt. Each iteration renders it two
// ways, in alternating order: (a) the real montager program in the episode folder, its outputs removed
// first; (b) the floor: one plain ffmpeg command reading the same clips at the offsets and lengths of the
// written shot list, the same CPU filter on each, concatenated in one filter graph with the same encoder
// arguments, then the same mux. Counters montage_s, floor_s and ratio; the ratio stays at most 1.15 and the
// two films' lengths within 0.1 s, else the benchmark fails.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "common/fs.h"
#include "common/hash.h"
#include "common/json.h"
#include "common/proc.h"
#include "common/wav.h"
#include "toolkit/montager/montager.h"

namespace {

namespace fs = std::filesystem;
using kv::json::Json;

const std::string VF = "scale=3840:2160:force_original_aspect_ratio=increase:flags=lanczos,crop=3840:2160,setsar=1,"
                       "format=yuv420p,fps=30";

struct Fixture {
    fs::path dir, ep;
    Fixture() {
        dir = fs::temp_directory_path() / ("kv-bench-run-" + std::to_string(::getpid()));
        ep = dir / "Episode1";
        fs::create_directories(ep / "output");
        const std::string zone = montager::builtin_themes().front().name;
        struct Clip {
            std::string folder, source;
            int tier;
            const char* why;
        };
        const std::vector<Clip> clips = {{"c01_heron", "testsrc", 2, "ss"}, {"c01_heron", "testsrc2", 1, "ps"},
                                         {"c02_otter", "smptebars", 2, "ss"}, {"c02_otter", "rgbtestsrc", 1, "ps"},
                                         {zone, "mandelbrot", 1, "ps"}};
        // The registry rows as the downloader records graded clips: hash, source, rung, tier, why, belongs,
        // search and folder where the grader reads them.
        Json files = Json::object();
        for (std::size_t i = 0; i < clips.size(); ++i) {
            const std::string rel = clips[i].folder + "/" + std::to_string(i) + ".mp4";
            fs::create_directories(ep / "clips" / clips[i].folder);
            kv::proc::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                           clips[i].source + "=size=1280x720:rate=30", "-t", "10", "-c:v", "libx264", "-pix_fmt",
                           "yuv420p", (ep / "clips" / rel).string()});
            files[rel] = Json::array({15, 1700000000.0, kv::hash::sha1_file_hex(ep / "clips" / rel), "pexels", "", "",
                                      "", "", "a", clips[i].tier, clips[i].why, "yes", clips[i].source,
                                      clips[i].folder});
        }
        kv::fs::atomic_write(ep / "clips" / "_used_sources.json", kv::json::dumps(Json{{"version", 2}, {"files", files}}));
        std::ofstream(ep / "visual_map.json")
            << R"({"version": 1, "episode": 1, "CREATURES": [{"idx": 1, "name": "Heron", "chunk": 1, "dir": "c01_heron"},)"
            << R"({"idx": 2, "name": "Otter", "chunk": 1, "dir": "c02_otter"}]})";
        std::ofstream(ep / "script.txt") << "CHUNK 1\nA heron waits in the reeds. The heron strikes. An otter swims by. "
                                            "The otter dives. The heron flies. The otter eats. The river bends. The "
                                            "heron lands.\n";
        const char* lines[] = {"A heron waits in the reeds.", "The heron strikes.", "An otter swims by.",
                               "The otter dives.", "The heron flies.", "The otter eats.", "The river bends.",
                               "The heron lands."};
        std::ofstream srt(ep / "output" / "episode_final.srt");
        for (int i = 0; i < 8; ++i)
            srt << i + 1 << "\n00:00:" << (i * 25 / 10 < 10 ? "0" : "") << i * 25 / 10 << "," << (i * 250) % 1000
                << "0 --> 00:00:" << ((i + 1) * 25 / 10 < 10 ? "0" : "") << (i + 1) * 25 / 10 << ","
                << ((i + 1) * 250) % 1000 << "0\n" << lines[i] << "\n\n";
        kv::wav::Audio a;
        a.rate = 16000;
        a.channels = 1;
        a.samples.assign(16000 * 20, 0);
        kv::wav::write(ep / "output" / "episode_final.wav", a);
        kv::wav::write(ep / "output" / "episode_final_master.wav", a);
        fs::copy_file(KV_MONTAGER, ep / "montager");
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void clean() const {
        std::error_code ec;
        for (const char* p : {"episode_video.mkv", "episode_shots.json", "footage_report.txt", "_segments", "floor"})
            fs::remove_all(ep / "output" / p, ec);
    }
};

std::string fmt_num(const Json& v);

double seconds_of(const fs::path& film) {
    const auto r = kv::proc::run({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                                  film.string()});
    return r.code == 0 ? std::stod(r.output) : -1.0;
}

double timed(const std::function<bool()>& f, bool& ok) {
    const auto t0 = std::chrono::steady_clock::now();
    ok = f() && ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

bool montage(const Fixture& fx) {
    kv::proc::Options o;
    o.cwd = fx.dir;
    o.env_changes = {{"EPISODE_GPU_GATE", std::nullopt}, {"EPISODE_FFMPEG", std::nullopt}};
    return kv::proc::capture({(fx.ep / "montager").string()}, o).code == 0;
}

// One ffmpeg command for the whole picture, from the written shot list, then the same mux.
bool floor_film(const Fixture& fx, const Json& shots) {
    const fs::path out = fx.ep / "output" / "floor";
    fs::create_directories(out);
    std::vector<std::string> cmd = {"ffmpeg", "-y", "-v", "error"};
    std::string graph;
    for (std::size_t i = 0; i < shots.size(); ++i) {
        cmd.insert(cmd.end(), {"-ss", fmt_num(shots[i]["offset"]), "-t", fmt_num(shots[i]["length"]), "-i",
                               (fx.ep / "clips" / shots[i]["clip"].get<std::string>()).string()});
        graph += "[" + std::to_string(i) + ":v]" + VF + "[v" + std::to_string(i) + "];";
    }
    for (std::size_t i = 0; i < shots.size(); ++i) graph += "[v" + std::to_string(i) + "]";
    graph += "concat=n=" + std::to_string(shots.size()) + ":v=1:a=0[v]";
    cmd.insert(cmd.end(), {"-filter_complex", graph, "-map", "[v]", "-c:v", "libx264", "-preset", "veryfast", "-crf",
                           "23", "-pix_fmt", "yuv420p", (out / "video.mkv").string()});
    if (kv::proc::capture(cmd).code != 0) return false;
    return kv::proc::capture({"ffmpeg", "-y", "-i", (out / "video.mkv").string(), "-i",
                              (fx.ep / "output" / "episode_final_master.wav").string(), "-map", "0:v:0", "-map",
                              "1:a:0", "-c:v", "copy", "-c:a", "flac", "-shortest", (out / "film.mkv").string()})
               .code == 0;
}

std::string fmt_num(const Json& v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.3f", v.get<double>());
    return b;
}

void BM_MontagerRunAgainstFloor(benchmark::State& state) {
    static Fixture fx;
    double montage_s = 0, floor_s = 0;
    int n = 0;
    bool ok = true;
    for (auto _ : state) {
        fx.clean();
        double m = 0, f = 0, lm = 0, lf = 0;
        const auto run_montage = [&] {
            fx.clean();
            m = timed([&] { return montage(fx); }, ok);
            lm = seconds_of(fx.ep / "output" / "episode_video.mkv");
        };
        const auto run_floor = [&] {
            const auto shots = kv::json::try_parse(kv::fs::read_text(fx.ep / "output" / "episode_shots.json").value_or(""));
            if (!shots.ok()) {
                ok = false;
                return;
            }
            f = timed([&] { return floor_film(fx, shots.value["shots"]); }, ok);
            lf = seconds_of(fx.ep / "output" / "floor" / "film.mkv");
        };
        // The floor reads the montager's shot list, so the first iteration starts with the montager.
        if (n % 2 == 0 || !fs::exists(fx.ep / "output" / "episode_shots.json")) {
            run_montage();
            run_floor();
        } else {
            run_floor();
            run_montage();
        }
        if (std::fabs(lm - lf) > 0.1) ok = false;
        montage_s = n == 0 ? m : std::min(montage_s, m);
        floor_s = n == 0 ? f : std::min(floor_s, f);
        ++n;
    }
    state.counters["montage_s"] = montage_s;
    state.counters["floor_s"] = floor_s;
    state.counters["ratio"] = floor_s > 0 ? montage_s / floor_s : 0;
    static std::string why;
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, " (montage %.2f s, floor %.2f s, ratio %.3f)", montage_s, floor_s,
                  floor_s > 0 ? montage_s / floor_s : 0.0);
    if (!ok) {
        why = std::string("a render failed or the two films differ in length") + numbers;
        state.SkipWithError(why.c_str());
    } else if (floor_s > 0 && montage_s / floor_s > 1.15) {
        why = std::string("the montage is over 1.15 times its floor") + numbers;
        state.SkipWithError(why.c_str());
    }
}
BENCHMARK(BM_MontagerRunAgainstFloor)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
