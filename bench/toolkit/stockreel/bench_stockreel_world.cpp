// The homonym and surface rules over a search's worth of stock pages: 1,000 page texts, each a slug and about
// 20 tags, read into page words and asked which homonyms they tell are creatures and, in the world under,
// whether they show the surface above. Per iteration, 1,000 pages.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/stockreel/core/settings.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/rules/vocab_rules.h"
#include "toolkit/stockreel/rules/world_rules.h"

namespace {

constexpr std::size_t PAGES = 1000;
constexpr std::size_t TAGS = 20;

// Place words mixed with creature tells and homonyms, surface words and the world under's look, so every
// branch of both rules is taken across the pages.
std::vector<std::string> page_texts() {
    std::vector<std::string> pool;
    for (const auto* table : {&stockreel::SETTING_WORDS, &stockreel::CREATURE_TELLS,
                              &stockreel::CREATURE_HOMONYMS, &stockreel::UNDER_ABOVE})
        for (std::string_view w : *table) pool.emplace_back(w);
    for (std::string_view w : stockreel::world_look("under")) pool.emplace_back(w);
    std::vector<std::string> pages;
    std::size_t k = 11;
    auto next = [&]() -> const std::string& {
        k = (k * 1103515245 + 12345) % 2147483648u;
        return pool[k % pool.size()];
    };
    for (std::size_t p = 0; p < PAGES; ++p) {
        std::string page = "https://www.pexels.com/video/" + next() + "-" + next() + "-" + next() + "-" +
                           std::to_string(2000000 + p) + "/";
        for (std::size_t t = 0; t < TAGS; ++t) page += (t == 0 ? " " : ", ") + next();
        pages.push_back(std::move(page));
    }
    return pages;
}

void BM_WorldRules(benchmark::State& st) {
    stockreel::reset_state();
    stockreel::state().WORLD = "under";
    const std::vector<std::string> pages = page_texts();
    std::size_t told = 0;
    std::size_t above = 0;
    for (auto _ : st) {
        // Each page is read into its words once, and both rules are asked of those words.
        for (const auto& page : pages) {
            const stockreel::Words words = stockreel::_slug_words(page);
            told += stockreel::_told_homonyms(words).size();
            above += stockreel::_world_above(words);
        }
    }
    benchmark::DoNotOptimize(told);
    benchmark::DoNotOptimize(above);
    st.counters["told"] = static_cast<double>(told) / static_cast<double>(st.iterations());
    st.counters["above"] = static_cast<double>(above) / static_cast<double>(st.iterations());
    stockreel::reset_state();
}
BENCHMARK(BM_WorldRules)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
