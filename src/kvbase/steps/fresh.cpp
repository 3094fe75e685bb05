/*
 * Judges by modification times whether a derived file is still up to date, and builds on that to
 * tell whether an episode is finished. It also recognises an episode put together by hand, without
 * a plan folder.
 */
#include <filesystem>

#include "common/fs.h"
#include "common/interrupt.h"
#include "kvbase/steps.h"

namespace kvbase::steps {

double mtime(const std::string& path) {
    return kv::fs::mtime(path);
}

// An empty list gives -1.0.
double newest(const std::vector<std::string>& paths) {
    double best = -1.0;
    for (const std::string& p : paths) {
        const double t = mtime(p);
        if (t > best) best = t;
    }
    return best;
}

bool fresh_enough(const std::string& derived, double source) {
    // A derived file may be older than its source by up to MTIME_GRACE and still pass.
    return mtime(derived) >= source - MTIME_GRACE;
}

bool fresh_enough(const std::string& derived, const std::string& source) {
    return fresh_enough(derived, mtime(source));
}

bool episode_finished(const Context& ctx) {
    try {
        const auto paths = RenderStep::_paths(ctx);
        const std::string& video = paths.at("video");
        const std::string& master = paths.at("master");
        if (!kv::fs::exists(video) || !kv::fs::exists(master)) return false;
        if (!fresh_enough(video, master)) return false;
        // A PASS holds for the film the gate judged, not for one put in its place after.
        return RenderStep::qa_film(ctx) == RenderStep::QaFilm::passed;
    } catch (const kv::Interrupted&) {
        // Passed on so that an interrupt is not taken for an unfinished episode, as other errors
        // are below.
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

bool hand_built(const Context& ctx) {
    if (kv::fs::is_dir(ctx.plan_dir())) return false;
    const std::filesystem::path ep(ctx.ep_dir);
    for (const char* name : {"script.txt", "visual_map", "montager"}) {
        if (!kv::fs::is_file(ep / name)) return false;
    }
    kv::fs::ReadTextOptions opts;
    opts.strip_bom = true;
    auto text = kv::fs::read_text(ep / "script.txt", opts);
    if (!text) return false;
    // Undecodable bytes count for nothing here; header lines are plain ASCII.
    const int headers = count_chunk_headers(*text);
    // With no plan folder, this count comes from the narration file, genre or settings, and
    // script.txt must match it exactly.
    const int n = ctx.chunk_count();
    return n > 0 && headers == n;
}

}  // namespace kvbase::steps
