// The folder filling's holders in the run state: the ladders walked to their end, each folder's latest walk
// times, the rungs walked, the refusal counters and the download tally. All but the tally belong to the main
// thread; the tally is the download workers' too, under the state's DOWNLOADS_LOCK.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "common/json.h"

namespace stockreel {

// Folder name -> the queries key of the searches its ladder was walked to the end for.
using LadderEnded = std::map<std::string, std::string>;
// The seconds of a folder's latest walk: total, search, judge, download, looks.
using WalkSeconds = std::array<double, 5>;
using FolderSeconds = std::map<std::string, WalkSeconds>;
// Folder name -> the rung tags walked, each once, in the order first walked.
using Walked = std::map<std::string, std::vector<std::string>>;

// Folder -> {rung tag -> clips taken this run}, both in first-taken order.
using RungLog = kv::json::Json;
// One more clip of `tag` in `folder`.
void runglog_add(RungLog& log, const std::string& folder, const std::string& tag);

// The candidates not taken, by reason.
struct Discard {
    long size = 0;
    long hash = 0;
    long tiny = 0;
    long failed = 0;
    long picture = 0;
};

// What the download workers fetched: bytes on disk, seconds spent, files, and the wall-clock start of the
// first and end of the last (0.0: none yet).
struct Downloads {
    long long bytes = 0;
    double seconds = 0.0;
    long long files = 0;
    double first = 0.0;
    double last = 0.0;
};

}  // namespace stockreel
