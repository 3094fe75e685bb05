// The summary of one large episode as the board and the open episode read it: a 220-chunk episode with
// every stage's files on disk and the footage stage running beside the voice, so the live panel is read.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "bench_episode.h"
#include "common/clock.h"
#include "common/json.h"
#include "kvbase/config.h"
#include "kvbase/state.h"
#include "ui/core.h"

namespace {

namespace fsys = std::filesystem;
using Json = kv::json::Json;

// Builds a complete episode on disk in a temporary workspace, then times how long the episode
// summary takes to read it. The fixture writes the settings, plan, voice, clips, reports and log,
// and marks the clips stage as running last. The benchmark opens a world on those settings and
// checks once that the live panel is filled before the timed loop starts. The program folder is a
// process-wide setting, so the fixture points it at its own copy and clears it again at the end.
constexpr int CHUNKS = 220;
constexpr int SUBJECTS = 92;

using kv_bench::write_file;

// Members are initialised in the order they are declared, and each path is built from an earlier
// one, so root has to stay first and ws ahead of ep.
struct Library {
    fsys::path root = fsys::temp_directory_path() / ("kv-bench-ui-" + std::to_string(::getpid()));
    fsys::path ws = root / "ws";
    fsys::path ep = ws / "Episode1";
    fsys::path settings = root / "episode.config.json";

    Library() {
        fsys::create_directories(root / "product" / "genres");
        // copy_file throws on anything but a regular file, so this loop relies on the genres
        // folder having no subfolders.
        for (const auto& e : fsys::directory_iterator(fsys::path(KV_SOURCE_DIR) / "genres"))
            fsys::copy_file(e.path(), root / "product" / "genres" / e.path().filename(),
                            fsys::copy_options::overwrite_existing);
        kvbase::config::set_program_dir_for_tests((root / "product").string());
        write_file(settings, Json{{"workspace", ws.string()}}.dump());
        write_file(ep / "brief.json", R"({"topic": "The Glacier at Night"})");
        kv_bench::write_planned(ep, CHUNKS);
        char name[16];
        for (int i = 1; i <= CHUNKS; ++i) {
            // Two digits are a minimum width: chunk 7 gives 07.wav and chunk 220 gives 220.wav.
            std::snprintf(name, sizeof name, "%02d.wav", i);
            write_file(ep / "output" / name, std::string(20000, 'x'));
        }
        write_file(ep / "output" / "verify_report.txt",
                   "Chunks: 220   Passed: 218   Needs review: 2   Accepted on their best take: 0\n");
        Json spec = Json::array();
        Json files = Json::object();
        for (int c = 1; c <= CHUNKS; ++c) {
            // Folders repeat after 92 chunks, so chunks 1, 93 and 185 all point at c01.
            std::snprintf(name, sizeof name, "c%02d", (c - 1) % SUBJECTS + 1);
            spec.push_back(Json{{"chunk", c}, {"dir", name}});
        }
        for (int s = 1; s <= SUBJECTS; ++s) {
            std::snprintf(name, sizeof name, "c%02d", s);
            for (int k = 1; k <= 3; ++k) {
                // The path is relative to clips/ and serves both as the file's place on disk and
                // as its key in the sources record, so the two agree.
                const std::string clip = std::string(name) + "/0" + std::to_string(k) + ".mp4";
                write_file(ep / "clips" / clip, "clip");
                files[clip] = Json::array({"p", 1, "sha", 0, 0, 0, 0, "video", "q", 1, "why"});
            }
        }
        write_file(ep / "spec.json", spec.dump());
        write_file(ep / "clips" / "_used_sources.json", Json{{"version", 2}, {"files", files}}.dump());
        // The clip count matches the files written above, 92 folders of 3. The time stamp lies a
        // day ahead, so it stays in the future however long the benchmark runs.
        write_file(ep / "clips" / "_progress.json", Json{{"pass", "depth pass"},
                                                         {"folder_index", 40},
                                                         {"folders", SUBJECTS},
                                                         {"clips", 276},
                                                         {"target", 300},
                                                         {"at", kv::clock::now_seconds() + 86400}}
                                                        .dump());
        std::string log = "# clips\n# downloader\n# here\n\n";
        for (int i = 0; i < 400; ++i)
            log += "  folder c" + std::to_string(i % SUBJECTS) + ": 3 clips fetched\n";
        write_file(ep / ".korvane" / "logs" / "clips-20261227-100000.log", log);
        for (const char* f : {"episode_video.mkv", "episode_final_master.wav", "qa_verdict.txt"})
            write_file(ep / "output" / f, "x");
        write_file(
            ep / "output" / "footage_report.txt",
            "Shots: 852   Fit: 800   Needs review: 0   footage fit: 91%   (subject shown 96%  place 2%  weak "
            "2%  not measured 0%  of 9,871 s; fit 3  judge 8  question 8  tiles 4  gate review)\n");
        write_file(ep / "chapters_timestamps.txt", "0:00  Opening\n");
        kvbase::state::load(ep.string(), 1).mark("clips", kvbase::state::RUNNING);
    }
    ~Library() {
        // Cleared before the folder it names is deleted, so the setting does not outlive the
        // directory.
        kvbase::config::set_program_dir_for_tests("");
        std::error_code ec;
        fsys::remove_all(root, ec);
    }
};

void BM_EpisodeSummary(benchmark::State& state) {
    // Built anew on each call of this function, outside the timed loop. The path depends only on
    // the process id, so a later call reuses the name that the destructor has just freed.
    Library lib;
    const ui::core::World world(lib.settings.string());
    // A summary without the panel would skip part of the work and give a flattering time, so the
    // run is reported as an error instead. This untimed call also takes any first-read cost.
    if (ui::core::episode_summary(world, 1, "voice")["footage"].is_null()) {
        state.SkipWithError("the live panel was not read");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(ui::core::episode_summary(world, 1, "voice"));
}
BENCHMARK(BM_EpisodeSummary)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
