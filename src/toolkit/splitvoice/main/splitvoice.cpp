// splitvoice --port P --start A --end B: records chunks A to B of the episode's script on the speech engine
// listening on port P (see shard.h). Its settings are fixed before its command line is read.
#include <cstdio>
#include <string>
#include <vector>

#include "common/interrupt.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/common/hold.h"
#include "toolkit/common/settings.h"
#include "toolkit/splitvoice/shard.h"

int main(int argc, char** argv) {
    namespace cleanup = toolkit::cleanup;
    kv::install_sigint_handler();
    cleanup::install_signal_handlers();
    const splitvoice::Settings settings = splitvoice::load_settings(toolkit::settings::program_dir());
    const std::string prog = std::filesystem::path(argc > 0 ? argv[0] : "splitvoice").filename().string();
    const splitvoice::Parsed parsed = splitvoice::parse_args(std::vector<std::string>(argv + 1, argv + argc), prog);
    if (!parsed.args) {
        std::fputs(parsed.out.c_str(), stdout);
        std::fputs(parsed.err.c_str(), stderr);
        cleanup::exit(parsed.code);
    }
    try {
        const splitvoice::Args& a = *parsed.args;
        // Shards of other engines record the other stretches beside this one.
        toolkit::hold::take_shard(settings.EP_DIR, prog,
                                  prog + " --port " + std::to_string(a.port) + " --start " +
                                      std::to_string(a.start) + " --end " + std::to_string(a.end),
                                  a.start, a.end);
        cleanup::take_over(settings.EP_DIR);
        cleanup::exit(splitvoice::run(a, settings));
    } catch (const cleanup::Stop& s) {
        cleanup::stop(s);
    } catch (const kv::Interrupted&) {
        std::fflush(stdout);
        std::fputs("  interrupted - the finished chunks are kept and skipped next time\n", stderr);
        cleanup::exit(130);
    } catch (const std::exception& e) {
        cleanup::stop(cleanup::Stop(e.what(), "the shard stopped on an error of its own",
                                    "re-run it - finished chunks are skipped"));
    }
}
