// A local server for the step tests: binds 127.0.0.1 on the port it is given, answers GET /health, and
// leaves on POST /shutdown (status 200). It notes its start (arguments and EPISODE_NO_PAUSE) in the file
// named by KV_FAKE_ENGINE_LOG, binds late by KV_FAKE_ENGINE_DELAY_MS, and never outlives a test run: it
// leaves by itself after 60 seconds. Each take request's body is noted there too.
//
// Answers the stand-in engine cannot give come from the plan file named by KV_FAKE_ENGINE_PLAN, read again at
// every request: {"health": {"status": 503, "body": "<raw text>"},
//                 "synthesize": {"status": 200, "body": "<raw text>", "bytes": 1023}}
// where "bytes" makes /synthesize write that many bytes at the request's "out_path" first.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "common/proc.h"
#include "common/fs.h"
#include "common/http_server.h"
#include "common/json.h"

namespace {

using Json = kv::json::Json;

Json plan_for(const char* route) {
    const char* path = std::getenv("KV_FAKE_ENGINE_PLAN");
    if (!path) return Json::object();
    const kv::json::ParseResult plan = kv::json::try_load(path);
    if (!plan || !plan.value.is_object() || !plan.value.contains(route)) return Json::object();
    return plan.value[route];
}

// Answers from the plan's entry; false when the plan has none for the route.
bool planned(const Json& entry, httplib::Response& res) {
    if (!entry.is_object() || (!entry.contains("status") && !entry.contains("body"))) return false;
    res.status = entry.value("status", 200);
    res.set_content(entry.value("body", std::string()), "application/json");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // A test that started this server, and ended without stopping it, takes it along.
    kv::proc::exit_with_owner("KV_STANDIN_OWNER");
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
        if (planned(plan_for("health"), res)) return;
        res.set_content(R"({"loaded": true, "device": "cpu"})", "application/json");
    });
    server.server().Post("/synthesize", [](const httplib::Request& req, httplib::Response& res) {
        const Json entry = plan_for("synthesize");
        const kv::json::ParseResult body = kv::json::try_parse(req.body);
        if (const char* log = std::getenv("KV_FAKE_ENGINE_LOG"))
            std::ofstream(log, std::ios::app) << "synthesize " << req.body << "\n";
        if (entry.contains("bytes") && body && body.value.is_object() && body.value.contains("out_path")) {
            kv::fs::atomic_write(body.value["out_path"].get<std::string>(),
                                 std::string(entry["bytes"].get<std::size_t>(), '\0'));
        }
        if (!planned(entry, res)) res.set_content(R"({"ok": true})", "application/json");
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
