// The interface's server for the page tests: ui_test_server --port N --config FILE [--product-dir DIR]
// [--uninstall-only] [--test-routes] [--update-key HEX] (the test feed's signing key trusted) [--open-files
// N] (the open-files limit it serves under) [--clock-at SECONDS] (its wall clock stands at that time).
// Prints "serving http://127.0.0.1:PORT" once it accepts, serves until SIGTERM or SIGINT or the App's quit or
// restart event, then closes and exits 0.
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "common/clock.h"
#include "common/proc.h"
#include "kvbase/config.h"
#include "kvbase/update_sign.h"
#include "ui/webapp.h"

namespace {

using namespace ui::webapp;

std::atomic<bool> stop_asked{false};

void on_signal(int) {
    stop_asked = true;
}

std::atomic<int> echo_count{0};

void add_test_routes() {
    auto& get = ROUTES()["GET"];
    get["test/problem"].plain = [](Handler&, const Query&, const Json&) -> Answer {
        throw Problem("the test refused", "because it was asked to", "nothing to do", 409);
    };
    get["test/kverror"].plain = [](Handler&, const Query&, const Json&) -> Answer {
        throw kvbase::errors::KVError("the pipeline refused", "a test said so");
    };
    get["test/crash"].plain = [](Handler&, const Query&, const Json&) -> Answer {
        throw std::out_of_range("index 7 past the end");
    };
    get["test/raw"].plain = [](Handler&, const Query&, const Json&) -> Answer {
        return Raw{std::string("RIFF\0\x01\xff", 7), "audio/wav", ""};
    };
    get["test/nothing"].plain = [](Handler&, const Query&, const Json&) -> Answer {
        return std::monostate{};
    };
    get["test/bigtext"].plain = [](Handler&, const Query&, const Json&) -> Answer {
        Json lines = Json::array();
        for (int i = 0; i < 480; ++i)
            lines.push_back("line " + std::to_string(i) + " of the narration \u00e9t\u00e9");
        return Json{{"lines", lines}};
    };
    get["test/count"].plain = [](Handler&, const Query&, const Json&) -> Answer {
        return Json{{"count", echo_count.load()}};
    };
    ROUTES()
    ["POST"]["test/echo"].plain = [](Handler&, const Query& q, const Json& b) -> Answer {
        ++echo_count;
        Json query = Json::object();
        for (const auto& [k, v] : q) query[k] = v;
        return Json{{"body", b}, {"query", query}};
    };
}

}  // namespace

int main(int argc, char** argv) {
    // A test that started this server, and ended without stopping it, takes it along.
    kv::proc::exit_with_owner("KV_STANDIN_OWNER");
    int port = 0;
    std::string config;
    std::string product = KV_PRODUCT_DIR;
    bool uninstall_only = false;
    bool test_routes = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--port" && i + 1 < argc)
            port = std::stoi(argv[++i]);
        else if (a == "--config" && i + 1 < argc)
            config = argv[++i];
        else if (a == "--product-dir" && i + 1 < argc)
            product = argv[++i];
        else if (a == "--uninstall-only")
            uninstall_only = true;
        else if (a == "--test-routes")
            test_routes = true;
        else if (a == "--open-files" && i + 1 < argc) {
            rlimit l{};
            ::getrlimit(RLIMIT_NOFILE, &l);
            l.rlim_cur = static_cast<rlim_t>(std::stoul(argv[++i]));
            ::setrlimit(RLIMIT_NOFILE, &l);
        } else if (a == "--clock-at" && i + 1 < argc)
            kv::clock::set_fixed(kv::clock::from_seconds(std::stod(argv[++i])));
        else if (a == "--update-key" && i + 1 < argc)
            kvbase::update_sign::set_public_key_for_tests(argv[++i], 65537);
        else {
            std::fprintf(stderr, "ui_test_server: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    kvbase::config::set_program_dir_for_tests(product);
    if (test_routes) add_test_routes();
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    auto app = std::make_shared<App>(config);
    app->uninstall_only = uninstall_only;
    Server server(port, app);
    std::thread loop([&] { server.serve_forever(); });
    std::printf("serving http://127.0.0.1:%d\n", server.port());
    std::fflush(stdout);
    for (;;) {
        if (stop_asked) break;
        const auto quit = app->quit_event();
        const auto restart = app->restart_event();
        if ((quit && quit->is_set()) || (restart && restart->is_set())) {
            // The start-up's watcher looks every half second: the answer that set the flag gets out first.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    server.shutdown();
    loop.join();
    // The test server ends its jobs, so that no test leaves one running.
    app->runner->stop_all();
    std::fflush(stdout);
    std::_Exit(0);
}
