#include "common/clock.h"

namespace kv::clock {
TimePoint now() { return std::chrono::system_clock::now(); }
double now_seconds() { return 0; }
double to_seconds(TimePoint) { return 0; }
TimePoint from_seconds(double) { return {}; }
void set_fixed(TimePoint) {}
void set_source(std::function<TimePoint()>) {}
void restore() {}
std::string stamp(const std::string&, TimePoint) { return {}; }
std::string stamp(const std::string&) { return {}; }
double monotonic() { return 0; }
}  // namespace kv::clock
