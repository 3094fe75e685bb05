// The script box kept: the package written into the episode's plan folder when every gate passes, read back
// in the pasted-answer form, and the box's text kept as a draft at most every few seconds so that a refresh
// of the page loses nothing.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "common/json.h"
#include "ui/core.h"
#include "ui/paste/check.h"

namespace ui::paste {

// ---- the package ----

// Checks the box with the build factory and, only when the report is ok, writes the package into
// <episode>/plan (part files, the five tables, script.txt, build, manifest.json) and drops the draft. Answers
// the report and the plan folder, or "" when nothing was written. `run` is the check's gate run.
std::pair<kv::json::Json, std::string> save(const core::World& world, int number, std::string_view topic,
                                            std::string_view text, std::string_view source = "",
                                            const GateRunner& run = run_all_gates);
// The saved package in the pasted-answer form; "" when the episode has no readable plan/script.txt.
std::string package_text(const core::World& world, int number);
// What the box last held: (the draft, "draft") when it is newer than the saved package, else (the package,
// "package"); ("", "") when there is neither.
std::pair<std::string, std::string> load_saved(const core::World& world, int number);

// ---- drafts ----

inline constexpr const char* DRAFT_NAME = "ui-draft.txt";
inline constexpr double DRAFT_INTERVAL = 3.0;  // the least seconds between two draft writes of one episode
inline constexpr double DRAFT_LEAST_DELAY = 0.1;

// <episode>/.korvane/ui-draft.txt; the folder need not exist.
std::string draft_path(const core::World& world, int number);
// Writes the box's text as the episode's draft when the last write is DRAFT_INTERVAL old (or `force`), else
// holds it for one timer that writes the latest held text when the interval is up. Answers the path when this
// call wrote, "" when it held the text or the write failed.
std::string save_draft(const core::World& world, int number, std::string_view text, bool force = false);
// One write of the draft (a temporary file renamed over it); "" on a file system error.
std::string _write_draft(const core::World& world, int number, std::string_view text);
// The timer's work: the held text written, unless the episode's drafts were dropped.
void _flush_draft(const core::World& world, int number);
// Deletes the draft and stops its pending writes, until the episode's next save_draft.
void drop_draft(const core::World& world, int number);

// Test seams: the interval and the least delay (back to the defaults with 3.0 and 0.1), and a hook called
// by every write with its text before it takes the episode's writer.
void set_draft_timing(double interval, double least_delay);
void set_draft_write_hook(std::function<void(int number, const std::string& text)> hook);

}  // namespace ui::paste
