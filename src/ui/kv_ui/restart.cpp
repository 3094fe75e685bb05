// The restart watcher and the detached start of the fresh copy.
#include "ui/kv_ui/restart.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <fmt/printf.h>

#include "ui/kv_ui.h"
#include "ui/webapp.h"
#include "ui/window.h"

namespace kv_ui {

namespace fsys = std::filesystem;

// Polls the app for a quit or a restart, then hands over in a fixed order: close the server, start
// the detached copy unless quitting, destroy the windows. That copy's command line is built by
// relaunch from this run's filtered words. The watcher and the waiting side share a RestartRecord:
// until its asked flag is set, wait_for_restart returns at once.
std::vector<std::string> relaunch_words(const std::vector<std::string>& words, bool frozen) {
    std::vector<std::string> out;
    for (const std::string& w : words) {
        if (w == "--replace") continue;
        if (frozen && w == "--setup") continue;
        out.push_back(w);
    }
    return out;
}

kv::proc::Child relaunch(const std::string& program, const std::vector<std::string>& words, bool frozen) {
    std::vector<std::string> argv{program, "ui"};
    for (const std::string& w : relaunch_words(words, frozen)) argv.push_back(w);
    kv::proc::Options o;
    o.cwd = fsys::path(program).parent_path();
    o.detached = true;
    o.interruptible = false;
    const std::string log = log_path();
    // Opened only to create the log if absent and learn whether it can be appended to; the child
    // is given the path, not this descriptor. If it fails, the copy is still started, with its
    // output discarded.
    const int probe = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (probe >= 0) {
        ::close(probe);
        o.output = kv::proc::Output::File;
        o.log_file = log;
    } else {
        o.output = kv::proc::Output::Null;
    }
    kv::proc::Child child = kv::proc::Child::start(argv, o);
    return child;
}

void restart_watch(ui::webapp::Server& server, const std::shared_ptr<WindowLibrary>& webview, bool console,
                   RestartRecord& record, const std::function<void()>& start_fresh) {
    const auto app = server.app();
    bool quitting = false;
    for (;;) {
        // Quit is looked at first in each pass, so a quit already set wins over a restart that is
        // set too.
        auto quit = app ? app->quit_event() : nullptr;
        if (quit && quit->is_set()) {
            quitting = true;
            break;
        }
        auto restart = app ? app->restart_event() : nullptr;
        if (restart) {
            if (restart->wait(WATCH_POLL)) break;
        } else {
            std::this_thread::sleep_for(std::chrono::duration<double>(WATCH_POLL));
        }
    }
    record.asked = true;
    note(quitting ? "closing for the uninstall" : "restarting at the new version", console);
    try {
        server.shutdown();
        server.close();
        // Jobs run on behind a restart, and the fresh copy follows them again; only the uninstall ends them.
        if (const auto app = server.app(); app && quitting && app->stop_jobs_on_quit.load())
            app->runner->stop_all();
    } catch (...) {
    }
    if (!quitting) {
        // A failed start is only noted, so the windows below are still destroyed.
        try {
            start_fresh();
        } catch (const std::exception& e) {
            note(fmt::sprintf("the fresh copy could not be started (%s) - open Korvane from the desktop", e.what()),
                 console);
        }
    }
    if (webview) {
        try {
            for (const auto& window : webview->windows()) window->destroy();
        } catch (...) {
        }
    }
}

void wait_for_restart(const RestartRecord& record, std::shared_future<void> watcher) {
    // Waiting on a future without shared state is undefined, hence the valid check. A timeout is
    // not reported: the caller goes on either way.
    if (!record.asked.load() || !watcher.valid()) return;
    watcher.wait_for(std::chrono::duration<double>(RESTART_WAIT));
}

}  // namespace kv_ui
