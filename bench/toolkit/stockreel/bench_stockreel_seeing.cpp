// The script's sentences in the order they are spoken, read afresh from the planner's 220-chunk benchmark
// script as script.txt: what the pool picks and the search again read about four times a run. And the nearest
// clips of every sentence, which each pool pick works out once, up to three times a run.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "planner/planner_script.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/seeing.h"

namespace {

namespace fs = std::filesystem;

void BM_ScriptSentencesInOrder(benchmark::State& st) {
    std::string templ = (fs::temp_directory_path() / "kv-bench-seeing-XXXXXX").string();
    const fs::path dir = ::mkdtemp(templ.data());
    std::ofstream(dir / "script.txt", std::ios::binary) << kvbench::planner_script_text();
    stockreel::state().EP_DIR = dir;
    std::size_t n = 0;
    for (auto _ : st) {
        const auto sentences = stockreel::_script_sentences_in_order();
        n = sentences.size();
        benchmark::DoNotOptimize(sentences.data());
    }
    st.counters["sentences"] = static_cast<double>(n);
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_ScriptSentencesInOrder)->Unit(benchmark::kMillisecond);

// 1,800 sentences, eight to a chunk; 1,000 clips spread over the script: most fetched for one or two sentences,
// some for a passage or two, a few for nothing.
void BM_NearestClips(benchmark::State& st) {
    std::vector<stockreel::SentenceInChunk> sents;
    for (int i = 0; i < 1800; ++i) sents.push_back({"s" + std::to_string(i), "S.", i / 8 + 1});
    std::vector<stockreel::PoolClip> clips;
    for (int k = 0; k < 1000; ++k) {
        stockreel::PoolClip c;
        char rel[32];
        std::snprintf(rel, sizeof rel, "c%03d_card/%02d.mp4", k / 5, k % 5 + 1);
        c.rel = rel;
        if (k % 10 < 7) {
            c.own.push_back(k * 9 / 5);
            if (k % 3 == 0) c.own.push_back(k * 9 / 5 + 4);
        } else if (k % 10 < 9) {
            c.chunks = {k * 9 / 40 + 1, k * 9 / 40 + 3};
        }
        clips.push_back(std::move(c));
    }
    std::size_t shown = 0;
    for (auto _ : st) {
        const auto near = stockreel::nearest_clips(clips, sents);
        shown = near.back().size();
        benchmark::DoNotOptimize(near.data());
    }
    st.counters["shown"] = static_cast<double>(shown);
}
BENCHMARK(BM_NearestClips)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
