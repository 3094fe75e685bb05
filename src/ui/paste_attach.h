// A whole script put into an episode: pasted text or a chosen text file reduced to its narration, checked,
// re-cut to the chunk limits and written as the episode's narration file.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "common/json.h"
#include "ui/core.h"

namespace ui::paste {

inline constexpr std::array<std::string_view, 2> ATTACH_EXTS = {".txt", ".md"};
inline constexpr std::uintmax_t ATTACH_MAX_BYTES = 8388608;

// Writes the script as the episode's narration file (header, one empty line, the chunks) and drops the
// script box's draft; answers {chunks, chunks_in_file, split, merged, numbers_written_out, max_words,
// min_words, words, minutes, path}. A non-empty path wins over the text. A script that cannot be used is a
// ui::Refusal with one sentence for the buyer, before anything is written; a folder or file that cannot be
// written throws as it is.
kv::json::Json attach_narration(const core::World& world, int number, std::string_view topic,
                                std::string_view text = "", std::string_view path = "");

// The words a minute of the world's shape; 171.0 when there is none or it is zero.
double speaking_rate(const core::World& world);

}  // namespace ui::paste
