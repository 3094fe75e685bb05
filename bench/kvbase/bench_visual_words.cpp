// The vocabulary's word questions over the planner's benchmark script.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "kvbase/visual_words.h"
#include "era_bans_shape.h"
#include "planner_script.h"

namespace vw = kvbase::visual_words;

namespace {

// Every raw word of the benchmark script, in order.
const std::vector<std::string>& script_words() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> out;
        for (const auto& body : kvbench::planner_script())
            for (const auto& m : vw::vocabulary().WORD.finditer(body)) out.push_back(m.group());
        return out;
    }();
    return words;
}

// The class and the generic test of every word of the script, as the planner asks them.
void BM_ClassifyScriptWords(benchmark::State& state) {
    const auto& words = script_words();
    std::size_t white_space_words = 0;
    for (const auto& body : kvbench::planner_script()) white_space_words += kv::text::split(body).size();
    if (kvbench::planner_script().size() != kvbench::PLANNER_SCRIPT_CHUNKS ||
        white_space_words != static_cast<std::size_t>(kvbench::PLANNER_SCRIPT_WORDS)) {
        state.SkipWithError("the benchmark script is not its fixed size");
        return;
    }
    for (auto _ : state) {
        std::size_t classed = 0, generic = 0;
        for (const auto& w : words) {
            classed += vw::visual_class(w).empty() ? 0 : 1;
            generic += vw::generic_for(w) ? 1 : 0;
        }
        benchmark::DoNotOptimize(classed);
        benchmark::DoNotOptimize(generic);
    }
    state.counters["words"] = static_cast<double>(words.size());
}
BENCHMARK(BM_ClassifyScriptWords)->Unit(benchmark::kMillisecond);

// The word tests the planner asks of every raw token of a whole script, and the script's proper nouns.
void BM_WordTests_FullScript(benchmark::State& state) {
    std::vector<std::string> tokens;
    std::string text;
    for (const auto& body : kvbench::planner_script()) {
        for (auto& t : vw::_raw_tokens(body)) tokens.push_back(std::move(t));
        text += (text.empty() ? "" : " ") + body;
    }
    for (auto _ : state) {
        std::size_t hits = 0;
        for (const auto& t : tokens) {
            hits += vw::stem(t).size();
            hits += vw::visual_class(t).size();
            hits += vw::is_extinct(t) + vw::is_human_word(t) + vw::is_person_word(t) + vw::is_furniture(t);
            hits += vw::family_of(t).size();
            hits += vw::_forms_of(t).size();
        }
        auto nouns = vw::proper_nouns(text);
        benchmark::DoNotOptimize(hits);
        benchmark::DoNotOptimize(nouns);
    }
    state.counters["tokens"] = static_cast<double>(tokens.size());
}
BENCHMARK(BM_WordTests_FullScript)->Unit(benchmark::kMillisecond);

// Every era reader and nature reader of the reject list once over the whole script, as the builder calls them.
void BM_EraAndBans_FullScript(benchmark::State& state) {
    const kvbench::EraBansInput in = kvbench::era_bans_input(kvbench::planner_script(), "Venice at night");
    for (auto _ : state) {
        auto answers = kvbench::era_bans_answers(in);
        benchmark::DoNotOptimize(answers);
    }
    state.counters["words"] = static_cast<double>(in.words.size());
}
BENCHMARK(BM_EraAndBans_FullScript)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
