// hushsubs: the silence map of the episode's narration; started by the QA gate after a dead-air failure, or
// by hand in the episode folder it is installed in ("raw" scans the joined narration, a number sets the
// minimum gap in seconds).

#include <string>
#include <vector>

#include "common/interrupt.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/common/hold.h"
#include "toolkit/common/settings.h"
#include "toolkit/hushsubs/hushsubs.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    kv::install_sigint_handler();
    toolkit::cleanup::install_signal_handlers();
    toolkit::cleanup::run_program(
        [&] {
            // It writes a report for the buyer and changes nothing the episode is made of, so it takes no
            // hold (the QA gate that starts it holds the episode); its files still stay inside the episode.
            toolkit::hold::refuse_links(toolkit::settings::program_dir(), "hushsubs");
            return hushsubs::hushsubs_main(args);
        },
        "hushsubs met an error it does not handle and stopped.",
        "fix what the line above names, then run hushsubs again.");
}
