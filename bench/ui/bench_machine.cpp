// The folder picker on a large downloads folder (it answers each click while the page waits), and the voice
// test card, read at every poll of the setup screen while the test runs.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <benchmark/benchmark.h>

#include "common/json.h"
#include "ui/machine.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder for one benchmark; empty when none could be made (the benchmark is then skipped).
fs::path scratch(benchmark::State& state, const std::string& tag) {
    std::string tmpl = (fs::temp_directory_path() / ("kv-bench-" + tag + "-XXXXXX")).string();
    if (::mkdtemp(tmpl.data()) != nullptr) return tmpl;
    state.SkipWithError("no temporary folder");
    return {};
}

void BM_BrowseLargeFolder(benchmark::State& state) {
    const fs::path dir = scratch(state, "browse");
    if (dir.empty()) return;
    for (int i = 0; i < 500; ++i) fs::create_directories(dir / ("Folder " + std::to_string(i)));
    for (int i = 0; i < 1500; ++i) {
        const char* ext = i < 300 ? ".wav" : (i % 2 ? ".pdf" : ".jpg");
        std::ofstream(dir / ("file " + std::to_string(i) + ext)) << "x";
    }
    for (auto _ : state) benchmark::DoNotOptimize(ui::machine::browse(dir.string(), "audio"));
    fs::remove_all(dir);
}
BENCHMARK(BM_BrowseLargeFolder)->Unit(benchmark::kMillisecond);

// The card with a clip, a workspace, six takes and an engine listening on its port.
void BM_VoiceTestState(benchmark::State& state) {
    const fs::path dir = scratch(state, "voice");
    if (dir.empty()) return;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        state.SkipWithError("no listening port");
        return;
    }
    const int port = ntohs(addr.sin_port);
    std::ofstream(dir / "clip.wav") << std::string(200000, 'x');
    const fs::path takes = dir / "ws" / "_voice_test";
    fs::create_directories(takes);
    kv::json::Json list = kv::json::Json::array();
    for (const char* name : {"as_shipped", "slower", "faster", "calm", "warm", "steady"}) {
        std::ofstream(takes / (std::string(name) + ".wav")) << "RIFF";
        list.push_back(kv::json::Json{{"name", name}, {"title", name}, {"line", "a line"}, {"seconds", 4.2}});
    }
    std::ofstream(takes / "takes.json") << kv::json::Json{{"made_at", "2026-01-01 10:00"}, {"takes", list}}.dump();
    std::ofstream(dir / "settings.json") << kv::json::Json{{"workspace", (dir / "ws").string()},
                                                           {"voice", {{"reference", (dir / "clip.wav").string()},
                                                                      {"server_url", "http://127.0.0.1:" + std::to_string(port) + "/"}}}}
                                                .dump();
    const ui::core::World world((dir / "settings.json").string());
    for (auto _ : state) {
        const auto answer = ui::machine::voice_test_state(world);
        if (!answer["ready"].get<bool>()) state.SkipWithError("the card is not ready");
        benchmark::DoNotOptimize(answer);
        // Take the connections the readiness check made, so the backlog never fills.
        sockaddr_in peer{};
        socklen_t plen = sizeof peer;
        const int c = ::accept4(fd, reinterpret_cast<sockaddr*>(&peer), &plen, SOCK_NONBLOCK);
        if (c >= 0) ::close(c);
    }
    ::close(fd);
    fs::remove_all(dir);
}
BENCHMARK(BM_VoiceTestState)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
