// A search's worth of stock pages read into page words and matched against the plain entries of a real reject
// list (the planner's list for a Kyoto episode): 1,000 pages, each a slug and about 20 tags, per iteration.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/json.h"
#include "toolkit/stockreel/ban_rules.h"
#include "toolkit/stockreel/state.h"
#include "toolkit/stockreel/vocab_rules.h"

namespace {

constexpr std::size_t PAGES = 1000;
constexpr std::size_t TAGS = 20;

// Place and creature words the list lets pass, with a person or a piece of furniture among the tags of every
// fifth page: most pages pass, after every word was looked at, and some are refused.
std::vector<std::string> page_texts(const stockreel::Rules& rules) {
    std::vector<std::string> pool;
    for (const auto* table : {&stockreel::SETTING_WORDS, &stockreel::CREATURE_KINDS})
        for (std::string_view w : *table)
            if (!stockreel::_plain_hit(rules, stockreel::_slug_words(" " + std::string(w)), rules.plain))
                pool.emplace_back(w);
    std::vector<std::string> pages;
    std::size_t k = 7;
    auto next = [&]() -> const std::string& {
        k = (k * 1103515245 + 12345) % 2147483648u;
        return pool[k % pool.size()];
    };
    for (std::size_t p = 0; p < PAGES; ++p) {
        std::string page = "https://www.pexels.com/video/" + next() + "-" + next() + "-at-" + next() + "-" +
                           std::to_string(1000000 + p) + "/";
        for (std::size_t t = 0; t < TAGS; ++t) page += (t == 0 ? " " : ", ") + next();
        if (p % 5 == 0) page += ", " + std::string(stockreel::HUMAN_FURNITURE.entries()[p % 179]);
        pages.push_back(std::move(page));
    }
    return pages;
}

void BM_PageWords(benchmark::State& st) {
    const auto rules_file =
        kv::json::load(KV_SOURCE_DIR "/tests/kvbase/autoplan/fixtures/footage_rules_kyoto.json");
    stockreel::reset_state();
    for (const auto& entry : rules_file["footage_rules"]["ban_words"])
        stockreel::state().BAN_WORDS.push_back(entry.get<std::string>());
    const auto rules = stockreel::_ban_rules();
    const std::vector<std::string> pages = page_texts(*rules);
    std::size_t hits = 0;
    for (auto _ : st) {
        for (const auto& page : pages) {
            const stockreel::Words words = stockreel::_slug_words(page);
            hits += stockreel::_plain_hit(*rules, words, rules->plain);
        }
    }
    benchmark::DoNotOptimize(hits);
    st.counters["pages_hit"] = static_cast<double>(hits) / static_cast<double>(st.iterations());
    st.counters["plain_entries"] = static_cast<double>(rules->plain.size());
    st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations() * pages.size()));
}
BENCHMARK(BM_PageWords)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
