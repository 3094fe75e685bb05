// The downloader's start-up: the run state built for one episode folder, and the services of the layers above
// the state put in place, so that a lower layer calls them without knowing them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "toolkit/stockreel/core/state.h"

namespace stockreel {

// The start-up: a fresh state for the episode folder, built in its fixed order, put in place of the old one.
// It reads only (the card list, the stamped values, script.txt and the environment), writes nothing and asks
// no server. A card list or a stamped value it cannot use throws toolkit::cleanup::Stop with the three lines,
// and the state in place stays as it was.
State& start_up(const std::filesystem::path& ep_dir);

// The picture judge's launcher from EPISODE_VISION_LAUNCHER: a JSON list whose first element, in its text
// form, names an existing file gives every element in its text form; anything else an empty list.
std::vector<std::string> _judge_launcher();
// EPISODE_DOWNLOAD_WORKERS read as a whole number (white space around it and a sign allowed) clamped to 1..8;
// anything else, or nothing, keeps DOWNLOAD_WORKERS.
int _download_workers();

}  // namespace stockreel
