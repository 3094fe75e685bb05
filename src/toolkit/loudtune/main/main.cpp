// loudtune: masters the episode's narration; started by the render step as its first sub-step, or by hand
// in the episode folder it is installed in. It takes no options.

#include "common/interrupt.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/common/hold.h"
#include "toolkit/common/settings.h"
#include "toolkit/loudtune/master.h"

int main(int argc, char** argv) {
    toolkit::cleanup::refuse_arguments(argc, argv, "loudtune");
    kv::install_sigint_handler();
    toolkit::cleanup::install_signal_handlers();
    toolkit::cleanup::run_program(
        [] {
            // The master is the episode's: one changing program at a time.
            toolkit::hold::take(toolkit::settings::program_dir(), "loudtune", "loudtune");
            return loudtune::loudtune_main();
        },
        "loudtune met an error it does not handle and stopped.",
        "fix what the line above names, then run loudtune again.");
}
