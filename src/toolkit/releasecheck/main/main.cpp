// releasecheck: the render step's last sub-step, run with no options in the episode folder it is installed
// in (any arguments are ignored). It judges the finished film, cuts spot-listen clips of the master and
// writes output/qa_verdict.txt; status 1 when anything failed.

#include "common/interrupt.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/common/settings.h"
#include "toolkit/releasecheck/gate.h"

int main() {
    kv::install_sigint_handler();
    toolkit::cleanup::install_signal_handlers();
    toolkit::cleanup::run_program(
        [] {
            releasecheck::Gate g = releasecheck::start(toolkit::settings::program_dir());
            return releasecheck::run(g);
        },
        "the QA gate met an error it does not handle and stopped before its verdict; no verdict was written.",
        "fix what the line above names, then run the render step again.");
}
