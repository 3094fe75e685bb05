// releasecheck: the render step's last sub-step, run with no options in the episode folder it is installed
// in (any arguments are ignored). It judges the finished film, cuts spot-listen clips of the master and
// writes output/qa_verdict.txt; status 1 when anything failed.

#include "common/interrupt.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/common/hold.h"
#include "toolkit/common/settings.h"
#include "toolkit/releasecheck/gate.h"

int main() {
    kv::install_sigint_handler();
    toolkit::cleanup::install_signal_handlers();
    toolkit::cleanup::run_program(
        [] {
            // It writes the verdict and the spot-listen clips into the episode: one changing program at a
            // time.
            toolkit::hold::take(toolkit::settings::program_dir(), "releasecheck", "releasecheck");
            releasecheck::Gate g = releasecheck::start(toolkit::settings::program_dir());
            return releasecheck::run(g);
        },
        "the QA gate met an error it does not handle and stopped before its verdict; no verdict was written.",
        "fix what the line above names, then run the render step again.");
}
