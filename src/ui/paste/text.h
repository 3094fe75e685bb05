// The script panel's text shaping: pasted narration cleared of production notes, speaker labels and
// headings, plain paragraphs made into numbered chunks, and an attached narration file re-cut while nothing
// has been recorded. None of it judges a script; the build gates do.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kvbase/write_gates.h"
#include "ui/core.h"

namespace ui::paste {

// Every line end of the text as "\n" ("\r\n" first, then a lone "\r").
std::string unix_lines(std::string_view text);

// True when the line is a heading, not narration: a chapter line, or a line whose letters are all uncased or
// capitals with at most 12 words, of 3 words or more or without a sentence's end.
bool is_heading(std::string_view line);

// The text without its production notes, bracketed notes and headings, speaker labels taken off the spoken
// words; CHUNK lines, blank lines and lines beginning "===" pass unchanged. Answers the text and how many
// lines were dropped or changed.
std::pair<std::string, int> drop_stage_lines(std::string_view text);

// "CHUNK <i>\n<body>\n\n" for each body from 1, each body's words joined by single spaces; "" for none.
std::string chunks_text(const std::vector<std::string>& bodies);

// A script without CHUNK lines made into chunk text, one chunk a paragraph (a line each when there are no
// blank lines at all); "" when the text holds nothing but white space.
std::string as_chunks(std::string_view text);

// True until a ".wav" entry (any letter case) stands in the episode's output folder; true when that folder
// cannot be listed.
bool no_audio_yet(const std::filesystem::path& ep_dir);

// Re-cuts the attached narration's chunks to the gates' limits while nothing has been recorded, rewriting the
// narration file with its header and the chunks numbered afresh; answers the chunks cut plus the joins made,
// 0 when the file was left alone. The caller holds the panel's plan lock. A failure to find the episode
// folder or to write the file reaches the caller.
int split_long_chunks(const core::World& world, int number, std::string_view topic = "");

}  // namespace ui::paste
