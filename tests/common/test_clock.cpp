/*
 * Exercises the wall clock, its replaceable source, the stamp formatter, the remaining-time text
 * and the monotonic clock. Tests that compare local stamps pin TZ through a guard object, since
 * the expected strings hold in one zone only. A replaced time source outlasts the call that sets
 * it, so the real clock is put back by scope or by an explicit restore.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "common/clock.h"

namespace {

// Local time stamps follow TZ; pin it for the test and put it back after.
class TzGuard {
  public:
    explicit TzGuard(const char* tz) {
        // The value is copied because setenv may invalidate the pointer from getenv; had_ tells an
        // unset TZ from an empty one.
        if (const char* old = std::getenv("TZ")) saved_ = old, had_ = true;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~TzGuard() {
        if (had_)
            ::setenv("TZ", saved_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

  private:
    std::string saved_;
    bool had_ = false;
};

TEST(Clock, StampsInLocalTime) {
    TzGuard utc("UTC");
    const auto t = kv::clock::from_seconds(1700000000.25);
    EXPECT_EQ(kv::clock::stamp("%Y-%m-%d %H:%M:%S", t), "2023-11-14 22:13:20");
    EXPECT_EQ(kv::clock::stamp("%Y%m%d-%H%M%S", t), "20231114-221320");
    // %f expands to six digits of microseconds, .25 s giving 250000, while %%f stays a literal %f.
    EXPECT_EQ(kv::clock::stamp("%S.%f %%f", t), "20.250000 %f");
    EXPECT_EQ(kv::clock::stamp("", t), "");
    {
        // A POSIX offset counts westwards, so "UTC-2" is two hours ahead and 22:13 becomes 00:13.
        // The inner guard puts "UTC" back at the brace.
        TzGuard east("UTC-2");
        EXPECT_EQ(kv::clock::stamp("%H:%M", t), "00:13");
    }
}

TEST(Clock, FixedClockAndRestore) {
    const auto t = kv::clock::from_seconds(86400.5);
    {
        kv::clock::ScopedFixedClock fixed(t);
        EXPECT_EQ(kv::clock::now(), t);
        EXPECT_DOUBLE_EQ(kv::clock::now_seconds(), 86400.5);
        TzGuard utc("UTC");
        EXPECT_EQ(kv::clock::stamp("%Y-%m-%d"), "1970-01-02");
    }
    EXPECT_GT(kv::clock::now_seconds(), 1.6e9);
    int calls = 0;
    // The source is asked once for each reading, hence 1.0 and then 2.0. It refers to a local
    // variable, so restore must come before that variable goes.
    kv::clock::set_source([&] { return kv::clock::from_seconds(++calls); });
    EXPECT_DOUBLE_EQ(kv::clock::now_seconds(), 1.0);
    EXPECT_DOUBLE_EQ(kv::clock::now_seconds(), 2.0);
    kv::clock::restore();
    EXPECT_GT(kv::clock::now_seconds(), 1.6e9);
}

TEST(Clock, TimeLeft) {
    // 170 s is 2.8 min, rounded to 3; 3700 s is 61.7 min, rounded to 62 and split into 1 h 2 min.
    for (const auto& [s, text] : std::vector<std::pair<double, std::string>>{{-3, "under a minute left"},
                                                                             {59, "under a minute left"},
                                                                             {170, "about 3 min left"},
                                                                             {3700, "about 1 h 2 min left"}})
        EXPECT_EQ(kv::clock::time_left(s), text) << s;
}

TEST(Clock, MonotonicNeverGoesBack) {
    double a = kv::clock::monotonic();
    double b = kv::clock::monotonic();
    EXPECT_LE(a, b);
}

}  // namespace
