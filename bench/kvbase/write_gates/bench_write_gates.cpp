// Every gate over a 220-chunk, 21,500-word script with its tables: the interface runs them on each
// keystroke of its live check.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kvbase/write_gates.h"

using namespace kvbase::write_gates;

namespace {

// Sixteen subjects, picked by the same formula for the chunk text and for the spans, so that a
// span's footage is the animal its chunks speak of.
const char* const SUBJECTS[] = {"otter",  "heron",  "badger", "kestrel", "salmon", "beaver",
                                "marten", "curlew", "osprey", "plover",  "stoat",  "dipper",
                                "adder",  "newt",   "vole",   "swift"};
const char* const FILLER[] = {"the",   "river", "moves", "slowly", "under",   "grey",  "willows",
                              "while", "light", "fades", "across", "quiet",   "water", "and",
                              "reeds", "bend",  "in",    "wind",   "stones",  "cool",  "banks",
                              "hold",  "old",   "roots", "mist",   "gathers", "over",  "fields"};

struct Fixture {
    Package package;
    Shape shape;
};

// Builds the same package on every call: the text comes from a fixed seed and the tables from
// arithmetic on the chunk number. The tables and the limits in the shape are matched to each
// other, so a change to the chunk count has to be carried through both.
Fixture make_fixture() {
    Fixture f;
    const int chunks = 220;
    const int words_per_chunk = 21500 / chunks;  // 97, plus the remainder spread below
    // 220 chunks of 97 words make 21340, which leaves 160. The first 160 chunks take one word
    // more, and 160 * 98 + 60 * 97 is 21500.
    int extra = 21500 - words_per_chunk * chunks;
    std::vector<std::string> parts(4);
    unsigned seed = 7;
    for (int c = 1; c <= chunks; ++c) {
        const int n = words_per_chunk + (extra-- > 0 ? 1 : 0);
        const std::string subject = SUBJECTS[((c - 1) / 3) % std::size(SUBJECTS)];
        std::string body = "The " + subject;
        std::size_t previous = 0;
        // "The" and the subject are words one and two, so the filler starts at the third.
        for (int w = 3; w <= n; ++w) {
            // Unsigned overflow wraps by definition, which this generator relies on. The pick uses
            // the upper bits because the low ones repeat after a short cycle.
            seed = seed * 1103515245u + 12345u;
            std::size_t pick = (seed >> 16) % std::size(FILLER);
            if (pick == previous) pick = (pick + 1) % std::size(FILLER);  // no doubled words
            previous = pick;
            // A full stop goes in before words 13, 25 and so on up to 97, which gives sentences of
            // twelve words. A 98-word chunk ends with a sentence of two.
            body += w % 12 == 1 ? ". " : " ";
            body += FILLER[pick];
        }
        body += ".";
        // 55 chunks to a part: chunk 55 falls in part 0, chunk 56 in part 1 and chunk 220 in part
        // 3.
        auto& part = parts[static_cast<std::size_t>((c - 1) / 55)];
        part += "CHUNK " + std::to_string(c) + "\n" + body + "\n\n";
    }
    f.package.parts_text = parts;
    f.package.spans = Json::array();
    // Starts 1, 4, ... 220 give 74 spans, inside the 70 to 80 set below. The last one has only
    // chunk 220.
    for (int start = 1; start <= chunks; start += 3) {
        const std::string subject = SUBJECTS[((start - 1) / 3) % std::size(SUBJECTS)];
        f.package.spans.push_back({{"start", start},
                                   {"name", "River " + subject + "s"},
                                   {"footage", subject},
                                   {"queries", {subject + " river", subject + " close up"}}});
    }
    f.package.zones = Json::array();
    // Seventeen zones start at 1, 14, ... 209. The sixteen chapters use the same step, so each
    // chapter opens on the first chunk of a zone.
    for (int z = 0; z < 17; ++z)
        f.package.zones.push_back(
            {{"start", 1 + z * 13}, {"name", "zone_" + std::to_string(z)}, {"queries", {"river", "reeds"}}});
    f.package.chapters = Json::array();
    for (int ch = 0; ch < 16; ++ch)
        f.package.chapters.push_back({{"chunk", 1 + ch * 13}, {"title", "Chapter"}});
    f.package.kit = {
        {"title", "The quiet river"}, {"tags", {"river", "night", "sleep"}}, {"hook", "Where does it go?"}};
    f.package.footage_rules = {{"ban_words", {"people", "city"}},
                               {"scenery_must", {"river"}},
                               {"extra_scenery", Json::array()},
                               {"habitat_terms", {"wetland"}},
                               {"world", "river"}};
    // words_max is exactly the length of the script, and the four part targets add up to
    // words_target, 20400.
    const Json settings = Json::parse(R"({"format": {"chunks": 220, "words_min": 19000, "words_max": 21500,
        "words_target": 20400, "spans_min": 70, "spans_max": 80, "zones_min": 16, "zones_max": 18, "chapters": 16,
        "max_span_chunks": 8, "part_targets": [5600, 5700, 5600, 3500]}})");
    f.shape = resolve_shape(nullptr, &settings);
    // None of these words is among the subjects or the filler, so the search for them runs through
    // the whole text without a hit.
    f.shape.banned_words = {"very",         "suddenly", "majestic", "stunning",
                            "breathtaking", "nestled",  "tapestry", "delve"};
    f.shape.kit_fields = Json::parse(R"({"title": {"type": "string", "max_chars": 95},
        "tags": {"type": "string[]", "count": 3}, "hook": {"type": "string", "must_end_with": "?"}})");
    return f;
}

void BM_RunAllGates(benchmark::State& state) {
    const Fixture f = make_fixture();
    std::size_t failing = 0;
    {
        // One untimed pass names a failing gate in the report. Each SetLabel replaces the one
        // before, so the last failure is the one shown.
        Shape shape = f.shape;
        for (const auto& r : failures(run_all(f.package, shape)))
            state.SetLabel(r.name + ": " + r.message.substr(0, 80));
    }
    for (auto _ : state) {
        Shape shape = f.shape;  // the live check rescales a copy for each pasted script
        const auto results = run_all(f.package, shape);
        failing = failures(results).size();
        benchmark::DoNotOptimize(results);
    }
    // Both counters make a changed fixture visible: a different word count or number of failing
    // gates means the times no longer compare.
    state.counters["words"] = static_cast<double>(f.package.word_count());
    state.counters["failing"] = static_cast<double>(failing);
}
BENCHMARK(BM_RunAllGates)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
