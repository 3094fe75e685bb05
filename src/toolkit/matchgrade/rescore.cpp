// The re-score of a finished film against a re-graded pool, without a new cut, and the grader's command line.
// When every clip the film uses is still the file it was, only the film's numbers are stale: the header, the
// shot rows' grades and the report are made again and the verdict printed; 3 tells the render step that the
// film must be cut again.

#include <algorithm>
#include <cstdio>
#include <iostream>

#include <fmt/printf.h>

#include "common/episode_files.h"
#include "common/fs.h"
#include "common/interrupt.h"
#include "common/text.h"
#include "toolkit/matchgrade/internal.h"

namespace matchgrade {

namespace stdfs = std::filesystem;
using detail::get;
using detail::text_of;

namespace {

// How many moved clips the stop line names.
constexpr std::size_t MOVED_SHOWN = 4;
// The first shot list version whose rows carry their clips' grades.
constexpr long long GRADED_VERSION = 2;

void print_line(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

stdfs::path episode(const stdfs::path& ep_dir) {
    return ep_dir.empty() ? EP_DIR() : ep_dir;
}

// The shot list's version as the re-score counts it: absent or false-like is 1; a value that is no number
// counts below the grade, so the film is cut again.
std::optional<long long> version_of(const Json& doc) {
    const Json* v = get(doc, "version");
    if (!kv::json::truthy(v)) return 1;
    if (!v->is_number() && !v->is_boolean()) return std::nullopt;
    return detail::whole_of(*v);
}

// A shot's clip path, "" when it plays none.
std::string clip_of(const Json& s) {
    const Json* c = get(s, "clip");
    if (!kv::json::truthy(c)) return "";
    return text_of(*c);
}

}  // namespace

std::string shot_list_text(const Json& doc) {
    kv::json::DumpOptions options;
    options.indent = 1;
    options.ensure_ascii = true;
    return kv::json::dumps(doc, options);
}

int rescore(const stdfs::path& ep_dir, const LineOut& out) {
    const LineOut say = out ? out : LineOut(print_line);
    const stdfs::path ep = episode(ep_dir);
    const stdfs::path clips = ep / "clips";
    const stdfs::path shot_list = ep / "output" / kv::episode_files::SHOT_LIST;
    const stdfs::path registry = clips / kv::episode_files::REGISTRY;

    Json doc = _load_json(shot_list);
    const Json* listed = get(doc, "shots");
    if (!doc.is_object() || !kv::json::truthy(listed) || !listed->is_array()) {
        say("    footage fit: no montage yet - nothing to re-score");
        return 3;
    }
    const auto version = version_of(doc);
    if (!version || *version < GRADED_VERSION) {
        const Json* v = get(doc, "version");
        say(fmt::sprintf(
            "    footage fit: re-plan needed - the shot list is version %s (before the grade); press Run",
            plain_text(v ? *v : Json(nullptr))));
        return 3;
    }

    const Json files = read_registry(registry);
    Json& shots = doc["shots"];
    std::vector<std::string> moved;
    for (const Json& s : shots) {
        const std::string clip = clip_of(s);
        if (clip.empty()) continue;
        const Json* row = get(files, clip);
        if (!clip_still_there(clip, row ? *row : Json(nullptr), clips)) moved.push_back(clip);
    }
    if (!moved.empty()) {
        const std::vector<std::string> shown(moved.begin(),
                                             moved.begin() + std::min(moved.size(), MOVED_SHOWN));
        say(fmt::sprintf(
            "    footage fit: re-plan needed - %d clip(s) the film uses moved or are gone (%s%s); press Run",
            moved.size(), kv::text::join(", ", shown), moved.size() > MOVED_SHOWN ? " ..." : ""));
        return 3;
    }

    const Json no_row = Json::array();
    for (Json& s : shots) {
        const std::string clip = clip_of(s);
        const Json* found = clip.empty() ? nullptr : get(files, clip);
        const Json& row = found ? *found : no_row;
        // The tier as every reader of the registry reads it: a whole number or null, never stored text.
        const Tier tier = row_fit(row).tier;
        const Json fit = tier ? Json(*tier) : Json(nullptr);
        const Json why = (row.is_array() && row.size() > 10) ? row[10] : Json("");
        s["fit"] = fit;
        s["fit_why"] = why;
        s["tier"] = fit;
        s["why"] = why;
        s["fit_class"] = shot_class(s);
    }

    const Json* old = get(doc, "matchgrade");
    const Json* old_ladder = old ? get(*old, "ladder") : nullptr;
    const Json ladder = kv::json::truthy(old_ladder) ? *old_ladder : Json::object();
    Json made = shot_report(shots, ladder, std::nullopt, std::nullopt, versions_on_disk(clips));

    Json h = Json::object();
    for (auto& [key, value] : made.items())
        if (key != "cards") h[key] = value;
    h["registry_sha"] = registry_sha(registry);
    const double when = kv::fs::mtime(registry);
    h["registry_mtime"] = when < 0.0 ? 0.0 : when;
    h["ladder"] = ladder;
    h["rescored"] = true;
    h["cards"] = std::move(made["cards"]);

    // A Ctrl+C up to here leaves every file as it was.
    kv::check_interrupt();
    // The report first: when it cannot be written the shot list stays as it was.
    write_report(ep / "output" / kv::episode_files::FOOTAGE_REPORT, h, shots);
    // Only now: a header new to the list moves the list's members, and `shots` with them.
    doc["matchgrade"] = h;
    // A temporary file beside the list and one rename: a list cut short would read as no montage and force a
    // new cut of a film that was fine.
    kv::fs::atomic_write(shot_list, shot_list_text(doc));

    const auto [code, lines] = verdict(h);
    for (const std::string& l : lines) say(l);
    return code;
}

std::string current_first_line(const stdfs::path& ep_dir) {
    const auto text = kv::fs::read_text(episode(ep_dir) / "output" / kv::episode_files::FOOTAGE_REPORT);
    if (!text) return "";
    return text->substr(0, text->find('\n'));
}

int main(const std::vector<std::string>& args) {
    if (std::find(args.begin(), args.end(), "--rescore") != args.end()) return rescore(EP_DIR());
    const std::string line = current_first_line(EP_DIR());
    print_line(line.empty() ? "no montage yet" : line);
    return 0;
}

}  // namespace matchgrade
