// A local server for the step tests: binds 127.0.0.1 on the port it is given, answers GET /health, and
// leaves on POST /shutdown (status 200). It notes its start (arguments and EPISODE_NO_PAUSE) in the file
// named by KV_FAKE_ENGINE_LOG, binds late by KV_FAKE_ENGINE_DELAY_MS, and never outlives a test run: it
// leaves by itself after 60 seconds.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "common/http_server.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const int port = std::atoi(argv[1]);
    if (const char* log = std::getenv("KV_FAKE_ENGINE_LOG")) {
        std::ofstream out(log, std::ios::app);
        const char* pause = std::getenv("EPISODE_NO_PAUSE");
        out << "start";
        for (int i = 1; i < argc; ++i) out << " " << argv[i];
        out << " no_pause=" << (pause ? pause : "") << "\n";
    }
    // An engine still loading its model: the port opens late.
    if (const char* delay = std::getenv("KV_FAKE_ENGINE_DELAY_MS")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(delay)));
    }
    std::atomic<bool> leave{false};
    kv::http::LoopbackServer server(port);
    if (!server.bound()) return 3;
    server.server().Get("/health", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"loaded": true, "device": "cpu"})", "application/json");
    });
    server.server().Post("/shutdown", [&leave](const httplib::Request&, httplib::Response& res) {
        res.set_content("{}", "application/json");
        leave = true;
    });
    server.start();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!leave && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the answer reaches the asker first
    return 0;
}
