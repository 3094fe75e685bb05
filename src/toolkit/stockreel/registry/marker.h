// The rules-applied marker clips/_rules_applied.json: which rules, judge and fit grade the pool was last
// judged by, as one compact line {"rules_mtime", "ban_words", "purged", "judge", "fit", "at"}. The purge asks
// it before judging and rewrites it at its end; the clips step and the grader read it to tell a pool judged
// by older rules.
#pragma once

#include <cstdint>
#include <optional>

namespace stockreel {

// The judge version the pool was last judged by; none when it never was or the marker cannot be read.
std::optional<std::int64_t> _applied_judge();
// Records that this purge judged the pool and deleted `purged` clips. A failure prints one line and returns.
void _mark_rules_applied(std::int64_t purged);

}  // namespace stockreel
