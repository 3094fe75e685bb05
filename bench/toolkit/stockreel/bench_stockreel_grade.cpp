// The footage-fit grade of a pool of 1,000 clips (page, sentence, guesses) on a camel card of a subject
// folder, under the planner's desert reject list: the purge grades every kept clip of a pool this size.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "toolkit/stockreel/grades/fit.h"
#include "toolkit/stockreel/core/state.h"
#include "stockreel_plan.h"

namespace {

constexpr std::size_t CLIPS = 1000;

struct Clip {
    std::string page, sentence, guesses;
};

// Makes the clip texts and the card before the loop, so only the grading is timed. The rules are
// put in place first, because the card and the first grade are made under them.
void BM_FitTier(benchmark::State& st) {
    stockreel_bench::use_footage_rules("footage_rules_desert.json");
    const std::vector<std::string> scene = {"camel",  "camels",  "dunes",   "sand",   "desert",
                                            "sahara", "walking", "resting", "sunset", "caravan",
                                            "oasis",  "palm",    "wind",    "shadow"};
    const std::vector<std::string> odd = {"fence",    "zoo", "rope",          "saddle",
                                          "tourists", "car", "made structure"};
    std::vector<Clip> clips;
    std::size_t k = 3;
    auto next = [&](const std::vector<std::string>& from) -> const std::string& {
        // A fixed start value gives the same sequence on each call, so timings compare like with
        // like. From k = 3 the first step gives 1163074432, and modulo the 14 scene words that is
        // index 2, "dunes". k stays below 2^31, so the product fits a 64-bit size_t.
        k = (k * 1103515245 + 12345) % 2147483648u;
        return from[k % from.size()];
    };
    for (std::size_t i = 0; i < CLIPS; ++i) {
        Clip c;
        c.page = "https://www.pexels.com/video/" + next(scene) + "-" + next(scene) + "-" + next(scene) + "-" +
                 std::to_string(3000000 + i) + "/";
        // Fifteen tags follow the address, the first after a space and the rest after commas.
        for (int t = 0; t < 15; ++t) c.page += (t == 0 ? " " : ", ") + next(scene);
        c.sentence =
            "a " + next(scene) + " " + next(scene) + " in the " + next(scene) + " near " + next(scene);
        // Multiples of 6 are also multiples of 3: 167 clips get an odd word in the sentence and a
        // guess, another 167 only a guess, and 666 neither. The two odd words are drawn separately
        // and may differ.
        if (i % 6 == 0) c.sentence += " with a " + next(odd);
        if (i % 3 == 0) c.guesses = next(odd);
        clips.push_back(std::move(c));
    }
    const stockreel::FitCard card = stockreel::fit_card({"camel", "dunes"}, {"camel", "dunes"});
    stockreel::fit_tier(clips[0].page, clips[0].sentence, "", "", card, "a");  // reads the list once
    std::size_t strong = 0;
    for (auto _ : st) {
        for (const auto& c : clips) {
            const stockreel::FitGrade g = stockreel::fit_tier(c.page, c.sentence, c.guesses, "", card, "a");
            // Adds 1 for a grade of tier 2 and 0 otherwise, summed over all iterations.
            strong += g.tier == 2;
        }
    }
    benchmark::DoNotOptimize(strong);
    // Dividing by the iterations turns the sum back into the count for one pass over the 1,000
    // clips, which should stay the same however long the benchmark runs.
    st.counters["strong"] = static_cast<double>(strong) / static_cast<double>(st.iterations());
    // Counts clips, not passes, so the reported rate is clips per second.
    st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations() * clips.size()));
    stockreel::reset_state();
}
BENCHMARK(BM_FitTier)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
