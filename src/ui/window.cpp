// The window unit: chromium in app mode, spoken to over its DevTools pipe (descriptors 3 and 4 of the
// child, JSON messages ending in NUL), and the guarded call.
#include "ui/window.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

#include "common/json.h"
#include "common/proc.h"
#include "common/text.h"
#include "kvbase/steps.h"
#include "ui/kv_ui.h"
#include "ui/webapp.h"

namespace kv_ui {

namespace fsys = std::filesystem;
using kv::json::Json;

namespace {

// Opens a page in a chromium process of its own and steers it with DevTools commands. The library
// object makes a window; its start launches the browser, attaches the connection to that window
// and blocks until the browser has exited. Meanwhile other threads can use the window, and each
// command waits until the reader thread files its answer by id or marks the connection closed.
// Start and destroy share a run record, whose `ended` flag tells destroy that the browser is gone.
// The guarded call at the end stands apart: it runs a function on a detached thread and waits only
// for a limited time.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

bool headless() {
    return env(HEADLESS_VAR) == "1";
}

std::optional<fsys::path> chromium_program() {
    for (const char* name : {"chromium", "chromium-browser"})
        if (auto found = kv::proc::which(name)) return found;
    return std::nullopt;
}

// The profiles of runs that have ended (a crash leaves them behind).
void drop_dead_profiles(const fsys::path& root) {
    // With the error code, a root that does not exist yet gives an empty loop instead of an
    // exception.
    std::error_code ec;
    for (const auto& entry : fsys::directory_iterator(root, ec)) {
        const std::string name = entry.path().filename().string();
        // start names each profile by its process id, so only all-digit names are candidates:
        // "4711" is looked at, "4711-old" is left alone.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const long pid = std::strtol(name.c_str(), nullptr, 10);
        if (pid > 0 && pid <= INT32_MAX && !kv::proc::runs(static_cast<pid_t>(pid)))
            fsys::remove_all(entry.path(), ec);
    }
}

// One DevTools connection: writes under a mutex, a reader thread matching answers by id.
struct Pipe {
    // Both descriptors are owned here and closed by the destructor; -1 means not set.
    int to_child = -1;
    int from_child = -1;
    // Guards answers, next_id and closed. Writing has its own mutex, so the reader can go on
    // filing answers while a write is blocked on a full pipe.
    std::mutex mutex;
    std::mutex write_mutex;
    std::condition_variable cv;
    std::map<long, Json> answers;
    long next_id = 0;
    bool closed = false;

    ~Pipe() {
        if (to_child >= 0) ::close(to_child);
        if (from_child >= 0) ::close(from_child);
    }

    // A browser that has gone makes the write fail with EPIPE; its SIGPIPE is held back on this thread and
    // taken away, so it ends neither the process nor anything else.
    bool write_all(const std::string& text) {
        // Held for the whole message: a long one can take several writes, and parts of two
        // messages must not mix.
        std::lock_guard lock(write_mutex);
        sigset_t pipe_only, before;
        sigemptyset(&pipe_only);
        sigaddset(&pipe_only, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipe_only, &before);
        bool ok = true;
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(to_child, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = false;
                if (errno == EPIPE) {
                    // The zero timeout takes the pending signal without waiting. This has to come
                    // before the old mask is restored, or the signal would be delivered at that
                    // moment.
                    const timespec none{0, 0};
                    (void)::sigtimedwait(&pipe_only, nullptr, &none);
                }
                break;
            }
            // A write may take only part of the text; the loop carries on from there.
            done += static_cast<std::size_t>(n);
        }
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return ok;
    }

    void read_loop() {
        // Keeps what follows the last NUL, since a read can stop in mid-message or bring several.
        // After `{"id":1}`, NUL, `{"id"` the first is filed and five characters wait for the next
        // read.
        std::string pending;
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(from_child, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            pending.append(buf, static_cast<std::size_t>(n));
            std::size_t end;
            while ((end = pending.find('\0')) != std::string::npos) {
                const std::string message = pending.substr(0, end);
                pending.erase(0, end + 1);
                auto parsed = kv::json::try_parse(message);
                if (!parsed || !parsed.value.is_object()) continue;
                const auto id = parsed.value.find("id");
                if (id == parsed.value.end() || !id->is_number_integer()) continue;  // events
                const long number = id->get<long>();
                std::lock_guard lock(mutex);
                answers[number] = std::move(parsed.value);
                cv.notify_all();
            }
        }
        // Reached at end of file or on a read error. Waking the waiters here spares them the rest
        // of their timeout.
        std::lock_guard lock(mutex);
        closed = true;
        cv.notify_all();
    }

    // The command's result; throws on an error answer, a closed pipe or no answer in `seconds`.
    Json call(const std::string& method, Json params, const std::string& session = "", double seconds = 10) {
        long id;
        {
            std::lock_guard lock(mutex);
            if (closed) throw std::runtime_error("the window has closed");
            // Ids start at 1 and are handed out under the mutex, so callers on several threads
            // never share one.
            id = ++next_id;
        }
        Json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
        if (!session.empty()) message["sessionId"] = session;
        std::string text = kv::json::dumps(message);
        text.push_back('\0');
        if (!write_all(text)) throw std::runtime_error("the window has closed");
        // An answer may arrive before this lock is taken. Nothing is lost, because wait_for tests
        // the map before it sleeps.
        std::unique_lock lock(mutex);
        const bool got = cv.wait_for(lock, std::chrono::duration<double>(seconds),
                                     [&] { return closed || answers.count(id) > 0; });
        // The map is looked at before `closed`, so an answer that came just ahead of the end still
        // counts. With none, `got` tells a closed pipe from a timeout.
        auto found = answers.find(id);
        if (found == answers.end())
            throw std::runtime_error(got ? "the window has closed" : method + " had no answer");
        Json answer = std::move(found->second);
        answers.erase(found);
        if (answer.contains("error")) {
            const Json& error = answer["error"];
            throw std::runtime_error(method + ": " +
                                     (error.contains("message") ? error["message"].get<std::string>() : "failed"));
        }
        return answer.contains("result") ? answer["result"] : Json::object();
    }
};

// Shared by start, which sets `ended` under the mutex, and destroy, which waits for it. The pid is
// set before the record is attached to a window and does not change afterwards.
struct Running {
    std::shared_ptr<Pipe> pipe;
    pid_t pid = 0;
    std::mutex mutex;
    bool ended = false;
    std::condition_variable cv;
};

class ChromiumWindow final : public Window {
  public:
    explicit ChromiumWindow(WindowSpec spec) : spec_(std::move(spec)) {}

    const WindowSpec& spec() const { return spec_; }
    // Until start calls this, after the browser's first answer, the page methods throw and destroy
    // does nothing.
    void attach(std::shared_ptr<Running> running) {
        std::lock_guard lock(mutex_);
        running_ = std::move(running);
    }

    std::optional<std::string> get_current_url() override {
        const Json result = running()->pipe->call("Target.getTargets", Json::object());
        // The browser may list other kinds of target too; the first one of type "page" is taken as
        // the window's.
        for (const Json& target : result.value("targetInfos", Json::array()))
            if (target.value("type", "") == "page") return target.value("url", "");
        return std::nullopt;
    }

    void load_url(const std::string& url) override {
        auto run = running();
        const Json result = run->pipe->call("Target.getTargets", Json::object());
        std::string target_id;
        for (const Json& target : result.value("targetInfos", Json::array()))
            if (target.value("type", "") == "page") {
                target_id = target.value("targetId", "");
                break;
            }
        if (target_id.empty()) throw std::runtime_error("the window shows no page");
        // Page commands need a session with the page itself. Attaching with `flatten` gives a
        // session id, which the navigate message then carries on the same pipe.
        const Json attached =
            run->pipe->call("Target.attachToTarget", Json{{"targetId", target_id}, {"flatten", true}});
        run->pipe->call("Page.navigate", Json{{"url", url}}, attached.value("sessionId", ""));
    }

    void events_minimized(std::function<void()>) override {
        throw std::runtime_error("the window does not report being minimised");
    }
    void events_restored(std::function<void()>) override {
        throw std::runtime_error("the window does not report being restored");
    }

    void destroy() override {
        std::shared_ptr<Running> run;
        {
            // Only the copy is made under the lock; the waits below can be long and must not hold
            // up the window's other methods.
            std::lock_guard lock(mutex_);
            run = running_;
        }
        if (!run) return;
        // The browser may close the pipe before it answers, so an error here says nothing about
        // whether it is closing; the wait below decides.
        try {
            run->pipe->call("Browser.close", Json::object(), "", DESTROY_GRACE);
        } catch (const std::exception&) {
        }
        std::unique_lock lock(run->mutex);
        // Returns at once if the browser has already ended. As the command above has the same
        // limit, destroy can take about twice DESTROY_GRACE before it kills the group.
        if (!run->cv.wait_for(lock, std::chrono::duration<double>(DESTROY_GRACE), [&] { return run->ended; }))
            ::kill(-run->pid, SIGKILL);  // not reaped yet, so the group is still this browser's
    }

  private:
    // Hands out a shared pointer, so the connection stays alive through a call even if another
    // thread changes `running_`.
    std::shared_ptr<Running> running() {
        std::lock_guard lock(mutex_);
        if (!running_) throw std::runtime_error("the window is not open");
        return running_;
    }

    WindowSpec spec_;
    std::mutex mutex_;
    std::shared_ptr<Running> running_;
};

class ChromiumLibrary final : public WindowLibrary {
  public:
    explicit ChromiumLibrary(fsys::path program) : program_(std::move(program)) {}

    std::shared_ptr<Window> create_window(const WindowSpec& spec) override {
        auto window = std::make_shared<ChromiumWindow>(spec);
        std::lock_guard lock(mutex_);
        // Only the latest window is remembered, and that is the one start opens.
        made_ = window;
        return window;
    }

    // Must follow create_window, and returns only when the browser has exited. Whatever needs the
    // open window has to run on another thread.
    void start(const std::optional<std::string>& /*icon: the page's own*/) override {
        std::shared_ptr<ChromiumWindow> window;
        {
            std::lock_guard lock(mutex_);
            window = made_;
        }
        if (!window) throw std::runtime_error("no window was made");
        const WindowSpec& spec = window->spec();

        const fsys::path root = fsys::path(log_path()).parent_path() / "window";
        drop_dead_profiles(root);
        // Chromium hands a new window over to a process already using the same profile. A folder
        // for each process id keeps the browser a child that can be waited for here.
        const fsys::path profile = root / std::to_string(::getpid());
        std::error_code ec;
        fsys::create_directories(profile, ec);

        std::vector<std::string> argv{program_.string(),
                                      "--app=" + spec.url,
                                      "--user-data-dir=" + profile.string(),
                                      fmt::format("--window-size={},{}", spec.width, spec.height),
                                      "--class=Korvane",
                                      "--no-first-run",
                                      "--no-default-browser-check",
                                      "--remote-debugging-pipe"};
        if (::geteuid() == 0) argv.push_back("--no-sandbox");  // chromium refuses root otherwise
        if (headless()) {
            for (const char* word : {"--headless=new", "--disable-background-networking",
                                     "--disable-component-update", "--disable-sync"})
                argv.push_back(word);
        }
        for (const std::string& word : kv::text::split(env(WEBVIEW_ARGS_VAR))) argv.push_back(word);

        // `in` carries commands to the child and `out` brings its answers back: in[0] and out[1]
        // are the child's ends, in[1] and out[0] stay here.
        int in[2], out[2];
        // Close-on-exec keeps these descriptors from leaking into other programs this process
        // starts, where a stray copy would delay end of file.
        if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("cannot make the window's pipe");
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            throw std::runtime_error("cannot make the window's pipe");
        }
        auto run = std::make_shared<Running>();
        run->pipe = std::make_shared<Pipe>();
        // From here the Pipe closes these two, so the failure path below closes only the child's
        // ends.
        run->pipe->to_child = in[1];
        run->pipe->from_child = out[0];
        kv::proc::Options options;
        options.output = kv::proc::Output::Null;
        // As leader of its own group the child's pid is also the group id, which lets kill(-pid)
        // reach the browser's helpers.
        options.new_process_group = true;
        options.interruptible = false;
        options.fds_3_4 = {in[0], out[1]};
        kv::proc::Child child;
        try {
            child = kv::proc::Child::start(argv, options);
        } catch (...) {
            ::close(in[0]);
            ::close(out[1]);
            fsys::remove_all(profile, ec);
            throw;
        }
        ::close(in[0]);
        ::close(out[1]);
        run->pid = child.pid();
        // The child's ends are closed in this process by now, so the loop gets end of file once no
        // browser process holds them. The thread keeps its own reference to the pipe.
        std::thread reader([pipe = run->pipe] { pipe->read_loop(); });

        bool answered = false;
        try {
            // The first command doubles as the test that the browser came up. It gets 30 seconds,
            // against the usual 10, because it includes the launch.
            run->pipe->call("Browser.getVersion", Json::object(), "", 30);
            answered = true;
        } catch (const std::exception&) {
        }
        // Only a browser that has answered is attached and listed by windows(); a silent one is
        // killed, so the wait below can end.
        if (answered) {
            window->attach(run);
            std::lock_guard lock(mutex_);
            open_ = window;
        } else {
            child.kill(true);
        }
        // Blocks for as long as the window is open.
        const int code = child.wait();
        {
            std::lock_guard lock(run->mutex);
            // Set once the child has been waited for, which releases a destroy that is waiting on
            // another thread.
            run->ended = true;
            run->cv.notify_all();
        }
        ::kill(-run->pid, SIGKILL);  // helpers of the browser that outlived it
        // Comes after the kill: a helper still holding the answer pipe would keep the reader from
        // seeing its end, and this join would hang.
        reader.join();
        {
            std::lock_guard lock(mutex_);
            open_.reset();
        }
        // The profile goes last, when the browser has exited and its helpers have been sent the
        // kill.
        fsys::remove_all(profile, ec);
        // Thrown after all the cleaning up. If the browser had answered, start returns normally
        // whatever the exit status.
        if (!answered) throw std::runtime_error(fmt::format("chromium ended with status {} before it answered", code));
    }

    std::vector<std::shared_ptr<Window>> windows() override {
        std::lock_guard lock(mutex_);
        if (open_) return {open_};
        return {};
    }

  private:
    fsys::path program_;
    std::mutex mutex_;
    std::shared_ptr<ChromiumWindow> made_;
    std::shared_ptr<ChromiumWindow> open_;
};

}  // namespace

std::string ICON() {
    return (fsys::path(ui::webapp::STATIC_DIR()) / "app.ico").string();
}

// A null result covers each reason for having no window: no chromium found, no display outside
// headless mode, or an exception on the way.
std::shared_ptr<WindowLibrary> window_library() {
    try {
        auto program = chromium_program();
        if (!program) return nullptr;
        if (!headless() && env("DISPLAY").empty() && env("WAYLAND_DISPLAY").empty()) return nullptr;
        return std::make_shared<ChromiumLibrary>(*program);
    } catch (...) {
        return nullptr;
    }
}

void open_window(WindowLibrary& webview, const std::string& url,
                 const std::function<void(std::shared_ptr<Window>)>& on_window, bool dialog) {
    (void)own_taskbar_identity();
    // Arguments already set by the user are kept; a variable that is set but empty is treated as
    // unset.
    if (env(WEBVIEW_ARGS_VAR).empty()) ::setenv(WEBVIEW_ARGS_VAR, WEBVIEW_ARGS.c_str(), 1);
    const Size size = dialog ? DIALOG_SIZE : WINDOW_SIZE;
    WindowSpec spec;
    spec.title = TITLE;
    spec.url = url;
    spec.width = size.width;
    spec.height = size.height;
    // The minimum never exceeds the opening size, which matters when the dialog is smaller than
    // WINDOW_MIN in one direction.
    spec.min_size = {std::min(size.width, WINDOW_MIN.width), std::min(size.height, WINDOW_MIN.height)};
    spec.text_select = true;
    auto window = webview.create_window(spec);
    // Called before start, so the window is not attached yet: a callback that asks for its URL
    // right here would get an exception.
    if (on_window) on_window(window);
    std::error_code ec;
    const std::string icon = ICON();
    webview.start(fsys::is_regular_file(icon, ec) ? std::optional<std::string>(icon) : std::nullopt);
}

bool own_taskbar_identity() {
    return false;
}

Guarded call_with_timeout(std::function<std::optional<std::string>()> fn, double seconds) {
    struct Box {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
        std::optional<std::string> value;
        std::optional<std::string> error;
    };
    // Shared with the thread, because `fn` may still be running after this call has given up; its
    // late result then goes into a box that nobody reads. Anything `fn` refers to must live just
    // as long.
    auto box = std::make_shared<Box>();
    std::thread([box, fn = std::move(fn)] {
        std::optional<std::string> value, error;
        try {
            value = fn();
        } catch (const std::exception& e) {
            error = kvbase::steps::error_kind(e) + ": " + e.what();
        } catch (...) {
            error = std::string("Error: unknown failure");
        }
        // `fn` has already run without the lock. Holding it during the call would stop the waiter
        // from returning at its limit.
        std::lock_guard lock(box->mutex);
        box->value = std::move(value);
        box->error = std::move(error);
        box->done = true;
        box->cv.notify_all();
    }).detach();
    std::unique_lock lock(box->mutex);
    Guarded out;
    if (!box->cv.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return box->done; })) {
        // The cast drops the fraction: a limit of 2.5 is reported as 2 s.
        out.reason = fmt::format("no answer in {} s", static_cast<long long>(seconds));
        return out;
    }
    if (box->error) {
        out.reason = *box->error;
        return out;
    }
    // `answered` with an empty value means that the function ran and returned nothing, which
    // differs from a timeout or an error.
    out.answered = true;
    out.value = box->value;
    return out;
}

}  // namespace kv_ui
