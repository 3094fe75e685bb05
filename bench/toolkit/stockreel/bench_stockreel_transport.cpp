// What the downloader's road costs a file on a line that never limits it: 32 MiB from the stand-in stock
// library's /blob over HTTPS into a file, as a download of a stock clip makes it.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "common/fs.h"
#include "stock_library.h"
#include "toolkit/stockreel/transport/download.h"

namespace {

namespace fs = std::filesystem;
constexpr std::int64_t BYTES = 32 * 1024 * 1024;

void BM_DownloadFile(benchmark::State& state) {
    bench_stock::Library library("kv_bench_transport");
    const std::string& url = library.url;
    const fs::path dest = library.dir / "file";
    for (auto _ : state) {
        try {
            stockreel::download(url + "/blob/" + std::to_string(BYTES), dest);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
        if (kv::fs::file_size(dest) != BYTES) state.SkipWithError("the file is not whole");
    }
    state.SetBytesProcessed(state.iterations() * BYTES);
}
BENCHMARK(BM_DownloadFile)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
