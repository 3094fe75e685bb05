// The interface server's hot paths: a poll's read of the held status board, the state answer, the open
// episode's view, the job panel's poll, a Run press and the setup window's first answer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include "bench_episode.h"
#include "kvbase/config.h"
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

using kv_bench::write_file;

// One rebuild of the status board with its own summaries, over a workspace of 500 episodes half-way through:
// each written, planned, voiced and checked, its footage fetched; nothing changes between rebuilds. A page
// left open rebuilds it every MAX_AGE seconds, so its share of a core is this time over MAX_AGE. The time is
// the processor time of the rebuild (the waiting thread's polls in it are a small part).
void BM_StatusBoard(benchmark::State& state) {
    const int episodes = static_cast<int>(state.range(0));
    const fsys::path root = fsys::temp_directory_path() / ("kv-bench-status-" + std::to_string(::getpid()));
    const fsys::path ws = root / "ws";
    fsys::create_directories(root / "product" / "genres");
    for (const auto& e : fsys::directory_iterator(fsys::path(KV_SOURCE_DIR) / "genres"))
        fsys::copy_file(e.path(), root / "product" / "genres" / e.path().filename(),
                        fsys::copy_options::overwrite_existing);
    kvbase::config::set_program_dir_for_tests((root / "product").string());
    const std::string settings = (root / "episode.config.json").string();
    write_file(settings, Json{{"workspace", ws.string()}}.dump());
    for (int n = 1; n <= episodes; ++n) {
        const fsys::path ep = ws / ("Episode" + std::to_string(n));
        write_file(ep / "brief.json", Json{{"topic", "The Glacier at Night " + std::to_string(n)}}.dump());
        kv_bench::write_planned(ep, 40);
        Json spec = Json::array();
        for (int c = 1; c <= 40; ++c) spec.push_back(Json{{"chunk", c}, {"dir", "c0" + std::to_string(c % 4)}});
        write_file(ep / "spec.json", spec.dump());
        for (int c = 1; c <= 40; ++c) {
            char name[16];
            std::snprintf(name, sizeof name, "%02d.wav", c);
            write_file(ep / "output" / name, std::string(20000, 'x'));
        }
        write_file(ep / "output" / "verify_report.txt",
                   "Chunks: 40   Passed: 40   Needs review: 0   Accepted on their best take: 0\n");
        write_file(ep / "clips" / "_progress.json", Json{{"clips", 120}, {"target", 120}}.dump());
    }
    std::atomic<int> built{0};
    auto board = std::make_shared<ui::webapp::Board>(
        [settings] { return ui::core::World(settings); }, [](int) { return std::string(); },
        ui::webapp::Board::SummaryFn{}, [&built] {
            ++built;
            return 1.8e9;
        });
    const auto rebuild = [&] {
        const int before = built.load();
        board->invalidate();
        while (built.load() == before) std::this_thread::sleep_for(std::chrono::microseconds(200));
    };
    // The machine's other work does not count: the time is the processor time the rebuild took.
    const auto cpu_seconds = [] {
        struct rusage use {};
        ::getrusage(RUSAGE_SELF, &use);
        return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
               static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) * 1e-6;
    };
    rebuild();
    if (static_cast<int>(board->read().first.size()) != episodes) state.SkipWithError("the board lacks rows");
    for (auto _ : state) {
        const double before = cpu_seconds();
        rebuild();
        state.SetIterationTime(cpu_seconds() - before);
    }
    state.counters["episodes"] = episodes;
    board->stop();
    kvbase::config::set_program_dir_for_tests("");
    std::error_code ec;
    fsys::remove_all(root, ec);
}
BENCHMARK(BM_StatusBoard)->Arg(500)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// A server for `app` on a free loopback port and one kept-alive client of it; both end with it.
struct Loopback {
    ui::webapp::Server server;
    std::thread loop;
    httplib::Client client;
    explicit Loopback(const std::shared_ptr<ui::webapp::App>& app)
        : server(0, app), loop([this] { server.serve_forever(); }), client("127.0.0.1", server.port()) {
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);
    }
    ~Loopback() {
        client.stop();
        server.shutdown();
        loop.join();
    }
};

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

// A settings file naming a workspace of `episodes` empty folders, under a folder removed at the end; as
// installed, each folder has its brief with a topic and the settings name the genres' folder.
struct BenchPlace {
    fsys::path root = fsys::temp_directory_path() / ("kv-bench-app-" + std::to_string(::getpid()));
    fsys::path ws = root / "ws";
    std::string settings = (root / "episode.config.json").string();
    explicit BenchPlace(int episodes, bool installed = false) {
        for (int n = 1; n <= episodes; ++n) {
            const fsys::path ep = ws / ("Episode" + std::to_string(n));
            fsys::create_directories(ep);
            if (installed)
                std::ofstream(ep / "brief.json")
                    << Json{{"topic", "The river delta, part " + std::to_string(n)}};
        }
        Json values{{"workspace", ws.string()}};
        if (installed) values["genre_dir"] = std::string(KV_SOURCE_DIR) + "/genres";
        std::ofstream(settings) << values.dump();
    }
    ~BenchPlace() {
        std::error_code ec;
        fsys::remove_all(root, ec);
    }
};

void BM_StateAnswer(benchmark::State& state) {
    BenchPlace place(60);
    ui::webapp::App app(place.settings, [](const ui::core::World&) { return Json{{"ready", true}}; });
    app.state();
    while (app.state()["episodes_loading"] == true || app.state()["setup_checking"] == true)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (app.state()["episodes"].size() != 60) state.SkipWithError("the board did not hold 60 rows");
    for (auto _ : state) benchmark::DoNotOptimize(app.state());
}
BENCHMARK(BM_StateAnswer)->Unit(benchmark::kMillisecond);

// A kept-alive loopback connection that asks with the headers a browser's poll carries and reads each answer
// as a browser does: the head, then the body its length names (none for a 304), so the time is the answer's,
// never a wait for bytes not coming.
class RawClient {
  public:
    explicit RawClient(int port)
        : fd_(::socket(AF_INET, SOCK_STREAM, 0)), host_("127.0.0.1:" + std::to_string(port)) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
        int on = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    ~RawClient() { ::close(fd_); }
    // The status (0 on any fault); `etag` takes the answer's tag.
    int get(const std::string& target, const std::string& if_none_match, std::string& etag,
            std::size_t& bytes) {
        std::string ask =
            "GET " + target + " HTTP/1.1\r\nHost: " + host_ +
            "\r\nConnection: keep-alive\r\nX-KV-Page: 1\r\nsec-ch-ua-platform: \"Linux\"\r\n"
            "User-Agent: Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
            "Chrome/120.0.0.0 Safari/537.36\r\nAccept: */*\r\nSec-Fetch-Site: same-origin\r\n"
            "Sec-Fetch-Mode: cors\r\nSec-Fetch-Dest: empty\r\nReferer: http://" +
            host_ + "/\r\nAccept-Encoding: gzip, deflate, br\r\nAccept-Language: en-GB,en;q=0.9\r\n";
        if (!if_none_match.empty()) ask += "If-None-Match: " + if_none_match + "\r\n";
        ask += "\r\n";
        if (!ok_ || ::send(fd_, ask.data(), ask.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(ask.size()))
            return 0;
        std::size_t end;
        while ((end = buf_.find("\r\n\r\n")) == std::string::npos)
            if (!more()) return 0;
        const std::string head = buf_.substr(0, end + 2);
        buf_.erase(0, end + 4);
        if (head.size() < 12) return 0;
        const int status = std::atoi(head.c_str() + 9);
        const auto field = [&](const std::string& name) {
            const auto at = head.find("\r\n" + name + ": ");
            if (at == std::string::npos) return std::string();
            const auto from = at + name.size() + 4;
            return head.substr(from, head.find("\r\n", from) - from);
        };
        etag = field("ETag");
        const std::string length = field("Content-Length");
        bytes = length.empty() ? 0 : static_cast<std::size_t>(std::stoull(length));
        while (buf_.size() < bytes)
            if (!more()) return 0;
        buf_.erase(0, bytes);
        return status;
    }

  private:
    bool more() {
        char chunk[65536];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buf_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
    int fd_;
    std::string host_;
    bool ok_ = false;
    std::string buf_;
};

// The page's poll of GET /api/state as a browser sends it, over a kept-alive loopback connection, to the
// interface as `episode ui` makes it (the machine's own inspection, the genres' folder named, each episode
// with its brief), with 1 or 500 episodes, sending the tag of the answer it holds: unchanged (0), answered
// 304 once the interface knows nothing it is made from has changed; or changed at every poll (1: the episode
// being planned comes and goes), the text made again around the rows' texts made before. The CPU column is
// the whole process's, server and client, its board and inspection threads included. Budget: a 304 at 500
// episodes under 5 ms of CPU.
void BM_StatePoll(benchmark::State& state) {
    const int episodes = static_cast<int>(state.range(0));
    const bool changing = state.range(1) == 1;
    BenchPlace place(episodes, true);
    auto app = std::make_shared<ui::webapp::App>(place.settings);
    std::atomic<int> planning{0};
    app->paste.planning_lowest = [&planning] { return planning.load(); };
    while (app->state()["episodes_loading"] == true || app->state()["setup_checking"] == true)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Loopback link(app);
    RawClient client(link.server.port());
    std::string tag;
    std::size_t first_bytes = 0;
    if (client.get("/api/state", "", tag, first_bytes) != 200 || tag.empty()) {
        state.SkipWithError("no tagged state answer");
        return;
    }
    const int expected = changing ? 200 : 304;
    for (auto _ : state) {
        if (changing) planning = planning.load() == 0 ? 7 : 0;
        std::string etag;
        std::size_t bytes = 0;
        if (client.get("/api/state", tag, etag, bytes) != expected) {
            state.SkipWithError("the poll was not answered as expected");
            break;
        }
        if (changing) tag = etag;
    }
    state.counters["bytes"] = static_cast<double>(first_bytes);
}
BENCHMARK(BM_StatePoll)
    ->ArgsProduct({{1, 500}, {0, 1}})
    ->ArgNames({"episodes", "changing"})
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

void BM_EpisodeView(benchmark::State& state) {
    BenchPlace place(1);
    const fsys::path ep = place.ws / "Episode1";
    std::ofstream(ep / "brief.json") << R"({"topic": "Moths of the Rock"})";
    fsys::create_directories(ep / "output");
    for (int c = 1; c <= 220; ++c) {
        char name[16];
        std::snprintf(name, sizeof name, "%02d.wav", c);
        std::ofstream(ep / "output" / name) << "RIFF";
    }
    for (int c = 1; c <= 92; ++c) fsys::create_directories(ep / "clips" / std::to_string(c));
    std::ofstream(ep / "output" / "episode_video.mkv") << std::string(4096, 'x');
    ui::webapp::App app(place.settings, [](const ui::core::World&) { return Json{{"ready", true}}; });
    if (app.episode(1)["result"]["has_video"] != true) state.SkipWithError("the film was not seen");
    for (auto _ : state) benchmark::DoNotOptimize(app.episode(1));
}
BENCHMARK(BM_EpisodeView)->Unit(benchmark::kMillisecond);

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
    Loopback link(app);
    auto& client = link.client;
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
}
BENCHMARK(BM_HandleRequest)->Unit(benchmark::kMicrosecond);

// One fresh connection's whole request: connect, ask, read until the server closes; false on any fault.
bool one_fresh_request(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    const std::string ask = "GET /api/test/ping HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    ok = ok && ::send(fd, ask.data(), ask.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(ask.size());
    std::string got;
    char buf[4096];
    for (ssize_t n; ok && (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return ok && got.rfind("HTTP/1.1 200 ", 0) == 0;
}

// Twenty fresh connections at once (a page's first load beside a test battery), each answered and closed:
// the time until the last answer. A short listening queue shows here as the system's one-second retry.
void BM_FreshConnectionBurst(benchmark::State& state) {
    ui::webapp::ROUTES()["GET"]["test/ping"].plain = [](ui::webapp::Handler&, const ui::webapp::Query&,
                                                        const Json&) -> ui::webapp::Answer { return Json{{"ok", 1}}; };
    auto app = std::make_shared<ui::webapp::App>("");
    Loopback link(app);
    const int port = link.server.port();
    while (!one_fresh_request(port)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (auto _ : state) {
        std::atomic<int> answered{0};
        std::vector<std::thread> burst;
        for (int i = 0; i < 20; ++i)
            burst.emplace_back([&] {
                if (one_fresh_request(port)) ++answered;
            });
        for (auto& t : burst) t.join();
        if (answered != 20) {
            state.SkipWithError("a connection was not answered");
            break;
        }
    }
}
BENCHMARK(BM_FreshConnectionBurst)->Unit(benchmark::kMillisecond)->UseRealTime();

// A loopback connection to `port`, or -1; `receive_buffer` bytes of window when given.
int open_connection(int port, int receive_buffer = 0) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receive_buffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The page's poll of GET /api/state (60 episodes) on a fresh connection while other clients hold the
// server: 300 that send a head that never ends, a byte a second (0); 200 that pipeline a thousand requests
// each and never read an answer (1); 300 that poll the state as fast as they are answered (2); 100 that
// send a body over the size that comes with a head, a byte a second, to a route that takes one and to one
// that does not, with and without the page's header, and 100 that wait for a go-ahead and never send (3).
// Budget: every poll under 1 s.
void BM_StatePollUnderLoad(benchmark::State& state) {
    BenchPlace place(60);
    auto app = std::make_shared<ui::webapp::App>(place.settings, [](const ui::core::World&) {
        return Json{{"ready", true}};
    });
    while (app->state()["episodes_loading"] == true || app->state()["setup_checking"] == true)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Loopback link(app);
    const int port = link.server.port();
    const std::string poll = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    std::atomic<bool> over{false};
    std::vector<int> held;
    std::vector<std::thread> load;
    if (state.range(0) == 0) {
        for (int i = 0; i < 300; ++i) held.push_back(open_connection(port));
        load.emplace_back([&] {
            const std::string start = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: ";
            for (std::size_t at = 0; !over; ++at) {
                const char c = at < start.size() ? start[at] : 'a';
                for (int fd : held) (void)!::send(fd, &c, 1, MSG_NOSIGNAL);
                for (int i = 0; i < 20 && !over; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    } else if (state.range(0) == 3) {
        const std::string length = "Content-Length: 70000\r\n\r\n";
        const std::string heads[] = {
            "POST /api/setup/voice HTTP/1.1\r\nHost: 127.0.0.1\r\nX-KV-Page: 1\r\n" + length,
            "POST /api/setup/voice HTTP/1.1\r\nHost: 127.0.0.1\r\n" + length,
            "POST /api/nothing/here HTTP/1.1\r\nHost: 127.0.0.1\r\nX-KV-Page: 1\r\n" + length,
            "POST /api/nothing/here HTTP/1.1\r\nHost: 127.0.0.1\r\n" + length};
        const std::string waits =
            "POST /api/setup/voice HTTP/1.1\r\nHost: 127.0.0.1\r\nX-KV-Page: 1\r\n"
            "Content-Length: 66000\r\nExpect: 100-continue\r\n\r\n";
        std::vector<int> slow;
        for (int i = 0; i < 200; ++i) {
            const int fd = open_connection(port);
            const std::string& head = i < 100 ? heads[i % 4] : waits;
            (void)!::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
            held.push_back(fd);
            if (i < 100) slow.push_back(fd);
        }
        load.emplace_back([&over, slow] {
            while (!over) {
                for (int fd : slow) (void)!::send(fd, " ", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                for (int i = 0; i < 20 && !over; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    } else if (state.range(0) == 1) {
        std::string pipelined;
        for (int i = 0; i < 1000; ++i) pipelined += "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        for (int i = 0; i < 200; ++i) {
            held.push_back(open_connection(port, 32 * 1024));
            (void)!::send(held.back(), pipelined.data(), pipelined.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
    } else {
        for (int i = 0; i < 300; ++i)
            load.emplace_back([&] {
                while (!over) {
                    const int fd = open_connection(port);
                    if (fd < 0) continue;
                    (void)!::send(fd, poll.data(), poll.size(), MSG_NOSIGNAL);
                    char buf[65536];
                    while (::recv(fd, buf, sizeof buf, 0) > 0) {
                    }
                    ::close(fd);
                }
            });
    }
    for (auto _ : state) {
        const int fd = open_connection(port);
        std::string got;
        if (fd >= 0 &&
            ::send(fd, poll.data(), poll.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(poll.size())) {
            char buf[65536];
            for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
                got.append(buf, static_cast<std::size_t>(n));
        }
        if (fd >= 0) ::close(fd);
        if (got.rfind("HTTP/1.1 200 ", 0) != 0) {
            state.SkipWithError("the poll was not answered");
            break;
        }
    }
    over = true;
    for (auto& t : load) t.join();
    for (int fd : held)
        if (fd >= 0) ::close(fd);
}
BENCHMARK(BM_StatePollUnderLoad)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Iterations(50)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// GET /api/setup over a kept-alive loopback connection, answered from a held inspection of twelve rows: the
// Setup screen's poll never waits on the inspection itself.
void BM_SetupRead(benchmark::State& state) {
    Json rows = Json::array();
    for (int i = 0; i < 12; ++i)
        rows.push_back(Json{{"key", "check " + std::to_string(i)},
                            {"label", "Check " + std::to_string(i)},
                            {"why", "What this check is for, in one sentence the buyer can read."},
                            {"status", i % 4 == 0 ? "MISSING" : "PASS"},
                            {"details", Json::array({"a first line of what was found", "and a second one"})},
                            {"fix", i % 4 == 0 ? Json::array({"what to do about it"}) : Json::array()},
                            {"short", i % 4 == 0 ? "install it" : ""}});
    const Json inspection{{"checks", rows}, {"ready", false}, {"todo", Json::array()}};
    auto app = std::make_shared<ui::webapp::App>("");
    app->inspector = std::make_shared<ui::webapp::Inspector>(
        [] { return ui::core::World(""); }, [inspection](const ui::core::World&) { return inspection; });
    app->inspector->read(120);
    while (app->inspector->read(0)["checking"] == true) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Loopback link(app);
    auto& client = link.client;
    const httplib::Headers headers = {{"X-KV-Page", "1"}};
    while (!client.Get("/api/setup", headers)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (auto _ : state) {
        const auto res = client.Get("/api/setup", headers);
        if (!res || res->status != 200 || res->body.find("\"checking\": false") == std::string::npos) {
            state.SkipWithError("no held answer");
            break;
        }
    }
}
BENCHMARK(BM_SetupRead)->Unit(benchmark::kMicrosecond);

// GET /api/job?id=&since= of a live job holding the most lines a job keeps, 20 of them new, over a kept-alive
// loopback connection: the job panel's poll every second, under the lock the reader thread takes per line.
void BM_JobPollRoute(benchmark::State& state) {
    BenchPlace place(1);
    auto app = std::make_shared<ui::webapp::App>(place.settings,
                                                 [](const ui::core::World&) { return Json{{"ready", true}}; });
    const std::string lines = "awk 'BEGIN { for (i = 1; i <= " + std::to_string(ui::jobs::MAX_LINES) +
                              "; i++) printf \"[%d/4000] chunk %d recorded, 12.5 s of narration\\n\", i, i }'";
    auto [job, refusal] = app->runner->start("pipeline", {"/bin/sh", "-c", lines + "; exec sleep 600"},
                                             place.root.string(), 1, "voice", "voice, episode 1");
    if (!job) {
        state.SkipWithError(refusal.c_str());
        return;
    }
    const long long held = static_cast<long long>(ui::jobs::MAX_LINES);
    for (int i = 0; i < 400 && job->snapshot(held)["cursor"] != held; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Loopback link(app);
    auto& client = link.client;
    const httplib::Headers headers = {{"X-KV-Page", "1"}};
    const std::string target = "/api/job?id=" + job->id + "&since=" + std::to_string(held - 20);
    const std::string last = "\"[4000/4000] chunk 4000 recorded, 12.5 s of narration\"";
    while (!client.Get("/api/state", headers)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (auto _ : state) {
        const auto res = client.Get(target, headers);
        if (!res || res->status != 200 || res->body.find(last) == std::string::npos) {
            state.SkipWithError("no live snapshot with the 20 new lines");
            break;
        }
    }
    job->stop();
}
BENCHMARK(BM_JobPollRoute)->Unit(benchmark::kMicrosecond);

// App::run_stage of a stage of a fixture episode whose front end sleeps: the press answers once the child
// exists, never waiting for the stage; each job is stopped outside the timing.
void BM_RunStageAnswer(benchmark::State& state) {
    BenchPlace place(1);
    const fsys::path product = place.root / "product";
    fsys::create_directories(product);
    fsys::copy_file(KV_FAKE_EPISODE, product / "episode");
    const fsys::path plan = place.root / "plan.json";
    std::ofstream(plan) << R"({"steps": [{"print": "step: voice"}, {"sleep": 600}]})";
    ::setenv("KV_FAKE_EPISODE_PLAN", plan.c_str(), 1);
    kvbase::config::set_program_dir_for_tests(product.string());
    ui::webapp::App app(place.settings, [](const ui::core::World&) { return Json{{"ready", true}}; });
    for (auto _ : state) {
        const Json answer = app.run_stage(1, "voice");
        state.PauseTiming();
        const auto job = app.runner->active();
        if (!job || job->id != answer["job"]) {
            state.SkipWithError("the stage is not the running job");
            break;
        }
        job->stop();
        state.ResumeTiming();
    }
    kvbase::config::set_program_dir_for_tests("");
    ::unsetenv("KV_FAKE_EPISODE_PLAN");
}
// Few presses: each start takes a new id of the second, and a real press is rare.
BENCHMARK(BM_RunStageAnswer)->Unit(benchmark::kMillisecond)->Iterations(20);

// GET /api/setup/wizard over a kept-alive loopback connection, with both keys in the credentials file and a
// key file in the workspace: the setup window paints from it at once, before any job runs.
void BM_SetupWizardState(benchmark::State& state) {
    BenchPlace place(0);
    const fsys::path creds = place.root / "keys" / "credentials.json";
    fsys::create_directories(creds.parent_path());
    std::ofstream(creds) << Json{{"keys", {{"pexels", "PexelsKey0123456789abcdefXYZ"},
                                           {"pixabay", "12345678-abcdefghijklmnop0123456789ABCDEF"}}}}.dump();
    std::ofstream(place.ws / "pexels_key.txt") << "PexelsKeyFromTheWorkspace0123456789";
    fsys::create_directories(place.root / "install");
    std::ofstream(place.root / "install" / "install") << "#!/bin/sh\n";
    std::ofstream(place.settings) << Json{{"workspace", place.ws.string()}, {"credentials_file", creds.string()},
                                          {"install_root", place.root.string()}}.dump();
    auto app = std::make_shared<ui::webapp::App>(place.settings, [](const ui::core::World&) { return Json::object(); });
    Loopback link(app);
    auto& client = link.client;
    const httplib::Headers headers = {{"X-KV-Page", "1"}};
    const auto first = client.Get("/api/setup/wizard", headers);
    if (!first || first->status != 200 || first->body.find("\"present\": true") == std::string::npos) {
        state.SkipWithError("the setup window's state did not see the keys");
        return;
    }
    for (auto _ : state) {
        const auto res = client.Get("/api/setup/wizard", headers);
        if (!res || res->status != 200) {
            state.SkipWithError("no answer");
            break;
        }
    }
}
BENCHMARK(BM_SetupWizardState)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
