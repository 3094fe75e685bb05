#pragma once
// The finished folder's file steps, apart from the module's face so that tests can reach them and make the
// hard link fail.
#include <filesystem>
#include <string>
#include <string_view>

namespace kvbase::finished {

// The hard link call: link(2) unless a test put another in its place (answers 0, or -1 with errno set).
using LinkCall = int (*)(const char* from, const char* to);
void set_link_call(LinkCall call);  // nullptr: link(2) again

// True when both paths name one file on disk; false when either cannot be examined.
bool _same(const std::filesystem::path& a, const std::filesystem::path& b);
// Puts the film at `dst`, a hard link of `src` where one can be made, else a copy keeping its modification
// time and permission bits. Answers "link" or "copy". The new film is made under a temporary name and renamed
// over the old one, so the old film stays whenever neither can be made (then it throws std::system_error).
std::string _place_film(const std::filesystem::path& src, const std::filesystem::path& dst);
// Writes `text` when the file does not already hold it (read as text, any line end as LF); answers true
// when it wrote.
bool _write_if_changed(const std::filesystem::path& path, const std::string& text);
// Subtitles with every control character but the line end removed (a tab becomes a blank).
std::string _clean_subtitles(std::string_view text);
// The file's text: bad bytes as U+FFFD, any line end as LF, a byte-order mark kept; "" when unreadable.
std::string _read(const std::filesystem::path& path);

}  // namespace kvbase::finished
