// The search cache: the libraries' answers kept a week in clips/_search_cache.json, so a second run of the
// clips step asks only what the first did not. Read once a run, written every 25 new answers and once at the
// end of the run, whole, through a temporary file and one replace. The run's copy of the file is
// state().DISK_SEARCH under state().DISK_SEARCH_LOCK.
//
// The cache keeps only the clients' own fields of a record: the later stages' fields belong to one folder
// and one run, and the shared records are still being written while a worker saves.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "common/json.h"
#include "toolkit/stockreel/core/candidate.h"
#include "toolkit/stockreel/core/search_state.h"

namespace stockreel {

inline constexpr int SEARCH_CACHE_BATCH = 25;
// The fields a client writes; the only ones the cache keeps.
inline constexpr std::array<std::string_view, 8> CLIENT_FIELDS = {"src",  "url",  "page", "vid",
                                                                  "thumb", "tags", "kind", "transcode"};

// "src|query|page|category|kind", nothing escaped.
std::string _disk_key(const SearchKey& key);
// Whether a kept entry may still be used, by its version. Throws std::invalid_argument when its "v" cannot be
// read as a whole number.
bool _disk_search_fresh(std::string_view disk_key, const kv::json::Json& entry);
// The run's kept entries, read from the file at the first call. The caller holds DISK_SEARCH_LOCK.
kv::json::Json& _disk_search_load();
// Stores one answer (takes the lock itself); the 25th new answer since the last write writes the file.
void _disk_search_put(const SearchKey& key, const Candidates& rows);
// Writes the file when anything new was stored; a failure changes nothing and says nothing.
void _disk_search_save();
// The record's client fields alone.
kv::json::Json _client_fields(const kv::json::Json& record);

// The plan fingerprint: the first 16 hex digits of the SHA-256 of spec.json's canonical text; "" when the file
// is missing or is no JSON.
std::string _spec_print();

}  // namespace stockreel
