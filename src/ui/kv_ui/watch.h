#pragma once
// The watch over a page in its own window: a page that stopped polling is reloaded once, and when that
// does not bring it back, the whole interface is replaced by a fresh copy through the restart.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "common/clock.h"

namespace ui::webapp {
class App;
class Server;
}  // namespace ui::webapp

namespace kv_ui {

class Window;
struct RestartRecord;

inline constexpr double PAGE_QUIET = 90.0;   // silence after which the page counts as silent
inline constexpr double WATCH_EVERY = 5.0;   // pause before each look
inline constexpr double RELOAD_WAIT = 15.0;  // the longest wait for the window to take a reload
inline constexpr double BACKSTOP = 20.0;     // a replaced process ends by itself at the latest this long after

// (taken, why not)
using Reload = std::function<std::pair<bool, std::string>()>;
using Replace = std::function<void(const std::string& why)>;

// The decisions of the watch, one look at a time; the clock must be the one the server stamps
// `page_asked` with.
class PageWatch {
  public:
    PageWatch(std::shared_ptr<ui::webapp::App> app, Reload reload, Replace replace,
              std::function<double()> clock = kv::clock::now_seconds, double quiet = PAGE_QUIET);

    // One look: "ok", "hidden", "reloaded", "replaced" or "done".
    std::string step();

    const double started;
    std::atomic<double> reloaded_at{0.0};  // 0: no reload yet; never set back
    std::atomic<bool> minimized{false};
    std::atomic<bool> done{false};

  private:
    std::shared_ptr<ui::webapp::App> app_;
    Reload reload_;
    Replace replace_;
    std::function<double()> clock_;
    double quiet_;
};

// The address a reload loads: `current` (else `target`) without its query, "?reload=<now>", and its
// "#" route kept.
std::string reload_address(const std::optional<std::string>& current, const std::string& target, long long now);

// Reloads `window` at reload_address under call_with_timeout(`wait`).
Reload window_reload(std::shared_ptr<Window> window, std::string target, double wait = RELOAD_WAIT);

// Logs why, marks the record frozen, asks `app` to restart, and ends the process with status 0 `backstop`
// seconds later whatever becomes of the restart.
Replace frozen_replace(std::shared_ptr<ui::webapp::App> app, std::shared_ptr<RestartRecord> record,
                       double backstop = BACKSTOP);

// Until the watch is done or a restart was asked: `sleep`(WATCH_EVERY), then one look.
void watch_loop(PageWatch& watch, const RestartRecord& record, const std::function<void(double)>& sleep);

// Binds a watch to the new window, the server and the record, follows minimise/restore when the window
// reports them, and runs the looks on a detached thread. Returns at once.
void watch_page(std::shared_ptr<Window> window, std::shared_ptr<ui::webapp::Server> server,
                std::shared_ptr<RestartRecord> record, const std::string& target);

}  // namespace kv_ui
