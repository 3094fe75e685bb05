#pragma once
// The word strip: a clip's words drawn across the top of its picture as STRIP_ROWS rows of STRIP_COLUMNS
// square cells (white for a 1 bit, black for 0), sized by the picture's width. It survives what the pipeline
// does to a frame (scaling, JPEG), so a frame sent to the judge as bytes alone still says what the clip
// shows. Bits, row by row from the top left, most significant first: one byte of length n, n bytes of text
// (ASCII), one byte of check (the sum of the text bytes, modulo 256).
#include <optional>
#include <string>

namespace standin::seen {

inline constexpr int STRIP_COLUMNS = 48;
inline constexpr int STRIP_ROWS = 8;
inline constexpr std::size_t STRIP_TEXT_MAX = STRIP_COLUMNS * STRIP_ROWS / 8 - 2;

// An ffmpeg video filter that draws the strip of `text` (cut to STRIP_TEXT_MAX ASCII characters) on a
// picture.
std::string strip_filter(const std::string& text);
// The text of the strip in a picture file (any format ffmpeg reads), or nothing when it has none.
std::optional<std::string> read_strip(const std::string& picture_path);

}  // namespace standin::seen
