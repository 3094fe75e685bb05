#pragma once
// What the world view's units share among themselves.
#include <optional>
#include <string>

#include "ui/core.h"

namespace ui::core {

// How much of a report's beginning is read: its first line lies well inside it.
inline constexpr std::size_t REPORT_HEAD = 400;
// The stills search of the finished package reads a little further.
inline constexpr std::size_t STILLS_HEAD = 600;

// The first `chars` code points of a file, as UTF-8 with undecodable bytes dropped; nothing when it cannot
// be read.
std::optional<std::string> _report_head(const std::string& path, std::size_t chars);
// The "low" list of the shot list's grading header; an empty list when it has none.
Json _shot_low(const kvbase::steps::Context& ctx);

}  // namespace ui::core
