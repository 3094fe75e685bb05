// The episode's attached narration as the script panel reads it back: the pasted script below the narration
// file's header, with its chunk numbers.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/json.h"
#include "ui/core.h"

namespace ui::paste {

// The narration file's script and its chunk numbers: the text below the header's last rule line, trimmed,
// with the numbers of its CHUNK headers when they run 1, 2, 3 ... with none missing or repeated; else "" and
// the numbers found. A missing, empty, unreadable or undecodable file, and a world without a workspace, give
// "" and no numbers. Never throws.
std::pair<std::string, std::vector<long long>> narration_script(const core::World& world, int number);

// {chunks, words, minutes, path} of the attached script, or null when no complete script is attached.
// Never throws.
kv::json::Json narration_summary(const core::World& world, int number);

}  // namespace ui::paste
