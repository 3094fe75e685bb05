// The window unit: the guarded call, how open_window makes its window (over a double of the library), and
// the chromium library for real (headless), its failure to start, and its browser ended with the window.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "common/proc.h"
#include "support/env_var.h"
#include "support/temp_dir.h"
#include "ui/wait_util.h"
#include "ui/window.h"
#include "support/wait.h"

namespace {

using kv_test::EnvVar;
namespace fs = std::filesystem;
using ui_test::eventually;

// Walks through the three ways call_with_timeout can end: an answer (a value or nothing), an
// exception turned into a reason, and a time-out. An empty value comes back in three of the four
// cases, so a caller must look at answered to tell a call that found nothing from one that failed.
TEST(Window, GuardedCall) {
    using Fn = std::function<std::optional<std::string>()>;
    struct Case {
        const char* name;
        Fn fn;
        double seconds;
        bool answered;
        std::optional<std::string> value;
        std::string reason;
    };
    // The late call answers only once the test has seen the time-out, so no machine is too slow for it.
    std::promise<void> release;
    // A shared_future can be copied, which the capture by value below needs: std::function takes
    // only copyable callables, and a plain std::future can only be moved.
    const std::shared_future<void> released = release.get_future().share();
    const double long_wait = kv_test::WAIT_CEILING;
    // The reasons are compared whole. A std::runtime_error comes back as "RuntimeError: " and its
    // text, and the limit of 1.5 s is reported as "1 s", without its fraction.
    const Case cases[] = {
        {"a value", [] { return std::optional<std::string>("x"); }, long_wait, true, "x", ""},
        {"nothing", [] { return std::optional<std::string>(); }, long_wait, true, std::nullopt, ""},
        {"a failure", []() -> std::optional<std::string> { throw std::runtime_error("broke"); }, long_wait, false,
         std::nullopt, "RuntimeError: broke"},
        {"never in time",
         [released] {
             released.wait();
             return std::optional<std::string>("late");
         },
         1.5, false, std::nullopt, "no answer in 1 s"},
    };
    for (const Case& c : cases) {
        const auto t0 = std::chrono::steady_clock::now();
        const kv_ui::Guarded got = kv_ui::call_with_timeout(c.fn, c.seconds);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_EQ(got.answered, c.answered) << c.name;
        EXPECT_EQ(got.value, c.value) << c.name;
        EXPECT_EQ(got.reason, c.reason) << c.name;
        // The bound also covers the blocked case, whose function is still waiting on release at
        // this point. The guarded call must therefore return without waiting for its function to
        // end.
        EXPECT_LT(took, kv_test::SOON_SECONDS) << c.name;
    }
    release.set_value();  // the abandoned call may end now
}

// A window without behaviour, so that open_window can run with neither a display nor a browser;
// the tests need only that the pointer they are handed is not null.
struct FakeWindow : kv_ui::Window {
    std::optional<std::string> get_current_url() override { return std::nullopt; }
    void load_url(const std::string&) override {}
    void events_minimized(std::function<void()>) override {}
    void events_restored(std::function<void()>) override {}
    void destroy() override {}
};

// Keeps the order of the calls and what they were given, for a test to read once open_window has
// returned. Its start returns at once, so these tests need no second thread, unlike the chromium
// test below.
struct FakeLibrary : kv_ui::WindowLibrary {
    std::vector<std::string> calls;
    kv_ui::WindowSpec spec;
    // The first value tells a start that did not run ("unset") from a start that was given no icon
    // (nullopt).
    std::optional<std::string> icon = "unset";
    std::shared_ptr<kv_ui::Window> create_window(const kv_ui::WindowSpec& s) override {
        calls.push_back("create");
        spec = s;
        return std::make_shared<FakeWindow>();
    }
    void start(const std::optional<std::string>& i) override {
        calls.push_back("start");
        icon = i;
    }
    std::vector<std::shared_ptr<kv_ui::Window>> windows() override { return {}; }
};

TEST(Window, OpenWindowSizesArgumentsAndOrder) {
    struct Case {
        bool dialog;
        std::optional<std::string> args_before;
        int w, h, min_w, min_h;
        std::string args_after;
    };
    // A normal window opens at 1360 by 920 and may shrink to 980 by 680, while a dialog has its
    // minimum equal to its size of 760 by 460. The arguments variable is filled in when it is
    // missing or empty, but a value already there, such as "--mine", is kept.
    const Case cases[] = {
        {false, std::nullopt, 1360, 920, 980, 680, kv_ui::WEBVIEW_ARGS},
        {true, std::string(), 760, 460, 760, 460, kv_ui::WEBVIEW_ARGS},
        {false, std::string("--mine"), 1360, 920, 980, 680, "--mine"},
    };
    for (const Case& c : cases) {
        EnvVar args(kv_ui::WEBVIEW_ARGS_VAR, c.args_before);
        FakeLibrary lib;
        kv_ui::open_window(lib, "http://127.0.0.1:1/#/x",
                           [&](std::shared_ptr<kv_ui::Window> w) {
                               EXPECT_NE(w, nullptr);
                               lib.calls.push_back("on_window");
                           },
                           c.dialog);
        // The callback has to come between the two library calls: with a real library start holds
        // on until the window is closed, so a callback after it would get the window too late to
        // use it.
        EXPECT_EQ(lib.calls, (std::vector<std::string>{"create", "on_window", "start"}));
        EXPECT_EQ(lib.spec.title, "Korvane");
        EXPECT_EQ(lib.spec.url, "http://127.0.0.1:1/#/x");
        EXPECT_EQ(lib.spec.width, c.w);
        EXPECT_EQ(lib.spec.height, c.h);
        EXPECT_EQ(lib.spec.min_size.width, c.min_w);
        EXPECT_EQ(lib.spec.min_size.height, c.min_h);
        EXPECT_TRUE(lib.spec.text_select);
        EXPECT_EQ(std::string(std::getenv(kv_ui::WEBVIEW_ARGS_VAR)), c.args_after);
        // The icon only when the page folder has it.
        if (fs::exists(kv_ui::ICON()))
            EXPECT_EQ(lib.icon, kv_ui::ICON());
        else
            EXPECT_EQ(lib.icon, std::nullopt);
    }
    // The callback and the dialog flag may both be left out; then only the two library calls are
    // made.
    FakeLibrary lib;
    kv_ui::open_window(lib, "http://127.0.0.1:1/");
    EXPECT_EQ(lib.calls, (std::vector<std::string>{"create", "start"}));
    EXPECT_FALSE(kv_ui::own_taskbar_identity());
}

TEST(Window, LibraryNeedsChromiumAndADisplay) {
    // Two separate reasons for having no library are tested in turn. First there is no display (an
    // empty WAYLAND_DISPLAY counts as none) and no headless switch. Then the headless switch is
    // on, which lifts the need for a display, so that the null has to come from the search for
    // chromium.
    EnvVar display("DISPLAY", std::nullopt);
    EnvVar wayland("WAYLAND_DISPLAY", std::string());
    {
        EnvVar headless(kv_ui::HEADLESS_VAR, std::nullopt);
        EXPECT_EQ(kv_ui::window_library(), nullptr);
    }
    kv_test::TempDir empty;
    EnvVar path("PATH", empty.path.string());
    EnvVar headless(kv_ui::HEADLESS_VAR, "1");
    EXPECT_EQ(kv_ui::window_library(), nullptr) << "no chromium on PATH";
}

// Processes whose command line names this profile folder.
int browsers_of(const fs::path& profile) {
    int found = 0;
    // With an error code the iterator's constructor does not throw when the folder cannot be
    // opened, and the loop then has nothing to visit.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        // The kernel separates the arguments in cmdline with NUL bytes. The search in a
        // std::string goes on past them, where a C string search would stop after the program's
        // name.
        const std::string cmdline = kv_test::slurp(entry.path() / "cmdline");
        if (cmdline.find(profile.string()) != std::string::npos) ++found;
    }
    return found;
}

// open_window runs on a second thread, because it does not return while its window is open, and
// this thread drives the window meanwhile. After the close nothing may be left over: no listed
// window, no profile folder and no browser process.
TEST(Window, HeadlessChromiumShowsLoadsAndCloses) {
    if (!kv::proc::which("chromium")) GTEST_SKIP() << "chromium is not installed";
    kv_test::TempDir home;
    EnvVar local("LOCALAPPDATA", home.path.string());
    EnvVar headless(kv_ui::HEADLESS_VAR, "1");
    auto lib = kv_ui::window_library();
    ASSERT_NE(lib, nullptr);
    // A profile left by a run that has ended is removed at the next start.
    const fs::path dead = home.path / "Korvane" / "window" / "999999999";
    // Profile folders are named after the process that owns them. Linux gives out no process id as
    // high as 999999999, so this folder cannot belong to a running program.
    fs::create_directories(dead);
    const std::string first = "data:text/html,<p>one</p>";
    std::shared_ptr<kv_ui::Window> window;
    // Written by the loop thread and polled by this one, hence atomic. It is set after failure has
    // been filled in, so failure may be read once this is true.
    std::atomic<bool> returned{false};
    std::string failure;
    std::thread loop([&] {
        // An exception that left the thread's function would end the whole test program, so its
        // text is kept for the main thread to report.
        try {
            kv_ui::open_window(*lib, first, [&](std::shared_ptr<kv_ui::Window> w) { window = w; });
        } catch (const std::exception& e) {
            failure = e.what();
        }
        returned = true;
    });
    // Either outcome ends the wait: a window in the list, or an open_window that has already
    // returned. A failed start is thus reported with its own text and not as a plain time-out.
    const bool opened = eventually([&] { return !lib->windows().empty() || returned.load(); });
    ASSERT_TRUE(opened);
    ASSERT_FALSE(returned.load()) << failure;
    const fs::path profile = home.path / "Korvane" / "window" / std::to_string(::getpid());
    EXPECT_TRUE(fs::is_directory(profile));
    EXPECT_FALSE(fs::exists(dead));
    // The address is polled because the window can be listed before its page has been reached; the
    // same goes for load_url below.
    EXPECT_TRUE(eventually([&] { return window->get_current_url() == first; }));
    const std::string second = "data:text/html,<p>two</p>";
    window->load_url(second);
    EXPECT_TRUE(eventually([&] { return window->get_current_url() == second; }));
    // This kind of window does not report being minimized and says so by throwing, so whoever
    // registers for the event has to be ready to catch.
    EXPECT_THROW(window->events_minimized([] {}), std::runtime_error);
    // The restart closes the window through the library's list.
    for (const auto& w : lib->windows()) w->destroy();
    EXPECT_TRUE(eventually([&] { return returned.load(); }));
    loop.join();
    EXPECT_TRUE(failure.empty()) << failure;
    EXPECT_TRUE(lib->windows().empty());
    EXPECT_FALSE(fs::exists(profile));
    EXPECT_EQ(browsers_of(profile), 0);
}

// The script is found by its name, so a library is still handed out; the fault shows up only when
// open_window starts the program. It must come out as an exception and leave no window in the
// list.
TEST(Window, ABrowserThatEndsAtOnceIsAnError) {
    kv_test::TempDir home;
    const fs::path fake = home.path / "bin" / "chromium";
    fs::create_directories(fake.parent_path());
    kv_test::spit(fake, "#!/bin/sh\nexit 1\n");
    ::chmod(fake.c_str(), 0755);
    EnvVar local("LOCALAPPDATA", home.path.string());
    // The script's folder stands first, so it is found ahead of a chromium that is installed.
    EnvVar path("PATH", fake.parent_path().string() + ":/usr/bin:/bin");
    EnvVar headless(kv_ui::HEADLESS_VAR, "1");
    auto lib = kv_ui::window_library();
    ASSERT_NE(lib, nullptr);
    EXPECT_THROW(kv_ui::open_window(*lib, "http://127.0.0.1:1/"), std::runtime_error);
    EXPECT_TRUE(lib->windows().empty());
}

}  // namespace
