// The take checks of one chunk, as the verify pass runs them for every take it hears: similarity, the
// gibberish and doubled-phrase checks and the difference list, for a 120-word English chunk against a
// transcript with a doubled phrase and two words swapped.
#include <benchmark/benchmark.h>

#include <string>

#include "common/text.h"
#include "toolkit/common/compare.h"
#include "toolkit/voicetake/checks.h"

namespace {

const std::string& script() {
    static const std::string text =
        "Far below the surface, where the light of the sun gives out, the humpback whale sings a song that "
        "carries for miles through the cold dark water. Every male in the ocean basin sings the same song, "
        "and each season the song changes a little, a phrase added here and a phrase dropped there, until the "
        "whole population has learned the new verse. Scientists who have listened for forty years still "
        "cannot say what the song means, whether it calls a mate, warns a rival or simply passes the long "
        "hours of the migration. What they do know is that a song first heard off the coast of Australia can "
        "reach the islands of the central Pacific within two years.";
    return text;
}

const std::string& heard() {
    static const std::string text = [] {
        std::string t = script();
        // A phrase said twice, and two words swapped for others.
        t = kv::text::replace(t, "a phrase added here", "a phrase added here a phrase added here", 1);
        t = kv::text::replace(t, "rival", "rifle", 1);
        t = kv::text::replace(t, "mate", "maid", 1);
        return t;
    }();
    return text;
}

void BM_TakeChecks_Chunk(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(toolkit::compare::similarity(script(), heard()));
        benchmark::DoNotOptimize(voicetake::gibberish_insert(script(), heard()));
        benchmark::DoNotOptimize(voicetake::dup_phrase(script(), heard()));
        benchmark::DoNotOptimize(voicetake::word_diffs(script(), heard()));
    }
}
BENCHMARK(BM_TakeChecks_Chunk)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
