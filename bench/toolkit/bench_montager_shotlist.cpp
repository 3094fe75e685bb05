// The shot list of a two-hour film: 1,000 shots over 7,500 s against 5,000 cues and 92 cards, a registry and
// a captions ledger of 1,000 clips and a ladder report of 108 folders; the rows, the header and the atomic
// write of the file, as the montager does it before the verdict.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/json.h"
#include "toolkit/montager/montager.h"

namespace {

namespace fs = std::filesystem;
using kv::json::Json;

// Times montager::write_shot_list on a made-up episode. Film writes the episode's JSON files into
// a scratch directory, hands that directory to montager::start_up, then builds the shots, cues and
// named cards in memory for the benchmark to pass to each write. Folder names, clip paths and
// digests are all computed from a number, so the files and the shots agree without a shared table.
// Film's constructor and destructor run outside the timed loop.
constexpr int CARDS = 92;
constexpr int ZONES = 16;
constexpr int CLIPS = 1000;
constexpr int SHOTS = 1000;
constexpr int CUES = 5000;
constexpr double FILM = 7500.0;

std::string folder(int i) {
    return i < CARDS ? "c" + std::to_string(i + 1) + "_card" : "zone" + std::to_string(i - CARDS);
}
// Deals clips round the 108 folders in turn: clip 107 is zone15/107.mp4 and clip 108 is back in
// c1_card. As 1,000 is 9 * 108 + 28, the first 28 folders hold ten clips and the others nine.
std::string clip_rel(int i) {
    return folder(i % (CARDS + ZONES)) + "/" + std::to_string(i) + ".mp4";
}
std::string sha(int i) {
    // Pads the number to 40 characters with a letter, so two different numbers can't give the same
    // string.
    std::string s = std::to_string(i);
    return std::string(40 - s.size(), 'a') + s;
}

struct Film {
    fs::path root;
    montager::CutList segs;
    std::vector<montager::Cue> cues;
    std::vector<montager::MaybeCard> named;
    Film() {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/kv-bench-montager-shotlist-XXXXXX";
        root = ::mkdtemp(tmpl);
        fs::create_directories(root / "clips");
        fs::create_directories(root / "output");
        Json cards = Json::array();
        for (int i = 0; i < CARDS; ++i) {
            cards.push_back({{"idx", i + 1},
                             {"name", "card " + std::to_string(i + 1)},
                             {"chunk", i + 1},
                             {"dir", folder(i)}});
        }
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete on disk before start_up runs.
        std::ofstream(root / "visual_map.json")
            << kv::json::dumps(Json{{"episode", 1}, {"CREATURES", cards}});

        Json files = Json::object(), captions = Json::object(), rungs = Json::object(),
             folders = Json::object();
        for (int i = 0; i < CLIPS; ++i) {
            const int tier = i % 3;
            files[clip_rel(i)] = Json::array({1000, 1700000000.0, sha(i), "pexels", "", "", "", "", "a", tier,
                                              tier == 2   ? "ss"
                                              : tier == 1 ? "ps"
                                                          : "rf:banned",
                                              i % 2 ? "yes" : "no", "search words", "for"});
            // Every seventh clip gets its neighbour's digest: clip 7 ends in 7 in the registry but
            // in 8 here, so the ledger holds both matching and differing entries.
            captions[clip_rel(i)] = {{"desc", "A picture of clip " + std::to_string(i) + "."},
                                     {"sha", i % 7 ? sha(i) : sha(i + 1)}};
        }
        for (int f = 0; f < CARDS + ZONES; ++f) {
            rungs[folder(f)] = {{"s", 3}, {"a", 2}, {"p", 1}, {"c", 0}};
            folders[folder(f)] = {{"floor", 2}, {"ended", f % 2 == 0}, {"target", 4}};
        }
        std::ofstream(root / "clips" / "_used_sources.json")
            << kv::json::dumps(Json{{"version", 2}, {"files", files}});
        std::ofstream(root / "clips" / "_captions.json")
            << kv::json::dumps(Json{{"version", 2}, {"judge", 8}, {"tiles", 1}, {"captions", captions}});
        std::ofstream(root / "clips" / "_ladder_report.json")
            << kv::json::dumps(Json{{"rungs", rungs}, {"folders", folders}});
        std::ofstream(root / "clips" / "_rules_applied.json") << R"({"judge": 8, "fit": 3})";
        montager::start_up(root);

        const double len = FILM / SHOTS;
        for (int i = 0; i < SHOTS; ++i) {
            const int c = i % (CARDS + ZONES);
            // Since 108 is even, c has the parity of i, so even zones always take the ":for:" form
            // and odd zones the plain one. Shot 93 is "zone:zone1"; shot 200 is
            // "zone:zone0:for:17".
            const std::string tag = c < CARDS ? "creature:" + std::to_string(c + 1)
                                    : i % 2   ? "zone:" + folder(c)
                                              : "zone:" + folder(c) + ":for:" + std::to_string(i % CARDS + 1);
            segs.push_back({(root / "clips" / clip_rel(i)).string(), 1.5, len, tag, i % 3,
                            i % 3 ? "ps" : "ss", "creature", i % 5 ? "" : "pick", "passage", 9});
        }
        const double step = FILM / CUES;
        for (int i = 0; i < CUES; ++i) {
            // Cues start 1.5 s apart and last 1.8 s, so each runs 0.3 s into the next: cue 1 ends
            // at 3.3 s, cue 2 starts at 3.0 s.
            cues.push_back(
                {step * i, step * i + step * 1.2, "The narrator says sentence number " + std::to_string(i)});
            // Keeps one entry per cue, at the same index. Every fourth cue names a card; cue 4
            // names card 5.
            named.push_back(i % 4 ? montager::MaybeCard() : montager::MaybeCard(i % CARDS + 1));
        }
    }
    ~Film() {
        montager::_reset();
        std::error_code ec;
        // The error_code overload reports failure without throwing, which matters because an
        // exception leaving a destructor ends the program.
        fs::remove_all(root, ec);
    }
};

void BM_WriteShotList(benchmark::State& state) {
    Film film;
    // The confirmation line is printed once per write; keep it off the benchmark's own output.
    std::ostringstream sink;
    std::streambuf* const old = std::cout.rdbuf(sink.rdbuf());
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto written = montager::write_shot_list(film.segs, film.cues, film.named);
        rows = written.second.size();
        sink.str("");
    }
    // std::cout must get its own buffer back before sink is destroyed, or later output would go
    // through a dangling pointer.
    std::cout.rdbuf(old);
    state.counters["shots"] = static_cast<double>(rows);
}
BENCHMARK(BM_WriteShotList)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
