// voicetake: records, hears, repairs and joins an episode's narration. The voice and verify steps start it
// with no options in the episode folder, which is the folder it is installed in.

#include <cstdio>

#include "common/interrupt.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/common/hold.h"
#include "toolkit/common/settings.h"
#include "toolkit/voicetake/main/pass.h"
#include "toolkit/voicetake/main/repair_branch.h"
#include "toolkit/voicetake/settings.h"

int main(int argc, char** argv) {
    using namespace voicetake;
    // Comes before the try block and before anything is loaded or taken.
    toolkit::cleanup::refuse_arguments(argc, argv, "voicetake");
    kv::install_sigint_handler();
    toolkit::cleanup::install_signal_handlers();
    try {
        toolkit::hold::take(toolkit::settings::program_dir(), "voicetake", "voicetake");
        const Settings& s = load_settings(toolkit::settings::program_dir());
        toolkit::cleanup::take_over(s.EP_DIR);
        // Loaded before the Pass is built, because the threshold warnings are printed only when
        // the branch is there and the Pass then takes it over by move.
        RepairLoad repair = load_repair_branch();
        if (repair.branch)
            for (const auto& line : threshold_warnings(s.SIM_THRESHOLD, s.MINLEN_RATIO, s.MAX_PAUSE, s.PAD_SECONDS))
                say(line);
        Pass pass(s, std::move(repair));
        // The result goes through toolkit::cleanup::exit, as do the exits below, and is not
        // returned from main.
        toolkit::cleanup::exit(pass.run());
    } catch (const Stop& stop) {
        for (const auto& line : stop.lines) say(line);
        toolkit::cleanup::exit(stop.code);
    } catch (const toolkit::cleanup::Stop& stop) {
        toolkit::cleanup::stop(stop);
    } catch (const kv::Interrupted&) {
        // 130 is the shell's usual status for a program ended by Ctrl-C, 128 plus signal 2.
        toolkit::cleanup::exit(130);
    } catch (const std::exception& e) {
        // Handlers are tried in order, so this general one must stay last. It wraps the error in
        // the same three-part form as a cleanup stop.
        toolkit::cleanup::stop(toolkit::cleanup::Stop(
            e.what(), "the recording and verify pass met an error it does not handle, and stopped there.",
            "fix what the line above names, then run this again - the takes already made are kept."));
    }
}
