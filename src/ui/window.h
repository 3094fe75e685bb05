#pragma once
// The page in a window of its own: a small window library of our own (chromium in app mode, driven over
// its DevTools pipe), the guarded call through which other threads reach into the window, and the sizes.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kv_ui {

struct Size {
    int width = 0;
    int height = 0;
};

inline const std::string TITLE = "Korvane";
inline constexpr Size WINDOW_SIZE{1360, 920};
inline constexpr Size WINDOW_MIN{980, 680};
inline constexpr Size DIALOG_SIZE{760, 460};
inline const std::string APP_ID = "Ostrivel.Korvane";
// A covered or background page is never paused or slowed, and the elastic overscroll is off.
inline const std::string WEBVIEW_ARGS =
    "--disable-features=ElasticOverscroll,CalculateNativeWinOcclusion --disable-background-timer-throttling "
    "--disable-renderer-backgrounding --disable-backgrounding-occluded-windows";
inline const char* const WEBVIEW_ARGS_VAR = "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS";
// Tests alone set it: the window is then available without a display, and headless.
inline const char* const HEADLESS_VAR = "KV_UI_WINDOW_HEADLESS";
// How long a destroyed window's browser gets before its process group is ended.
inline constexpr double DESTROY_GRACE = 2.0;

// app.ico in the server's page folder.
std::string ICON();

class Window {
  public:
    virtual ~Window() = default;
    // The address the window shows now; none when it shows no page.
    virtual std::optional<std::string> get_current_url() = 0;
    virtual void load_url(const std::string& url) = 0;
    // Handlers for minimise and restore; a library that cannot tell throws.
    virtual void events_minimized(std::function<void()> handler) = 0;
    virtual void events_restored(std::function<void()> handler) = 0;
    virtual void destroy() = 0;
};

struct WindowSpec {
    std::string title;
    std::string url;
    int width = 0;
    int height = 0;
    Size min_size;
    bool text_select = true;
};

class WindowLibrary {
  public:
    virtual ~WindowLibrary() = default;
    // The window object at once, before any loop runs.
    virtual std::shared_ptr<Window> create_window(const WindowSpec& spec) = 0;
    // Runs the window on this thread until it is closed; throws when it cannot be shown.
    virtual void start(const std::optional<std::string>& icon) = 0;
    // The windows open now.
    virtual std::vector<std::shared_ptr<Window>> windows() = 0;
};

// The chromium library when chromium (else chromium-browser) is on PATH and there is a display (or the
// tests' headless switch); else none.
std::shared_ptr<WindowLibrary> window_library();

// Sets the web view's arguments when missing, makes the window (the dialog size for the uninstall
// question), hands it to `on_window`, and runs it until it is closed. The library's errors pass out.
void open_window(WindowLibrary& webview, const std::string& url,
                 const std::function<void(std::shared_ptr<Window>)>& on_window = {}, bool dialog = false);

// No per-process taskbar identity here: the window's class groups it instead.
bool own_taskbar_identity();

struct Guarded {
    bool answered = false;
    std::optional<std::string> value;  // on answered: what fn returned
    std::string reason;                // else: "no answer in %d s" or "<kind>: <message>"
};
// Runs `fn` on a worker of its own and waits at most `seconds`; a worker that never returns is abandoned.
Guarded call_with_timeout(std::function<std::optional<std::string>()> fn, double seconds);

}  // namespace kv_ui
