/*
 * Reads the wall clock through a replaceable source and turns times into seconds and text. A mutex
 * guards the source, and an atomic flag beside it lets now() skip the lock while none is set.
 * set_fixed() and restore() both go through set_source(), which changes source and flag under one
 * lock. monotonic() reads steady_clock directly, so a replaced source doesn't move it.
 */
#include "common/clock.h"

#include <atomic>
#include <cmath>
#include <ctime>
#include <mutex>
#include <vector>

namespace kv::clock {
namespace {

std::mutex source_mutex;
std::function<TimePoint()> source;  // empty: the system clock
std::atomic<bool> overridden{false};

}  // namespace

TimePoint now() {
    if (overridden.load(std::memory_order_acquire)) {
        // The copy is called after the lock is released, so a source may itself call set_source()
        // or restore() without deadlock.
        std::function<TimePoint()> copy;
        {
            std::lock_guard<std::mutex> lock(source_mutex);
            copy = source;
        }
        // The source may have been emptied since the flag was read; the system clock then answers.
        if (copy) return copy();
    }
    return std::chrono::system_clock::now();
}

double to_seconds(TimePoint t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

TimePoint from_seconds(double seconds) {
    // Whole seconds and the (exactly computed) fraction apart, so 1700000000.25 keeps its quarter second.
    double whole = std::floor(seconds);
    // floor keeps the fraction from going negative before the epoch: -0.25 becomes -1 s plus
    // 750000000 ns.
    auto nanos = std::llround((seconds - whole) * 1e9);
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(
        std::chrono::seconds(static_cast<long long>(whole)) + std::chrono::nanoseconds(nanos)));
}

double now_seconds() {
    return to_seconds(now());
}

void set_fixed(TimePoint t) {
    set_source([t] { return t; });
}

void set_source(std::function<TimePoint()> new_source) {
    std::lock_guard<std::mutex> lock(source_mutex);
    source = std::move(new_source);
    overridden.store(static_cast<bool>(source), std::memory_order_release);
}

void restore() {
    set_source(nullptr);
}

std::string stamp(const std::string& format, TimePoint t) {
    const auto since = t.time_since_epoch();
    // Rounds down, so micros stays within 0 to 999999 for times before the epoch too.
    auto secs = std::chrono::floor<std::chrono::seconds>(since);
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(since - secs).count();

    // "%f" is not strftime's; expand it first ("%%f" stays a literal "%f").
    std::string fmt;
    fmt.reserve(format.size() + 8);
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == 'f') {
                char buf[24];
                std::snprintf(buf, sizeof buf, "%06lld", static_cast<long long>(micros));
                fmt += buf;
            } else {
                // Both characters are copied together, so the second % of "%%" can't start a new
                // pair.
                fmt += format[i];
                fmt += format[i + 1];
            }
            ++i;
        } else {
            fmt += format[i];
        }
    }

    std::time_t tt = static_cast<std::time_t>(secs.count());
    std::tm tm{};
    localtime_r(&tt, &tm);
    if (fmt.empty()) return {};
    // strftime gives 0 both for "too small" and for an empty result; grow a few times, then accept empty.
    std::vector<char> buf(64 + fmt.size() * 4);
    for (int tries = 0; tries < 6; ++tries) {
        std::size_t n = std::strftime(buf.data(), buf.size(), fmt.c_str(), &tm);
        if (n > 0) return std::string(buf.data(), n);
        buf.resize(buf.size() * 4);
    }
    return {};
}

std::string stamp(const std::string& format) {
    return stamp(format, now());
}

double monotonic() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string time_left(double seconds) {
    // Written as a negation so that NaN also ends here, before llround.
    if (!(seconds >= 60)) return "under a minute left";
    // Rounding comes before the hour split: 3570 s is 59.5, rounds to 60 and reads "about 1 h 0
    // min left".
    const long long minutes = std::llround(seconds / 60);
    if (minutes < 60) return "about " + std::to_string(minutes) + " min left";
    return "about " + std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min left";
}

}  // namespace kv::clock
