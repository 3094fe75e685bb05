// gapcloser: shortens the dead air inside the episode's chunk takes; run by hand in the episode folder it is
// installed in, as the QA gate's dead-air failure says ("--dry-run" only reports).

#include <string>
#include <vector>

#include "common/interrupt.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/gapcloser/gapcloser.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    kv::install_sigint_handler();
    toolkit::cleanup::install_signal_handlers();
    toolkit::cleanup::run_program([&] { return gapcloser::gapcloser_main(args); },
                                  "gapcloser met an error it does not handle and stopped.",
                                  "fix what the line above names, then run gapcloser again.");
}
