// chaptermark: the chapter times of the episode it is installed in, for the upload page and the kit
// documents; started by the render step after the film is cut, or by hand. It takes no options.

#include "common/interrupt.h"
#include "toolkit/chaptermark/chapters.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/common/hold.h"
#include "toolkit/common/settings.h"

int main(int argc, char** argv) {
    toolkit::cleanup::refuse_arguments(argc, argv, "chaptermark");
    kv::install_sigint_handler();
    toolkit::cleanup::install_signal_handlers();
    toolkit::cleanup::run_program(
        [] {
            // It rewrites the episode's kit documents: one changing program at a time.
            toolkit::hold::take(toolkit::settings::program_dir(), "chaptermark", "chaptermark");
            return chaptermark::main_run(chaptermark::places(toolkit::settings::program_dir()));
        },
        "chaptermark met an error it does not handle",
        "fix what the line above names, then run the render step again");
}
