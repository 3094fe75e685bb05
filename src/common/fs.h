#pragma once
// File helpers: atomic replacement, modification times, text reading with universal line ends,
// folder listing in the file system's own order, copies for installing, and the sweep of temporaries a
// killed run left behind.
//
// Temporary names: ".<name>.kvtmp-<pid>-<counter>" beside the target, unique across processes and threads,
// so two writers never share one; remove_stale_temporaries() recognises them.
//
// The write guard: once set_write_guard(root) names a folder, atomic_write and install_copy refuse (with
// LinkOutside) a target inside that folder that a symbolic link leads out of it, the target's own link or a
// linked folder on the way. A link that stays inside is written through, so the link itself is kept.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kv::fs {

struct AtomicWriteOptions {
    // The temporary file beside the target. When temp_path is empty, it is the unique name above, with
    // temp_suffix as its tag.
    std::filesystem::path temp_path;
    std::string temp_suffix = ".kvtmp";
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

// A target refused by the write guard.
class LinkOutside : public std::runtime_error {
  public:
    LinkOutside(std::filesystem::path path, std::filesystem::path leads_to);
    const std::filesystem::path& path() const noexcept { return path_; }
    const std::filesystem::path& leads_to() const noexcept { return leads_to_; }

  private:
    std::filesystem::path path_;
    std::filesystem::path leads_to_;
};

// The folder no write may leave through a symbolic link; empty: no guard (the default).
void set_write_guard(const std::filesystem::path& root);
std::filesystem::path write_guard();
// Where a write to `target` really goes: `target` itself, or what its link leads to when that stays inside
// the guarded folder. Throws LinkOutside.
std::filesystem::path guarded_target(const std::filesystem::path& target);

// The file a replacement of `target` writes so that a symbolic link at `target` stays a link: where the
// link leads, link after link (a relative one read from its own folder), even when nothing is there yet;
// `target` itself when it is no link. A loop of links answers `target`, whose write then fails as it would.
// Only looks.
std::filesystem::path link_leads_to(const std::filesystem::path& target);
// What stands at `path`, links followed, when a file's contents could not be kept there: "a folder", "a
// named pipe (FIFO)", "a socket", "a device", "a loop of symbolic links"; "" for a plain file, for nothing
// there yet (a link leading nowhere included) and for what cannot be looked at. Only looks.
std::string not_a_plain_file(const std::filesystem::path& path);
// The same as the start of a sentence: "<path> is a named pipe (FIFO)", "<path> is a symbolic link to <end>,
// which is a device" (the end of its links); "" where not_a_plain_file answers "".
std::string no_file_there(const std::filesystem::path& path);

// Where `path` leads when a symbolic link (its own, or a linked folder on the way) takes it out of `root`;
// nothing when it stays inside or cannot be resolved. Only looks.
std::optional<std::filesystem::path> link_outside(const std::filesystem::path& path,
                                                  const std::filesystem::path& root);

// A unique temporary name beside `target` (see the top of this file).
std::filesystem::path temp_name(const std::filesystem::path& target, std::string_view tag = ".kvtmp");
// True for a name made by temp_name() (of any process) or a temporary name earlier builds used.
bool is_temp_name(std::string_view name);
// Removes, under `root` (its sub-folders too, links not followed), every temporary file that a process
// other than this one left; answers the paths removed. Call it only while no other writer works there, or,
// with `only_ended`, while the others that may are known: then a temporary of a process still running stays.
std::vector<std::filesystem::path> remove_stale_temporaries(const std::filesystem::path& root,
                                                            bool only_ended = false);

// Installs `source` at `target` as a file of its own (never a link to it): a copy-on-write clone where the
// file system offers one, else a plain copy, with the source's permissions, written atomically. A target
// that already holds the same bytes in a file of its own is left as it is. Answers true when it wrote.
// Throws std::system_error (or LinkOutside).
bool install_copy(const std::filesystem::path& source, const std::filesystem::path& target);

// Scratch folders: made under the scratch root when one is set (a run's own folder, emptied by the next
// run with empty_scratch_root()), else in the system's temporary folder. make_scratch_folder() answers a new
// private folder (mode 0700) named prefix + six random characters; throws std::system_error.
void set_scratch_root(const std::filesystem::path& root);
std::filesystem::path scratch_root();
std::filesystem::path make_scratch_folder(std::string_view prefix);
// Removes everything inside the scratch root; answers how many entries went.
int empty_scratch_root();

// Modification time in seconds since the epoch (with the sub-second part); -1.0 when missing or unreadable.
double mtime(const std::filesystem::path& path) noexcept;

// What a file was when it was last looked at: a file whose device, inode, size, modification or change time
// differ has changed, so a reader can keep what it made of the file until then.
struct FileStamp {
    unsigned long long dev = 0, ino = 0;
    long long size = -1;
    long long mtime_s = 0, mtime_ns = 0, ctime_s = 0, ctime_ns = 0;
    bool operator==(const FileStamp&) const = default;
};
// Empty when the file cannot be looked at.
std::optional<FileStamp> stamp(const std::filesystem::path& path) noexcept;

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
// Makes `file` afresh (never through a link), writes one short line, closes and removes it: "" when all of
// that went, else the reason (strerror's words, or "the file was cut short").
std::string write_probe(const std::filesystem::path& file, unsigned mode = 0600);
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
