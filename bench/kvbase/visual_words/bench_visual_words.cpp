// The vocabulary's word questions over the planner's benchmark script.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "kvbase/visual_words.h"
#include "planner/era_bans_shape.h"
#include "planner/planner_script.h"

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

// Every world reader over the whole script in the montage builder's calling shape.
void BM_WorldReaders_FullScript(benchmark::State& state) {
    const auto& bodies = kvbench::planner_script();
    const std::string text = kv::text::join(" ", bodies);
    std::vector<std::string> counted, content, creatures;
    vw::Counts said;
    for (const auto& body : bodies)
        for (auto& t : vw::_raw_tokens(body)) {
            said.add(vw::stem(t));
            if (t.size() >= 4) content.push_back(t);
            if (vw::visual_class(t) == "creature") creatures.push_back(t);
            counted.push_back(std::move(t));
        }
    // The cards' subject words: two or three words each, 92 cards.
    std::vector<std::vector<std::string>> cards;
    for (std::size_t i = 0; i < 92; ++i)
        cards.push_back({counted[(i * 211) % counted.size()], counted[(i * 211 + 1) % counted.size()],
                         counted[(i * 211 + 2) % counted.size()]});
    for (auto _ : state) {
        std::size_t n = 0;
        n += vw::human_topic(bodies, 2) + vw::human_topic(bodies, 2);
        n += vw::place_anchor(text, 2, "The Abbey at Night").ranked.size();
        n += vw::place_anchor(text, 2, "The Abbey at Night", {"abbey"}).ranked.size();
        n += vw::deep_earth_topic(bodies, 2) + vw::deep_sea_topic(bodies, 2) + vw::space_topic(content);
        n += vw::moon_is_earths(bodies, said, 2) + vw::title_hour("The Abbey at Night").size();
        n += vw::title_past("The Abbey at Night") + vw::topic_phenomenon("The Abbey at Night").size();
        n += vw::pixabay_categories(counted, creatures).size();
        for (const auto& card : cards) n += vw::card_categories(card).size();
        for (const auto& ban : vw::vocabulary().SPACE_BANS)
            if (vw::vocabulary().SPACE_BANS_SAID.contains(ban))
                n += static_cast<std::size_t>(vw::said_as_thing(bodies, ban));
        n += vw::unsaid_human(bodies).size();
        benchmark::DoNotOptimize(n);
    }
    state.counters["words"] = static_cast<double>(counted.size());
}
BENCHMARK(BM_WorldReaders_FullScript)->Unit(benchmark::kMillisecond);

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
