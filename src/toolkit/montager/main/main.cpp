// montager: cuts and renders the episode's film in the folder it is installed in; started by the render step
// as its "assemble the video" sub-step. It takes no options.

#include "common/interrupt.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/common/hold.h"
#include "toolkit/common/settings.h"
#include "toolkit/montager/montager.h"
#include "toolkit/montager/run.h"

int main(int argc, char** argv) {
    toolkit::cleanup::refuse_arguments(argc, argv, "montager");
    kv::install_sigint_handler();
    // The encode waits on its workers, not at an interruptible point: Ctrl+C ends the run as SIGTERM does,
    // with every ffmpeg's group.
    toolkit::cleanup::install_signal_handlers(true);
    toolkit::cleanup::run_program(
        [] {
            // The film is the episode's: one changing program at a time.
            toolkit::hold::take(toolkit::settings::program_dir(), "montager", "montager");
            montager::start_up(toolkit::settings::program_dir());
            return montager::run();
        },
        "the montage met an error it does not handle, so no film was made",
        "fix what the line above names, then run the render step again");
}
