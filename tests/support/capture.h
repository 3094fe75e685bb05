#pragma once
// Standard output (or error) captured for one scope. The capture ends however the scope is left, a failed
// ASSERT or a throw included, so one failing check never leaves the next capture refused.
#include <gtest/gtest.h>

#include <string>

namespace kv_test {

template <void (*Begin)(), std::string (*End)()>
class Captured {
  public:
    Captured() { Begin(); }
    ~Captured() {
        if (!taken_) End();
    }
    Captured(const Captured&) = delete;
    Captured& operator=(const Captured&) = delete;
    // What was printed since the capture began; the capture ends here.
    std::string take() {
        taken_ = true;
        return End();
    }

  private:
    bool taken_ = false;
};

using CapturedStdout = Captured<&testing::internal::CaptureStdout, &testing::internal::GetCapturedStdout>;
using CapturedStderr = Captured<&testing::internal::CaptureStderr, &testing::internal::GetCapturedStderr>;

}  // namespace kv_test
