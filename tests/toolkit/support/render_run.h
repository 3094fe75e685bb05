#pragma once
// The render step run on the render tests' episode with a real toolkit program installed in it.
#include <gtest/gtest.h>

#include <string>

#include "kvbase/errors.h"
#include "kvbase/film_fixture.h"

namespace toolkit_test {

// Runs the render step once; what it printed (a quiet run prints nothing). A refusal fails the test.
inline std::string render(kvtest::Film& f, bool quiet = true) {
    kvbase::steps::RenderStep step;
    auto c = f.rctx();
    c.quiet = quiet;
    if (!quiet) testing::internal::CaptureStdout();
    try {
        step.execute(c);
    } catch (const kvbase::errors::KVError& e) {
        ADD_FAILURE() << e.what() << ": " << e.why();
    }
    return quiet ? std::string() : testing::internal::GetCapturedStdout();
}

}  // namespace toolkit_test
