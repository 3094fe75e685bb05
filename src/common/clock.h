#pragma once
// Wall-clock time (overridable for tests), local time stamps, monotonic seconds.
#include <chrono>
#include <functional>
#include <string>

namespace kv::clock {

using TimePoint = std::chrono::system_clock::time_point;

// The current time: the system clock unless a test set another source.
TimePoint now();
// now() as seconds since the epoch (with the sub-second part).
double now_seconds();
double to_seconds(TimePoint t);
TimePoint from_seconds(double seconds);

// Test hooks (thread-safe): a fixed time, a custom source, or back to the system clock.
void set_fixed(TimePoint t);
void set_source(std::function<TimePoint()> source);
void restore();

// Sets a fixed time for its lifetime and restores the system clock after.
class ScopedFixedClock {
  public:
    explicit ScopedFixedClock(TimePoint t) { set_fixed(t); }
    ~ScopedFixedClock() { restore(); }
    ScopedFixedClock(const ScopedFixedClock&) = delete;
    ScopedFixedClock& operator=(const ScopedFixedClock&) = delete;
};

// Local time by strftime format ("%Y-%m-%d %H:%M:%S", "%Y%m%d-%H%M%S"); "%f" gives the microseconds (6
// digits).
std::string stamp(const std::string& format, TimePoint t);
std::string stamp(const std::string& format);  // at now()

// Seconds on a monotonic clock (for durations and deadlines; never goes back).
double monotonic();

// What a progress line says of the time a long job still needs: "under a minute left", "about 3 min left",
// "about 1 h 2 min left".
std::string time_left(double seconds);

}  // namespace kv::clock
