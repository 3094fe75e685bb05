// The footage-fit grader's hot paths. BM_ShotReport: the header and the first line of a 2.7-hour film of
// 852 shots over 92 cards, each card with its ladder entry, as the montager makes them after planning.
// BM_Rescore: the whole re-score of that film in an episode folder whose pool holds 1,000 small clips, each
// matching its registry row in size and time.

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "common/fs.h"
#include "common/hash.h"
#include "toolkit/matchgrade/matchgrade.h"

namespace {

using matchgrade::Json;

constexpr int SHOTS = 852;
constexpr int CARDS = 92;
constexpr int POOL = 1000;
// 1,000 clips over 92 folders: ten or eleven to a folder, the film using the first ten of each.
constexpr int CLIPS_PER_CARD = 10;
constexpr const char* CLASSES[] = {"creature", "built", "scene"};
constexpr const char* WHYS[] = {"rf:banned", "ps", "ss"};

// Shots run in card order, nine or ten to a card, with every grade, stand-ins and an unmeasured clip in the
// mix.
Json film() {
    Json shots = Json::array();
    double start = 0.0;
    for (int i = 0; i < SHOTS; ++i) {
        const int card = i * CARDS / SHOTS;
        const double length = 8.0 + (i % 7) * 1.5;
        Json row = Json::object();
        row["start"] = start;
        row["length"] = length;
        row["clip"] = "c" + std::to_string(card) + "_card/" + std::to_string(i % CLIPS_PER_CARD) + ".mp4";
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
        cards["c" + std::to_string(c) + "_card"] = Json::object(
            {{"strong", c % 5}, {"floor", 3}, {"ended", c % 4 == 0}, {"rungs", "a p w"}, {"target", 6}});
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

kv::fs::AtomicWriteOptions with_parents() {
    kv::fs::AtomicWriteOptions o;
    o.make_parents = true;
    return o;
}

kv::json::DumpOptions indent_one() {
    kv::json::DumpOptions o;
    o.indent = 1;
    return o;
}

// An episode folder with the pool on disk, its registry, captions, rules marker and the film's shot list.
class Episode {
  public:
    Episode() : ep(kv::fs::make_scratch_folder("kv-bench-rescore-")) {
        Json files = Json::object();
        for (int i = 0; i < POOL; ++i) {
            const int card = i % CARDS;
            const std::string rel =
                "c" + std::to_string(card) + "_card/" + std::to_string(i / CARDS) + ".mp4";
            const std::filesystem::path file = ep / "clips" / rel;
            const std::string bytes = "clip " + rel;
            kv::fs::atomic_write(file, bytes, with_parents());
            struct stat st {};
            ::stat(file.c_str(), &st);
            const double when =
                static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) * 1e-9;
            files[rel] =
                Json::array({static_cast<long long>(bytes.size()), when, kv::hash::sha1_hex(bytes), "pexels",
                             "", "", "", "", "a", i % 3, WHYS[i % 3], "yes", "search", "search"});
        }
        kv::fs::atomic_write(ep / "clips" / "_used_sources.json",
                             kv::json::dumps(Json::object({{"version", 2}, {"files", files}}), indent_one()));
        kv::fs::atomic_write(ep / "clips" / "_rules_applied.json", R"({"judge": 8, "fit": 3})");
        kv::fs::atomic_write(ep / "clips" / "_captions.json",
                             R"({"version": 2, "judge": 8, "tiles": 1, "captions": {}})");
        Json header = Json::object({{"fit_version", 3}, {"ladder", ladder()}});
        const Json doc = Json::object({{"version", 2}, {"matchgrade", header}, {"shots", film()}});
        kv::fs::atomic_write(ep / "output" / "episode_shots.json", kv::json::dumps(doc, indent_one()),
                             with_parents());
    }
    ~Episode() {
        std::error_code ec;
        std::filesystem::remove_all(ep, ec);
    }
    const std::filesystem::path ep;
};

void BM_Rescore(benchmark::State& state) {
    const Episode e;
    for (auto _ : state) {
        const int code = matchgrade::rescore(e.ep, [](const std::string&) {});
        if (code != 0) state.SkipWithError("the re-score did not pass");
    }
}
BENCHMARK(BM_Rescore)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
