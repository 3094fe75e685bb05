// A search's worth of stock pages read into page words and matched against the plain entries of a real reject
// list (the planner's list for a Kyoto episode): 1,000 pages, each a slug and about 20 tags, per iteration.
// Then the whole reject-list decision over 1,000 pages, half of them with the judge's guesses, under the
// planner's desert list on a camel card and its Kyoto list on a temple card.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/json.h"
#include "toolkit/stockreel/rules/ban_rules.h"
#include "toolkit/stockreel/rules/banned.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/rules/vocab_rules.h"
#include "stockreel_plan.h"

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
    const auto rules_file = kv::json::load(KV_FIXTURES_DIR "/autoplan/footage_rules_kyoto.json");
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

// Pages of place words, kinds and the card's own subject, with a word of the zoo, the shelves, the bones or
// the machine age on some of them, so the decision runs its whole length on most pages and stops early on a
// few.
std::vector<std::string> decision_pages(std::string_view subject) {
    std::vector<std::string> pool;
    const stockreel::TextList subj = {std::string(subject)};
    for (const auto* table : {&stockreel::SETTING_WORDS, &stockreel::CREATURE_KINDS})
        for (std::string_view w : *table)
            if (!stockreel::_banned(" " + std::string(w), subj)) pool.emplace_back(w);
    for (int i = 0; i < 40; ++i) pool.emplace_back(subject);
    const std::vector<std::string> odd = {"skull",  "clipart",  "painting", "laptop", "fence", "box",
                                          "statue", "festival", "made",     "zoo",    "cage",  "wooden"};
    std::vector<std::string> pages;
    std::size_t k = 11;
    auto next = [&](const std::vector<std::string>& from) -> const std::string& {
        k = (k * 1103515245 + 12345) % 2147483648u;
        return from[k % from.size()];
    };
    for (std::size_t p = 0; p < PAGES; ++p) {
        std::string page = "https://www.pexels.com/video/" + next(pool) + "-" + next(pool) + "-in-" +
                           next(pool) + "-" + std::to_string(2000000 + p) + "/";
        for (std::size_t t = 0; t < TAGS; ++t) page += (t == 0 ? " " : ", ") + next(pool);
        if (p % 7 == 0) page += ", " + next(odd);
        pages.push_back(std::move(page));
    }
    return pages;
}

void BM_Banned(benchmark::State& st, const char* fixture, const char* subject) {
    stockreel_bench::use_footage_rules(fixture);
    const std::vector<std::string> pages = decision_pages(subject);  // reads the list once
    const std::vector<std::string> guesses = {"a zoo enclosure", "fence", "plastic toy", "a made structure",
                                              "a laptop"};
    const stockreel::TextList subj = {subject};
    std::size_t refused = 0;
    for (auto _ : st) {
        for (std::size_t i = 0; i < pages.size(); ++i)
            refused += stockreel::_banned(pages[i], subj, false, stockreel::Pictured::no,
                                          i % 2 ? guesses[i % guesses.size()] : std::string());
    }
    benchmark::DoNotOptimize(refused);
    st.counters["refused"] = static_cast<double>(refused) / static_cast<double>(st.iterations());
    st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations() * pages.size()));
    stockreel::reset_state();
}
BENCHMARK_CAPTURE(BM_Banned, desert, "footage_rules_desert.json", "camel")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Banned, kyoto, "footage_rules_kyoto.json", "temple")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
