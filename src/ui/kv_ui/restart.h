#pragma once
// The page's restart (after an update) and quit (for the uninstall): the server closed, a fresh copy
// started at the new version (restart only), the window closed.
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "common/proc.h"

namespace ui::webapp {
class Server;
}

namespace kv_ui {

class WindowLibrary;

inline constexpr double WATCH_POLL = 0.5;
inline constexpr double RESTART_WAIT = 30.0;

// One run's restart record: "asked" once a restart or quit begins, "frozen" when the page watch replaces
// a frozen window.
struct RestartRecord {
    std::atomic<bool> asked{false};
    std::atomic<bool> frozen{false};
};

// The fresh copy's words after the program: this run's, without "--replace" (the old server is already
// closed, so a fresh copy reading it would open nothing) and, when frozen, without "--setup".
std::vector<std::string> relaunch_words(const std::vector<std::string>& words, bool frozen);

// Starts `program` ui <words> detached in its own session, from the program folder, its output appended to
// the page log; throws kv::proc::StartError when it cannot start.
kv::proc::Child relaunch(const std::string& program, const std::vector<std::string>& words, bool frozen);

// Waits for the app's quit or restart, then closes the server, starts the fresh copy (restart only) and
// destroys the windows. `start_fresh` is relaunch's call.
void restart_watch(ui::webapp::Server& server, const std::shared_ptr<WindowLibrary>& webview, bool console,
                   RestartRecord& record, const std::function<void()>& start_fresh);

// After a restart or quit began: waits for the watcher (its future) at most RESTART_WAIT seconds.
void wait_for_restart(const RestartRecord& record, std::shared_future<void> watcher);

}  // namespace kv_ui
