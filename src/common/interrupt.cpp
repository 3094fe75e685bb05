#include "common/interrupt.h"

namespace kv {
void install_sigint_handler() {}
bool sigint_handler_installed() noexcept { return false; }
bool is_main_thread() noexcept { return true; }
int interrupt_count() noexcept { return 0; }
int acknowledged_interrupts() noexcept { return 0; }
bool interrupt_pending() noexcept { return false; }
int acknowledge_interrupts() noexcept { return 0; }
int interrupt_fd() noexcept { return -1; }
void drain_interrupt_fd() noexcept {}
void check_interrupt() {}
void interruptible_sleep(double) {}
void simulate_interrupt() noexcept {}
}  // namespace kv
