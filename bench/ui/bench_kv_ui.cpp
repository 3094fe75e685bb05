// The interface's start: the built `episode ui --no-browser` until its page answers, then Ctrl+C.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include "common/proc.h"

namespace {

namespace fsys = std::filesystem;

int free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

void BM_StartToServe(benchmark::State& state) {
    const fsys::path root = fsys::temp_directory_path() / ("kv-bench-ui-" + std::to_string(::getpid()));
    fsys::create_directories(root / "ws");
    const std::string settings = (root / "episode.config.json").string();
    std::ofstream(settings) << "{\"workspace\": \"" << (root / "ws").string() << "\"}";
    kv::proc::Options o;
    o.output = kv::proc::Output::Null;
    o.interruptible = false;
    o.env_changes["LOCALAPPDATA"] = root.string();
    for (auto _ : state) {
        const int port = free_port();
        kv::proc::Child child = kv::proc::Child::start(
            {KV_EPISODE, "ui", "--no-browser", "--port", std::to_string(port), "--config", settings}, o);
        httplib::Client client("127.0.0.1", port);
        client.set_connection_timeout(0, 200000);
        bool served = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!served && std::chrono::steady_clock::now() < until) {
            auto answer = client.Get("/");
            served = answer && answer->status == 200;
            if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        child.send_signal(SIGINT);
        child.wait();
        if (!served) {
            state.SkipWithError("the page never answered");
            break;
        }
    }
    std::error_code ec;
    fsys::remove_all(root, ec);
}
BENCHMARK(BM_StartToServe)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
BENCHMARK_MAIN();
