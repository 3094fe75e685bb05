// The purge at the start of every run: every clip of the pool judged again exactly as a new candidate would
// be, by the rules in force, and deleted when they now refuse it; the clips of folders no card owns deleted
// with their folders; what stays graded. A rule that arrives with an update so reaches a pool fetched before
// it. It runs on the main thread before any fetch and before any worker exists.
#pragma once

#include <string>
#include <vector>

namespace stockreel {

// Judges the pool, deletes what is refused, saves the registry when it changed, marks the rules applied,
// rewrites the credits and prints its report. Answers the keys deleted, in order. A failure of a card's
// ladder is passed over; any other error, and Ctrl+C, ends the purge without a marker (the next registry
// load reconciles what it already deleted).
std::vector<std::string> _purge_rejected();

}  // namespace stockreel
