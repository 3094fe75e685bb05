// stockreel: fills the episode's clips folders from the stock libraries, judged, and says what it did. The
// clips step starts it in its episode folder, with no options.

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "common/interrupt.h"
#include "toolkit/common/card.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/common/hold.h"
#include "toolkit/common/settings.h"
#include "toolkit/stockreel/judging/judge.h"
#include "toolkit/stockreel/plan/map_tool.h"
#include "toolkit/stockreel/run/run.h"
#include "toolkit/stockreel/core/services.h"
#include "toolkit/stockreel/run/start_up.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/search/search_cache.h"

namespace {

// The episode's number as the map names it, for the stop's "next" line.
std::string episode_number() {
    try {
        return stockreel::load_card_list(toolkit::settings::program_dir()).episode;
    } catch (...) {
        return "N";
    }
}

}  // namespace

int main(int argc, char**) {
    if (argc > 1) {
        std::fputs(
            "ERROR: stockreel takes no options\n"
            "  why : the clips step starts it with none, in its episode folder\n"
            "  next: episode clips <number>\n",
            stderr);
        return 2;
    }
    // The clips step is the run's only reason to be: when the process that started it ends, however it ends
    // (killed outright included), the run ends too, through the clean-up a SIGTERM runs.
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    kv::install_sigint_handler();
    toolkit::cleanup::install_signal_handlers();
    if (::getppid() != parent) ::raise(SIGTERM);  // it ended before the request took hold
    toolkit::cleanup::run_program(
        [parent] {
            // The clips folders are the episode's: one changing program at a time, and clips/ no link out.
            toolkit::hold::take(toolkit::settings::program_dir(), "stockreel", "stockreel", {"clips"});
            stockreel::start_up(toolkit::settings::program_dir());
            // Last registered runs first: the card's exit claim, then the search cache's save.
            toolkit::cleanup::at_exit("search cache", [] { stockreel::_disk_search_save(); });
            toolkit::cleanup::at_exit("card exit", [] { toolkit::card::_card_exit(); });
            // Runs first: with the clips step gone, the judge it started is this run's to close.
            toolkit::cleanup::at_exit("picture judge", [parent] {
                if (::getppid() != parent) stockreel::_judge_leave_for_good();
            });
            stockreel::main();
            return 0;
        },
        "the footage download stopped before its end; the registry, the captions and the clips fetched so "
        "far are "
        "kept",
        "episode clips " + episode_number() + "   - it resumes from what lies on disk");
}
