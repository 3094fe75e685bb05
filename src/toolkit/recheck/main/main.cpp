// recheck: run by hand with no options in an episode folder (the folder it is installed in) after some
// chunks were recorded again once the master was joined. It hears those takes again and reports which still
// differ from the script; it records, cuts and joins nothing.

#include "common/interrupt.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/common/hold.h"
#include "toolkit/common/settings.h"
#include "toolkit/recheck/comparisons.h"
#include "toolkit/recheck/run.h"

int main(int argc, char** argv) {
    toolkit::cleanup::refuse_arguments(argc, argv, "recheck");
    kv::install_sigint_handler();
    toolkit::cleanup::install_signal_handlers();
    toolkit::cleanup::run_program(
        [] {
            toolkit::hold::take(toolkit::settings::program_dir(), "recheck", "recheck");
            const recheck::Settings s = recheck::load_settings(toolkit::settings::program_dir());
            toolkit::cleanup::take_over(s.EP_DIR);
            recheck::set_rules({s.submend});
            return recheck::run(s);
        },
        "recheck met an error it does not handle and stopped before finishing its report.",
        "fix what the line above names, then run it again - nothing was recorded, cut or joined.");
}
