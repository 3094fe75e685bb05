// The footage-fit grader's hot paths. BM_ShotReport: the header and the first line of a 2.7-hour film of
// 852 shots over 92 cards, each card with its ladder entry, as the montager makes them after planning.

#include <benchmark/benchmark.h>

#include <string>

#include "toolkit/matchgrade/matchgrade.h"

namespace {

using matchgrade::Json;

constexpr int SHOTS = 852;
constexpr int CARDS = 92;
constexpr const char* CLASSES[] = {"creature", "built", "scene"};
constexpr const char* WHYS[] = {"rf:banned", "ps", "ss"};

// Shots run in card order, nine or ten to a card, with every grade, stand-ins and an unmeasured clip in the mix.
Json film() {
    Json shots = Json::array();
    double start = 0.0;
    for (int i = 0; i < SHOTS; ++i) {
        const int card = i * CARDS / SHOTS;
        const double length = 8.0 + (i % 7) * 1.5;
        Json row = Json::object();
        row["start"] = start;
        row["length"] = length;
        row["clip"] = "c" + std::to_string(card) + "_card/" + std::to_string(i % 12) + ".mp4";
        row["card"] = "c" + std::to_string(card) + "_card";
        row["subject"] = "subject " + std::to_string(card);
        row["cls"] = CLASSES[card % 3];
        const int tier = (i % 11 == 0) ? 0 : (i % 3 == 0 ? 1 : 2);
        row["fit"] = (i % 37 == 0) ? Json(nullptr) : Json(tier);
        row["fit_why"] = WHYS[tier];
        row["fit_class"] = "subject";
        row["stand_in"] = (i % 17 == 0) ? Json("zone") : Json(nullptr);
        row["said_names_card"] = true;
        row["belongs"] = "yes";
        row["passage"] = nullptr;
        row["said"] = "the words said while the shot is on screen, joined by single blanks";
        row["judge"] = "a heron stands in shallow water";
        shots.push_back(std::move(row));
        start += length;
    }
    return shots;
}

Json ladder() {
    Json cards = Json::object();
    for (int c = 0; c < CARDS; ++c)
        cards["c" + std::to_string(c) + "_card"] =
            Json::object({{"strong", c % 5}, {"floor", 3}, {"ended", c % 4 == 0}, {"rungs", "a p w"}, {"target", 6}});
    return cards;
}

void BM_ShotReport(benchmark::State& state) {
    const Json shots = film();
    const Json cards = ladder();
    const Json versions = Json::parse(R"({"judge": 8, "fit": 3, "question": 8, "tiles": 1})");
    for (auto _ : state) {
        Json h = matchgrade::shot_report(shots, cards, std::nullopt, std::nullopt, versions);
        std::string line = matchgrade::first_line(h);
        benchmark::DoNotOptimize(h);
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(BM_ShotReport)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
