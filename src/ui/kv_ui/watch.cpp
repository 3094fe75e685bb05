// The page watch: a reload for a silent page, then a fresh copy for one that stays silent.
#include "ui/kv_ui/watch.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <fmt/printf.h>

#include "ui/kv_ui.h"
#include "ui/kv_ui/restart.h"
#include "ui/webapp.h"
#include "ui/window.h"

namespace kv_ui {

// Judges from the time of the page's last request whether it has gone silent, and answers first
// with a reload, then with a replacement of the whole process. watch_page ties a PageWatch to the
// window and runs watch_loop on its own thread, which calls step until done is set or the shared
// RestartRecord shows a restart was asked. The window's callbacks write only the minimized flag,
// an atomic because step reads it from that thread.
PageWatch::PageWatch(std::shared_ptr<ui::webapp::App> app, Reload reload, Replace replace,
                     std::function<double()> clock, double quiet)
    : started(clock()),
      app_(std::move(app)),
      reload_(std::move(reload)),
      replace_(std::move(replace)),
      clock_(std::move(clock)),
      quiet_(quiet) {}

std::string PageWatch::step() {
    if (done.load()) return "done";
    if (minimized.load()) return "hidden";
    const double now = clock_();
    const double asked = app_ ? app_->page_asked.load() : 0.0;
    // A reload opens a new quiet period. With a quiet time of 90, a start at 1000 and the last
    // request at 1100, the reload comes at 1190; still no request by 1280 means replacement,
    // reported as 180 s of silence.
    const double last = std::max({asked, started, reloaded_at.load()});
    if (now - last < quiet_) return "ok";
    // Counted from the page's last request (or the watch's start), never from a reload.
    const long long silent = static_cast<long long>(now - (asked != 0.0 ? asked : started));
    // As reloaded_at is never cleared, a page that recovers and later falls silent again is
    // replaced without a second reload.
    if (reloaded_at.load() != 0.0) {
        done = true;
        replace_(fmt::sprintf("the page stayed silent %d s, a reload did not bring it back", silent));
        return "replaced";
    }
    const auto [ok, why] = reload_();
    if (!ok) {
        done = true;
        replace_(fmt::sprintf("the page was silent %d s and the window did not take a reload (%s)", silent, why));
        return "replaced";
    }
    // This is the time read at the top of the look, so time spent inside reload_ counts towards
    // the new quiet period.
    reloaded_at = now;
    note(fmt::sprintf("the page was silent %d s - the window reloaded it", silent), false);
    return "reloaded";
}

std::string reload_address(const std::optional<std::string>& current, const std::string& target, long long now) {
    const std::string address = current && !current->empty() ? *current : target;
    // The route is split off before the query, so a '?' inside the route survives. "page?x=1#jobs"
    // at 50 becomes "page?reload=50#jobs".
    const std::size_t hash = address.find('#');
    std::string base = address.substr(0, hash);
    const std::string route = hash == std::string::npos ? "" : address.substr(hash + 1);
    base = base.substr(0, base.find('?'));
    return fmt::sprintf("%s?reload=%d%s", base, now, route.empty() ? "" : "#" + route);
}

Reload window_reload(std::shared_ptr<Window> window, std::string target, double wait) {
    return [window, target, wait]() -> std::pair<bool, std::string> {
        // Reading the current address happens inside the timed call too, so a window stuck on
        // either step counts as not having taken the reload.
        const Guarded g = call_with_timeout(
            [window, target]() -> std::optional<std::string> {
                const auto now = static_cast<long long>(kv::clock::now_seconds());
                window->load_url(reload_address(window->get_current_url(), target, now));
                return "true";
            },
            wait);
        return {g.answered, g.answered ? "" : g.reason};
    };
}

Replace frozen_replace(std::shared_ptr<ui::webapp::App> app, std::shared_ptr<RestartRecord> record,
                       double backstop) {
    return [app, record, backstop](const std::string& why) {
        note(fmt::sprintf("%s - opening a fresh window", why), false);
        // Set before the restart is asked for, so that whoever acts on the restart already finds
        // it.
        record->frozen = true;
        try {
            // Thrown into the catch below, so a missing app is logged like a failed request and
            // the backstop thread still starts.
            if (!app) throw std::runtime_error("the page has no server");
            (void)app->restart();
        } catch (const std::exception& e) {
            note(fmt::sprintf("the fresh window could not be asked for (%s)", e.what()), false);
        }
        // A window that will not close must not keep this process behind.
        std::thread([backstop] {
            std::this_thread::sleep_for(std::chrono::duration<double>(backstop));
            ::_exit(0);
        }).detach();
    };
}

void watch_loop(PageWatch& watch, const RestartRecord& record, const std::function<void(double)>& sleep) {
    while (!watch.done.load() && !record.asked.load()) {
        // Sleeping comes first, so the page gets one full pause before the first look.
        sleep(WATCH_EVERY);
        (void)watch.step();
    }
}

void watch_page(std::shared_ptr<Window> window, std::shared_ptr<ui::webapp::Server> server,
                std::shared_ptr<RestartRecord> record, const std::string& target) {
    const auto app = server ? server->app() : nullptr;
    // Shared because the window callbacks and the detached thread go on using the watch after this
    // function has returned.
    auto watch = std::make_shared<PageWatch>(app, window_reload(window, target), frozen_replace(app, record));
    // A window that cannot report these is watched as a visible one.
    try {
        window->events_minimized([watch] { watch->minimized = true; });
        window->events_restored([watch] { watch->minimized = false; });
    } catch (...) {
    }
    std::thread([watch, record] {
        watch_loop(*watch, *record, [](double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); });
    }).detach();
}

}  // namespace kv_ui
