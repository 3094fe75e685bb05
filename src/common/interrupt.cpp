/*
 * Turns signals into a counter plus a byte in a non-blocking pipe, then turns the counter back
 * into an exception at points the main thread chooses. The handlers keep to lock-free atomics,
 * write() and kill(); ordinary code later compares the count with the acknowledged mark. The pipe
 * exists to wake a poll(), so its bytes are thrown away and the two counters alone decide whether
 * something is pending. install_sigint_handler() has to run first: until then no thread counts as
 * the main one and check_interrupt() returns without looking.
 */
#include "common/interrupt.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <mutex>
#include <system_error>
#include <thread>

namespace kv {
namespace {

std::atomic<int> count{0};
std::atomic<int> acknowledged{0};
std::atomic<int> read_fd{-1};
std::atomic<int> write_fd{-1};
std::atomic<pid_t> main_tid{0};
std::mutex install_mutex;
// Zero until a stopping signal arrives; once set it is not overwritten.
std::atomic<int> first_signal{0};
std::atomic<int> holds{0};
// Zero marks a free slot.
std::atomic<pid_t> forward_groups[FORWARD_SLOTS];

static_assert(std::atomic<int>::is_always_lock_free, "the handler needs lock-free counters");

// Only async-signal-safe work here: count, and wake whoever polls the pipe.
void note_interrupt() noexcept {
    // write() may change errno while the interrupted code is about to read its own, so it is put
    // back on the way out.
    int saved = errno;
    // Counted before the byte is written, so a reader woken by the pipe already sees the new
    // count.
    count.fetch_add(1, std::memory_order_seq_cst);
    int fd = write_fd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        char byte = 1;
        ssize_t ignored = ::write(fd, &byte, 1);  // a full pipe already wakes the reader
        (void)ignored;
    }
    errno = saved;
}

extern "C" void on_sigint(int) {
    note_interrupt();
}

// A stopping signal: remembered (the first one decides the exit status), passed on to the child groups that
// asked for it, and counted as an interrupt.
extern "C" void on_stop_signal(int sig) {
    int saved = errno;
    int none = 0;
    first_signal.compare_exchange_strong(none, sig);
    for (auto& slot : forward_groups) {
        pid_t pgid = slot.load(std::memory_order_relaxed);
        // A negative id addresses the whole process group.
        if (pgid > 0) ::kill(-pgid, sig);
    }
    errno = saved;
    note_interrupt();
}

}  // namespace

void install_sigint_handler() {
    std::lock_guard<std::mutex> lock(install_mutex);
    if (read_fd.load() >= 0) return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot create the interrupt pipe");
    // All three are stored before sigaction(), so the first signal finds a pipe to write to.
    // read_fd goes last because it doubles as the "installed" mark.
    main_tid.store(::gettid());
    write_fd.store(fds[1]);
    read_fd.store(fds[0]);
    struct sigaction action {};
    action.sa_handler = on_sigint;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
}

bool sigint_handler_installed() noexcept {
    return read_fd.load() >= 0;
}

bool is_main_thread() noexcept {
    pid_t tid = main_tid.load();
    return tid != 0 && tid == ::gettid();
}

int interrupt_count() noexcept {
    return count.load();
}
int acknowledged_interrupts() noexcept {
    return acknowledged.load();
}
bool interrupt_pending() noexcept {
    return count.load() > acknowledged.load();
}

int acknowledge_interrupts() noexcept {
    // Drained before the count is read: a signal landing in between costs at most one needless
    // wake-up. The other way round, its byte could be swallowed while it stayed unacknowledged,
    // and a later poll would sleep through it.
    drain_interrupt_fd();
    int c = count.load();
    acknowledged.store(c);
    return c;
}

int interrupt_fd() noexcept {
    return read_fd.load();
}

void drain_interrupt_fd() noexcept {
    int fd = read_fd.load();
    if (fd < 0) return;
    char buf[64];
    // The pipe is non-blocking, so an empty one ends the loop with -1 instead of hanging.
    while (::read(fd, buf, sizeof buf) > 0) {
    }
}

void check_interrupt() {
    if (!is_main_thread()) return;
    drain_interrupt_fd();
    // Held: the pipe is emptied (so a poll does not spin on it) and the signal stays pending.
    if (interrupts_held()) return;
    int c = count.load();
    if (c > acknowledged.load()) {
        acknowledged.store(c);
        throw Interrupted();
    }
}

void interruptible_sleep(double seconds) {
    using steady = std::chrono::steady_clock;
    // Written as a negation so that NaN becomes zero too.
    if (!(seconds > 0)) seconds = 0;
    if (!is_main_thread() || interrupt_fd() < 0) {
        if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        return;
    }
    const auto end =
        steady::now() + std::chrono::duration_cast<steady::duration>(std::chrono::duration<double>(seconds));
    check_interrupt();
    for (;;) {
        auto left = end - steady::now();
        if (left <= steady::duration::zero()) return;
        if (interrupts_held()) {
            std::this_thread::sleep_for(left);
            continue;
        }
        // Rounded up: with 0.4 ms left, rounding down would poll for 0 ms and spin until the end.
        // The cap keeps the value within int; a longer sleep simply goes round the loop again.
        auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        struct pollfd p {
            interrupt_fd(), POLLIN, 0
        };
        ::poll(&p, 1, static_cast<int>(ms > 1000000 ? 1000000 : ms));
        check_interrupt();
    }
}

void simulate_interrupt() noexcept {
    note_interrupt();
}

void install_stop_handlers() {
    // Comes first because it creates the pipe and records the main thread. The loop below then
    // replaces its SIGINT handler, and a later install_sigint_handler() returns early without
    // putting the old one back.
    install_sigint_handler();
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    // One handler at a time: the forwarding loop is not re-entered by a second signal.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, sig);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &action, nullptr);
}

int stop_signal() noexcept {
    return first_signal.load();
}

int stop_exit_status(int code) noexcept {
    const int sig = first_signal.load();
    return sig > 0 ? 128 + sig : code;
}

bool forward_to_group(pid_t pgid) noexcept {
    if (pgid <= 0) return false;
    for (auto& slot : forward_groups) {
        // Set afresh for each slot, since a failed exchange overwrites it with the slot's content.
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, pgid)) return true;
    }
    return false;
}

void stop_forwarding(pid_t pgid) noexcept {
    if (pgid <= 0) return;
    for (auto& slot : forward_groups) {
        pid_t here = pgid;
        // Frees one slot per call, so a group registered twice needs two calls.
        if (slot.compare_exchange_strong(here, 0)) return;
    }
}

HoldInterrupts::HoldInterrupts() noexcept {
    // A counter rather than a flag, so holds can nest and overlap across threads.
    holds.fetch_add(1);
}
HoldInterrupts::~HoldInterrupts() {
    holds.fetch_sub(1);
}
bool interrupts_held() noexcept {
    return holds.load() > 0;
}

}  // namespace kv
