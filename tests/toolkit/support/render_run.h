#pragma once
// The render step run on the render tests' episode with a real toolkit program installed in it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "kvbase/errors.h"
#include "kvbase/film_fixture.h"
#include "support/capture.h"

namespace toolkit_test {

// Runs the render step once; what it printed (a quiet run prints nothing). A refusal fails the test.
inline std::string render(kvtest::Film& f, bool quiet = true) {
    kvbase::steps::RenderStep step;
    auto c = f.rctx();
    c.quiet = quiet;
    std::optional<kv_test::CapturedStdout> printed;
    if (!quiet) printed.emplace();
    try {
        step.execute(c);
    } catch (const kvbase::errors::KVError& e) {
        ADD_FAILURE() << e.what() << ": " << e.why();
    }
    return printed ? printed->take() : std::string();
}

}  // namespace toolkit_test
