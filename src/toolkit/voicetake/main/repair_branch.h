#pragma once
// The repair branch as the recorder sees it: one record of operations, filled from submend, empty when
// submend is left out. An operation that is not there answers as a missing answer does: no diagnosis (the
// legacy checks decide), no cut, no best take kept or put back, no edge step and no last cut.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/submend/diagnosis.h"
#include "toolkit/submend/repair.h"
#include "toolkit/submend/srt.h"

namespace voicetake {

namespace fs = std::filesystem;

struct RepairBranch {
    // (script text, SRT, take, cut repairs done) -> the diagnosis, or none when the take cannot be judged.
    std::function<std::optional<submend::Diagnosis>(const std::string&, const fs::path&, const fs::path&, int)>
        diagnose;
    // (take, diagnosis, SRT) -> the repair, or none when there is nothing to cut; throws when it cannot write.
    std::function<std::optional<submend::RepairResult>(const fs::path&, const submend::Diagnosis&, const fs::path&)>
        apply_repair;
    // (best folder, chunk, score, take, SRT, best takes) -> kept as the chunk's new best.
    std::function<bool(const fs::path&, int, std::optional<double>, const fs::path&, const fs::path&,
                       submend::BestTakes&)>
        remember_best;
    // (best folder, chunk, score now, take, SRT, best takes) -> the kept score when it was put back.
    std::function<std::optional<double>(const fs::path&, int, std::optional<double>, const fs::path&,
                                        const fs::path&, submend::BestTakes&)>
        restore_best;
    // (take, script text, language) -> the take's edge sounds.
    std::function<std::vector<submend::EdgeSound>(const fs::path&, const std::string&, const std::string&)>
        edge_sounds;
    // (take, span, copy) -> the copy written without the span.
    std::function<fs::path(const fs::path&, std::pair<double, double>, const fs::path&)> write_without;
    std::function<std::vector<submend::Cue>(const fs::path&)> clean_srt_file;
    std::function<std::optional<submend::TextPairs>(const fs::path&, std::string_view)> script_srt_file;
};

// What loading the repair branch gave: the branch, or none and why.
struct RepairLoad {
    std::optional<RepairBranch> branch;
    std::string error;  // _REPAIR_IMPORT_ERROR
};
RepairLoad load_repair_branch();

// The warning lines for each of the four shared thresholds whose submend value differs from the recorder's
// (recorder values in the order SIM_THRESHOLD, MINLEN_RATIO, MAX_PAUSE, PAD_SECONDS).
std::vector<std::string> threshold_warnings(double sim, double minlen, double max_pause, double pad);

}  // namespace voicetake
