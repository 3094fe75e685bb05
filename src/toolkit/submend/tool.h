#pragma once
// The repair tool: every recorded chunk of the episode judged as the recorder's verify pass judges it, one
// report of what that pass would decide, and with --apply the cuts made.

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/submend/chunk.h"
#include "toolkit/submend/diagnosis.h"

namespace submend {

// The chunk numbers a --chunks value names ("3,7-9"), ascending, each once, those outside 1..n dropped.
// Throws std::invalid_argument for an item that is not a number of digits or a range of two.
std::vector<int> parse_chunk_arg(std::string_view s, int n);

// Seconds of speech inside the cut spans.
double speech_in_cuts(const Levels& prof, std::size_t fl, double sr, const std::vector<CutSpan>& cuts);

// The whole run over the episode folder of the settings in force: its exit status. A bad option prints one
// "ERROR: " line on the error stream; an error inside a diagnosis or a repair throws toolkit::cleanup::Stop.
int tool_main(const std::vector<std::string>& args);

}  // namespace submend
