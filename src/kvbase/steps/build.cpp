/*
 * Judges from the files on disk whether an episode's build still stands, and words the reason when
 * it does not. BuildStep::evidence runs its checks in a fixed order, from a hand-made build
 * through missing entries, a newer plan, newer footage rules and newer tools to the marker, and
 * the first one that settles the matter gives the answer. The helpers around it supply name lists,
 * date comparisons and a content hash of the plan that can overrule the dates. What it shares with
 * the run is on disk: execute writes the marker and the fingerprint, and this code reads them
 * back.
 */
#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "common/episode_files.h"
#include "common/fs.h"
#include "common/hash.h"
#include "common/text.h"
#include "kvbase/autoplan.h"
#include "kvbase/errors.h"
#include "kvbase/steps.h"

namespace kvbase::steps {

namespace {

using kv::fs::join;

std::string first_names(const std::vector<std::string>& names) {
    std::vector<std::string> shown(names.begin(), names.begin() + std::min<std::size_t>(names.size(), 3));
    return kv::text::join(", ", shown);
}

bool contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

BuildStep::BuildStep() : Step("build", "run the gates and install the episode package", {"write"}) {}

// Program entries carry the names the toolkit installs them under: native programs without an extension,
// the one-click launcher as a shell script.
const std::vector<std::string>& BuildStep::INSTALLED() {
    // The front of this order matters: actions() shows the first five, script.txt to visual_map,
    // as what the build produces.
    static const std::vector<std::string> names = {
        "script.txt",  "spec.json",  "zones.json", "chapters.json", "visual_map",      "montager",
        "stockreel",   "voicetake",  "splitvoice", "submend",       "loudtune",        "releasecheck",
        "chaptermark", "matchgrade", "vram",       "test_vram",     "run_full_auto.sh"};
    return names;
}

// stampvars is here but not in INSTALLED, so its absence is not reported as missing; newer_tools
// still compares its dates when both copies exist.
const std::vector<std::string>& BuildStep::TOOLS() {
    static const std::vector<std::string> names = {
        "montager",  "stockreel",        "voicetake",   "splitvoice", "submend",
        "loudtune",  "releasecheck",     "chaptermark", "matchgrade", "vram",
        "test_vram", "run_full_auto.sh", "stampvars"};
    return names;
}

// plan_fingerprint leaves these names out, so rewriting one of them does not change the hash.
const std::vector<std::string>& BuildStep::PLAN_NOTES() {
    static const std::vector<std::string> names = {kv::episode_files::MANIFEST,
                                                   kv::episode_files::ATTACH_REPORT};
    return names;
}

std::string BuildStep::marker(const Context& ctx) {
    return join(state::state_dir(ctx.ep_dir), "built.txt");
}

std::vector<std::string> BuildStep::plan_files(const Context& ctx) {
    const std::string plan = ctx.plan_dir();
    std::vector<std::string> out;
    if (!kv::fs::is_dir(plan)) return out;
    for (const std::string& name : kv::fs::list_dir(plan)) {
        if (kv::text::endswith(name, ".txt") || kv::text::endswith(name, ".json"))
            out.push_back(join(plan, name));
    }
    return out;
}

// False when either file is absent, as there is nothing to compare; execute handles absent rules
// beside an existing script with its own test.
bool BuildStep::rules_stale(const Context& ctx) {
    const std::string rules = join(ctx.plan_dir(), "footage_rules.json");
    const std::string script = join(ctx.plan_dir(), "script.txt");
    if (!kv::fs::is_file(script) || !kv::fs::is_file(rules)) return false;
    std::error_code ec;
    std::filesystem::path here = std::filesystem::canonical(config::PROGRAM_DIR(), ec);
    // On an error canonical returns an empty path, so the folder is used as configured.
    if (ec) here = config::PROGRAM_DIR();
    const double planner = newest({(here / autoplan::PLANNER_STAMP).string()});
    return planner > mtime(rules) + MTIME_GRACE;
}

std::vector<std::string> BuildStep::newer_tools(const Context& ctx) {
    const std::string tdir = kv::text::strip(ctx.cfg.get_text("tools.template_dir"));
    std::vector<std::string> out;
    if (tdir.empty() || !kv::fs::is_dir(tdir)) return out;
    for (const std::string& entry : TOOLS()) {
        const std::string templ = join(tdir, entry), installed = join(ctx.ep_dir, entry);
        // A tool absent on either side has no pair of dates to compare and is skipped.
        if (!kv::fs::is_file(templ) || !kv::fs::is_file(installed)) continue;
        if (mtime(templ) > mtime(installed) + MTIME_GRACE) out.push_back(entry);
    }
    return out;
}

std::string BuildStep::plan_fingerprint(const Context& ctx) {
    std::vector<std::string> paths = plan_files(ctx);
    // Sorting makes the hash independent of the order in which the folder is listed.
    std::sort(paths.begin(), paths.end());
    std::string data;
    bool any = false;
    for (const std::string& path : paths) {
        const std::string name = std::filesystem::path(path).filename().string();
        if (contains(PLAN_NOTES(), name)) continue;
        // Only regular files have bytes to hash: a sub-folder named like a plan file is no part of the plan.
        if (!kv::fs::is_file(path)) continue;
        auto bytes = kv::fs::read_bytes(path);
        if (!bytes) continue;
        data += name;
        // The zero byte marks where the name ends, so name "ab" with content "c" and name "a" with
        // content "bc" hash differently.
        data += '\0';
        data += *bytes;
        data += '\0';
        any = true;
    }
    if (!any) return "";
    return kv::hash::sha256_hex(data).substr(0, 24);
}

bool BuildStep::plan_unchanged(const Context& ctx) {
    auto text = kv::fs::read_text(fingerprint_file(ctx));
    if (!text) return false;
    const std::string kept = kv::text::strip(*text);
    // An empty fingerprint means no plan file was hashed, so it must not count as a match.
    return !kept.empty() && kept == plan_fingerprint(ctx);
}

Evidence BuildStep::evidence(Context& ctx) const {
    if (hand_built(ctx)) return {true, "built by hand - the montage map and the tools are in the folder"};
    std::vector<std::string> missing;
    for (const std::string& name : INSTALLED()) {
        if (!kv::fs::exists(join(ctx.ep_dir, name))) missing.push_back(name);
    }
    if (!missing.empty()) {
        // With only vram missing, the message says an update added it; with script.txt missing
        // too, the episode counts as not installed.
        const bool only_tools = std::all_of(missing.begin(), missing.end(),
                                            [](const std::string& n) { return contains(TOOLS(), n); });
        if (only_tools && missing.size() < TOOLS().size()) {
            return {false,
                    fmt::format("an update added {} - the next run installs it and carries on from here",
                                first_names(missing))};
        }
        return {false, fmt::format("not installed (no {})", first_names(missing))};
    }
    // The dates are tried first, and the plan is hashed only when they fail. A plan file saved
    // again with the same content gets a newer date but the same fingerprint, so the build still
    // stands.
    if (!fresh_enough(join(ctx.ep_dir, "script.txt"), newest(plan_files(ctx))) && !plan_unchanged(ctx)) {
        return {false, "stale - the written plan is newer than the installed script"};
    }
    if (rules_stale(ctx)) {
        return {false,
                "stale - the product's footage planner is newer than this episode's footage rules; the next "
                "run remakes them and installs the tools again"};
    }
    const std::vector<std::string> newer = newer_tools(ctx);
    if (!newer.empty()) {
        const bool one = newer.size() == 1;
        // One newer tool reads "montager is newer than the installed copy"; four give three names,
        // " ...", "are" and "copies".
        return {false, fmt::format("stale - the product's {}{} {} newer than the installed cop{}; the next run "
                                   "installs the tools again",
                                   first_names(newer), newer.size() > 3 ? " ..." : "", one ? "is" : "are", one ? "y" : "ies")};
    }
    const std::string mark = marker(ctx);
    if (!kv::fs::exists(mark)) return {false, "installed, but episode did not see the montage preflight pass"};
    // The marker's last line is the build's summary.
    std::string last;
    if (auto text = kv::fs::read_text(mark)) {
        const std::string body = kv::text::strip(*text);
        // For a body of two lines this takes what follows the last line break; a body without one
        // is taken whole.
        last = body.substr(body.rfind('\n') == std::string::npos ? 0 : body.rfind('\n') + 1);
    }
    return {true, last.empty() ? "installed" : last};
}

}  // namespace kvbase::steps
