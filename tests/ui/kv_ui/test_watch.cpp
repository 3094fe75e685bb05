// The page watch: its looks under a test clock, the reload's address, the guarded reload over window
// doubles, and the backstop that ends a replaced process whose restart never comes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <optional>
#include <thread>

#include "support/env_var.h"
#include "support/temp_dir.h"
#include "ui/kv_ui.h"
#include "ui/kv_ui/restart.h"
#include "ui/kv_ui/watch.h"
#include "ui/wait_util.h"
#include "ui/webapp.h"
#include "ui/window.h"
#include "support/wait.h"

namespace {

namespace fs = std::filesystem;
using kv_test::EnvVar;

// Member order matters: the folder is made first because the environment value and the settings
// path are both built from it. With LOCALAPPDATA pointing into that folder, log() reads only what
// this test's own app and its children wrote, and an App needs just the one workspace setting.
struct Place {
    kv_test::TempDir d;
    EnvVar local{"LOCALAPPDATA", d.path.string()};
    std::string settings = (d.path / "settings.json").string();
    Place() { kv_test::spit(settings, "{\"workspace\": \"" + (d.path / "ws").string() + "\"}"); }
    std::string log() const { return kv_test::slurp(d.path / "Korvane" / "ui.log"); }
};

// Every case gets a fresh App and PageWatch, and time moves only when a look sets it, so hours of
// silence take no real time. The log is shared by all the cases, so a text to be found there must
// carry seconds that no earlier case logs.
TEST(KvUiWatch, LooksUnderATestClock) {
    Place place;
    constexpr double T0 = 1'000'000.0;
    struct Look {
        double at;                    // seconds after the watch began
        std::optional<double> polled;  // the page polled at this time after the start, before the look
        const char* answer;
        // Left out, the flag stays as the previous look set it, which is how the look at 300 is
        // still hidden after the one at 200.
        std::optional<bool> minimized = std::nullopt;
    };
    struct Case {
        const char* name;
        bool window_takes_reload;
        std::vector<Look> looks;
        // Counts the attempts, so a reload the window did not take is one as well.
        int reloads;
        std::vector<std::string> replaced;  // the whys handed to replace
        std::string logged = "";
    };
    // Silence runs from the latest of the start, the last poll and the reload, and 90 s is already
    // too long. After a reload at 92.5 the look at 182 is only 89.5 s on and passes, while 182.5
    // is exactly 90 s on and replaces; the message still says 182 s, counted from the start. A
    // poll at 3610 makes 3699 fine and 3700 a replacement, since one reload is all a watch gets.
    // Minimised time still counts: polled at 9 and restored at 305 gives 296 s and an immediate
    // reload.
    const Case cases[] = {
        {"a page that polls", true, {{5, 4, "ok"}, {95, 94, "ok"}, {400, 399, "ok"}, {10000, 9999, "ok"}}, 0, {}},
        {"never polled: 90 s exactly reloads",
         true,
         {{5, {}, "ok"}, {89.9, {}, "ok"}, {90, {}, "reloaded"}, {95, {}, "ok"}},
         1,
         {},
         "the page was silent 90 s - the window reloaded it"},
        {"silent again after the reload: replaced, counted from the start",
         true,
         {{92.5, {}, "reloaded"}, {182, {}, "ok"}, {182.5, {}, "replaced"}, {187, {}, "done"}, {500, 499, "done"}},
         1,
         {"the page stayed silent 182 s, a reload did not bring it back"}},
        {"back after the reload, silent hours later: no second reload",
         true,
         {{90, {}, "reloaded"}, {100, 99, "ok"}, {3699, 3610, "ok"}, {3700, {}, "replaced"}},
         1,
         {"the page stayed silent 90 s, a reload did not bring it back"}},
        {"a reload the window does not take",
         false,
         {{91, {}, "replaced"}, {96, {}, "done"}},
         1,
         {"the page was silent 91 s and the window did not take a reload (no answer in 15 s)"}},
        {"minimised looks, then the silence as before",
         true,
         {{10, 9, "ok"}, {200, {}, "hidden", true}, {300, {}, "hidden"}, {305, {}, "reloaded", false}},
         1,
         {},
         "the page was silent 296 s - the window reloaded it"},
    };
    for (const Case& c : cases) {
        auto app = std::make_shared<ui::webapp::App>(place.settings);
        // Set before the watch is built, because the constructor reads the clock once for its
        // start time.
        double now = T0;
        int reloads = 0;
        std::vector<std::string> replaced;
        kv_ui::PageWatch watch(
            app,
            [&]() -> std::pair<bool, std::string> {
                // Counted before the answer is chosen, so the refused reload also shows up in the
                // total.
                ++reloads;
                if (c.window_takes_reload) return {true, ""};
                return {false, "no answer in 15 s"};
            },
            [&](const std::string& why) { replaced.push_back(why); }, [&] { return now; });
        EXPECT_EQ(watch.started, T0);
        for (const Look& look : c.looks) {
            // The poll is put in as an absolute clock time, as the server side would leave it, and
            // before the clock moves on to the look.
            if (look.polled) app->page_asked = T0 + *look.polled;
            if (look.minimized) watch.minimized = *look.minimized;
            now = T0 + look.at;
            EXPECT_EQ(watch.step(), look.answer) << c.name << " at " << look.at;
        }
        EXPECT_EQ(reloads, c.reloads) << c.name;
        EXPECT_EQ(replaced, c.replaced) << c.name;
        if (!c.logged.empty()) {
            EXPECT_NE(place.log().find(c.logged), std::string::npos) << c.name;
        }
    }
}

// The loop has two ways to end, a restart recorded by someone else and the watch's own
// replacement, and each half of the test allows only one of them.
TEST(KvUiWatch, TheLoopStopsOnceARestartWasAsked) {
    Place place;
    auto app = std::make_shared<ui::webapp::App>(place.settings);
    int looks = 0;
    kv_ui::RestartRecord record;
    // A page that polls: only the restart asked elsewhere ends the loop, after the look that ends the wait.
    kv_ui::PageWatch polled(app, [] { return std::pair<bool, std::string>{true, ""}; }, [](const std::string&) {},
                            [&] {
                                // The clock is read once per look, so counting its reads counts
                                // the looks. Returning the last poll time keeps the silence at
                                // zero, so this watch never reloads or replaces.
                                ++looks;
                                return app->page_asked.load();
                            });
    // Drops the read made by the constructor.
    looks = 0;
    int sleeps = 0;
    kv_ui::watch_loop(polled, record, [&](double s) {
        EXPECT_EQ(s, kv_ui::WATCH_EVERY);
        // The record is marked during the third sleep, yet three looks are expected: the loop
        // still takes the look after that sleep before it stops.
        if (++sleeps == 3) record.asked = true;
    });
    EXPECT_EQ(sleeps, 3);
    EXPECT_EQ(looks, 3);
    // A replace ends it at once too.
    kv_ui::RestartRecord idle;
    double now = 0.0;
    // The reload is refused, so the first look past the limit goes straight to replacing. The
    // replace callback does nothing and leaves the record unasked, so only the watch's own done
    // flag can end this loop.
    kv_ui::PageWatch frozen(app, [] { return std::pair<bool, std::string>{false, "no answer in 15 s"}; },
                            [](const std::string&) {}, [&] { return now; });
    sleeps = 0;
    kv_ui::watch_loop(frozen, idle, [&](double s) {
        ++sleeps;
        // One sleep must carry the clock from 0 past the 90 s limit, which holds while WATCH_EVERY
        // is at least 4.5 s.
        now += s * 20;
    });
    EXPECT_EQ(sleeps, 1);
    EXPECT_TRUE(frozen.done.load());
}

TEST(KvUiWatch, ReloadAddresses) {
    const std::string P = "http://127.0.0.1:8733/";
    struct Case {
        std::optional<std::string> current;
        std::string target, loaded;
    };
    // The route comes from the current address when there is one, even if it has none: a page at
    // the root stays there though the target names #/install. Only with no current address does
    // the target's route count. Any old query is cut from its first question mark, so reload=99
    // does not pile up, and a bare # is dropped.
    const Case cases[] = {
        {P + "#/install", P, P + "?reload=123#/install"},
        {P, P + "#/install", P + "?reload=123"},
        {P + "?reload=99#/install", P, P + "?reload=123#/install"},
        {P + "?a=1?b=2", P, P + "?reload=123"},
        {P + "#", P, P + "?reload=123"},
        {std::nullopt, P + "#/uninstall", P + "?reload=123#/uninstall"},
        {"", P, P + "?reload=123"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kv_ui::reload_address(c.current, c.target, 123), c.loaded) << c.current.value_or("(none)");
}

struct DoubleWindow : kv_ui::Window {
    enum class Load { takes, throws, hangs };
    Load mode;
    std::optional<std::string> current;
    std::string loaded;
    // Shared, so one promise can release the load that hangs while the other doubles just carry a
    // copy.
    std::shared_future<void> released;
    DoubleWindow(Load m, std::optional<std::string> c, std::shared_future<void> r)
        : mode(m), current(std::move(c)), released(std::move(r)) {}
    std::optional<std::string> get_current_url() override { return current; }
    void load_url(const std::string& url) override {
        if (mode == Load::throws) throw std::runtime_error("the view is gone");
        if (mode == Load::hangs) released.wait();
        // Reached only when the load goes through, so an empty value means nothing was loaded.
        loaded = url;
    }
    void events_minimized(std::function<void()>) override {}
    void events_restored(std::function<void()>) override {}
    void destroy() override {}
};

TEST(KvUiWatch, TheReloadIsGuarded) {
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    using L = DoubleWindow::Load;
    auto none = std::make_shared<DoubleWindow>(L::takes, std::nullopt, released);
    EXPECT_EQ(kv_ui::window_reload(none, "http://127.0.0.1:9/#/install")(), (std::pair<bool, std::string>{true, ""}));
    // The number after reload= is not fixed here, so only the start of the address and the route
    // are checked.
    EXPECT_EQ(none->loaded.rfind("http://127.0.0.1:9/?reload=", 0), 0u) << none->loaded;
    EXPECT_NE(none->loaded.find("#/install"), std::string::npos) << "the target's own route";

    auto throws = std::make_shared<DoubleWindow>(L::throws, "http://127.0.0.1:9/", released);
    EXPECT_EQ(kv_ui::window_reload(throws, "")(),
              (std::pair<bool, std::string>{false, "RuntimeError: the view is gone"}));

    auto hangs = std::make_shared<DoubleWindow>(L::hangs, "http://127.0.0.1:9/", released);
    const auto t0 = std::chrono::steady_clock::now();
    // The limit of 1.0 s appears in the answer's text, and the load is still blocked when the
    // answer comes.
    EXPECT_EQ(kv_ui::window_reload(hangs, "", 1.0)(), (std::pair<bool, std::string>{false, "no answer in 1 s"}));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, kv_test::SOON);
    release.set_value();  // the abandoned worker may end now
}

// In a child of its own: replace with `app` (or none), then wait far longer than the backstop.
int replaced_child_status(const std::string& settings, bool with_app) {
    // The backstop ends the whole process, so it has to run in a child or it would take the test
    // runner with it.
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::shared_ptr<ui::webapp::App> app;
        if (with_app) app = std::make_shared<ui::webapp::App>(settings);
        auto record = std::make_shared<kv_ui::RestartRecord>();
        // The call returns, and the backstop fires 0.3 s later while this thread goes on to the
        // checks and the sleep.
        kv_ui::frozen_replace(app, record, 0.3)("the page stayed silent 95 s, a reload did not bring it back");
        // Each exit code names the step that failed: 4 for no frozen mark, 5 for no restart event
        // set, 3 for a backstop that never fired. The backstop itself exits with 0.
        if (!record->frozen.load()) ::_exit(4);
        if (with_app && !(app->restart_event() && app->restart_event()->is_set())) ::_exit(5);
        std::this_thread::sleep_for(std::chrono::seconds(30));
        ::_exit(3);
    }
    int status = -1;
    // Polled without blocking, so a child that hangs is killed and reported as -1; one ended by a
    // signal gives -2.
    const bool ended = ui_test::eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

TEST(KvUiWatch, TheBackstopEndsAProcessWhoseRestartNeverComes) {
    Place place;
    EXPECT_EQ(replaced_child_status(place.settings, true), 0);
    EXPECT_NE(place.log().find("the page stayed silent 95 s, a reload did not bring it back - opening a fresh window"),
              std::string::npos);
    // Must be checked before the second child runs, since that one writes this very text to the
    // same log.
    EXPECT_EQ(place.log().find("could not be asked for"), std::string::npos);
    EXPECT_EQ(replaced_child_status(place.settings, false), 0);
    EXPECT_NE(place.log().find("the fresh window could not be asked for (the page has no server)"),
              std::string::npos);
}

}  // namespace
