// What the setup page reads for its voice test card: whether a run can work here (with an engine listening),
// the manifest, and each take's path and length. Must stay within 3 ms.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "common/wav.h"
#include "kvbase/config.h"
#include "kvbase/voice_presets.h"
#include "kvbase/voice_test.h"

namespace {

namespace fsys = std::filesystem;
namespace vt = kvbase::voice_test;
using Json = kvbase::config::Json;

// An engine's port as the probe meets it: a loopback listener that takes each connection and closes it.
class Listener {
  public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len);
        ::listen(fd_, 128);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            for (;;) {
                const int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0) return;
                ::close(c);
            }
        });
    }
    ~Listener() {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

  private:
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

void BM_SetupPageReads(benchmark::State& state) {
    const fsys::path root =
        fsys::temp_directory_path() / ("kv-bench-voice-test-" + std::to_string(::getpid()));
    const fsys::path folder = root / "ws" / vt::FOLDER;
    fsys::create_directories(folder);
    std::ofstream(root / "narrator.wav") << "RIFF";
    // An engine listening on a port of its own.
    const Listener engine;

    kvbase::config::Config cfg(kvbase::config::DEFAULTS(), "");
    cfg.set("workspace", (root / "ws").string());
    cfg.set("voice.reference", (root / "narrator.wav").string());
    cfg.set("voice.server_url", engine.url());
    // Six takes of ten seconds of 24 kHz speech, and their manifest.
    Json takes = Json::array();
    kv::wav::Audio ten_seconds{24000, 1, std::vector<std::int16_t>(240000, 0)};
    for (const std::string& name : kvbase::voice_presets::names()) {
        kv::wav::write(folder / (name + ".wav"), ten_seconds);
        takes.push_back(Json{{"name", name}, {"file", name + ".wav"}, {"seconds", 10.0}});
    }
    std::ofstream(folder / "takes.json") << Json{{"seed", vt::SEED}, {"takes", takes}}.dump(2);

    for (auto _ : state) {
        const vt::Readiness ready = vt::readiness(cfg);
        Json manifest = vt::read_manifest(cfg);
        double seconds = 0.0;
        for (const std::string& name : kvbase::voice_presets::names())
            seconds += vt::wav_seconds(vt::take_path(cfg, name));
        if (!ready.ok || manifest.empty() || seconds != 60.0)
            state.SkipWithError("the setup page read wrongly");
        benchmark::DoNotOptimize(manifest);
    }
    std::error_code ec;
    fsys::remove_all(root, ec);
}
BENCHMARK(BM_SetupPageReads)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
