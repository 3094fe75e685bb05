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
#include "toolkit/stockreel/core/candidate.h"
#include "toolkit/stockreel/core/registry_rows.h"
#include "toolkit/stockreel/core/tracked_list.h"

namespace stockreel {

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
// The first non-empty of the record's "vid", the stock id its "url" shows, and its "url"; "" when none.
std::string _candidate_key(const Candidate& res);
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
