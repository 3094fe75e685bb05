#pragma once
// File helpers: atomic replacement, modification times, text reading with universal line ends,
// folder listing in the file system's own order.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::fs {

struct AtomicWriteOptions {
    // The temporary file beside the target. When temp_path is empty, it is the target's path plus
    // temp_suffix.
    std::filesystem::path temp_path;
    std::string temp_suffix = ".tmp";
    // How many times the rename is tried, and the pause between tries (seconds).
    int attempts = 1;
    double retry_delay = 0.0;
    // Flush the data (and the folder entry) to the disk before and after the rename.
    bool fsync = false;
    // Create the target's parent folders when missing.
    bool make_parents = false;
    // Permissions of the new file (before the umask); 0600 for a file that holds a secret.
    unsigned mode = 0666;
};

// Writes `bytes` to the temporary file, then renames it over `target`. On failure the temporary file is
// removed and std::system_error is thrown (its message names the path and the failing step).
void atomic_write(const std::filesystem::path& target, std::string_view bytes,
                  const AtomicWriteOptions& options = {});

// Modification time in seconds since the epoch (with the sub-second part); -1.0 when missing or unreadable.
double mtime(const std::filesystem::path& path) noexcept;

struct ReadTextOptions {
    // "\r\n" and a lone "\r" become "\n".
    bool universal_newlines = true;
    // Invalid UTF-8 becomes U+FFFD (one per maximal invalid sequence); false keeps the bytes as they are.
    bool replace_invalid = true;
    // Drop a leading UTF-8 byte-order mark.
    bool strip_bom = false;
};

// These only look: on failure they return nothing and, when `why` is given, put the reason there.
std::optional<std::string> read_text(const std::filesystem::path& path, const ReadTextOptions& options = {},
                                     std::string* why = nullptr);
std::optional<std::string> read_bytes(const std::filesystem::path& path, std::string* why = nullptr);
// Names only (no "." or ".."), in readdir order; empty when the folder cannot be read.
std::vector<std::string> list_dir(const std::filesystem::path& path, std::string* why = nullptr);
bool exists(const std::filesystem::path& path) noexcept;
bool is_dir(const std::filesystem::path& path) noexcept;
bool is_file(const std::filesystem::path& path) noexcept;
// Size in bytes; -1 when missing or unreadable.
std::int64_t file_size(const std::filesystem::path& path) noexcept;

// `a` / `b` as std::filesystem::path joins them here, as plain text: `b` when it is absolute, else `a`, a
// "/" unless `a` is empty or already ends in one, then `b`. For hot paths that join known names.
std::string join(std::string_view a, std::string_view b);

// Creates the folder and its parents when missing; throws std::system_error when it cannot.
void ensure_dir(const std::filesystem::path& path);

// Bytes to valid UTF-8: each maximal invalid sequence becomes one U+FFFD (as a lenient UTF-8 decoder does).
std::string decode_utf8(std::string_view bytes);
// "\r\n" and a lone "\r" become "\n".
std::string universal_newlines(std::string_view text);

}  // namespace kv::fs
