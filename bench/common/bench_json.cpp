// The Python-exact writer against nlohmann's own dump on the same value of about 5 MB.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "common/json.h"

namespace {

using kv::json::Json;

// A deterministic value shaped like the system's records: objects of texts (some non-ASCII),
// integers, floats and short lists.
const Json& sample() {
    // Built on the first call and kept until the program ends, so every benchmark here writes the
    // same value, even when the library calls a function again with more iterations. Each
    // benchmark fetches it before its loop, which keeps the cost of building it out of the
    // timings.
    static const Json value = [] {
        std::uint64_t state = 0x9E3779B97F4A7C15ull;
        auto next = [&] {
            // Unsigned arithmetic wraps on overflow, so the sequence is the same on every run. The
            // shift keeps the top 31 bits, so a result fits a signed 64-bit integer and converts
            // to double exactly.
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return state >> 33;
        };
        const char* words[] = {"clip",  "narration", "café",  "Übergang", "scene", "日本",
                               "sleep", "forest",    "river", "night",    "ocean", "😀"};
        Json items = Json::array();
        std::size_t approx = 0;
        // The size is counted in compact nlohmann bytes, without the commas between rows or the
        // outer object, and the loop ends with the first row that reaches 5,000,000. Indented or
        // escaped output of the same value is larger.
        while (approx < 5'000'000) {
            std::string title;
            for (int w = 0; w < 6; ++w) {
                if (w) title += ' ';
                title += words[next() % 12];
            }
            Json tags = Json::array();
            for (int t = 0; t < 4; ++t) tags.push_back(words[next() % 12]);
            // A braced list is evaluated left to right, so the draws fall to the fields in a fixed
            // order; moving a field changes the data. The last span stays a float even when whole:
            // a draw of 4 gives 1.0, not 1.
            Json row = {{"id", static_cast<std::int64_t>(next())},
                        {"title", title},
                        {"path", "clips/subject_" + std::to_string(next() % 1000) + "/take.mp4"},
                        {"duration", static_cast<double>(next() % 100000) / 1000.0},
                        {"score", static_cast<double>(next()) / 3.0e9},
                        {"ok", next() % 2 == 0},
                        {"tier", next() % 3},
                        {"tags", tags},
                        {"extra", nullptr},
                        {"spans", Json::array({next() % 500, next() % 500, 0.25 * double(next() % 40)})}};
            approx += row.dump().size();
            items.push_back(std::move(row));
        }
        return Json{{"version", 1}, {"items", std::move(items)}};
    }();
    return value;
}

// Takes the size of one output and must run after the loop, when the iteration count is final.
// Throughput is measured on each writer's own bytes, so a writer that escapes more can show more
// bytes per second and still take longer.
void report(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["out_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_python_exact_dumps(benchmark::State& state) {
    const Json& v = sample();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string s = kv::json::dumps(v);
        bytes = s.size();
        benchmark::DoNotOptimize(s);
    }
    report(state, bytes);
}

void BM_nlohmann_dump(benchmark::State& state) {
    const Json& v = sample();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string s = v.dump();
        bytes = s.size();
        benchmark::DoNotOptimize(s);
    }
    report(state, bytes);
}

// Both escaping non-ASCII and indenting by two, as settings files are written.
void BM_python_exact_dumps_indent2_ascii(benchmark::State& state) {
    const Json& v = sample();
    kv::json::DumpOptions opts;
    opts.indent = 2;
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string s = kv::json::dumps(v, opts);
        bytes = s.size();
        benchmark::DoNotOptimize(s);
    }
    report(state, bytes);
}

void BM_nlohmann_dump_indent2_ascii(benchmark::State& state) {
    const Json& v = sample();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The arguments are the indent width, the indent character and the switch that escapes
        // non-ASCII, matching the options of the benchmark above.
        std::string s = v.dump(2, ' ', true);
        bytes = s.size();
        benchmark::DoNotOptimize(s);
    }
    report(state, bytes);
}

// Python's writer keeping UTF-8 as is, the closest match to nlohmann's default.
void BM_python_exact_dumps_raw(benchmark::State& state) {
    const Json& v = sample();
    kv::json::DumpOptions opts;
    opts.ensure_ascii = false;
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string s = kv::json::dumps(v, opts);
        bytes = s.size();
        benchmark::DoNotOptimize(s);
    }
    report(state, bytes);
}

}  // namespace

BENCHMARK(BM_python_exact_dumps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_nlohmann_dump)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_python_exact_dumps_raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_python_exact_dumps_indent2_ascii)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_nlohmann_dump_indent2_ascii)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
