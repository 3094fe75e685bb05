// The montager's narration cues of a whole episode: a transcript of 5,000 cues over 7,500 s, the master beside
// the joined narration (the stretch measured), the repair branch left out.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <unistd.h>

#include "common/wav.h"
#include "narration_episode.h"
#include "toolkit/common/language.h"
#include "toolkit/montager/montager.h"

namespace {

namespace fs = std::filesystem;

using bench_narration::stamp;

// Fills the file with seconds * 100 zero samples, so 7450 s takes only 745,000 of them: the length
// counts here, not the sound.
void write_wav(const fs::path& p, double seconds) {
    kv::wav::Audio a;
    a.rate = 100;
    a.channels = 1;
    a.samples.assign(static_cast<std::size_t>(seconds * a.rate), 0);
    kv::wav::write(p, a);
}

struct Folder {
    fs::path root;
    Folder() {
        // mkdtemp overwrites the X's in place, so the template has to be a writable array.
        char tmpl[] = "/tmp/kv-bench-montager-XXXXXX";
        root = ::mkdtemp(tmpl);
        fs::create_directories(root / "output");
        std::ofstream(root / "visual_map.json") << R"({"episode": 1, "CREATURES": []})";
        // The fixed seed gives the same word counts on every run, which keeps the timings
        // comparable.
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> words(3, 9);
        std::string srt;
        for (int k = 0; k < 5000; ++k) {
            // Each cue leaves a 0.1 s gap before the next; the last, k = 4999, runs from 7498.5 to
            // 7499.9 s, just inside the 7500 s master.
            const double a = k * 1.5, b = a + 1.4;
            srt += std::to_string(k + 1) + "\n" + stamp(a) + " --> " + stamp(b) + "\n";
            const int n = words(rng);
            for (int w = 0; w < n; ++w) srt += (w ? " " : "") + std::string(w % 3 ? "river" : "it's");
            srt += ".\n\n";
        }
        // The temporary stream closes at the end of this statement, so the whole transcript is on
        // disk before start_up.
        std::ofstream(root / "output/episode_final.srt") << srt;
        write_wav(root / "output/episode_final.wav", 7450.0);
        write_wav(root / "output/episode_final_master.wav", 7500.0);
        ::setenv("KV_TOOLKIT_WITHOUT", "submend", 1);
        toolkit::_reread_without();
        montager::start_up(root);
    }
    ~Folder() {
        montager::_reset();
        // With an error code, a failed removal doesn't throw out of the destructor.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

void BM_WholeEpisodeCues(benchmark::State& state) {
    // Made outside the loop, so writing the files isn't timed.
    Folder folder;
    for (auto _ : state) {
        auto cues = montager::all_cues({}, 1.0);
        benchmark::DoNotOptimize(cues.data());
    }
}
BENCHMARK(BM_WholeEpisodeCues)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
