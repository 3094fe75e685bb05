// What the episode's plan folder holds, whether it is the plan this program would make today, and the
// version stamp the plan verdicts carry.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/episode_files.h"
#include "common/json.h"
#include "ui/core.h"

namespace ui::paste {

// The verdict every plan attempt leaves in the plan folder.
inline constexpr std::string_view ATTACH_REPORT = kv::episode_files::ATTACH_REPORT;

// The installed program's version as text; "0" when it cannot be read.
std::string _version_of_this_code();
// The version this process started with: fixed at its first use and never changed while it lives.
std::string program_version();

// What a plan made without the picture judge it needed says first, on the page and on the episode's row.
inline constexpr std::string_view JUDGE_NOT_STARTED =
    "the picture judge could not be started, so this plan is made from the script's words alone";

// {saved, spans, zones, chapters, kit, source, note, reading, [judge, judge_next], [stale: true], failing}:
// `judge` says why the picture judge the plan needed could not be started and `judge_next` what to do, there
// only then. Never throws.
kv::json::Json plan_summary(const core::World& world, int number);
// The latest plan attempt's {judge, judge_next} of that episode folder; null when there is nothing to say.
kv::json::Json plan_judge_note(const std::filesystem::path& ep_dir);
// plan/script.txt holds the script's chunks word for word (numbers equal, bodies equal up to white space).
bool package_matches(const std::filesystem::path& plan_dir, std::string_view script);
// The narration now attached has a verdict from this version.
bool _judged_by_this_version(const std::filesystem::path& ep_dir);
// The verdict's version; "" without a readable verdict or a version in it.
std::string _plan_version(const std::filesystem::path& plan_dir);
// {spans, zones, chapters, kit} parsed, or an empty object when any is missing, unreadable or empty.
kv::json::Json _saved_tables(const std::filesystem::path& plan_dir);
// The plan was made from the script by another version (or on an outdated reading) and is made again.
bool _plan_made_by_older_program(const std::filesystem::path& ep_dir);
// The film was made after the narration was attached.
bool _film_finished(const std::filesystem::path& ep_dir);

}  // namespace ui::paste
