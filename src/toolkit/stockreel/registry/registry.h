// The no-duplicate registry: the pool's one memory of every clip under clips/, kept in clips/_used_sources.json
// as {"version": 2, "files": {"<folder>/<file>": row}}. A row is a JSON array: 0 byte size, 1 modification
// time, 2 SHA-1, 3 url, 4 src, 5 page, 6 tags, 7 kind, 8 rung, 9 tier, 10 why, 11 belongs, 12 q, 13 for,
// 14 film. Readers take a missing trailing field as empty; no writer shortens a row.
//
// A link or stock id that filled one folder is spent: it is never fetched again, in this run or a later one
// while its clip's row stands. The file is rewritten only when its text changes, so its modification time
// tells the render step that the pool moved.
//
// Everything here belongs to the main thread, except the byte-size index, which download workers read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "common/json.h"
#include "toolkit/stockreel/candidate.h"
#include "toolkit/stockreel/tracked_list.h"

namespace stockreel {

using Row = kv::json::Json;

// The rows by relative path, in the order they were found or first registered: a row registered again keeps
// its place, and removing one leaves the others in order.
class FileInfo {
  public:
    using Entry = std::pair<std::string, Row>;
    using List = std::list<Entry>;

    FileInfo() = default;
    FileInfo(const FileInfo& other) { *this = other; }
    FileInfo& operator=(const FileInfo& other);
    FileInfo(FileInfo&& other) noexcept;
    FileInfo& operator=(FileInfo&& other) noexcept;

    // A row reached through this may be changed, so it restamps the registry.
    Row* find(std::string_view rel);
    const Row* find(std::string_view rel) const;
    bool contains(std::string_view rel) const { return find(rel) != nullptr; }
    // Stores the row under `rel`: in its old place when there is one, else at the end.
    void set(const std::string& rel, Row row);
    // False when there was no such row.
    bool erase(std::string_view rel);
    void clear();
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    List::const_iterator begin() const { return items_.begin(); }
    List::const_iterator end() const { return items_.end(); }

    // Stamped anew on every change (and on every row handed out for changing), so a reading worked out from
    // the rows can tell in one compare that they are still the ones it read.
    std::uint64_t stamp() const { return stamp_; }

  private:
    void touch();

    List items_;
    std::unordered_map<std::string, List::iterator> at_;
    std::uint64_t stamp_ = fresh_stamp();
};

// Byte size -> the relative path last loaded or registered with it, safe to read while the main thread writes.
class SizeIndex {
  public:
    SizeIndex() = default;
    SizeIndex(const SizeIndex& other);
    SizeIndex& operator=(const SizeIndex& other);

    void set(std::int64_t size, const std::string& rel);
    bool contains(std::int64_t size) const;
    std::optional<std::string> get(std::int64_t size) const;
    // Drops the entry only while it names `rel`.
    void erase_if_names(std::int64_t size, std::string_view rel);
    void clear();
    std::size_t size() const;

  private:
    mutable std::mutex mu_;
    std::unordered_map<std::int64_t, std::string> map_;
};

using TextSet = std::unordered_set<std::string>;
using HashIndex = std::unordered_map<std::string, std::string>;  // content hash -> the pool path holding it

// Files on disk, distinct contents among them, files hashed by this load.
struct LoadCounts {
    int files = 0;
    int distinct = 0;
    int hashed = 0;
    bool operator==(const LoadCounts&) const = default;
};

// Reads the registry, reconciles it with the clips on disk (strays and tiny files deleted, changed or
// unrecorded clips hashed afresh), replaces the whole in-memory state with the result and saves.
LoadCounts _load_registry();
// Writes the registry when its text differs from the text last written; never throws (a failure prints one
// line and the next save tries again).
void _save_registry();

// Renames `tmp` over `dest`; a refusal (EACCES, EPERM, EBUSY) is tried again after `pause` seconds, `tries`
// attempts in all but at least one; any other failure, or the last refusal, throws std::system_error.
void _replace_retry(const std::filesystem::path& tmp, const std::filesystem::path& dest, int tries = 40,
                    double pause = 0.05);
// Writes `text` to a unique temporary name beside `dest` and moves it over `dest` with _replace_retry; the
// temporary never stays behind. Throws std::system_error.
void _write_replace(const std::filesystem::path& dest, std::string_view text);
// The rename _replace_retry uses: ::rename unless a test puts its own (nullptr restores it). The hook answers
// 0 or an errno value.
using RenameHook = std::function<int(const std::filesystem::path&, const std::filesystem::path&)>;
void set_rename_hook(RenameHook hook);

// Files the accepted clip at `path` under `rel` from its candidate record; `sha` when the caller hashed it.
// Throws std::system_error when the file cannot be read; the row is then not stored. Writes nothing to disk.
void _register(const std::string& rel, const std::filesystem::path& path, const Candidate& res,
               const std::string& sha = "");
// Spends a link and its stock id (`vid`, else the id the link shows).
void _note_spent(const std::string& url, const std::string& vid = "");
// The stock id a Pexels or Pixabay file link shows, or "".
std::string _vid_id(std::string_view url);
// The link's byte size when a pool file of exactly that size exists, else 0 (also on every failure). Safe on
// any thread.
std::int64_t _known_size(const std::string& url);

// What the purge takes out of the same state: a row; a link and its stock id from the spent sets; a hash or
// size entry, only while it names `rel`.
bool _remove_row(std::string_view rel);
void _free_spent(const std::string& url, const std::string& vid = "");
void _drop_hash(const std::string& sha, std::string_view rel);
void _drop_size(std::int64_t size, std::string_view rel);

// The registry text of the rows as they stand in memory.
std::string registry_text();

}  // namespace stockreel
