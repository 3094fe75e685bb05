#pragma once
// The best take of each chunk heard so far, kept aside with its transcript while the recorder records the
// chunk again, and put back at the end when the take then in place scores lower. The caller owns the
// mapping; the copies lie in the best-takes folder under the takes' own file names.

#include <filesystem>
#include <optional>

#include "toolkit/submend/repair.h"

namespace submend {

// Keeps the take (and its transcript, or forgets a kept one when it has none) when its score beats the one
// kept for chunk `i`; a tie keeps the earlier copy. An empty `srt` is no transcript. Copies that fail throw.
bool remember_best(const std::filesystem::path& best_dir, int i, std::optional<double> score,
                   const std::filesystem::path& wav, const std::filesystem::path& srt, BestTakes& best);

// Puts the kept take back over `wav` (and its kept transcript over `srt`) when its score beats `score_now`,
// or `score_now` is absent; a tie leaves the take in place. The kept score when it was put back.
std::optional<double> restore_best(const std::filesystem::path& best_dir, int i,
                                   std::optional<double> score_now, const std::filesystem::path& wav,
                                   const std::filesystem::path& srt, BestTakes& best);

}  // namespace submend
