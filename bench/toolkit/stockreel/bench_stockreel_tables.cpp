// The words of one stock page (its title and tags, 60 words) looked up in every word table of the
// downloader's rules, as the rules ask a page's words of their tables.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "toolkit/stockreel/rules/vocab_rules.h"
#include "toolkit/stockreel/rules/words.h"

namespace {

// Its title, then its tags.
const char* const PAGE =
    "Herd of elephants crossing a river at sunset - elephants, river, sunset, "
    "africa, savanna, wildlife, herd, water, dusk, golden hour, safari, nature, animals, calf, trees, "
    "acacia, "
    "dust, wading, crossing, mammal, grassland, landscape, sky, clouds, reflection, evening, national "
    "reserve, "
    "kenya, mara, migration, wild, drone, aerial, footage, slow motion, cinematic, travel, tourism, jeep, "
    "people, camera, boat, tent, lodge, bird, heron, crocodile, hippo, mud, bank";

void BM_RuleTableLookup(benchmark::State& st) {
    std::vector<const stockreel::WordTable*> tables;
    for (std::string_view name : stockreel::table_names()) tables.push_back(&stockreel::table_by_name(name));
    std::vector<std::string> words = stockreel::token_run(PAGE);
    words.resize(60);
    std::size_t found = 0;
    for (auto _ : st)
        for (const auto* table : tables)
            for (const auto& w : words) found += table->contains(w);
    benchmark::DoNotOptimize(found);
    st.counters["lookups"] = static_cast<double>(tables.size() * words.size());
    st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations()));
}
BENCHMARK(BM_RuleTableLookup)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
