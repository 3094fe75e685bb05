#pragma once
// Ctrl+C: the SIGINT handler only counts and wakes a self-pipe; the main thread's waiting points call
// check_interrupt(), which throws kv::Interrupted there. Other threads never throw.
//
// Acknowledgement model: every SIGINT bumps interrupt_count(). check_interrupt() throws when the count is
// above the acknowledged count, and acknowledges it as it throws. So after catching Interrupted, a later wait
// that calls check_interrupt() again throws only for a new (second) Ctrl+C. A caller may also keep its own
// mark: `int mark = interrupt_count(); ... if (interrupt_count() > mark) ...`.
#include <exception>

namespace kv {

class Interrupted : public std::exception {
  public:
    const char* what() const noexcept override { return "interrupted"; }
};

// Installs the handler (idempotent) and records the calling thread as the main thread.
void install_sigint_handler();
bool sigint_handler_installed() noexcept;
bool is_main_thread() noexcept;

// Ctrl+C presses seen since the start of the process.
int interrupt_count() noexcept;
int acknowledged_interrupts() noexcept;
// True when a Ctrl+C came that nobody has acknowledged yet.
bool interrupt_pending() noexcept;
// Marks every Ctrl+C so far as seen (without throwing) and returns the count.
int acknowledge_interrupts() noexcept;

// The self-pipe's read end, readable after a Ctrl+C, for poll(); -1 before install. Waiting points that wake
// on it call check_interrupt(), which empties it.
int interrupt_fd() noexcept;
// Empties the self-pipe.
void drain_interrupt_fd() noexcept;

// On the main thread: throws Interrupted when a Ctrl+C is pending (and acknowledges it). Elsewhere: nothing.
void check_interrupt();

// Sleeps; on the main thread a Ctrl+C (pending or arriving) ends the sleep with Interrupted.
void interruptible_sleep(double seconds);

// Test hook: does exactly what the handler does for one Ctrl+C.
void simulate_interrupt() noexcept;

}  // namespace kv
