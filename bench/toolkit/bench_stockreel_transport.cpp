// What the downloader's road costs a file on a line that never limits it: 32 MiB from the stand-in stock
// library's /blob over HTTPS into a file, as a download of a stock clip makes it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "common/fs.h"
#include "common/proc.h"
#include "toolkit/stockreel/download.h"
#include "toolkit/stockreel/transport.h"

namespace {

namespace fs = std::filesystem;
// Goes into the URL as the size asked for and is compared with the size of the file received, so
// the two cannot drift apart.
constexpr std::int64_t BYTES = 32 * 1024 * 1024;

void BM_DownloadFile(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / ("kv_bench_transport_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    kv::proc::Options options;
    options.output = kv::proc::Output::Null;
    options.interruptible = false;
    auto library = kv::proc::Child::start(
        {std::string(KV_BINARY_DIR) + "/standins/stock-library/stock-library", "--port", "0", "--cache",
         (dir / "cache").string(), "--ready", (dir / "ready").string()},
        options);
    // The library is started with port 0, so its address is known only from the ready file. The
    // wait ends after 20 s at the latest, ready or not.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!kv::fs::is_file(dir / "ready") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string url = kv::fs::read_text(dir / "ready").value_or("");
    ::setenv("EPISODE_CA_FILE", (dir / "cache" / "tls" / "ca.pem").c_str(), 1);
    // Must come after the variable is set and before the first download, so that the library's own
    // certificate authority is the one in use.
    stockreel::cafile_reread();
    const fs::path dest = dir / "file";
    for (auto _ : state) {
        // An exception leaving this function would skip the clean-up below; caught here, it
        // becomes the benchmark's error and the loop ends.
        try {
            stockreel::download(url + "/blob/" + std::to_string(BYTES), dest);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
        if (kv::fs::file_size(dest) != BYTES) state.SkipWithError("the file is not whole");
    }
    // Turns the time into a rate: 5 iterations count as 167,772,160 bytes.
    state.SetBytesProcessed(state.iterations() * BYTES);
    // The library keeps its cache in this folder, so it is stopped before the folder is removed.
    library.terminate(2.0);
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_DownloadFile)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
