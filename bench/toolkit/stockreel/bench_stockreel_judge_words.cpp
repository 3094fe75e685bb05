// One caption entry read into every text the rules judge it by: its caption text, its guesses, the machines
// of its list, its refusing text and the made-thing denial, under the first 200 entries of the planner's
// Kyoto reject list, with the place's words and creatures of that plan. The purge and the batch judging read
// about 25,000 entries a run.

#include <benchmark/benchmark.h>

#include <string>

#include "common/json.h"
#include "toolkit/stockreel/rules/judge_words.h"
#include "toolkit/stockreel/rules/made_rules.h"
#include "toolkit/stockreel/core/state.h"

namespace {

constexpr std::size_t BAN_ENTRIES = 200;

// Forty words with a denial, a hint, a guess and two two-word spellings; twelve things.
constexpr const char* DESC =
    "A quiet street at dusk with street lights and a wooden temple gate, possibly a shrine or a garden. "
    "There are no people or cars visible, and the image hints at a festival. A lamp post stands by the "
    "wall.";
constexpr const char* THINGS =
    "Street lights, a temple gate, trees, a lamp post, cars, a bus, lanterns, a wall, bicycles, a sign, "
    "power lines, a taxi";

void BM_CaptionReading(benchmark::State& st) {
    const auto rules = kv::json::load(KV_FIXTURES_DIR "/autoplan/footage_rules_kyoto.json");
    const auto& fr = rules["footage_rules"];
    stockreel::reset_state();
    auto& s = stockreel::state();
    for (const auto& entry : fr["ban_words"]) {
        if (s.BAN_WORDS.size() == BAN_ENTRIES) break;
        s.BAN_WORDS.push_back(entry.get<std::string>());
    }
    for (const auto& w : fr["scenery_must"]) s.HABITAT_VOCAB.push_back(w.get<std::string>());
    for (const auto& w : fr["creature_words"]) s.CREATURE_WORDS.push_back(w.get<std::string>());
    const kv::json::Json cap{{"desc", DESC}, {"things", THINGS}};
    std::size_t chars = 0;
    for (auto _ : st) {
        chars += stockreel::_caption_text(cap).size();
        chars += stockreel::_caption_guesses(cap).size();
        chars += stockreel::_caption_things(cap).size();
        chars += stockreel::_caption_refusals(cap).size();
        chars += stockreel::_denies_made(cap);
    }
    benchmark::DoNotOptimize(chars);
    st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations()));
    stockreel::reset_state();
}
BENCHMARK(BM_CaptionReading)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
