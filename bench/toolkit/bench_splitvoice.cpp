// The shard recorder: the resume check over a long stretch whose takes are all current, and the real program
// recording one stretch on one engine against three shards on three engines at once.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/http.h"
#include "common/proc.h"
#include "support/ports.h"
#include "toolkit/common/takes.h"
#include "toolkit/splitvoice/shard.h"

namespace {

namespace fs = std::filesystem;
namespace takes = toolkit::takes;

// The process id keeps two runs apart, and clearing the folder first drops whatever an earlier
// process with the same id left there. A second call with the same tag in one process empties the
// first folder, so folders in use together need different tags, as "engines" and "shards" have.
// Each caller deletes its own.
fs::path scratch_dir(const std::string& tag) {
    const fs::path p = fs::temp_directory_path() / ("kv_bench_" + tag + "_" + std::to_string(::getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// The stream is a temporary, closed at the end of the statement, so a program started on the next
// line finds the bytes already written out.
void spit(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

std::string chunk_text(int k) {
    return "Stretch " + std::to_string(k) +
           " follows the tide across the marsh, and the herons wait... then the light goes, but the fish stay.";
}

// 220 chunks, each with a take of 30 kB and the sidecar holding its softened text.
void BM_SkipCurrentStretch(benchmark::State& state) {
    const fs::path out = scratch_dir("skip");
    std::vector<std::string> chunks;
    for (int k = 1; k <= 220; ++k) {
        chunks.push_back(chunk_text(k));
        const fs::path take = splitvoice::take_path(out, k);
        // The take is plain filler with no WAV header; 30,000 bytes give it its size on disk.
        spit(take, std::string(30000, 'w'));
        // The sidecar must hold the text softened by the same function the timed loop calls. With
        // the raw chunk text here the two could differ, and the take would not count as current.
        takes::write_sidecar(take, takes::soften_for_tts(chunks.back()));
    }
    // Softening the text is part of the timed work, along with the check itself. Chunks are
    // numbered from 1 and the vector from 0, hence k - 1.
    for (auto _ : state) {
        int current = 0;
        for (int k = 1; k <= 220; ++k)
            current += splitvoice::resume_check(splitvoice::take_path(out, k), takes::soften_for_tts(chunks[k - 1])) ==
                       splitvoice::Resume::current;
        if (current != 220) state.SkipWithError("a take was not current");
        benchmark::DoNotOptimize(current);
    }
    fs::remove_all(out);
}
BENCHMARK(BM_SkipCurrentStretch)->Unit(benchmark::kMillisecond);

// Divides evenly by both engine counts run below: 36 chunks on one, 12 on each of three.
constexpr int SHARD_CHUNKS = 36;

// Stand-in engines on consecutive ports whose every answer comes 0.3 s late.
struct Engines {
    // The order of the members matters: the folder is made first, then the ports are claimed, and
    // the constructor's body starts the children with both.
    fs::path dir;
    int base = kv_test::claim_ports(3);
    std::vector<kv::proc::Child> children;
    explicit Engines(int count) : dir(scratch_dir("engines")) {
        spit(dir / "faults.json", R"({"takes": [{"fault": "slow", "seconds": 0.3}]})");
        kv::proc::Options o;
        o.output = kv::proc::Output::Null;
        o.new_process_group = true;
        for (int i = 0; i < count; ++i)
            children.push_back(kv::proc::Child::start(
                {std::string(KV_BINARY_DIR) + "/standins/speech-engine/speech-engine", "--port",
                 std::to_string(base + i), "--faults", (dir / "faults.json").string(), "--registry",
                 (dir / "registry").string()},
                o));
        // Each engine is polled until it answers, so its start-up stays out of the measured time.
        // A try may take 500 ms and is followed by a 20 ms pause, up to 200 tries an engine.
        kv::http::Options q;
        q.total_timeout = std::chrono::milliseconds(500);
        for (int i = 0; i < count; ++i)
            for (int t = 0; t < 200 && !kv::http::get("http://127.0.0.1:" + std::to_string(base + i) + "/", q).ok(); ++t)
                ::usleep(20000);
    }
    ~Engines() {
        // The engines are stopped before the folder with their faults file and registry goes.
        for (auto& c : children) c.terminate(1.0, true);
        fs::remove_all(dir);
    }
};

// The 36 chunks recorded by the real program, in stretches shared out over `engines` shards run at once,
// each shard started by hand as a person would. Runs with more engines report their time against the run
// on one ("ratio").
double one_engine_seconds = 0;

void BM_ShardScaling(benchmark::State& state) {
    const int engines = static_cast<int>(state.range(0));
    Engines running(engines);
    const fs::path ep = scratch_dir("shards");
    // No argument names the episode folder when the shards are started; the program is put beside
    // script.txt and narrator.wav and run from there.
    fs::copy_file(std::string(KV_BINARY_DIR) + "/src/toolkit/splitvoice/splitvoice", ep / "splitvoice");
    spit(ep / "narrator.wav", "RIFF");
    std::string script;
    for (int k = 1; k <= SHARD_CHUNKS; ++k) script += "CHUNK " + std::to_string(k) + "\n" + chunk_text(k) + "\n\n";
    spit(ep / "script.txt", script);
    kv::proc::Options o;
    o.output = kv::proc::Output::File;
    o.log_file = ep / "shards.log";
    o.env_changes = {{"EPISODE_VOICE_REF", (ep / "narrator.wav").string()},
                     {"EPISODE_TTS_SERVER", "http://127.0.0.1:" + std::to_string(running.base) + "/"},
                     {"EPISODE_VOICE_PARAMS", "{}"}};
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Takes of an earlier iteration would let the shards skip chunks instead of recording
        // them. The clearing is left out of both clocks, since t0 is read after it.
        fs::remove_all(ep / "output");
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<kv::proc::Child> shards;
        // With 3 engines the share is 12 and the stretches are 1-12, 13-24 and 25-36. The last
        // shard always ends at SHARD_CHUNKS, so it takes up a remainder: 5 engines would give
        // shares of 7 and a last stretch of 29-36.
        const int share = SHARD_CHUNKS / engines;
        for (int i = 0; i < engines; ++i)
            shards.push_back(kv::proc::Child::start(
                {(ep / "splitvoice").string(), "--port", std::to_string(running.base + i), "--start",
                 std::to_string(i * share + 1), "--end", std::to_string(i == engines - 1 ? SHARD_CHUNKS : (i + 1) * share)},
                o));
        // All shards are running before the first wait, so the time taken is that of the slowest
        // one, not the sum.
        for (auto& s : shards)
            if (s.wait() != 0) {
                std::ifstream log(ep / "shards.log");
                std::string line, last;
                while (std::getline(log, line)) last = line;
                state.SkipWithError(("a shard failed: " + last).c_str());
            }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // Three engines that scaled perfectly would give a ratio near 0.33.
    if (engines == 1)
        one_engine_seconds = seconds;
    else if (one_engine_seconds > 0)
        state.counters["ratio"] = seconds / one_engine_seconds;
    fs::remove_all(ep);
}
// The run on one engine has to come first, because it sets the time the other is divided by; if it
// is filtered out, no ratio is reported. Real time is used because the work happens in child
// processes, which this process's CPU time does not show.
BENCHMARK(BM_ShardScaling)->Arg(1)->Arg(3)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
