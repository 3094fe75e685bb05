// Accepting the reply of a whole narration part (about 5,000 words) and running every gate over the package.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "kvbase/config.h"
#include "kvbase/write_gates.h"
#include "kvbase/write_paste.h"
#include "kvbase/write_prompts.h"

namespace fs = std::filesystem;
namespace G = kvbase::write_gates;
using kvbase::write_paste::PasteWriter;

namespace {

const std::vector<std::string> WORDS = {
    "river", "stone", "moss",    "light",   "water",   "heron",     "reed",    "bank",       "willow",
    "mist",  "otter", "pool",    "cloud",   "evening", "meadow",    "current", "pebble",     "shade",
    "alder", "trout", "ripple",  "grass",   "wind",    "dragonfly", "marsh",   "kingfisher", "branch",
    "root",  "sky",   "channel", "swallow", "shadow",  "bend"};

// One chunk body of about `words` words in sentences of eight to fourteen words, no word twice in a row.
std::string body(std::mt19937& rng, int words) {
    std::string out;
    int left = words;
    std::string prev;
    while (left > 0) {
        // rng() % 7 adds 0 to 6, hence 8 to 14 words. The cap at what is left makes the total
        // exact, and the last sentence may be shorter than eight.
        int n = std::min(left, 8 + static_cast<int>(rng() % 7));
        for (int i = 0; i < n; ++i) {
            std::string w;
            do w = WORDS[rng() % WORDS.size()];
            while (w == prev);
            // prev is kept before the capital goes on, so the comparison also catches a repeat
            // across a full stop: "moss." is never followed by "Moss".
            prev = w;
            if (i == 0) w[0] = static_cast<char>(std::toupper(w[0]));
            out += (out.empty() ? "" : " ") + w;
        }
        out += ".";
        left -= n;
    }
    return out;
}

// A package module that touches no files: reading gives an empty package and writing does nothing.
// Part names count from one while the index counts from zero, so episode 1, index 0 is
// "ep1_p1.txt".
kvbase::write_gates::PackageModule module() {
    kvbase::write_gates::PackageModule m;
    m.part_filename = [](long long n, long long i) {
        return "ep" + std::to_string(n) + "_p" + std::to_string(i + 1) + ".txt";
    };
    m.read_package = [](const fs::path&, long long, const G::Shape&) { return G::Package(); };
    m.write_package = [](const fs::path&, const G::Package&, const G::Shape&, const G::Json&, const G::Json&,
                         const std::string&) {};
    return m;
}

void BM_AcceptPartAndRunGates(benchmark::State& state) {
    // The random suffix keeps two runs at the same time out of each other's folder.
    const fs::path root =
        fs::temp_directory_path() / ("kv_bench_paste_" + std::to_string(std::random_device{}()));
    fs::create_directories(root / "ep");
    kvbase::config::Config cfg = kvbase::config::fresh();
    cfg.set("genre_dir", (fs::path(KV_SOURCE_DIR) / "genres").string());
    cfg.set("format.genre", "sleep_documentary");
    kvbase::write_paste::set_package_module(module());
    kvbase::write_paste::Episode ep;
    ep.ep_dir = root / "ep";
    ep.plan_dir = root / "ep" / "plan";
    ep.number = 1;
    ep.topic = [] { return std::string("A River at Dusk"); };
    // The episode holds only a pointer, so cfg has to outlive the writer. ep itself is moved from
    // on the next line and not used again.
    ep.cfg = &cfg;
    PasteWriter w(std::move(ep));

    std::mt19937 rng(7);
    const auto& part = w.shape.parts.at(0);
    // Division rounds down, so the reply falls a little under 5000 words: a part of 55 chunks
    // would get 90 words each, 4950 in all.
    const int per_chunk = static_cast<int>(5000 / (part.last - part.first + 1));
    // The opening sentence stands before the first CHUNK heading, so the text handed to accept()
    // does not begin with a chunk.
    std::string reply = "Here is the first part.\n\n";
    for (long long k = part.first; k <= part.last; ++k)
        reply += "CHUNK " + std::to_string(k) + "\n" + body(rng, per_chunk) + "\n\n";
    // One package serves the whole loop: from the second iteration on, accept() is given a package
    // that has already been through it.
    G::Package pkg;
    pkg.plan = G::Json{{"working_title", "A River at Dusk"}};
    long long words = 0;
    for (auto _ : state) {
        std::string note = w.accept("part1", reply, pkg);
        // The gates get a fresh copy, which leaves the writer's own shape as it was for the next
        // accept().
        G::Shape shape = w.shape;
        auto results = G::run_all(pkg, shape, nullptr, 1);
        benchmark::DoNotOptimize(results);
        words = pkg.word_count();
    }
    state.counters["words"] = static_cast<double>(words);
    std::error_code ec;
    // With an error code the removal reports failure instead of throwing, so a leftover folder
    // cannot end the program after the measurement.
    fs::remove_all(root, ec);
}

}  // namespace

BENCHMARK(BM_AcceptPartAndRunGates)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
