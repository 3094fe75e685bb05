#pragma once
// Sounds at a take's edges that are no word of the script: a short burst before or after the narration, set
// apart by a little quiet, and a breath glued to a voiced first word. Only proposals: the recorder hears a
// copy of the take without each one before it cuts anything.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/submend/chunk.h"
#include "toolkit/submend/repair.h"

namespace submend {

// The breath first, then the burst at the start, then the one at the end, each at most once. The breath is
// looked for only with a script and a language, when the language rules are loaded and say the script's
// first sound is voiced. A take that is not 16-bit gives none; one that cannot be read throws.
std::vector<EdgeSound> edge_sounds(const std::filesystem::path& wav_path, const std::string& script = "",
                                   const std::string& lang = "");

// A copy of the take at `out_path` with the span cut out (its folder made when missing); the take itself is
// never changed. Throws when the copy cannot be written.
std::filesystem::path write_without(const std::filesystem::path& wav_path, std::pair<double, double> span,
                                    const std::filesystem::path& out_path);

// (where a loud sound without pitch begins, where a cut before the first voiced sound must end), or none.
std::optional<std::pair<double, double>> breath_start(const Chunk& ch, double speech_db);

// The runs of frames at or above `floor` (SIL_RMS_DB when absent), in seconds, quiets shorter than `bridge`
// inside a run bridged.
std::vector<Span> _islands(const Levels& prof, std::size_t fl, double sr, double bridge,
                           std::optional<double> floor = std::nullopt);

// The frame has a pitch: its autocorrelation at some lag in [lo, hi) exceeds half its energy.
bool _voiced(std::vector<double> y, int lo, int hi);

}  // namespace submend
