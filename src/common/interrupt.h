#pragma once
// Ctrl+C: the SIGINT handler only counts and wakes a self-pipe; the main thread's waiting points call
// check_interrupt(), which throws kv::Interrupted there. Other threads never throw.
//
// Acknowledgement model: every SIGINT bumps interrupt_count(). check_interrupt() throws when the count is
// above the acknowledged count, and acknowledges it as it throws. So after catching Interrupted, a later wait
// that calls check_interrupt() again throws only for a new (second) Ctrl+C. A caller may also keep its own
// mark: `int mark = interrupt_count(); ... if (interrupt_count() > mark) ...`.
//
// Stopping signals: install_stop_handlers() also counts SIGTERM and SIGHUP as interrupts, so every waiting
// point ends the same way for all three; stop_signal() tells which came first and stop_exit_status() gives
// the status a program stopped by it ends with (130, 143, 129). The handler forwards each of these signals at
// once to the process groups registered with forward_to_group(), so a child program in a group of its own
// has it even when only this process was signalled.
//
// HoldInterrupts: while one is alive, check_interrupt() throws nothing and interruptible_sleep() sleeps its
// whole time; a signal that comes meanwhile stays pending and is honoured at the first check after the last
// hold ends. Clean-up code holds them so that a second Ctrl+C cannot cut it short.
#include <sys/types.h>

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

// Installs the Ctrl+C handler and the same handling for SIGTERM and SIGHUP (idempotent).
void install_stop_handlers();
// The first of SIGINT, SIGTERM or SIGHUP this process received; 0 when none came.
int stop_signal() noexcept;
// 128 + stop_signal() when a stopping signal came, else `code`.
int stop_exit_status(int code) noexcept;

// Every stopping signal that reaches this process is sent on to process group `pgid` too, until
// stop_forwarding(pgid). At most FORWARD_SLOTS groups at once; false when none is free.
inline constexpr int FORWARD_SLOTS = 32;
bool forward_to_group(pid_t pgid) noexcept;
void stop_forwarding(pid_t pgid) noexcept;

class HoldInterrupts {
  public:
    HoldInterrupts() noexcept;
    ~HoldInterrupts();
    HoldInterrupts(const HoldInterrupts&) = delete;
    HoldInterrupts& operator=(const HoldInterrupts&) = delete;
};
// True while a HoldInterrupts is alive.
bool interrupts_held() noexcept;

}  // namespace kv
