// The interface server's hot paths: a poll's read of the held status board.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include "ui/webapp.h"

namespace {

namespace fsys = std::filesystem;
using Json = kv::json::Json;

// A summary of the world view's shape: ten keys, six stage rows of twelve keys each.
Json summary_row(int n) {
    Json stages = Json::array();
    for (const auto& s : ui::core::STAGE_TITLES) {
        stages.push_back(Json{{"name", s.name},
                              {"title", s.title},
                              {"blurb", s.blurb},
                              {"status", "done"},
                              {"beside", false},
                              {"beside_what", ""},
                              {"summary", "6/6 chunks recorded"},
                              {"count", {{"done", 218}, {"total", 220}, {"unit", "chunks passed"}}},
                              {"needs", Json::array()},
                              {"note", "done"},
                              {"at", "2026-12-27 10:00:00"},
                              {"seconds", 12.5}});
    }
    return Json{{"number", n},
                {"topic", "Episode " + std::to_string(n)},
                {"folder", "/ws/Episode" + std::to_string(n)},
                {"stages", stages},
                {"done", 6},
                {"total", 6},
                {"next", ""},
                {"finished", true},
                {"failed", false},
                {"footage", nullptr}};
}

void BM_BoardRead(benchmark::State& state) {
    const fsys::path root = fsys::temp_directory_path() / ("kv-bench-board-" + std::to_string(::getpid()));
    for (int n = 1; n <= 60; ++n) fsys::create_directories(root / "ws" / ("Episode" + std::to_string(n)));
    const std::string settings = (root / "episode.config.json").string();
    std::ofstream(settings) << Json{{"workspace", (root / "ws").string()}}.dump();
    auto board = std::make_shared<ui::webapp::Board>(
        [settings] { return ui::core::World(settings); }, [](int) { return std::string(); },
        [](const ui::core::World&, int n, const std::string&) { return summary_row(n); },
        [] { return 1.8e9; });
    board->read();
    while (board->read().second) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (board->read().first.size() != 60) state.SkipWithError("the board did not hold 60 rows");
    for (auto _ : state) benchmark::DoNotOptimize(board->read());
    std::error_code ec;
    fsys::remove_all(root, ec);
}
BENCHMARK(BM_BoardRead)->Unit(benchmark::kMicrosecond);

// One kept-alive loopback connection asking for a 20 KB JSON answer, through every check and the writer.
void BM_HandleRequest(benchmark::State& state) {
    Json lines = Json::array();
    for (int i = 0; i < 480; ++i)
        lines.push_back("line " + std::to_string(i) + " of the narration \u00e9t\u00e9");
    const Json big{{"lines", lines}};
    ui::webapp::ROUTES()["GET"]["test/bigtext"].plain = [big](ui::webapp::Handler&, const ui::webapp::Query&,
                                                              const Json&) -> ui::webapp::Answer {
        return big;
    };
    auto app = std::make_shared<ui::webapp::App>("");
    ui::webapp::Server server(0, app);
    std::thread loop([&] { server.serve_forever(); });
    httplib::Client client("127.0.0.1", server.port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    const httplib::Headers headers = {{"X-KV-Page", "1"}};
    while (!client.Get("/api/test/count", headers)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto res = client.Get("/api/test/bigtext", headers);
        if (!res || res->status != 200) {
            state.SkipWithError("no answer");
            break;
        }
        bytes = res->body.size();
    }
    state.counters["answer_bytes"] = static_cast<double>(bytes);
    client.stop();
    server.shutdown();
    loop.join();
}
BENCHMARK(BM_HandleRequest)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
