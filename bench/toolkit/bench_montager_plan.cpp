// The cut list of a two-hour film: 7,500 s along a track of 5,000 points over 92 cards and zone stretches,
// 92 card pools of 10 clips and 16 zone pools of 20 (5 to 30 s long, half of them fetched for a sentence),
// 300 clips to borrow, and 1,800 script sentences, every third with three picked clips.

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "toolkit/montager/montager.h"

namespace {

using montager::Pool;
using montager::PoolEntry;

constexpr int CARDS = 92;
constexpr int ZONES = 16;
constexpr int POINTS = 5000;
constexpr int SENTENCES = 1800;
constexpr double FILM = 7500.0;

std::string key_at(double t) {
    return "sentence " + std::to_string(static_cast<int>(t / FILM * SENTENCES));
}

// A card's creature, one made-up word each.
std::string creature(int c) {
    return "beast" + std::string(1, static_cast<char>('a' + c % 26)) + std::string(1, static_cast<char>('a' + c / 26));
}

// What a clip shows: its card's creature, nothing for a zone's clip.
std::string shown(const std::string& clip) {
    const std::size_t at = clip.find("/clips/c");
    if (at == std::string::npos) return "";
    return creature(std::stoi(clip.substr(at + 8)));
}

PoolEntry entry(const std::string& folder, int k, double at) {
    PoolEntry e;
    e.clip = "/ep/clips/" + folder + "/" + (k < 10 ? "0" : "") + std::to_string(k) + ".mp4";
    e.duration = 5.0 + (k * 7) % 26;
    const int tier = k % 4;
    if (tier < 3) e.tier = 2 - tier;
    e.why = e.tier ? "ss" : "";
    e.chunks = {static_cast<long long>(at / 34.0) + 1};
    if (k % 2 == 0) e.sentences = {key_at(at + k)};
    return e;
}

struct Film {
    std::vector<montager::TrackPoint> track;
    std::map<montager::CardIndex, Pool> cpool;
    montager::ZonePools tpool;
    Pool allclips, anyclips;
    montager::Picks picks;
    std::optional<montager::SentenceTiming> timing;
    Film() {
        for (int c = 1; c <= CARDS; ++c) {
            const double at = FILM * (c - 1) / CARDS;
            for (int k = 1; k <= 10; ++k) cpool[c].push_back(entry("c" + std::to_string(c) + "_card", k, at));
        }
        for (int z = 0; z < ZONES; ++z) {
            Pool pool;
            for (int k = 1; k <= 20; ++k)
                pool.push_back(entry("zone" + std::to_string(z), k, FILM * z / ZONES));
            tpool.emplace_back("zone" + std::to_string(z), std::move(pool));
        }
        for (const auto& [_, pool] : cpool) allclips.insert(allclips.end(), pool.begin(), pool.end());
        for (const auto& [_, pool] : tpool) allclips.insert(allclips.end(), pool.begin(), pool.end());
        anyclips.assign(allclips.begin(), allclips.begin() + 300);
        // A card named for most of its slot, the zone between.
        for (int i = 0; i < POINTS; ++i) {
            const double t = FILM * i / POINTS;
            const int card = static_cast<int>(t / FILM * CARDS) + 1;
            const bool zone = (i / 20) % 4 == 3;
            track.push_back({t, zone ? std::nullopt : montager::MaybeCard(card), 0.35});
        }
        std::vector<double> times;
        std::vector<std::string> keys, order;
        for (int s = 0; s < SENTENCES; ++s) {
            const double t = FILM * s / SENTENCES;
            times.push_back(t);
            keys.push_back("sentence " + std::to_string(s));
            order.push_back(keys.back());
            if (s % 3 == 0) {
                const Pool& near = cpool[static_cast<int>(t / FILM * CARDS) + 1];
                picks[keys.back()] = {near[s % 10].clip, near[(s + 3) % 10].clip, near[(s + 7) % 10].clip};
            }
        }
        timing.emplace(times, keys, order, std::map<std::string, std::string>{});
    }
};

// The plan of the film with the options both benchmarks share.
montager::PlanOptions options_of(const Film& film, const montager::SentenceTiming& timing) {
    return {.anyclips = &film.anyclips,
            .cls_of = [](montager::CardIndex) { return std::string("creature"); },
            .chunk_at = [](double t) { return static_cast<long long>(t / 34.0) + 1; },
            .sentence_at = &timing,
            .picks = &film.picks};
}

std::size_t plan_shots(const Film& film, montager::PlanOptions options) {
    return montager::plan_from_cues(
               film.track, FILM, film.cpool, film.tpool, film.allclips,
               [](double t) { return "zone" + std::to_string(static_cast<int>(t / FILM * ZONES)); },
               std::move(options))
        .size();
}

void BM_PlanFromCues(benchmark::State& state) {
    const Film film;
    std::size_t shots = 0;
    for (auto _ : state) shots = plan_shots(film, options_of(film, *film.timing));
    state.counters["shots"] = static_cast<double>(shots);
}
BENCHMARK(BM_PlanFromCues)->Unit(benchmark::kMillisecond);

// The same film with its sentences read for what they are about: each is about its card's creature.
void BM_PlanFromCuesAbout(benchmark::State& state) {
    const Film film;
    std::map<std::string, std::string> text_of;
    std::vector<double> times;
    std::vector<std::string> keys;
    for (int s = 0; s < SENTENCES; ++s) {
        const double t = FILM * s / SENTENCES;
        times.push_back(t);
        keys.push_back("sentence " + std::to_string(s));
        text_of[keys.back()] = "The " + creature(static_cast<int>(t / FILM * CARDS) + 1) + " wades by the bank.";
    }
    const montager::SentenceTiming timing(times, keys, keys, text_of);
    // What each sentence is about, as the reading says.
    montager::Subjects words;
    for (int s = 0; s < SENTENCES; ++s)
        words.about[keys[s]] = {creature(static_cast<int>(FILM * s / SENTENCES / FILM * CARDS) + 1)};
    for (int c = 1; c <= CARDS; ++c) words.all.insert(creature(c));
    montager::PlanOptions options = options_of(film, timing);
    options.subjects = &words;
    options.shown_of = [](const std::string& clip) {
        const std::string w = shown(clip);
        return w.empty() ? std::vector<std::string>{} : std::vector<std::string>{w};
    };
    std::size_t shots = 0;
    for (auto _ : state) shots = plan_shots(film, options);
    state.counters["shots"] = static_cast<double>(shots);
}
BENCHMARK(BM_PlanFromCuesAbout)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
