#pragma once
// Check 8 of the QA gate: the footage verdict read back from the footage report's first line and the shot
// list's header, as the grader wrote them; it never grades anything itself. Only strict mode (cards that need
// review) and an armed gate (a film under the floor) can fail the film.

#include <string>
#include <vector>

#include "toolkit/releasecheck/gate.h"

namespace releasecheck {

// How much of the footage report the check reads, in characters; the picked route's words are looked for a
// little further.
inline constexpr std::size_t REPORT_HEAD = 400;
inline constexpr std::size_t PICKED_HEAD = 600;
inline constexpr std::size_t LOWEST_NAMED = 6;

// The header of a shot list of version 2 or later; an empty object otherwise. Never throws.
Json read_shot_header(const fs::path& path);

// The registry's "files" object, copied; an empty object for anything else. Never throws.
Json read_registry_rows(const fs::path& path);

// The first REPORT_HEAD characters of the footage report (undecodable bytes dropped); "" when it cannot be
// read.
std::string read_report_head(const fs::path& path);

struct Footage {
    std::vector<std::string> fails;
    std::vector<std::string> warns;
    std::string fit_word;
};

// The check itself. Without the grader (KV_TOOLKIT_WITHOUT) it only says so.
Footage check_footage(const std::string& report_text, const Json& header, bool rows_exist, long long gate,
                      bool armed, long long unmeasured_warn);

// The gate's call: reads the report and the header, keeps the header as `_header`, appends the lines and
// keeps the fit word.
void check_footage(Gate& g);

}  // namespace releasecheck
