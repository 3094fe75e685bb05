#pragma once
// What the cutting repair hands back, the best takes kept aside, and a take's edge sounds: the shapes the
// recorder works with.

#include <map>
#include <string>
#include <utility>

namespace submend {

// One applied cut: the take before and after, and what was taken out of it.
struct RepairResult {
    double dur_before = 0.0, dur_after = 0.0;
    double speech_before = 0.0, speech_after = 0.0;
    double extra_s = 0.0, gap_s = 0.0;  // seconds of EXTRA and of GAP spans cut
    double extra_speech_removed = 0.0, gap_speech_removed = 0.0;
    std::string backup;  // the copy of the take as it was before its first cut
    int n_cuts = 0;
};

// Chunk index to (score, path of the kept copy).
using BestTakes = std::map<int, std::pair<double, std::string>>;

// A short sound at a take's start or end that a cut could take out.
struct EdgeSound {
    double start = 0.0, end = 0.0;
    std::string where;  // "at the start", "at the end", "breath at the start"
};

}  // namespace submend
