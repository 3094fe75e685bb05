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

}  // namespace kv_test
