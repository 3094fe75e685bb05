#pragma once
// The transcriber's subtitle files: reading them into cues, taking out the cues it invented over silence,
// and putting the script's own words into the cues it heard.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/re.h"

namespace submend {

// One subtitle cue, in seconds from the start of the take; its text lines trimmed and joined by a space.
struct Cue {
    double start_s = 0.0;
    double end_s = 0.0;
    std::string text;
    bool operator==(const Cue&) const = default;
};

// The time line of a cue: two times, each with a comma or a point before its fraction.
const kv::re::Pattern& _TS();

struct ReadCues {
    std::vector<Cue> cues;     // sorted by start
    std::vector<Cue> dropped;  // faster than MAX_WPS, in file order
};
// Both empty when nothing is at `path`; a file that exists but cannot be read throws.
ReadCues read_cues(const std::filesystem::path& path);
std::string cue_text(const std::vector<Cue>& cues);

// Rewrites the file without its cues faster than `max_wps` (MAX_WPS when absent) and its cues with words
// but no length, renumbered. The dropped cues in file order; none (and the file untouched, byte for byte)
// when nothing drops or the file cannot be read. A failing write throws.
std::vector<Cue> clean_srt_file(const std::filesystem::path& path, std::optional<double> max_wps = std::nullopt);

// Rewrites every cue to show the script's words for what was heard in it, timing untouched. The changed
// (old, new) cue texts; an empty list when nothing changes (file untouched); none when the file cannot be
// read, either side has nothing to compare, or too few heard words agree with the script.
using TextPairs = std::vector<std::pair<std::string, std::string>>;
std::optional<TextPairs> script_srt_file(const std::filesystem::path& path, std::string_view script_text);
// The English key of a token: lower case, only a-z and 0-9 kept.
std::string _script_key(std::string_view tok);

// The file's text as it is read here: invalid UTF-8 bytes dropped, every line end a "\n", trimmed.
// None when the file cannot be read (`why` says why).
std::optional<std::string> _read_srt_text(const std::filesystem::path& path, std::string* why = nullptr);

}  // namespace submend
