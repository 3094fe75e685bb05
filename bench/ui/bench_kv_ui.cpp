// The interface's start: the built `episode ui --no-browser` until its page answers, then Ctrl+C; its
// restart: from the answer of the page's restart request to the fresh copy answering on the same port; and
// its resident size under many whole pastes at once.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <signal.h>

#include "common/proc.h"
#include "support/ports.h"
#include "ui/front_fixture.h"
#include "ui/load_fixture.h"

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

// A throwaway home: the settings with a workspace, the page log, and the front end's start options.
struct Home {
    fsys::path root;
    std::string settings;
    kv::proc::Options o;
    explicit Home(const std::string& name)
        : root(fsys::temp_directory_path() / (name + std::to_string(::getpid()))),
          settings((root / "episode.config.json").string()) {
        fsys::create_directories(root / "ws");
        std::ofstream(settings) << "{\"workspace\": \"" << (root / "ws").string() << "\"}";
        o.output = kv::proc::Output::Null;
        o.interruptible = false;
        o.env_changes["LOCALAPPDATA"] = root.string();
    }
    ~Home() {
        std::error_code ec;
        fsys::remove_all(root, ec);
    }
};

void BM_StartToServe(benchmark::State& state) {
    const Home home("kv-bench-ui-");
    const std::string& settings = home.settings;
    const kv::proc::Options& o = home.o;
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
}
BENCHMARK(BM_StartToServe)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RestartToServe(benchmark::State& state) {
    const Home home("kv-bench-restart-");
    const std::string& settings = home.settings;
    const kv::proc::Options& o = home.o;
    // Below the outgoing range: a port of that range, free for a moment, could go to a connection.
    const int port = kv_test::claim_ports(1);
    kv::proc::Child first = kv::proc::Child::start(
        {KV_EPISODE, "ui", "--no-browser", "--port", std::to_string(port), "--config", settings}, o);
    const auto until = [](double s) { return std::chrono::steady_clock::now() + std::chrono::duration<double>(s); };
    auto deadline = until(10);
    while (!ui_test::serves(port) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    pid_t serving = first.pid();
    for (auto _ : state) {
        state.PauseTiming();
        const bool asked = ui_test::post_as_page(port, "/api/setup/restart").status == 200;
        state.ResumeTiming();
        // The fresh copy is the one process of the port that is not the old one; then its state answer.
        bool served = false;
        pid_t fresh = 0;
        deadline = until(10);
        while (asked && !served && std::chrono::steady_clock::now() < deadline) {
            if (fresh == 0)
                for (pid_t pid : ui_test::fronts_on(port))
                    if (pid != serving) fresh = pid;
            served = fresh != 0 && ui_test::serves(port);
            if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!served) {
            state.SkipWithError("the fresh copy never answered");
            break;
        }
        if (serving == first.pid()) (void)first.wait_for(kv::proc::after(10));
        serving = fresh;
    }
    (void)ui_test::post_as_page(port, "/api/setup/quit");
    deadline = until(10);
    while (!ui_test::fronts_on(port).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (pid_t pid : ui_test::fronts_on(port)) ::kill(pid, SIGKILL);
}
BENCHMARK(BM_RestartToServe)->Unit(benchmark::kMillisecond)->Iterations(10);

// The interface's resident size under a hundred whole 7.5 MiB pastes sent at once to the page's live check:
// the most it reached while they came and what it holds a moment after (both in MB), with how many were
// checked and how many refused for now.
void BM_ResidentUnderWholePastes(benchmark::State& state) {
    ui_test::PasteInterface ui;
    if (ui.port == 0) {
        state.SkipWithError("the interface never served");
        return;
    }
    const std::string request = ui_test::page_check(ui.port, ui_test::long_script(7864320));
    long most = 0;
    std::vector<int> statuses;
    for (auto _ : state) {
        ui_test::Peak peak(ui.child.pid());
        ui_test::Sockets clients;
        for (int i = 0; i < 100; ++i) clients.fds.push_back(ui_test::connect_to(ui.port));
        statuses = ui_test::sent_whole(clients, request);
        most = std::max(most, peak.stop());
    }
    // A moment after: what the burst took is given back once it is over.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    state.counters["peak_MB"] = static_cast<double>(most) / 1024;
    state.counters["after_MB"] = static_cast<double>(ui_test::rss_kb(ui.child.pid())) / 1024;
    state.counters["checked"] = static_cast<double>(std::count(statuses.begin(), statuses.end(), 200));
    state.counters["refused"] = static_cast<double>(std::count(statuses.begin(), statuses.end(), 503));
}
BENCHMARK(BM_ResidentUnderWholePastes)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
