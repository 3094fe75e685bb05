#include "toolkit/voicetake/main/repair_branch.h"

#include "common/text.h"
#include "toolkit/common/language.h"
#include "toolkit/submend/settings.h"

namespace voicetake {

RepairLoad load_repair_branch() {
    RepairLoad out;
    if (toolkit::left_out("submend")) {
        out.error = toolkit::left_out_error("submend");
        return out;
    }
    RepairBranch b;
    b.clean_srt_file = [](const fs::path& p) { return submend::clean_srt_file(p); };
    b.script_srt_file = [](const fs::path& p, std::string_view script) { return submend::script_srt_file(p, script); };
    out.branch = std::move(b);
    return out;
}

std::vector<std::string> threshold_warnings(double sim, double minlen, double max_pause, double pad) {
    const submend::Settings& s = submend::settings();
    const std::pair<const char*, std::pair<double, double>> pairs[] = {
        {"SIM_THRESHOLD", {sim, s.SIM_THRESHOLD}},
        {"MINLEN_RATIO", {minlen, s.MINLEN_RATIO}},
        {"MAX_PAUSE", {max_pause, s.MAX_PAUSE}},
        {"PAD_SECONDS", {pad, s.PAD_SECONDS}},
    };
    std::vector<std::string> out;
    for (const auto& [name, v] : pairs)
        if (v.first != v.second)
            out.push_back(std::string("  *** WARNING: ") + name + " is " + kv::text::float_str(v.first) +
                          " here but " + kv::text::float_str(v.second) + " in submend - put them back in step.");
    return out;
}

}  // namespace voicetake
