// submend: the repair tool, run by hand in an episode folder (the folder it is installed in). It reports
// what the recorder's verify pass would decide for every chunk, and with --apply makes the cuts.

#include <string>
#include <vector>

#include "toolkit/common/cleanup.h"
#include "toolkit/common/language.h"
#include "toolkit/submend/tool.h"

int main(int argc, char** argv) {
    // The repair tool has no waiting point: every stopping signal ends it through the clean-up at once.
    toolkit::cleanup::install_signal_handlers(true);
    toolkit::set_language(toolkit::language_at_start());
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        toolkit::cleanup::exit(submend::tool_main(args));
    } catch (const toolkit::cleanup::Stop& stop) {
        toolkit::cleanup::stop(stop);

    } catch (const std::exception& e) {
        toolkit::cleanup::stop(toolkit::cleanup::Stop(
            e.what(),
            "the repair tool met an error it does not handle and stopped before writing its report.",
            "fix what the line above names, then run it again - chunks already cut stay cut, with their "
            "uncut "
            "takes kept."));
    }
}
