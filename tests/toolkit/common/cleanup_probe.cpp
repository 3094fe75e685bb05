// A toolkit program in miniature for the clean-up tests:
//   toolkit_cleanup_probe MARK_FILE
// It registers two clean-up actions (the later one runs first; each appends a line to MARK_FILE, the first
// after a pause, so a second signal can land while it runs), starts a child process group that would outlive
// it, prints "ready" and waits. Ctrl+C ends it with 130 through the clean-up, SIGTERM with 143, SIGHUP with 129.
#include <cstdio>
#include <fstream>
#include <string>

#include "common/interrupt.h"
#include "common/proc.h"
#include "toolkit/common/cleanup.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string mark = argv[1];
    kv::install_sigint_handler();
    toolkit::cleanup::install_signal_handlers();
    toolkit::cleanup::at_exit("first", [mark] {
        kv::proc::Options quiet;
        quiet.interruptible = false;
        kv::proc::run({"sleep", "2"}, quiet);
        std::ofstream(mark, std::ios::app) << "first\n";
    });
    toolkit::cleanup::at_exit("second", [mark] { std::ofstream(mark, std::ios::app) << "second\n"; });
    kv::proc::Options o;
    o.new_process_group = true;
    o.output = kv::proc::Output::Null;
    auto child = kv::proc::Child::start({"sleep", "60"}, o);
    child.release();
    toolkit::cleanup::add_group(child.pid());
    std::printf("ready %d\n", child.pid());
    std::fflush(stdout);
    try {
        for (;;) kv::interruptible_sleep(60);
    } catch (const kv::Interrupted&) {
        toolkit::cleanup::exit(130);
    }
}
