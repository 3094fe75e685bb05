#pragma once
// File steps the factory shares: installing a file as a copy of its own, writing a file only when its bytes
// change, and the factory program's own file.
#include <filesystem>
#include <string>
#include <string_view>

namespace factory::files {

// Puts a copy of `source` at `target` (mode kept; a copy-on-write clone where the file system offers one),
// never a link: editing one episode's copy changes neither the toolkit nor another episode. A target that
// already holds the same bytes is left alone; another is replaced in one rename, so a program that is
// running from it keeps running. Answers true when it wrote. Throws std::system_error when it cannot.
bool install_file(const std::filesystem::path& source, const std::filesystem::path& target);

// Writes `bytes` to `target` through a temporary file and a rename, unless the file already holds
// exactly these bytes (its date then stays as it is, so nothing made from it turns stale). Answers true
// when the file was written. Throws std::system_error when it cannot be written.
bool write_if_changed(const std::filesystem::path& target, std::string_view bytes, unsigned mode = 0666);

// The real path of the running program.
std::filesystem::path self_exe();

}  // namespace factory::files
