// The interface's start-up: options, banner, page log, the server, the browser, and the closing lines.
#include "ui/kv_ui.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <thread>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/clock.h"
#include "common/proc.h"
#include "common/text.h"
#include "kvbase/config.h"
#include "kvbase/errors.h"
#include "kvbase/gpu_gate.h"
#include "ui/kv_ui/instance.h"
#include "ui/kv_ui/restart.h"
#include "ui/kv_ui/watch.h"
#include "ui/paste/plan_summary.h"
#include "ui/webapp.h"
#include "ui/window.h"

namespace kv_ui {

namespace fsys = std::filesystem;

namespace {

std::atomic<int> stop_signal{0};
std::atomic<bool> window_over{false};

void on_stop(int sig) {
    int none = 0;
    stop_signal.compare_exchange_strong(none, sig);
}

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

void say(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Jobs are programs of their own with their own records: they run on after the interface, and a new start
// follows them again. Only the uninstall's quit stops them.
void closing_lines(const ui::webapp::App& app) {
    if (app.stop_jobs_on_quit.load()) {
        say("\n  Closed.\n");
        return;
    }
    say("\n  Closed. Anything that was running kept running - it is a separate\n"
        "  program and it writes its own record. Start this again to watch it.\n");
}

}  // namespace

std::unique_ptr<CLI::App> build_parser(Args& args) {
    auto app =
        std::make_unique<CLI::App>("The graphical interface, served on this machine only.", "episode ui");
    app->add_option("--port", args.port, fmt::sprintf("the port to serve on (default %d)", DEFAULT_PORT))
        ->check(CLI::Range(0, MAX_PORT));
    app->add_option("--config", args.config, "use this config file");
    app->add_flag("--no-browser", args.no_browser, "do not open anything; just print the address");
    app->add_flag("--browser", args.browser,
                  "open the page in the default browser instead of its own window");
    app->add_flag("--window", args.window,
                  "open the page as its own window (the default when the window library is there)");
    app->add_flag("--setup", args.setup,
                  "open on the setup screen, where the keys and the workspace are set");
    app->add_flag("--uninstall", args.uninstall,
                  "open on the one uninstall question (UNINSTALL.sh does this); opens even while the "
                  "program is already open");
    app->add_flag(
        "--replace", args.replace,
        "reopen a Korvane window of this copy that runs older code than the files (the installer "
        "starts this after an update); nothing when there is none or when that page reopens itself");
    return app;
}

bool has_console() {
    return ::isatty(1) == 1;
}

std::string log_path() {
    std::string base = env("LOCALAPPDATA");
    if (base.empty()) base = env("APPDATA");
    if (base.empty()) base = kvbase::config::home_dir();
    const fsys::path dir = fsys::path(base) / "Korvane";
    std::error_code ec;
    fsys::create_directories(dir, ec);
    return (dir / "ui.log").string();
}

void note(const std::string& text, bool console) {
    if (console) say(text + "\n");
    std::ofstream out(log_path(), std::ios::app | std::ios::binary);
    if (!out) return;
    out << kv::clock::stamp("%Y-%m-%d %H:%M:%S") << "  " << text << "\n";
}

bool windowless_streams() {
    bool changed = false;
    for (int fd : {1, 2}) {
        if (::fcntl(fd, F_GETFD) != -1) continue;
        int opened = ::open(log_path().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (opened < 0) opened = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
        changed = true;
    }
    return changed;
}

namespace {

// $BROWSER's commands in turn (the first that succeeds), else xdg-open; failures are silent.
void browse_now(const std::string& target) {
    try {
        kv::proc::Options o;
        o.output = kv::proc::Output::Null;
        o.interruptible = false;
        const auto commands = ui::webapp::browser_commands(target);
        if (!commands.empty()) {
            for (const std::vector<std::string>& argv : commands) {
                try {
                    if (kv::proc::run(argv, o).code == 0) return;
                } catch (const std::exception&) {
                }
            }
            return;
        }
        if (kv::proc::which("xdg-open")) (void)kv::proc::run({"xdg-open", target}, o);
    } catch (...) {
    }
}

}  // namespace

void open_in_browser(const std::string& target) {
    std::thread([target] {
        std::this_thread::sleep_for(std::chrono::duration<double>(BROWSER_DELAY));
        browse_now(target);
    }).detach();
}

int main(std::optional<std::vector<std::string>> argv) {
    windowless_streams();
    Args args;
    auto parser = build_parser(args);
    try {
        std::vector<std::string> words = argv.value_or(std::vector<std::string>{});
        std::reverse(words.begin(), words.end());  // CLI11 takes them last first
        parser->parse(words);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) {
            say(parser->help());
            return 0;
        }
        std::string why = e.what();
        if (why.find("--port") != std::string::npos) why = "argument --port: must be between 0 and 65524";
        std::fprintf(stderr, "%s\nepisode ui: error: %s\n", parser->help().c_str(), why.c_str());
        std::fflush(stderr);
        return 2;
    }
    const bool console = has_console();
    // The fresh copy after an update runs the program file as it is then, not this process's deleted one.
    const std::string front = (std::filesystem::path(kvbase::config::PROGRAM_DIR()) / "episode").string();
    const std::vector<std::string> words = argv.value_or(std::vector<std::string>{});
    if (args.replace) {
        const auto [word, count] = replace_stale_page(args.port, kvbase::config::PROGRAM_DIR());
        if (word == "none") {
            note(fmt::sprintf("--replace: no page on port %d - nothing to reopen", args.port), console);
            return 0;
        }
        if (word == "itself") {
            note(fmt::sprintf("--replace: the page on port %d reopens itself - left alone", args.port), console);
            return 0;
        }
        if (word == "held") {
            note(fmt::sprintf("--replace: the page on port %d could not be reopened (%d ended) - open Korvane "
                              "from the desktop",
                              args.port, count),
                 console);
            return 1;
        }
        note(fmt::sprintf("--replace: %d process(es) of the old page ended; opening at the new version", count),
             console);
    }
    if (!args.no_browser && !args.uninstall && already_open(args.port)) {
        note(fmt::sprintf("Korvane is already open on port %d - this second copy opened nothing", args.port),
             console);
        return 0;
    }
    kvbase::gpu_gate::switch_on(kvbase::config::find_config_path(args.config), "korvane");
    // The plan verdicts carry the version this process started with, even once an update replaces the file.
    ui::paste::program_version();
    std::shared_ptr<ui::webapp::Server> server;
    int port = 0;
    try {
        auto made = ui::webapp::make_server(args.port, args.config);
        server = std::move(made.first);
        port = made.second;
    } catch (const kvbase::errors::KVError& e) {
        note(e.render(), console);
        return 1;
    }
    if (args.uninstall) server->app()->uninstall_only = true;
    const std::string url = fmt::sprintf("http://127.0.0.1:%d/", port);
    const std::string target = url + (args.uninstall ? "#/uninstall" : args.setup ? "#/install" : "");
    std::shared_ptr<WindowLibrary> webview;
    if (!args.browser && !args.no_browser) webview = window_library();
    // Ctrl+C, SIGTERM and SIGHUP only set a flag (a handler may do no more); a small thread acts on it.
    // Set before the page is announced: a stop sent on seeing that line is never lost.
    struct sigaction sa {};
    sa.sa_handler = on_stop;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    if (console) {
        say("\n" + RULE + "\n  Korvane\n" + RULE + "\n" +
            fmt::sprintf(webview ? "  Opening as its own window. Or open it in a browser:  %s\n"
                                 : "  Open this in a browser:  %s\n",
                         url) +
            "  It is served on this machine only. Nothing is exposed to the network.\n"
            "  Leave this window open while you work. Ctrl+C closes it.\n" +
            RULE + "\n\n");
    }
    // Asked for no window, the address is the one thing to say, also to a pipe or a file.
    if (!console && args.no_browser) say(fmt::sprintf("Open this in a browser:  %s\n", url));
    note(fmt::sprintf("page at %s (%s)", url,
                      webview               ? "own window"
                      : args.no_browser     ? "no window asked for"
                                            : "browser"),
         false);

    std::shared_ptr<ui::webapp::Server> serving = server;

    // The restart watcher, in every mode, from before the page opens.
    auto record = std::make_shared<RestartRecord>();
    auto watched = std::make_shared<std::promise<void>>();
    const std::shared_future<void> watcher = watched->get_future().share();
    std::thread([serving, webview, console, record, watched, front, words] {
        restart_watch(*serving, webview, console, *record,
                      [&] { (void)relaunch(front, words, record->frozen.load()); });
        watched->set_value();
    }).detach();

    // That thread ends the serving on a stop signal, and the window once the run is ending either way.
    // Set once the serving loop has ended.
    auto served = std::make_shared<std::atomic<bool>>(false);
    std::thread([serving, webview, record, watcher, served] {
        const auto watcher_done = [&] {
            return record->asked.load() && watcher.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        };
        while (stop_signal.load() == 0 && !watcher_done())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // A stop asked before the loop began is lost, so it is asked until the loop has ended.
        while (!served->load()) {
            serving->shutdown();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The window's browser is ended on every way out, also one that was still starting when the
        // watcher closed the windows it found open.
        while (webview && !window_over.load()) {
            for (const auto& window : webview->windows()) window->destroy();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }).detach();

    if (webview) {
        std::thread serving_thread([serving, served] {
            serving->serve_forever();
            *served = true;
        });
        bool fallback = false;
        try {
            // The page watch lives only in a window of our own.
            open_window(
                *webview, target,
                [serving, record, target](std::shared_ptr<Window> window) {
                    watch_page(std::move(window), serving, record, target);
                },
                args.uninstall);
        } catch (const std::exception& e) {
            fallback = true;
            note(fmt::sprintf("the window could not be made (%s); opening the page in the browser instead",
                              e.what()),
                 console);
            browse_now(target);
            // A restart or quit closes the server: the wait ends then too.
            while (stop_signal.load() == 0 && !record->asked.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // A stop asked before the loop began is lost, so it is asked until the loop has ended.
        while (!served->load()) {
            server->shutdown();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        serving_thread.join();
        server->close();
        closing_lines(*server->app());
        window_over = true;
        const int sig = stop_signal.load();
        // An interrupt while the window was open passes out of the run; the fallback's wait ends quietly.
        if (sig == SIGINT && !fallback) return 130;
        wait_for_restart(*record, watcher);
        note("window closed", false);
        if (sig == SIGTERM) return 143;
        if (sig == SIGHUP) return 129;
        return 0;
    }
    if (!args.no_browser) open_in_browser(target);
    server->serve_forever();
    *served = true;
    const int sig = stop_signal.load();
    server->close();
    closing_lines(*server->app());
    wait_for_restart(*record, watcher);
    if (sig == SIGTERM) return 143;
    if (sig == SIGHUP) return 129;
    return 0;
}

}  // namespace kv_ui
