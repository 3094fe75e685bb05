// The ladders of a whole plan in one pass: 92 cards of three searches (photos and the last picture on half of
// them) and 20 zones of five searches, for a plan of 20 zone records and a reject list of 600 one-word
// entries and 32 conditional ones, made from the ladder's own tables. A run builds about three ladders a
// folder (coverage, depth and the purge's fullest), so one pass is about a third of a run's ladders.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "toolkit/stockreel/fill/broad.h"
#include "toolkit/stockreel/fill/ladder.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/rules/vocab_rules.h"

namespace {

using Texts = std::vector<std::string>;

const Texts ANIMALS = {"otter",  "heron",    "badger", "beaver", "walrus",   "puffin", "gannet", "kestrel",
                       "marten", "dormouse", "newt",   "lynx",   "bison",    "ibex",   "osprey", "curlew",
                       "plover", "avocet",   "stoat",  "weasel", "hedgehog", "vole",   "toad",   "salmon"};
const Texts ACTS = {"feeding", "hunting", "swimming", "diving", "nesting", "calling", "resting", "grooming"};

struct Folder {
    Texts queries;
    bool photos = false, last_picture = false;
};

std::vector<Folder> make_plan() {
    stockreel::reset_state();
    stockreel::State& s = stockreel::state();
    const auto& setting = stockreel::SETTING_WORDS.entries();
    auto place = [&](std::size_t i) { return std::string(setting[i % 100]); };
    s.THEMES.clear();
    for (std::size_t z = 0; z < 20; ++z) {
        stockreel::Theme t{"zone_" + std::to_string(z), {}};
        for (std::size_t k = 0; k < 5; ++k)
            t.queries.push_back(place(z * 5 + k) + " " + place(z * 7 + k + 3) +
                                (k % 2 ? " " + std::string(stockreel::MODIFIERS.entries()[z + k]) : ""));
        s.THEMES.push_back(std::move(t));
    }
    // 600 one-word entries from the tables the ladder reads (past the first 100 setting words the searches
    // use), then their plurals until there are enough; 32 conditional entries.
    Texts words;
    for (std::size_t i = 100; i < setting.size(); ++i) words.emplace_back(setting[i]);
    for (const auto* table : {&stockreel::ING_THINGS, &stockreel::ROOM_PARTS, &stockreel::KIND_QUALIFIERS})
        for (auto w : *table) words.emplace_back(w);
    for (std::size_t i = 0; words.size() < 600; ++i) words.push_back(words[i] + "s");
    words.resize(600);
    s.BAN_WORDS = words;
    for (std::size_t i = 0; i < 32; ++i)
        s.BAN_WORDS.push_back(place(i) + " unless " + ANIMALS[i % ANIMALS.size()] + " " +
                              std::string(stockreel::ING_THINGS.entries()[i]));
    s.CREATURE_WORDS = ANIMALS;
    s.SCENERY_MUST = {place(3) + " " + place(4)};
    stockreel::derive_habitat(s);

    std::vector<Folder> folders;
    for (std::size_t c = 0; c < 92; ++c) {
        const std::string& animal = ANIMALS[c % ANIMALS.size()];
        folders.push_back(
            {{animal + " " + ACTS[c % ACTS.size()] + " " + place(c), animal + " " + place(c + 1),
              std::string(stockreel::MODIFIERS.entries()[c % 50]) + " " + animal},
             c % 2 == 0,
             c % 2 == 0});
    }
    for (const auto& zone : s.THEMES) folders.push_back({zone.queries});
    return folders;
}

void BM_RungsFor(benchmark::State& st) {
    const std::vector<Folder> folders = make_plan();
    // The run says each refused search once; saying them is not what is measured.
    for (const auto& f : folders) stockreel::rungs_for(f.queries, f.photos, false, f.last_picture);
    for (auto _ : st)
        for (const auto& f : folders)
            benchmark::DoNotOptimize(stockreel::rungs_for(f.queries, f.photos, false, f.last_picture));
}
BENCHMARK(BM_RungsFor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
