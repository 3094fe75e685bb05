// The prompt the script panel offers to copy into any assistant: the genre brief, this episode, and the
// answer's shape (the whole episode in five blocks, or only the tables of the script already attached).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kvbase/write_gates.h"
#include "ui/core.h"

namespace ui::paste {

// The prompt text, with no final line end. A world without a format (or whose shape could not be worked
// out) is a ui::Refusal.
std::string build_prompt(const core::World& world, int number, std::string_view topic);
// The four table blocks and the footage rules as the prompt states them.
std::vector<std::string> _table_blocks(const kvbase::write_gates::Shape& shape);
// The KIT block's lines for the shape's declared fields, in the profile's order.
std::vector<std::string> _kit_instructions(const kvbase::write_gates::Shape& shape);

}  // namespace ui::paste
