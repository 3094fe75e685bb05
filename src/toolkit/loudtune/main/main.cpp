// loudtune: masters the episode's narration; started by the render step as its first sub-step, or by hand
// in the episode folder it is installed in. It takes no options.

#include "common/interrupt.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/loudtune/master.h"

int main() {
    kv::install_sigint_handler();
    toolkit::cleanup::install_signal_handlers();
    toolkit::cleanup::run_program(loudtune::loudtune_main,
                                  "loudtune met an error it does not handle and stopped.",
                                  "fix what the line above names, then run loudtune again.");
}
