// A pasted script's own title, a topic for a new episode, and the word sequence that tells whether an episode
// already holds the same script.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core.h"

namespace ui::paste {

inline constexpr std::array<std::string_view, 10> GENERIC_NAMES = {
    "script", "narration", "narration script", "my script", "episode",
    "text",   "new",       "untitled",         "document",  "notes"};
inline constexpr std::array<std::string_view, 14> GENERIC_WORDS = {
    "txt", "new", "text", "copy", "script", "my", "narration", "notes", "document", "doc", "untitled", "file",
    "episode", "draft"};
// One word about the file rather than its subject.
inline constexpr std::string_view FILE_WORDS = R"((script|narration|final|draft|copy|text|v\d+|\d+))";

// True when the name is made only of generic words and numbers (and has at least one).
bool generic_name(std::string_view name);
// The script's own title line (its first line that is not blank or a CHUNK line), or "".
std::string title_line(std::string_view text);
// A topic of at most 80 characters: the title, else the cleaned file name, else chunk 1's first eight
// words; "" when nothing yields a word. Never throws.
std::string topic_from_script(std::string_view text, std::string_view path = "");
// The script's narration tokens in chunk order, digits written out, chunk boundaries left out; empty when
// there is no chunked script or the file cannot be read (or is over the attach's size limit).
std::vector<std::string> script_words(std::string_view text, std::string_view path = "");
// The lowest-numbered episode whose attached narration has the same word sequence; 0 for none.
int same_script_as(const core::World& world, std::string_view text, std::string_view path = "");

}  // namespace ui::paste
