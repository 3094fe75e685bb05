#pragma once
// Standard output captured for one scope. The capture ends however the scope is left, a failed ASSERT
// included, so one failing check never leaves the next capture refused.
#include <gtest/gtest.h>

#include <string>

namespace kv_test {

class CapturedStdout {
  public:
    CapturedStdout() { testing::internal::CaptureStdout(); }
    ~CapturedStdout() {
        if (!taken_) testing::internal::GetCapturedStdout();
    }
    CapturedStdout(const CapturedStdout&) = delete;
    CapturedStdout& operator=(const CapturedStdout&) = delete;
    // What was printed since the capture began; the capture ends here.
    std::string take() {
        taken_ = true;
        return testing::internal::GetCapturedStdout();
    }

  private:
    bool taken_ = false;
};

}  // namespace kv_test
