/*
 * Keeps one process-wide list of clean-up actions and child process groups and works it off once,
 * whichever way the program ends. Normal ends, stops and errors reach exit() directly, while a
 * signal travels through a pipe: the handler writes its number and a detached thread reads it and
 * calls exit(). Two mutexes share the work: one guards the lists and the flag for short moments,
 * the other is held for the whole clean-up.
 */
#include "toolkit/common/cleanup.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "common/episode_files.h"
#include "common/interrupt.h"
#include "common/owned.h"
#include "common/text.h"
#include "toolkit/common/log.h"

namespace toolkit::cleanup {
namespace {

struct State {
    std::mutex lock;
    std::vector<std::pair<std::string, std::function<void()>>> actions;
    std::set<pid_t> groups;
    bool ran = false;
};

State& state() {
    static State s;
    return s;
}

// Kept apart from the state's lock because run() holds it while the actions run: an action may
// still call stopping() or remove_group() without a deadlock.
std::mutex& running() {
    static std::mutex m;
    return m;
}

int signal_pipe[2] = {-1, -1};

// A handler can interrupt code that holds a lock, so it only does a write(), which is
// async-signal-safe; the clean-up itself takes mutexes and has to run on an ordinary thread.
void on_signal(int sig) {
    const unsigned char b = static_cast<unsigned char>(sig);
    if (signal_pipe[1] >= 0) [[maybe_unused]] auto n = ::write(signal_pipe[1], &b, 1);
}

}  // namespace

void at_exit(std::string what, std::function<void()> action) {
    std::lock_guard guard(state().lock);
    state().actions.emplace_back(std::move(what), std::move(action));
}

void add_group(pid_t group) {
    std::lock_guard guard(state().lock);
    // Tested under the lock with which run() takes the list, so a group is either in the list
    // run() took or killed here; none slips in between.
    if (state().ran)
        ::kill(-group, SIGKILL);
    else
        state().groups.insert(group);
}

void remove_group(pid_t group) {
    std::lock_guard guard(state().lock);
    state().groups.erase(group);
}

bool stopping() {
    std::lock_guard guard(state().lock);
    return state().ran;
}

void wait_for_end() {
    for (;;) ::pause();
}

void run() {
    // Whoever comes second waits for the first to finish, so the clean-up is never cut short.
    std::lock_guard once(running());
    decltype(State::actions) actions;
    std::set<pid_t> groups;
    {
        std::lock_guard guard(state().lock);
        if (state().ran) return;
        state().ran = true;
        actions.swap(state().actions);
        groups.swap(state().groups);
    }
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
        try {
            it->second();
        } catch (...) {
            // A failing clean-up step never stops the others.
        }
    }
    for (pid_t g : groups) ::kill(-g, SIGTERM);
    // Groups get 0.2 s between SIGTERM and SIGKILL; with no group listed the wait is skipped.
    if (!groups.empty()) {
        ::usleep(200000);
        for (pid_t g : groups) ::kill(-g, SIGKILL);
    }
    // Whatever the run recorded or marked and still runs (an engine that did not answer its close) is ended,
    // and the run's record goes.
    kv::owned::close_all();
}

void take_over(const std::filesystem::path& ep_dir) {
    const std::vector<std::string> ended =
        kv::owned::take_over(ep_dir / kv::episode_files::STATE_DIR / kv::episode_files::OWNED_DIR);
    if (!ended.empty()) log("ended what an earlier run left running: " + kv::text::join(", ", ended));
}

void exit(int code) {
    // Comes before the flushes so that what the actions print is written too: _exit() does not
    // flush stdio.
    run();
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(code);
}

void stop(const Stop& s) {
    std::fflush(stdout);
    std::fwrite(s.lines.data(), 1, s.lines.size(), stderr);
    exit(s.exit_code);
}

void install_signal_handlers(bool interrupt_too) {
    static std::once_flag once;
    // The first call decides on SIGINT; later calls change nothing, whatever they pass.
    std::call_once(once, [interrupt_too] {
        if (::pipe2(signal_pipe, O_CLOEXEC) != 0) return;
        struct sigaction sa {};
        sa.sa_handler = on_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &sa, nullptr);
        ::sigaction(SIGHUP, &sa, nullptr);
        if (interrupt_too) ::sigaction(SIGINT, &sa, nullptr);
        std::thread([] {
            unsigned char sig = 0;
            while (::read(signal_pipe[0], &sig, 1) != 1) {
            }
            // The shell's convention for a death by signal: SIGTERM is 15, so the status is 143.
            exit(128 + sig);
        }).detach();
    });
}

void refuse_arguments(int argc, char** argv, const std::string& program) {
    if (argc <= 1) return;
    std::string given;
    for (int k = 1; k < argc; ++k) given += std::string(k > 1 ? " " : "") + argv[k];
    const std::string line = program + " takes no options or arguments (it was given: " + given +
                             ") - run it as ./" + program + " in the episode folder\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    ::_exit(2);
}

void _reset() {
    std::lock_guard guard(state().lock);
    state().actions.clear();
    state().groups.clear();
    state().ran = false;
}

void run_program(const std::function<int()>& body, const std::string& why, const std::string& next) {
    // Stop is itself a std::exception, so its handler has to come first; otherwise its own lines
    // and exit code would be replaced.
    try {
        exit(body());
    } catch (const Stop& s) {
        stop(s);
    } catch (const kv::Interrupted&) {
        exit(130);
    } catch (const std::exception& e) {
        stop(Stop(e.what(), why, next));
    }
}

}  // namespace toolkit::cleanup
