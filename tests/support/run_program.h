#pragma once
// Runs a built program to its end with its standard output and standard error kept apart.

#include <string>
#include <vector>

#include "common/proc.h"
#include "support/wait.h"

namespace kv_test {

struct Ran {
    int code = -1;
    std::string out;
    std::string err;
};

// `options.output` is set to separate pipes; each line read is followed by "\n".
// A program still running at the ceiling is killed, and says so in `err`.
inline Ran run_program(const std::vector<std::string>& argv, kv::proc::Options options,
                       double seconds = WAIT_CEILING) {
    options.output = kv::proc::Output::Separate;
    kv::proc::Child child = kv::proc::Child::start(argv, options);
    const auto deadline = kv::proc::after(seconds);
    Ran r;
    for (;;) {
        kv::proc::ReadResult line = child.read_line(deadline);
        if (line.status != kv::proc::ReadStatus::Line) break;
        (line.stream == kv::proc::Stream::Out ? r.out : r.err) += line.text + "\n";
    }
    if (!child.wait_for(deadline)) {
        child.kill(true);
        r.err += "[test] " + argv.front() + " did not end within the ceiling and was killed\n";
    }
    r.code = child.wait();
    return r;
}

// The output without the lines its start said of shared servers that another program on this machine left
// with no run using them: a run ends those first, and other tests run beside this one.
inline std::string without_sweeps(const std::string& output) {
    std::string kept;
    for (std::size_t at = 0; at < output.size();) {
        std::size_t end = output.find('\n', at);
        end = end == std::string::npos ? output.size() : end + 1;
        if (output.compare(at, 23, "  ended what an earlier") != 0) kept.append(output, at, end - at);
        at = end;
    }
    return kept;
}

}  // namespace kv_test
