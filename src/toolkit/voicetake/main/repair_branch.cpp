/*
 * Fills the recorder's record of repair operations with thin forwards to submend, or returns an
 * error text and no record when submend is left out. Pass receives that result, and its code tests
 * whether the branch is present before relying on it. A separate function compares the recorder's
 * four thresholds with submend's and turns each difference into a warning line, changing no value.
 */
#include "toolkit/voicetake/main/repair_branch.h"

#include "common/text.h"
#include "toolkit/common/language.h"
#include "toolkit/submend/apply.h"
#include "toolkit/submend/best.h"
#include "toolkit/submend/edges.h"
#include "toolkit/submend/settings.h"
#include "toolkit/submend/verdict.h"

namespace voicetake {

RepairLoad load_repair_branch() {
    RepairLoad out;
    if (toolkit::left_out("submend")) {
        out.error = toolkit::left_out_error("submend");
        return out;
    }
    RepairBranch b;
    b.diagnose = [](const std::string& script, const fs::path& srt, const fs::path& wav, int repairs_done) {
        return submend::diagnose(script, srt, wav, repairs_done);
    };
    // The two empty optionals leave submend's third and fourth arguments unset, and the SRT moves
    // from third place to fifth.
    b.apply_repair = [](const fs::path& wav, const submend::Diagnosis& d, const fs::path& srt) {
        return submend::apply_repair(wav, d, std::nullopt, std::nullopt, srt);
    };
    b.remember_best = [](const fs::path& dir, int i, std::optional<double> score, const fs::path& wav,
                         const fs::path& srt, submend::BestTakes& best) {
        return submend::remember_best(dir, i, score, wav, srt, best);
    };
    b.restore_best = [](const fs::path& dir, int i, std::optional<double> score_now, const fs::path& wav,
                        const fs::path& srt, submend::BestTakes& best) {
        return submend::restore_best(dir, i, score_now, wav, srt, best);
    };
    b.edge_sounds = [](const fs::path& wav, const std::string& script, const std::string& lang) {
        return submend::edge_sounds(wav, script, lang);
    };
    b.write_without = [](const fs::path& wav, std::pair<double, double> span, const fs::path& out) {
        return submend::write_without(wav, span, out);
    };
    b.clean_srt_file = [](const fs::path& p) { return submend::clean_srt_file(p); };
    b.script_srt_file = [](const fs::path& p, std::string_view script) { return submend::script_srt_file(p, script); };
    // Set only after all eight operations are assigned, so a present branch has no empty
    // std::function, which would throw when called.
    out.branch = std::move(b);
    return out;
}

std::vector<std::string> threshold_warnings(double sim, double minlen, double max_pause, double pad) {
    const submend::Settings& s = submend::settings();
    // Recorder value first, submend value second. All four parameters are doubles, so the compiler
    // will not notice two swapped by a caller.
    const std::pair<const char*, std::pair<double, double>> pairs[] = {
        {"SIM_THRESHOLD", {sim, s.SIM_THRESHOLD}},
        {"MINLEN_RATIO", {minlen, s.MINLEN_RATIO}},
        {"MAX_PAUSE", {max_pause, s.MAX_PAUSE}},
        {"PAD_SECONDS", {pad, s.PAD_SECONDS}},
    };
    std::vector<std::string> out;
    // The comparison is exact, without tolerance: 0.9 against 0.85 warns, and equal values add no
    // line.
    for (const auto& [name, v] : pairs)
        if (v.first != v.second)
            out.push_back(std::string("  *** WARNING: ") + name + " is " + kv::text::float_str(v.first) +
                          " here but " + kv::text::float_str(v.second) + " in submend - put them back in step.");
    return out;
}

}  // namespace voicetake
