// The installation checks: ffmpeg's two listings alone (the slowest check), and the whole run of twelve on a
// machine set up like the demo's.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "common/http_server.h"
#include "kvbase/config.h"
#include "kvbase/doctor.h"

namespace fs = std::filesystem;

// Times the ffmpeg check alone, so that its share of the whole run below can be read off by
// comparing the two figures. The configuration is made once before the loop and stays out of the
// timing.
static void BM_CheckFfmpeg(benchmark::State& state) {
    const kvbase::config::Config cfg = kvbase::config::fresh();
    for (auto _ : state) {
        // A new list for every pass: the check gets it to write findings into, and a shared one
        // could carry the findings of earlier passes along.
        std::vector<kvbase::doctor::Finding> out;
        kvbase::doctor::check_ffmpeg(cfg, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_CheckFfmpeg)->Unit(benchmark::kMillisecond);

// Builds a throwaway installation under /tmp, points the configuration at it and times nothing but
// the doctor's run; setup and removal lie outside the loop.
static void BM_DoctorRun(benchmark::State& state) {
    // mkdtemp writes the finished name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/kv-bench-doctor-XXXXXX";
    const fs::path root = ::mkdtemp(tmpl);
    kvbase::config::Config cfg = kvbase::config::fresh();
    const fs::path kit = root / "toolkit", factory = root / "factory", ws = root / "ws";
    for (const fs::path& p : {kit, factory, ws}) fs::create_directories(p);
    // The unnamed stream creates an empty file and closes it at the end of the statement, so every
    // required name exists before the first run.
    for (const auto& name : cfg.get("tools.required_template_files"))
        std::ofstream(kit / name.get<std::string>());
    for (const auto& name : cfg.get("tools.required_factory_files"))
        std::ofstream(factory / name.get<std::string>());
    std::ofstream(root / "whisper") << "";
    // 200,000 bytes of 'x': a file with a recording's name and some bulk, but no audio header.
    std::ofstream(root / "narrator.wav") << std::string(200000, 'x');
    kv::http::LoopbackServer engine;
    // The route is registered before the server starts, and the address is asked for only once it
    // is running.
    engine.server().Get(
        "/", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    engine.start();
    cfg.set("tools.template_dir", kit.string());
    cfg.set("tools.factory_dir", factory.string());
    cfg.set("workspace", ws.string());
    cfg.set("genre_dir", std::string(KV_SOURCE_DIR) + "/genres");
    cfg.set("transcribe.exe", (root / "whisper").string());
    cfg.set("voice.server_url", engine.url("/"));
    cfg.set("voice.reference", (root / "narrator.wav").string());
    cfg.set("credentials_file", (root / "credentials.json").string());
    ::setenv("PEXELS_API_KEY", "bench-key-0123456789abcdefghijklmnopqrst", 1);
    for (auto _ : state) benchmark::DoNotOptimize(kvbase::doctor::run(cfg));
    ::unsetenv("PEXELS_API_KEY");
    // The server has to answer through the last pass, so it stops only after the loop, and the
    // tree goes last.
    engine.stop();
    fs::remove_all(root);
}
BENCHMARK(BM_DoctorRun)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
