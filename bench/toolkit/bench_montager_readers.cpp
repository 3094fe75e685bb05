// The montager's sentence timing of a whole episode: the cues of a 220-chunk narration aligned with its
// script, every word taking part.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "narration_episode.h"
#include "toolkit/montager/montager.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
    fs::path root;
    std::vector<montager::Cue> cues;
    Folder() {
        char tmpl[] = "/tmp/kv-bench-montager-readers-XXXXXX";
        root = ::mkdtemp(tmpl);
        const bench_narration::Episode e = bench_narration::make_episode();
        std::string script;
        std::size_t at = 0;
        // Cuts the script at its blank lines and numbers the pieces from 1. When no separator is
        // left, find gives npos, min turns it into the script's size, and the step of 2 then ends
        // the loop. For "A.\n\nB.", of size 6, the pieces are 0 to 2 and 4 to 6, and at = 8 stops
        // it.
        for (int chunk = 1; at <= e.script.size(); ++chunk) {
            const std::size_t end = std::min(e.script.find("\n\n", at), e.script.size());
            script += "CHUNK " + std::to_string(chunk) + "\n" + e.script.substr(at, end - at) + "\n";
            at = end + 2;
        }
        std::ofstream(root / "script.txt") << script;
        std::ofstream(root / "visual_map.json") << R"({"episode": 1, "CREATURES": []})";
        std::ofstream(root / "whole.srt") << e.srt;
        montager::start_up(root);
        // Parsed once here, so the timed loop covers the alignment without the reading of the
        // cues.
        cues = montager::_parse_srt(root / "whole.srt");
    }
    ~Folder() {
        // The montager's state is reset before the folder it was started on disappears.
        montager::_reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

void BM_SentenceTiming(benchmark::State& state) {
    Folder folder;
    std::size_t sentences = 0;
    for (auto _ : state) {
        // The result may be empty, so it is tested before its order is read.
        const auto timing = montager::_sentence_at_of(folder.cues);
        if (!timing) state.SkipWithError("no timing");
        else sentences = timing->order.size();
    }
    state.counters["cues"] = static_cast<double>(folder.cues.size());
    // Holds the count of the last pass that gave a timing, or 0 if none did.
    state.counters["sentences"] = static_cast<double>(sentences);
}
BENCHMARK(BM_SentenceTiming)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
