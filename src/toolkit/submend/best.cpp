/*
 * Copies a take aside when it outscores the one held for its chunk, and copies it back when the
 * current score is lower. The mapping ties a chunk index to a score and the path of the copy;
 * remember_best fills it and restore_best only reads it. File checks use the non-throwing form,
 * while failed copies throw.
 */
#include "toolkit/submend/best.h"

#include "toolkit/submend/apply.h"

namespace submend {
namespace {

namespace fs = std::filesystem;

bool regular(const fs::path& p) {
    std::error_code ec;
    return !p.empty() && fs::is_regular_file(p, ec);
}

}  // namespace

bool remember_best(const fs::path& best_dir, int i, std::optional<double> score, const fs::path& wav,
                   const fs::path& srt, BestTakes& best) {
    if (!score || !regular(wav)) return false;
    if (const auto it = best.find(i); it != best.end() && it->second.first >= *score) return false;
    fs::create_directories(best_dir);
    const fs::path copy = best_dir / wav.filename();
    _copy_whole(wav, copy);
    // A transcript kept for an earlier take must not come back with this one.
    const fs::path kept_srt =
        best_dir / (srt.empty() ? wav.stem().string() + ".srt" : srt.filename().string());
    if (regular(srt)) {
        _copy_whole(srt, kept_srt);
    } else {
        std::error_code ec;
        fs::remove(kept_srt, ec);
    }
    // The entry is written only after the copies succeed, so a copy that throws leaves the former
    // score and path in the mapping.
    best[i] = {*score, copy.string()};
    return true;
}

std::optional<double> restore_best(const fs::path& best_dir, int i, std::optional<double> score_now,
                                   const fs::path& wav, const fs::path& srt, BestTakes& best) {
    const auto it = best.find(i);
    if (it == best.end()) return std::nullopt;
    const auto [kept_score, kept_path] = it->second;
    // With 0.80 kept and 0.80 now, nothing is moved; with no current score, any kept one wins.
    if (score_now && kept_score <= *score_now) return std::nullopt;
    if (!regular(kept_path)) return std::nullopt;
    _copy_whole(kept_path, wav);
    if (!srt.empty()) {
        const fs::path kept_srt = best_dir / srt.filename();
        if (regular(kept_srt)) _copy_whole(kept_srt, srt);
    }
    return kept_score;
}

}  // namespace submend
