// The steps whose work comes with later versions of the program. Each answers from the disk only what
// cannot be wrong, and refuses to run with a plain statement of what is not in this build yet.
#include <filesystem>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/text.h"
#include "kvbase/errors.h"
#include "kvbase/steps.h"

namespace kvbase::steps {

namespace {

std::string join(const std::string& a, const std::string& b) {
    return (std::filesystem::path(a) / b).string();
}

Evidence not_in_build(const std::string& what) {
    return {false, fmt::format("not in this build yet ({})", what)};
}

[[noreturn]] void refuse(const Context& ctx, const Step& step, const std::string& what) {
    throw errors::KVError(fmt::format("episode {} cannot {} yet", ctx.number, step.name),
                          fmt::format("{} is not part of this build yet", what),
                          fmt::format("episode status {}", ctx.number));
}

}  // namespace

ClipsStep::ClipsStep() : Step("clips", "fetch stock footage for the episode's subjects", {"build"}) {}
Evidence ClipsStep::evidence(Context&) const {
    return not_in_build("the footage downloader");
}
std::string ClipsStep::execute(Context& ctx) const {
    require(ctx, preconditions(ctx));
    refuse(ctx, *this, "fetching stock footage");
}

RenderStep::RenderStep() : Step("render", "master the audio and assemble the video", {"verify", "clips"}) {}

Evidence RenderStep::evidence(Context& ctx) const {
    // A film that passed the QA gate is finished whoever made it; anything else needs the render tools.
    if (episode_finished(ctx)) return {true, "finished - the film passed the QA gate"};
    return not_in_build("the render tools");
}

std::string RenderStep::execute(Context& ctx) const {
    require(ctx, preconditions(ctx));
    refuse(ctx, *this, "mastering the audio and assembling the film");
}

std::map<std::string, std::string> RenderStep::_paths(const Context& ctx) {
    const std::string out = ctx.out_dir(), ep = ctx.ep_dir;
    return {
        {"raw", join(out, "episode_final.wav")},
        {"master", join(out, "episode_final_master.wav")},
        {"video", join(out, "episode_video.mkv")},
        {"map", join(ep, fmt::format("Episode{}_VISUAL_SOURCE_MAP_SYNCED.txt", ctx.number))},
        {"chapters", join(ep, "chapters_timestamps.txt")},
        {"chapter_plan", join(ep, "chapters.json")},
        {"spot", join(out, "_spotcheck")},
        {"pool", join(ctx.clips_dir(), "_used_sources.json")},
        {"spec", join(ep, "spec.json")},
        {"report", join(out, "footage_report.txt")},
        {"shots", join(out, "episode_shots.json")},
        {"verdict", join(out, "qa_verdict.txt")},
    };
}

std::optional<std::string> RenderStep::qa_verdict(const Context& ctx) {
    auto bytes = kv::fs::read_bytes(join(ctx.out_dir(), "qa_verdict.txt"));
    if (!bytes) return std::nullopt;
    // Undecodable bytes are dropped.
    std::string text = kv::text::replace(kv::fs::decode_utf8(*bytes), "\xEF\xBF\xBD", "");
    text = kv::fs::universal_newlines(text);
    const std::string first = kv::text::upper(kv::text::strip(text.substr(0, text.find('\n'))));
    if (first == "PASS" || first == "FAIL") return first;
    return std::nullopt;
}

}  // namespace kvbase::steps
