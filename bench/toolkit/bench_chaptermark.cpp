// The chapter timestamps tool as the render step runs it: the real program on a 220-chunk episode (220 takes
// of 2 s and a master) with 16 chapters and two kit documents of about 1 MB of text made by the build
// factory, the kits' tokens put back before each iteration. It should feel instant: 222 headers read and two
// archives rewritten, whose compression is most of the time.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include <fmt/format.h>

#include "common/json.h"
#include "common/proc.h"
#include "common/wav.h"
#include "factory/build_kit.h"

namespace {

namespace fs = std::filesystem;
using kv::json::Json;

struct Episode {
    fs::path dir = fs::temp_directory_path() / ("kv_bench_chaptermark_" + std::to_string(::getpid()));
    std::vector<fs::path> kits{dir / "Episode7_YouTube_Kit.docx", dir / "Episode7_Short_YouTube_Kit.docx"};
    Episode() {
        fs::remove_all(dir);
        fs::create_directories(dir / "output");
        fs::copy_file(KV_CHAPTERMARK, dir / "chaptermark");
        kv::wav::Audio take;
        take.rate = 22050;
        take.channels = 1;
        take.samples.assign(2 * 22050, 0);
        for (int n = 1; n <= 220; ++n) kv::wav::write(dir / "output" / fmt::format("{:02d}.wav", n), take);
        take.rate = 8000;
        take.samples.assign(450 * 8000, 0);
        kv::wav::write(dir / "output" / "episode_final_master.wav", take);
        Json chapters = Json::array();
        for (int k = 0; k < 16; ++k)
            chapters.push_back(Json{{"title", fmt::format("Chapter {}", k + 1)}, {"chunk", 1 + k * 13}});
        kv::json::Json kit{{"titleRecommended", "The Salt Marsh at Dusk"}, {"body", Json::array()}};
        // Sentences of words drawn at random from a small vocabulary, about 1 MB of document text a kit.
        std::mt19937 random(7);
        const std::vector<std::string> words{
            "the",   "marsh",  "at",     "dusk",  "heron", "waits", "in",    "reeds",  "while", "tide",
            "turns", "over",   "mud",    "and",   "salt",  "light", "fades", "across", "water", "where",
            "fish",  "gather", "before", "night", "falls", "on",    "shore", "birds",  "call",  "wind"};
        for (int line = 0; line < 6500; ++line) {
            std::string text;
            for (int w = 0; w < 24; ++w) text += words[random() % words.size()] + " ";
            kit["body"].push_back(text);
        }
        for (const auto& k : kits) {
            factory::build_kit::write_docx(k, factory::build_kit::document_xml(kit, chapters, 7));
            fs::copy_file(k, k.string() + ".pristine");
        }
        const std::string text = kv::json::dumps(chapters);
        std::FILE* f = std::fopen((dir / "chapters.json").c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    ~Episode() { fs::remove_all(dir); }
};

void BM_ChaptermarkRun(benchmark::State& state) {
    static Episode e;
    kv::proc::Options quiet;
    quiet.output = kv::proc::Output::Null;
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& k : e.kits)
            fs::copy_file(k.string() + ".pristine", k, fs::copy_options::overwrite_existing);
        state.ResumeTiming();
        if (kv::proc::run({(e.dir / "chaptermark").string()}, quiet).code != 0)
            state.SkipWithError("chaptermark failed");
    }
    state.counters["kit_file_bytes"] = static_cast<double>(fs::file_size(e.kits[0]));
}
BENCHMARK(BM_ChaptermarkRun)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
