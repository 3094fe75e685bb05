// The subject track of a two-hour film: 5,000 cues over 7,500 s against 92 cards (two-word names, half of
// them scenery, a slot every 82 s), every third cue naming a card planned near it. No pool is probed, so
// the cards' terms come from their names alone.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/json.h"
#include "toolkit/montager/montager.h"

namespace {

namespace fs = std::filesystem;
using kv::json::Json;

// Times montager::subject_track on made-up narration. Film writes a card map and a short script,
// calls montager::start_up on them, and then builds the cues together with two views of the same
// plan: slot, keyed by card, and by_time, ordered by start. The benchmark passes the cues, a
// callback onto Film::baseline and slot, then counts how many cues came back with a card.
constexpr int CARDS = 92;
constexpr int CUES = 5000;
constexpr double FILM = 7500.0;
constexpr double SLOT_EVERY = 82.0;

// Made-up creature words, so that no filler word of the narration names a card by chance.
std::string creature_word(int i) {
    static const char* const A[] = {"vor", "kel", "tam", "rhu", "zib", "pol",
                                    "dar", "mek", "sul", "fen", "gor", "lix"};
    static const char* const B[] = {"ran", "dox", "bel", "mit", "quo"};
    // Twelve beginnings and five middles give 60 distinct words before they repeat, and the even
    // cards use 46 of them. Word 13 is "kel" + "dox" + "t".
    return std::string(A[i % 12]) + B[(i / 12) % 5] + "t";
}

// Even cards are creatures and odd ones scenery: card 26 is "riverback keldoxt" and card 91 is
// "inlet mist". The 23 scenes and two skies make exactly 46 scenery names, so raising CARDS to 94
// or more would index past SKIES unless the tables grow too.
std::string card_name(int i) {
    static const char* const FIRST[] = {"coral", "misty", "river", "dark", "cloud", "amber", "stone", "moss"};
    static const char* const SCENES[] = {"lagoon",  "reef",   "forest", "desert", "valley", "glacier",
                                         "marsh",   "meadow", "canopy", "tundra", "delta",  "gorge",
                                         "estuary", "cove",   "steppe", "heath",  "fjord",  "dune",
                                         "crater",  "ridge",  "swamp",  "bay",    "inlet"};
    static const char* const SKIES[] = {"sunset", "mist"};
    if (i % 2 == 0) return std::string(FIRST[i % 8]) + "back " + creature_word(i / 2);
    const int s = i / 2;
    return std::string(SCENES[s % 23]) + " " + SKIES[s / 23];
}

struct Film {
    fs::path root;
    std::vector<montager::Cue> cues;
    std::map<montager::CardIndex, double> slot;
    std::vector<std::pair<double, montager::CardIndex>> by_time;
    Film() {
        char tmpl[] = "/tmp/kv-bench-montager-track-XXXXXX";
        root = ::mkdtemp(tmpl);
        Json cards = Json::array();
        for (int i = 0; i < CARDS; ++i) {
            cards.push_back({{"idx", i + 1},
                             {"name", card_name(i)},
                             {"chunk", i + 1},
                             {"dir", "c" + std::to_string(i + 1) + "_card"}});
            slot[i + 1] = SLOT_EVERY * i;
            // Appended in ascending time, the order baseline relies on.
            by_time.emplace_back(SLOT_EVERY * i, i + 1);
        }
        std::ofstream(root / "visual_map.json")
            << kv::json::dumps(Json{{"episode", 1}, {"CREATURES", cards}});
        std::ofstream(root / "script.txt")
            << "CHUNK 1\nThe long night of the delta begins here, and it is long.\n";
        // Runs after both files are written and closed.
        montager::start_up(root);

        static const char* const FILLER[] = {
            "the water moves slowly across the open ground", "and nothing stirs until the light returns",
            "where the old paths cross, a quiet waits", "in the cool hours the air grows still again"};
        const double step = FILM / CUES;
        for (int i = 0; i < CUES; ++i) {
            const double t = step * i;
            std::string text = FILLER[i % 4];
            if (i % 3 == 0) {
                // Picks the zero-based card whose slot covers t: cue 300 is at 450 s, and 450 / 82
                // gives 5, "forest sunset", whose index is 6. The cap keeps the last card if FILM
                // outgrows the slots.
                const int card = std::min(CARDS - 1, static_cast<int>(t / SLOT_EVERY));
                text += ". Here the " + card_name(card) + " is seen.";
            }
            // Each cue fills 1.35 s of its 1.5 s step, which leaves a short gap before the next.
            cues.push_back({t, t + step * 0.9, text});
        }
    }
    ~Film() {
        montager::_reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // Returns the last card whose slot starts at or before t, or the first card if none does. At
    // 100 s that is card 2, which starts at 82 s; card 3 waits until 164 s. It walks the whole
    // list on each call, and calls made by subject_track count in the measured time.
    montager::MaybeCard baseline(double t) const {
        montager::MaybeCard c = by_time.front().second;
        for (const auto& [from, card] : by_time)
            if (from <= t) c = card;
        return c;
    }
};

void BM_SubjectTrack(benchmark::State& state) {
    Film film;
    std::size_t named = 0;
    for (auto _ : state) {
        const auto r = montager::subject_track(
            film.cues, [&](double t) { return film.baseline(t); }, film.slot);
        // Starts from zero each round, so the counter shows the cues named in one pass and not a
        // sum over iterations.
        named = 0;
        for (const auto& n : r.named) named += n.has_value();
    }
    state.counters["cues"] = static_cast<double>(film.cues.size());
    state.counters["named"] = static_cast<double>(named);
}
BENCHMARK(BM_SubjectTrack)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
