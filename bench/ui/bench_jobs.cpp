// One output line into a job that already holds its 4,000 lines: the reader thread's whole cost per line
// (the held lines, the eighteen progress rows, the step and failure lines).
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "ui/jobs.h"

namespace {

// Builds 1,000 lines from 18 kinds of output: progress counts, pass headings, step results, a
// failure with its why and next, and plain prose, so the average covers lines of differing shape.
std::vector<std::string> mixed_lines() {
    const std::vector<std::string> kinds = {
        "  [143/220] generated (12s)",
        "  --- verify pass 2: checking 220 clip(s) with Whisper ---",
        "  checked 120 of 432 chunk(s)",
        "  passed 210/220, repaired by cutting: 4, still weak: 6",
        "    regenerating chunk 220 (was sim=0.0, temp=0.75)",
        "  [1/2] COVERAGE pass - no folder left empty (floor 3)",
        "  --- footage grade: 1,588 clip(s) against the judge's account and their pages ---",
        "     32 of 96 tiled (40 s)",
        "  120/430",
        "    footage fit: 91% expected by readers (+-8)   subject shown 96%, the place 4%",
        "gpu gate: stepping aside - voice wants the card",
        "[run ] render   master, montage, timestamps, final gate",
        "[done] build    installed, preflight passed   (1 s)",
        "FAILED  the voice was not recorded",
        "  why  : the engine did not answer",
        "  next : episode voice 3",
        "    c29_moths_rock: 3 clips fetched from the second library, the first had nothing new",
        "the narration collects here as you go, so you can read it at any time",
    };
    std::vector<std::string> lines;
    // 7 shares no factor with 18, so 18 lines in a row hold each kind once, in the order 0, 7, 14,
    // 3, 10 and so on. A list whose length is a multiple of 7 would lose kinds: with 21, just 0, 7
    // and 14 would be used.
    for (int i = 0; i < 1000; ++i) lines.push_back(kinds[static_cast<std::size_t>(i * 7) % kinds.size()]);
    return lines;
}

void BM_AbsorbLine(benchmark::State& state) {
    const std::vector<std::string> lines = mixed_lines();
    ui::jobs::Job job(nullptr, "bench", "pipeline", {"episode"}, "", 0, "", "", {}, "/dev/null");
    // Filled before the timed loop, so the first measured line already meets a job at its limit
    // and the cost of growing to it stays out of the result.
    for (std::size_t i = 0; i < ui::jobs::MAX_LINES; ++i) job._absorb(lines[i % lines.size()]);
    std::size_t i = 0;
    for (auto _ : state) {
        job._absorb(lines[i]);
        i = (i + 1) % lines.size();
    }
}
BENCHMARK(BM_AbsorbLine)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
