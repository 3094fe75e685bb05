// One chunk judged as the recorder's verify pass judges it: a 20 s take at 22,050 Hz, 16-bit mono, with the
// 12 cues the transcriber heard in it (one of them a repeat to be cut), read from disk every time.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "toolkit/submend/chunk.h"
#include "toolkit/submend/verdict.h"

namespace {

namespace fs = std::filesystem;

// These add up to the 20 s take: 0.3 s of lead-in and 12 times 1.25 + 0.35 s make 19.5 s, and the
// last 0.5 s is filled with silence.
constexpr std::uint32_t RATE = 22050;
constexpr int CUES = 12;
constexpr double CUE_S = 1.25;
constexpr double PAUSE_S = 0.35;

const char* const SENTENCES[] = {
    "The river runs cold in spring.", "Herons wait at the edge.",     "Snow covers every path.",
    "Nobody travels until March.",    "The lake freezes inward.",     "Fish sleep beneath the ice.",
    "Wolves cross the frozen water.", "Their tracks fill with snow.", "The days grow short and grey.",
    "Then the light comes back.",     "The ice breaks with a roar.",  "The river runs again.",
};

// Rounds to whole milliseconds once and takes every field from that number, so a carry reaches all
// of them: 3.15 s is 3150 ms and gives 00:00:03,150.
std::string stamp(double t) {
    const long ms = std::lround(t * 1000);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld,%03ld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return buf;
}

struct Fixture {
    fs::path dir, wav, srt;
    std::string script;
    Fixture() {
        dir = fs::temp_directory_path() / ("kv-bench-submend-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        wav = dir / "07.wav";
        srt = dir / "07.srt";
        std::string frames, cues;
        // Appends a tone of about 220 Hz, or silence when amp is 0. Samples go low byte first, as
        // WAV wants them, and through an unsigned type so that negative ones split cleanly: -2
        // becomes FE FF.
        const auto put = [&](double seconds, double amp) {
            const auto n = static_cast<std::size_t>(std::lround(seconds * RATE));
            for (std::size_t k = 0; k < n; ++k) {
                const auto v = static_cast<std::int16_t>(std::lround(amp * std::sin(k * 0.0627)));
                frames.push_back(static_cast<char>(static_cast<std::uint16_t>(v) & 0xFF));
                frames.push_back(static_cast<char>(static_cast<std::uint16_t>(v) >> 8));
            }
        };
        // Follows the length of the audio written so far; each put must be matched here, or the
        // cues drift off the sound.
        double t = 0.3;
        put(0.3, 0.0);
        // The repeat takes a cue but no new sentence, so later cues lag by one: c = 3 and c = 4
        // both say SENTENCES[3], and c = 5 says SENTENCES[4]. The script leaves the repeat out,
        // which is what makes it an extra.
        for (int c = 0; c < CUES; ++c) {
            // Cue 5 says cue 4 again.
            const char* said = c == 4 ? SENTENCES[3] : SENTENCES[c < 4 ? c : c - 1];
            if (c != 4) script += std::string(SENTENCES[c < 4 ? c : c - 1]) + " ";
            put(CUE_S, 9000.0);
            put(PAUSE_S, 0.0);
            cues +=
                std::to_string(c + 1) + "\n" + stamp(t) + " --> " + stamp(t + CUE_S) + "\n" + said + "\n\n";
            t += CUE_S + PAUSE_S;
        }
        // Needs t to be no more than 20: a negative length would turn into a huge sample count.
        put(20.0 - t, 0.0);
        submend::write_pcm(wav, 1, 2, RATE, frames);
        std::ofstream(srt, std::ios::binary) << cues;
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void BM_DiagnoseTake(benchmark::State& state) {
    const Fixture f;
    for (auto _ : state) {
        auto d = submend::diagnose(f.script, f.srt, f.wav);
        // Any other verdict would mean the time was spent on a different path from the one meant
        // to be measured.
        if (!d || d->verdict != "CUT") state.SkipWithError("the repeat was not found");
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_DiagnoseTake)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
