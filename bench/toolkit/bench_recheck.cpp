// One re-heard chunk judged as recheck judges it: similarity, the inserted-burst and doubled-phrase checks,
// the difference list and the chunk diagnosis of its take, for a 90-word chunk and a 20-second take whose
// transcript says one phrase twice.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <fmt/format.h>

#include "common/wav.h"
#include "toolkit/recheck/comparisons.h"
#include "toolkit/recheck/run.h"

namespace {

namespace fs = std::filesystem;

constexpr int RATE = 24000;
constexpr std::size_t WORDS = 90;
constexpr std::size_t CUE_WORDS = 10;
constexpr double WORD_S = 0.13, GAP_S = 0.07;  // the 100 heard words and their gaps fill 20 s

// A cue time of a take shorter than a minute.
std::string stamp(double t) {
    const auto ms = std::lround(t * 1000);
    return fmt::format("00:00:{:02},{:03}", ms / 1000, ms % 1000);
}

struct Chunk {
    fs::path dir, wav;
    recheck::Settings settings;
    std::string script, heard;

    Chunk() {
        dir = fs::temp_directory_path() / ("kv_bench_recheck_" + std::to_string(::getpid()));
        fs::create_directories(dir / "_srt");
        wav = dir / "07.wav";
        settings.SRT_DIR = dir / "_srt";
        std::vector<std::string> words;
        for (std::size_t k = 0; k < WORDS; ++k) {
            std::string w;
            for (std::size_t n = k + 1; n > 0; n /= 19) w.push_back(static_cast<char>('a' + n % 19));
            words.push_back(w + "ing");
        }
        // The take: one island of tone per heard word, the last cue's words said twice.
        std::vector<std::string> said = words;
        said.insert(said.end(), words.end() - CUE_WORDS, words.end());
        kv::wav::Audio audio{RATE, 1, {}};
        std::string srt;
        double t = 0.2;
        for (std::size_t k = 0; k < said.size(); ++k) {
            if (k % CUE_WORDS == 0) {
                std::string text;
                for (std::size_t j = k; j < std::min(said.size(), k + CUE_WORDS); ++j) text += (j > k ? " " : "") + said[j];
                const double end = t + static_cast<double>(std::min(CUE_WORDS, said.size() - k)) * (WORD_S + GAP_S);
                srt += std::to_string(k / CUE_WORDS + 1) + "\n" + stamp(t) + " --> " + stamp(end - GAP_S) + "\n" +
                       text + "\n\n";
            }
            const auto quiet = static_cast<std::size_t>(GAP_S * RATE), loud = static_cast<std::size_t>(WORD_S * RATE);
            audio.samples.insert(audio.samples.end(), quiet, 0);
            for (std::size_t i = 0; i < loud; ++i)
                audio.samples.push_back(static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 220.0 * i / RATE)));
            t += WORD_S + GAP_S;
        }
        kv::wav::write(wav, audio);
        std::ofstream(settings.SRT_DIR / "07.srt") << srt;
        for (std::size_t k = 0; k < words.size(); ++k) script += (k ? " " : "") + words[k];
        heard = recheck::parse_srt(settings.SRT_DIR / "07.srt");
    }
    ~Chunk() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void BM_JudgeChunk(benchmark::State& state) {
    static const Chunk c;
    state.SetLabel(recheck::judge_chunk(c.settings, 6, c.script, c.wav, c.heard, true).remark);
    for (auto _ : state) {
        benchmark::DoNotOptimize(recheck::judge_chunk(c.settings, 6, c.script, c.wav, c.heard, true));
        benchmark::DoNotOptimize(recheck::word_diffs(c.script, c.heard));
    }
}
BENCHMARK(BM_JudgeChunk)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
