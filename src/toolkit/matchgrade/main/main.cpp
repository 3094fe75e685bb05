// matchgrade: the footage-fit grader in an episode folder (the folder it is installed in). Without options it
// prints the footage report's first line; with --rescore it re-grades the finished film against the pool.

#include <string>
#include <vector>

#include "common/interrupt.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/matchgrade/matchgrade.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    kv::install_sigint_handler();
    toolkit::cleanup::install_signal_handlers();
    toolkit::cleanup::run_program(
        [&] {
            const int code = matchgrade::main(args);
            kv::check_interrupt();
            return code;
        },
        "the footage grader met an error it does not handle and stopped; a report it could not write leaves "
        "the "
        "shot list as it was.",
        "fix what the line above names, then run it again - or press Run to cut the film again.");
}
