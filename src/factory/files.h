#pragma once
// File steps the factory shares: installing a file by hard link (a copy when the link cannot be made),
// writing a file only when its bytes change, and the factory program's own file.
#include <filesystem>
#include <string>
#include <string_view>

namespace factory::files {

// Puts `source` at `target` as a hard link, or as a copy (mode kept) when no link can be made (another
// file system, no right to link). A file already at `target` is replaced in one rename, so a program
// that is running from it keeps running. Answers true when linked, false when copied. Throws
// std::filesystem::filesystem_error when neither works.
bool link_or_copy(const std::filesystem::path& source, const std::filesystem::path& target);

// Writes `bytes` to `target` through a temporary file and a rename, unless the file already holds
// exactly these bytes (its date then stays as it is, so nothing made from it turns stale). Answers true
// when the file was written. Throws std::system_error when it cannot be written.
bool write_if_changed(const std::filesystem::path& target, std::string_view bytes);

// The real path of the running program.
std::filesystem::path self_exe();

}  // namespace factory::files
