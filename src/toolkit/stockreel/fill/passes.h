// The passes over the clips folders: one sweep fills the folder of every card row, then every zone, each up
// to the pass's target for it (the coverage pass caps every target at its floor; the depth pass takes every
// folder to its full target). Beside them, the two surveys the run prints: the folders with nothing to show
// and the folders still below their target. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "toolkit/stockreel/core/services.h"

namespace stockreel {

using FillFn = std::function<std::int64_t(const FillRequest&)>;

// The folder filler in force: the service when there is one, else a fill that fetches nothing.
std::int64_t fill_folder(const FillRequest& request);

// One pass: banner, the "clips per subject" line without a floor, one line and one progress record per
// fill. A floor of 0 is no floor. `fill` stands in for the folder filler (tests count the fills). Errors
// pass through.
void _pass(const std::string& label, std::optional<std::int64_t> floor = std::nullopt,
           const FillFn& fill = {});

// (folder, clips on disk, target) of every folder below its own target (capped at `floor`), by name.
using ShortFolder = std::tuple<std::string, std::int64_t, std::int64_t>;
std::vector<ShortFolder> _short_folders(std::optional<std::int64_t> floor = std::nullopt);

// The folders without an ".mp4" clip of more than 10,000 bytes: cards in card order, then zones, each once.
std::vector<std::string> _empty_folders();

}  // namespace stockreel
