// The folder picker on a large downloads folder: it answers each click while the page waits.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <benchmark/benchmark.h>

#include "ui/machine.h"

namespace {

namespace fs = std::filesystem;

void BM_BrowseLargeFolder(benchmark::State& state) {
    std::string tmpl = (fs::temp_directory_path() / "kv-bench-browse-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path dir(tmpl);
    for (int i = 0; i < 500; ++i) fs::create_directories(dir / ("Folder " + std::to_string(i)));
    for (int i = 0; i < 1500; ++i) {
        const char* ext = i < 300 ? ".wav" : (i % 2 ? ".pdf" : ".jpg");
        std::ofstream(dir / ("file " + std::to_string(i) + ext)) << "x";
    }
    for (auto _ : state) benchmark::DoNotOptimize(ui::machine::browse(dir.string(), "audio"));
    fs::remove_all(dir);
}
BENCHMARK(BM_BrowseLargeFolder)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
