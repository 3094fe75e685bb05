#pragma once
// How recheck judges one re-heard chunk against its script text. With the chunk diagnosis loaded the words
// and the score are the recorder's (numbers as numbers, spelling-only swaps forgiven), so recheck never
// fails a take the recorder passed; without it an older rule that knows only English letters and digits.
// Every word comparison runs on the toolkit's one sequence matcher.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/common/compare.h"

namespace recheck {

// Which rules the comparisons use: the diagnosis's (`with_submend`) or the older ones.
struct Rules {
    bool with_submend = true;
};
const Rules& rules();
void set_rules(const Rules& r);

std::vector<std::string> norm(std::string_view t);
// The older rule: lower case, everything but a-z, 0-9, white space and the apostrophe a blank, split.
std::vector<std::string> _ascii_norm(std::string_view t);

toolkit::compare::Similarity similarity(std::string_view ref_text, std::string_view hyp_text);
// "[said '…' instead of '…']", "[dropped '…']", "[added '…']" joined by two blanks, or "(matches)".
std::string word_diffs(std::string_view ref_text, std::string_view hyp_text);
// The first inserted run of three words or more that looks like non-words (half of its words of at most two
// characters, 2.6 characters a word or fewer, or a word said twice in a row): (true, the run), else
// (false, ""). Every narration language alike.
std::pair<bool, std::string> gibberish_insert(std::string_view ref_text, std::string_view hyp_text);
// The longest phrase (up to 20 words) said twice in a row that the script's words, joined by blanks, do not
// hold twice in a row: (true, the phrase), else (false, "").
std::pair<bool, std::string> dup_phrase(std::string_view ref_text, std::string_view hyp_text);
// The heard text of a subtitle file: every line but cue numbers and time lines, joined by blanks; "" when
// there is no file. Every cue counts, however fast. A file that exists but cannot be read throws.
std::string parse_srt(const std::filesystem::path& path);

}  // namespace recheck
