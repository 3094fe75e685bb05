#pragma once
// Every Pexels or Pixabay search passes the pacing first: each library family keeps the times of its calls in
// the trailing window, shared by every search thread and, through pace.json, by the runs that follow. A call
// that would overfill the window waits for the oldest to fall out (a long Pexels wait is skipped while
// Pixabay can carry the searches). A refusal all the same either cuts the family's limit (a full window: kept
// in the file, brought back step by step) or starts a spell of spaced calls (a burst).
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/json.h"
#include "toolkit/stockreel/core/search_state.h"

namespace stockreel {

// A stored value read as a number, as the small state files' readers take it (numbers, true and false,
// numeric text); none for anything else.
std::optional<double> _stored_number(const kv::json::Json& v);

// The pace file: .korvane/pace.json beside the settings file found, else in the home folder; found afresh.
std::filesystem::path _pace_file();
// These three expect PACE_LOCK held.
void _pace_load(const std::string& fam, double window);
int _pace_limit(const std::string& fam, int limit);
void _pace_save(const std::string& fam, double window);

// Waits as the family's window asks and counts the call: true. False, uncounted, for a Pexels call skipped
// while Pixabay carries the searches. A source of no family: true at once.
bool _pace(const std::string& src);
// A call the pacing counted that reached no library (no connection): taken off the family's window, so the
// pace and the hour's count hold only the calls a library answered.
void _pace_forget(const std::string& src);
// Told of every refusal that is not a spent month.
void _pace_learn(const std::string& src);

}  // namespace stockreel
