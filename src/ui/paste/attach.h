// A whole script put into an episode: pasted text or a chosen text file reduced to its narration, checked,
// re-cut to the chunk limits and written as the episode's narration file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "ui/core.h"

namespace ui::paste {

inline constexpr std::array<std::string_view, 2> ATTACH_EXTS = {".txt", ".md"};
// A file chosen for the box holds no more than the box could send.
inline constexpr std::uintmax_t ATTACH_MAX_BYTES = static_cast<std::uintmax_t>(core::MAX_BODY);

// A page-named file's bytes: only a regular file (after links) is opened, and at most `limit` + 1 bytes are
// read whatever its size said, so a FIFO never holds the request and a growing file is still seen too big.
// None with the system's error text in `why` ("it is not a regular file" for anything else); `over` is set
// when the file holds more than `limit` bytes.
std::optional<std::string> read_page_file(const std::string& path, std::uintmax_t limit, std::string* why,
                                          bool* over = nullptr);
// The first `bytes` bytes of a page-named regular file as text (byte-order mark dropped, bad bytes as
// U+FFFD); none when it cannot be read.
std::optional<std::string> read_page_head(const std::string& path, std::uintmax_t bytes);

// A page-named file as text: a leading byte-order mark dropped, bad bytes as U+FFFD; none when it cannot be
// read or holds more than `limit` bytes.
std::optional<std::string> read_page_text(const std::string& path, std::uintmax_t limit = ATTACH_MAX_BYTES);

// The script of a pasted text as the attach reads it: a chat reply's fenced block, then a whole answer's
// SCRIPT block when it has a non-empty one.
std::string script_of_answer(std::string_view text);
// The text from its first "CHUNK n" line (capitals only) to its end, trimmed, with one line end; plain
// paragraphs are made chunks first. None when no chunk can be made.
std::optional<std::string> from_first_header(std::string_view text);

// Writes the script as the episode's narration file (header, one empty line, the chunks) and drops the
// script box's draft; answers {chunks, chunks_in_file, split, merged, numbers_written_out, max_words,
// min_words, words, minutes, path}. A non-empty path wins over the text. A script that cannot be used is a
// ui::Refusal with one sentence for the buyer, before anything is written; a folder or file that cannot be
// written throws as it is.
kv::json::Json attach_narration(const core::World& world, int number, std::string_view topic,
                                std::string_view text = "", std::string_view path = "");
// Every refusal attach_narration would give the script (the chosen file's name, kind, size and text, the
// narration's shape), as the same ui::Refusal, with nothing written.
void check_script(std::string_view text, std::string_view path = "");

// The words a minute of the world's shape; 171.0 when there is none or it is zero.
double speaking_rate(const core::World& world);

}  // namespace ui::paste
