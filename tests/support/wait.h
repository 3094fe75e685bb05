#pragma once
// Waiting in tests: poll for the awaited thing, with one generous ceiling, so a busy machine gives the same
// verdict as a quiet one. The ceiling is never a measure of speed (that is a benchmark's business); a test
// that reaches it says what it waited for.
#include <chrono>
#include <thread>

namespace kv_test {

// Seconds a test waits for a port, a file, a window, a job or a process before it gives up.
inline constexpr double WAIT_CEILING = 300.0;

// For "at once, not after the slow thing": the slow thing takes SLOW_SECONDS and "at once" is anything under
// SOON_SECONDS, so a machine stalled for a minute still tells the two apart.
inline constexpr double SLOW_SECONDS = 600.0;
inline constexpr double SOON_SECONDS = 120.0;
inline constexpr std::chrono::seconds SOON{120};

// True as soon as `f()` is; false once `seconds` have passed without it.
template <class F>
bool eventually(F f, double seconds = WAIT_CEILING, std::chrono::milliseconds every = std::chrono::milliseconds(10)) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (f()) return true;
        std::this_thread::sleep_for(every);
    }
    return f();
}

}  // namespace kv_test
